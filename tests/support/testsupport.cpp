#include "support/testsupport.h"

#include "common/programpaths.h"

#include <QFile>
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

ProcessResult runPapyrion(const QStringList &arguments, int timeoutMs)
{
    ProcessResult r;
    QProcess p;
    p.start(QStringLiteral(PAPYRION_EXE), arguments);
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
