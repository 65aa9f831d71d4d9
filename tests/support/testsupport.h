#pragma once

#include "common/appstate.h"
#include "support/scriptedprompter.h"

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

// Runs the program's executable with arguments; returns exit status, stdout and stderr.
struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
ProcessResult runPapyrion(const QStringList &arguments, int timeoutMs = 120000);
