#include "demo/demoarchive.h"
#include "demo/demoletters.h"
#include "imaging/imagedocument.h"
#include "support/demochecks.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// The demo archive built by the command line and killed at random moments, on its own because
// it takes a while.
class TestKilledDemo : public QObject {
    Q_OBJECT
private slots:
    void killedBuildsNeverBlockTheNext();
};

using demochecks::cutLetters;
using demochecks::hiddenFiles;

// Builds of a new archive killed at random moments: a run that was not killed succeeds, no
// letter under its own name is ever cut, and the last run leaves the whole archive. The number
// of kills is PAPYRION_DEMO_KILLS (30 unless set); the seed is printed so that a failing series
// can be run again with PAPYRION_DEMO_KILL_SEED.
void TestKilledDemo::killedBuildsNeverBlockTheNext()
{
    const int kills = qEnvironmentVariableIsSet("PAPYRION_DEMO_KILLS") ? qEnvironmentVariableIntValue("PAPYRION_DEMO_KILLS") : 30;
    const quint32 seed = qEnvironmentVariableIsSet("PAPYRION_DEMO_KILL_SEED")
        ? quint32(qEnvironmentVariableIntValue("PAPYRION_DEMO_KILL_SEED"))
        : QRandomGenerator::global()->generate();
    qInfo("kill series seed %u", seed);
    QRandomGenerator random(seed);
    QTemporaryDir dir;
    const DemoArchivePaths paths = DemoArchivePathsFor(dir.filePath(QStringLiteral("demo")));

    // How long a whole build takes here, so that the kills fall anywhere in one.
    QElapsedTimer timer;
    timer.start();
    const ProcessResult first = runPapyrion({QStringLiteral("--make-demo"), paths.directory});
    QVERIFY2(first.exitCode == 0, first.err.constData());
    const qint64 buildMs = qMax<qint64>(timer.elapsed(), 200);
    QVERIFY(QDir(paths.directory).removeRecursively());

    int killed = 0;
    for (int round = 1; killed < kills; ++round) {
        QVERIFY2(round <= 4 * kills, "the builds keep finishing before they can be killed");
        QProcess run;
        run.start(QStringLiteral(PAPYRION_EXE), {QStringLiteral("--make-demo"), paths.directory});
        QVERIFY(run.waitForStarted());
        const int killAt = int(random.bounded(buildMs));
        if (!run.waitForFinished(killAt)) {
            run.kill();
            QVERIFY(run.waitForFinished(30000));
            ++killed;
        } else {
            QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                qPrintable(QStringLiteral("round %1 (seed %2): %3").arg(round).arg(seed).arg(QString::fromLocal8Bit(run.readAllStandardError()))));
            // A finished archive would only be checked from now on; start afresh.
            QVERIFY(QDir(paths.directory).removeRecursively());
            continue;
        }
        QVERIFY2(cutLetters(paths).isEmpty(), qPrintable(QStringLiteral("round %1 (seed %2): %3").arg(round).arg(seed).arg(cutLetters(paths).join(u' '))));
    }
    const ProcessResult last = runPapyrion({QStringLiteral("--make-demo"), paths.directory});
    QVERIFY2(last.exitCode == 0, qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(QString::fromLocal8Bit(last.err))));
    QCOMPARE(cutLetters(paths), QStringList());
    QCOMPARE(QDir(paths.documents).entryList(QDir::Files).size(), DemoLetterPlan().size());
    QCOMPARE(hiddenFiles(paths.documents), QStringList());
    QCOMPARE(hiddenFiles(paths.inbox), QStringList());
    QCOMPARE(hiddenFiles(paths.directory), QStringList());
}

QTEST_GUILESS_MAIN(TestKilledDemo)
#include "test_killeddemo.moc"
