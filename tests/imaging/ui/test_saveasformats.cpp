#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imaging/ui/saveasform.h"
#include "support/testsupport.h"

#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Every written format, saved from the Save As window, reads back through the engine and
// through an independent tool.
class TestSaveAsFormats : public QObject {
    Q_OBJECT
private slots:
    void writtenFormatsReadBack_data();
    void writtenFormatsReadBack();
    void appendAddsPages();
};

namespace {

QImage samplePage()
{
    QImage page(320, 240, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.fillRect(20, 20, 120, 80, QColor(200, 30, 30));
    p.fillRect(180, 120, 100, 90, QColor(20, 40, 180));
    p.setPen(Qt::black);
    p.drawText(20, 200, QStringLiteral("Papyrion sample page"));
    return page;
}

// Asks a tool of its own to read the file and returns what it says of the picture; the tools
// are installed by the set-up script.
QString independentToolReads(const QString &path)
{
    QProcess p;
    if (path.endsWith(QLatin1String(".img")))
        p.start(QStringLiteral("gemtopnm"), {path});
    else
        p.start(QStringLiteral("gm"), {QStringLiteral("identify"), path});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    // A PNM header is "P4", the width and the height; identify prints WIDTHxHEIGHT.
    const QByteArray out = p.readAllStandardOutput().left(200);
    return QString::fromLatin1(out).replace(u'\n', u' ');
}

} // namespace

void TestSaveAsFormats::writtenFormatsReadBack_data()
{
    QTest::addColumn<QString>("name");
    for (const char *n : {"scan.tif", "scan.dcx", "scan.gif", "scan.jpg", "scan.bmp", "scan.pcx",
                          "scan.eps", "scan.tga", "scan.img"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

void TestSaveAsFormats::writtenFormatsReadBack()
{
    QFETCH(QString, name);
    TestHome home;
    home.state.LastImageDirectory = home.dir.path();
    const QImage page = samplePage();
    Saveasform save(home.state, nullptr);
    save.setSaver([&](const QString &target, bool append, QString *error) {
        SaveSettings settings;
        settings.SaveSettingB = 2;
        settings.SaveSettingA = 5;
        settings.AppendPage = append ? 1 : 0;
        return SaveFile(page, target, settings, error);
    });
    save.show();
    save.fileNameBox()->setText(name);
    save.save(false);
    QVERIFY2(home.prompter.records().isEmpty(), qPrintable(home.prompter.texts().join("; ")));
    QVERIFY(!save.isVisible());

    const QString path = home.path(name);
    QString error;
    auto doc = ImageDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->pageCount(), 1);
    const QImage back = doc->page(0, &error);
    QVERIFY2(!back.isNull(), qPrintable(error));
    if (!name.endsWith(".eps")) // a drawing is rendered at the resolution of its reader
        QCOMPARE(back.size(), page.size());

    const QString told = independentToolReads(path);
    const QString size = name.endsWith(".img") ? QStringLiteral("320 240") : QStringLiteral("320x240");
    if (name.endsWith(".eps"))
        QVERIFY2(told.contains(QStringLiteral(" PS ")), qPrintable(told));
    else
        QVERIFY2(told.contains(size), qPrintable(told));
}

void TestSaveAsFormats::appendAddsPages()
{
    TestHome home;
    home.state.LastImageDirectory = home.dir.path();
    const QImage page = samplePage();
    Saveasform save(home.state, nullptr);
    save.setSaver([&](const QString &target, bool append, QString *error) {
        SaveSettings settings;
        settings.AppendPage = append ? 1 : 0;
        return SaveFile(page, target, settings, error);
    });
    for (const QString name : {QStringLiteral("book.tif"), QStringLiteral("book.dcx")}) {
        save.show();
        save.fileNameBox()->setText(name);
        save.save(false);
        save.show();
        save.save(true);
        save.show();
        save.save(true);
        QString error;
        auto doc = ImageDocument::open(home.path(name), &error);
        QVERIFY2(doc, qPrintable(error));
        QCOMPARE(doc->pageCount(), 3);
    }
    QVERIFY(home.prompter.records().isEmpty());
}

QTEST_MAIN(TestSaveAsFormats)
#include "test_saveasformats.moc"
