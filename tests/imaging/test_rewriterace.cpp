// A scan appended while the pages of the same file are rearranged, both from the command line
// as separate processes started together: whichever comes first, no page is lost. Either the
// rearranging ran first and the new page follows the rearranged ones, or the new page was there
// first and the rearranging, planned without it, refuses.
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"
#include "imagingfixtures.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;

namespace {

// Pages are told apart by their widths.
QList<int> widthsOf(const QString &file, QString *why)
{
    const auto doc = ImageDocument::open(file, why);
    QList<int> widths;
    for (int i = 0; doc && i < doc->pageCount(); ++i)
        widths << doc->pageInfo(i).ImageWidth;
    return widths;
}

} // namespace

class TestRewriteRace : public QObject {
    Q_OBJECT
private slots:
    void appendDuringRearrangeLosesNoPage();
};

void TestRewriteRace::appendDuringRearrangeLosesNoPage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString master = dir.filePath(QStringLiteral("master.tif"));
    const QString scan = dir.filePath(QStringLiteral("scan.tif"));
    QList<int> original;
    for (int i = 0; i < 10; ++i) {
        SaveSettings settings;
        settings.AppendPage = i > 0 ? 1 : 0;
        QString error;
        QVERIFY2(SaveFile(bilevelPage(100 + i, 60, i), master, settings, &error), qPrintable(error));
        original << 100 + i;
    }
    QString error;
    QVERIFY2(SaveFile(bilevelPage(555, 60, 3), scan, SaveSettings{}, &error), qPrintable(error));
    QString order;
    QList<int> reversed;
    for (int i = 10; i >= 1; --i) {
        order += QString::number(i) + (i > 1 ? QStringLiteral(",") : QString());
        reversed << original.at(i - 1);
    }

    const QString file = dir.filePath(QStringLiteral("letters.tif"));
    int rearrangedFirst = 0, refused = 0;
    for (int round = 0; round < 200; ++round) {
        QFile::remove(file);
        QVERIFY(QFile::copy(master, file));
        QProcess append, arrange;
        append.start(QStringLiteral(PAPYRION_EXE), {QStringLiteral("--convert"), scan, file, QStringLiteral("--append")});
        arrange.start(QStringLiteral(PAPYRION_EXE), {QStringLiteral("--arrange"), file, order});
        QVERIFY(append.waitForFinished(60000) && arrange.waitForFinished(60000));
        QVERIFY2(append.exitStatus() == QProcess::NormalExit && append.exitCode() == 0,
            append.readAllStandardError().constData());
        QVERIFY(arrange.exitStatus() == QProcess::NormalExit);
        const QByteArray arrangeErr = arrange.readAllStandardError();
        QString why;
        const QList<int> now = widthsOf(file, &why);
        if (arrange.exitCode() == 0) {
            ++rearrangedFirst;
            QVERIFY2(now == reversed + QList<int>{555},
                qPrintable(QStringLiteral("round %1: %2 pages after the rearranging %3").arg(round).arg(now.size()).arg(why)));
        } else {
            ++refused;
            QVERIFY2(arrangeErr.contains("holds 11 pages"), arrangeErr.constData());
            QVERIFY2(now == original + QList<int>{555},
                qPrintable(QStringLiteral("round %1: %2 pages after a refusal %3").arg(round).arg(now.size()).arg(why)));
        }
    }
    qInfo() << rearrangedFirst << "rounds rearranged first," << refused << "refused";
}

QTEST_GUILESS_MAIN(TestRewriteRace)
#include "test_rewriterace.moc"
