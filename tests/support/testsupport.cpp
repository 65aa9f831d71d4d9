#include "support/testsupport.h"

#include "common/programpaths.h"
#include "imaging/imagewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>

TestHome::TestHome()
{
    SetProgramPaths(state, dir.path(), QStringLiteral("papyrion"), QString());
    state.prompter = &prompter;
    state.exitProcess = [this](int code) { exitCalls.append(code); };
}

void TestHome::writeIni(const QByteArray &text) const
{
    QFile f(state.IniFilePath);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

QByteArray TestHome::readIni() const
{
    QFile f(state.IniFilePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

ProcessResult runProgram(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &extraEnvironment, int timeoutMs)
{
    ProcessResult r;
    QProcess p;
    if (!extraEnvironment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extraEnvironment);
        p.setProcessEnvironment(env);
    }
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

ProcessResult runPapyrion(const QStringList &arguments, int timeoutMs)
{
    return runProgram(QStringLiteral(PAPYRION_EXE), arguments, {}, timeoutMs);
}

QString writeLetterPage(const QString &path, QSize size)
{
    QImage page(size, QImage::Format_Mono);
    page.fill(0);
    QPainter p(&page);
    p.setPen(Qt::color1);
    p.drawText(50, 50, QStringLiteral("Letter"));
    p.end();
    QString error;
    SaveFile(page, path, SaveSettings{}, &error);
    return error;
}

QString copyFixtureFile(const QString &from, const QString &to, qint64 cutAt)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = in.readAll();
    if (cutAt >= 0)
        bytes.truncate(cutAt);
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return QString();
    return to;
}

AccessTestInputs accessTestInputs()
{
    AccessTestInputs in;
    in.fixtures = qEnvironmentVariable("PAPYRION_MDB_FIXTURES", QStringLiteral(PAPYRION_SOURCE_DIR "/../shared/fixtures/mdb"));
    in.reader = QFileInfo(QStringLiteral(PAPYRION_EXE)).absolutePath() + QStringLiteral("/mdbread");
    if (!QFileInfo::exists(in.fixtures + QStringLiteral("/testV1997.mdb")))
        in.skip = QStringLiteral("The Access fixtures are not there (set PAPYRION_MDB_FIXTURES).");
    else if (!QFileInfo(in.reader).isExecutable())
        in.skip = QStringLiteral("The Access reader was not built (libmdb, Debian package mdbtools-dev, is missing).");
    return in;
}
