#pragma once

#include "common/appstate.h"
#include "support/scriptedprompter.h"

#include <QProcessEnvironment>
#include <QSize>
#include <QTemporaryDir>
#include <memory>

// A program home of its own for one test: a temporary directory as AppDirectory, a fresh
// shared state wired to a scripted prompter, and an exit seam that records instead of ending.
class TestHome {
public:
    TestHome();

    AppState state;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    QList<int> exitCalls;

    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes the settings file with the given text.
    void writeIni(const QByteArray &text) const;
    QByteArray readIni() const;
};

// What a program run to its end gave: exit status (-1 when it crashed or timed out), stdout and
// stderr ("timed out" when it was killed for taking too long).
struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs a program with this process's environment plus `extraEnvironment`.
ProcessResult runProgram(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &extraEnvironment = {}, int timeoutMs = 120000);
// Runs the program's executable.
ProcessResult runPapyrion(const QStringList &arguments, int timeoutMs = 120000);

// Copies a fixture file to `to` as a new, writable file, cut after `cutAt` bytes when given (a
// damaged copy). Returns `to`, or an empty text when it could not be read or written.
QString copyFixtureFile(const QString &from, const QString &to, qint64 cutAt = -1);

// Writes a one-page two-colour TIFF (or the format of the extension) with a line of text, as a
// small scanned letter; returns the writer's error, empty on success.
QString writeLetterPage(const QString &path, QSize size = QSize(850, 1100));

// A small disk for one test: a tmpfs of `bytes` mounted on dir, in a mount namespace of this
// process's own. The programs the test starts share it; nothing else on the machine sees it, and
// it goes with the process even when the test dies. Mounting needs the right to (root):
// skipReason() says why it could not be had.
class SmallDisk {
public:
    SmallDisk(const QString &dir, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    const QString &skipReason() const { return m_skip; }
    // Fills it until not one more block fits; false when that failed.
    bool fill();
    // Frees what fill() took.
    void makeRoom();

private:
    QString m_dir;
    QString m_skip;
    bool m_mounted = false;
};

// Runs a program as an ordinary user (nobody) when the test runs as root, so that folders and
// files without write permission stop it as they stop users; as anyone else, as that user.
// Empty skip reason when it can be done.
QStringList asOrdinaryUser(const QString &program, const QStringList &arguments, QString *skipReason);

// What the Access import tests need: the folder of the Access fixtures (PAPYRION_MDB_FIXTURES,
// else the shared fixtures) and the built Access reader. `skip` says why a test cannot run
// (fixtures or reader missing); empty when both are there.
struct AccessTestInputs {
    QString fixtures;
    QString reader;
    QString skip;
};
AccessTestInputs accessTestInputs();
