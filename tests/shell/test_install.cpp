#include "common/programpaths.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The build tree installed under a prefix of its own: every file lands where the desktop and
// the program look for it, and the installed program runs.
class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void installedTreeFindsItsManual();
};

void TestInstall::installedTreeFindsItsManual()
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty())
        QSKIP("cmake is not on the PATH");
    const QString buildDir = QFileInfo(QStringLiteral(PAPYRION_EXE)).absolutePath();
    QTemporaryDir prefix;
    QProcess install;
    install.start(cmake, {QStringLiteral("--install"), buildDir, QStringLiteral("--prefix"), prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

    const QDir p(prefix.path());
    QVERIFY(QFileInfo(p.filePath("bin/papyrion")).isExecutable());
    QVERIFY(QFileInfo(p.filePath("bin/printall")).isExecutable());
    QVERIFY(QFileInfo(p.filePath("lib/papyrion/libpapyrion_magick.so")).size() > 0);
    QVERIFY(QFileInfo(p.filePath("lib/papyrion/libpapyrion_app.so")).size() > 0);
    // The Access reader is built only where its library is; then it is installed beside them.
    if (QFileInfo::exists(buildDir + QStringLiteral("/mdbread")))
        QVERIFY(QFileInfo(p.filePath("bin/mdbread")).isExecutable());
    QVERIFY(QFileInfo::exists(p.filePath("share/applications/papyrion.desktop")));
    QVERIFY(QFileInfo::exists(p.filePath("share/icons/hicolor/scalable/apps/papyrion.svg")));
    const QString manual = p.filePath("share/papyrion/papyrion.hlp");
    QVERIFY(QFileInfo(manual).size() > 0);

    // The installed program, started from its bin folder with a home elsewhere, names the
    // installed manual as its help file.
    QTemporaryDir home;
    QCOMPARE(helpFileFor(home.path() + u'/', p.filePath("bin"), QStringLiteral("papyrion")), manual);

    // And it runs from there: the image engine's command line reads a page.
    const QString page = home.filePath("page.tif");
    QCOMPARE(writeLetterPage(page, QSize(200, 100)), QString());
    QProcess run;
    run.start(p.filePath("bin/papyrion"), {QStringLiteral("--info"), page});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    const QByteArray out = run.readAllStandardOutput();
    QVERIFY2(out.contains("\n1\t200\t100\t"), out.constData());

    // A PCX page is decoded by the image library module, which the installed program finds in
    // the prefix's lib/papyrion/, not in the build tree.
    const QString pcx = home.filePath("page.pcx");
    QCOMPARE(writeLetterPage(pcx, QSize(120, 60)), QString());
    QProcess runPcx;
    runPcx.start(p.filePath("bin/papyrion"), {QStringLiteral("--convert"), pcx, home.filePath("back.png")});
    QVERIFY(runPcx.waitForFinished(60000));
    QVERIFY2(runPcx.exitCode() == 0, runPcx.readAllStandardError().constData());
    QCOMPARE(QImage(home.filePath("back.png")).size(), QSize(120, 60));

    // The executable alone, without the program's library, still answers --info on a TIFF file
    // (it needs no Qt for that) and says plainly what is missing for anything else.
    QTemporaryDir lone;
    const QString launcher = lone.filePath("papyrion");
    QVERIFY(QFile::copy(p.filePath("bin/papyrion"), launcher));
    QProcess info;
    info.start(launcher, {QStringLiteral("--info"), page});
    QVERIFY(info.waitForFinished(60000));
    QCOMPARE(info.exitCode(), 0);
    QCOMPARE(info.readAllStandardOutput(), out);
    QProcess other;
    other.start(launcher, {QStringLiteral("--info"), pcx});
    QVERIFY(other.waitForFinished(60000));
    const QByteArray why = other.readAllStandardError();
    if (!why.contains("looked in"))
        QSKIP("a system-wide installation of the program's library answered for the lone executable");
    QCOMPARE(other.exitCode(), 1);
    QVERIFY2(why.contains("libpapyrion_app.so is not installed"), why.constData());

    // The desktop's own checker, where it is installed, accepts the menu entry.
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validate.isEmpty()) {
        QProcess check;
        check.start(validate, {p.filePath("share/applications/papyrion.desktop")});
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
}

QTEST_MAIN(TestInstall)
#include "test_install.moc"
