#include "shell/ui/mdiform1.h"
#include "common/twips.h"
#include "widgets/screentwips.h"
#include "imaging/imagingfixtures.h"
#include "imaging/ui/arrangepages.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/imageview.h"
#include "support/imagingwindows.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

struct Imaging : ImagingWindows {
    // Pages told apart by their widths: 300, 310, 320, ...
    QString tiff(const QString &name, int pages)
    {
        QList<fixtures::TiffPage> list;
        for (int i = 0; i < pages; ++i)
            list << fixtures::TiffPage{fixtures::bilevelPage(300 + 10 * i, 200, i)};
        const QString path = home.path(name);
        fixtures::writeTiff(path, list);
        return path;
    }
};

QPushButton *button(ArrangePages *w, int i)
{
    return w->findChild<QPushButton *>(QStringLiteral("Updownbutton_%1").arg(i));
}

QStringList column(ArrangePages *w, int c)
{
    QStringList out;
    for (int r = 0; r < w->grid()->rowCount(); ++r)
        out << w->grid()->item(r, c)->text();
    return out;
}

void clickRow(ArrangePages *w, int row)
{
    QTableWidget *g = w->grid();
    const QRect cell = g->visualRect(g->model()->index(row - 1, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
}

QList<int> widthsOf(const QString &file)
{
    QList<int> out;
    TIFF *tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tif)
        return out;
    do {
        uint32_t w = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        out << int(w);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return out;
}

} // namespace

class TestArrangePages : public QObject {
    Q_OBJECT
private slots:
    void layoutAndTexts();
    void reorderAndOk();
    void removeWithBackupAndWarning();
    void failedRewriteKeepsTheWindow();
};

void TestArrangePages::layoutAndTexts()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    im.load(im.tiff(QStringLiteral("three.tif"), 3));
    ArrangePages *w = ArrangePages::showFor(*im.images);
    QCOMPARE(w->windowTitle(), QStringLiteral("Renumber/Delete Pages"));
    QVERIFY(!w->isModal());
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Select the page that you want to move or delete.  To move the the page, press the Up or "
                            "Down button.  To remove a page, press the Remove button.  To re-start choose Refresh.  "
                            "Press OK to confirm and execute. "));
    QTableWidget *g = w->grid();
    QCOMPARE(g->objectName(), QStringLiteral("Pagegrid"));
    QCOMPARE(g->horizontalHeaderItem(0)->text(), QStringLiteral("Sequence"));
    QCOMPARE(g->horizontalHeaderItem(1)->text(), QStringLiteral("Page"));
    QCOMPARE(g->columnWidth(0), twips::toPixels(1080, screenDpi()));
    QCOMPARE(g->columnWidth(1), twips::toPixels(1080, screenDpi()));
    QCOMPARE(column(w, 0), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(w, 1), (QStringList{"1", "2", "3"}));
    QCOMPARE(g->currentRow(), 0);
    QCOMPARE(g->currentColumn(), 1);
    const char *captions[] = {"&Up", "&Down", "&Remove", "Re&fresh"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(button(w, i)->text(), QString::fromLatin1(captions[i]));
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("OKButton"))->text(), QStringLiteral("&OK"));
    QAction *help = w->findChild<QAction *>(QStringLiteral("mnuOnlineHelp"));
    QVERIFY(help);
    QCOMPARE(help->text(), QStringLiteral("Online &Help"));
    QCOMPARE(w->y(), twips::toPixels(360, screenDpi()));
    // A click in the grid hands the keyboard to the hidden box, leaving the row chosen.
    w->activateWindow();
    clickRow(w, 2);
    QCOMPARE(w->arrangement().currentRow(), 2);
    QCOMPARE(g->currentColumn(), 1);
    QCOMPARE(QApplication::focusWidget(), w->findChild<QLineEdit *>(QStringLiteral("Utility")));
}

// Up on row 3 twice, then OK: the file's first page is the former third, no copy is made, and
// the image window shows the new file when it next turns a page instead of the old outlines.
void TestArrangePages::reorderAndOk()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    const QString file = im.tiff(QStringLiteral("letter.tif"), 3);
    im.load(file);
    QCOMPARE(im.view()->ImageWidth(), 300);
    ArrangePages *w = ArrangePages::showFor(*im.images);
    clickRow(w, 3);
    button(w, 0)->click();
    button(w, 0)->click();
    QCOMPARE(column(w, 1), (QStringList{"3", "1", "2"}));
    QCOMPARE(w->grid()->currentRow(), 0);
    w->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(widthsOf(file), (QList<int>{320, 300, 310}));
    QVERIFY(!QFile::exists(im.home.state.AppDirectory + QStringLiteral("saveimg.tif")));
    QVERIFY(im.home.prompter.texts().isEmpty());

    QVERIFY(im.view()->setCurrentPage(1));
    QCOMPARE(im.view()->ImageWidth(), 300);
    QVERIFY(im.view()->setCurrentPage(0));
    QCOMPARE(im.view()->ImageWidth(), 320);
}

void TestArrangePages::removeWithBackupAndWarning()
{
    Imaging im;
    im.home.prompter.acceptOkBoxes();
    im.images->OpenNewImageWindow();
    const QString file = im.tiff(QStringLiteral("two.tif"), 2);
    const QByteArray asItWas = fixtures::readBytes(file);
    im.load(file);
    ArrangePages *w = ArrangePages::showFor(*im.images);
    clickRow(w, 2);
    button(w, 2)->click();
    QCOMPARE(column(w, 0), QStringList{"1"});
    button(w, 2)->click();
    QCOMPARE(im.home.prompter.texts(),
             QStringList{QStringLiteral("Last page cannot be removed.  Use File Manager to delete file.")});
    QCOMPARE(column(w, 1), QStringList{"1"});
    // Refresh brings the pages back and forgets the removal; remove again for real.
    button(w, 3)->click();
    QCOMPARE(column(w, 1), (QStringList{"1", "2"}));
    QCOMPARE(w->arrangement().PagesRemoved(), 0);
    button(w, 2)->click();
    w->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    QCOMPARE(widthsOf(file), QList<int>{310});
    QCOMPARE(fixtures::readBytes(im.home.state.AppDirectory + QStringLiteral("saveimg.tif")), asItWas);
}

// A file that cannot be rewritten says why and keeps the plan on screen.
void TestArrangePages::failedRewriteKeepsTheWindow()
{
    Imaging im;
    im.home.prompter.acceptOkBoxes();
    im.images->OpenNewImageWindow();
    const QString file = im.tiff(QStringLiteral("gone.tif"), 2);
    im.load(file);
    ArrangePages *w = ArrangePages::showFor(*im.images);
    button(w, 1)->click();
    QVERIFY(QFile::remove(file));
    w->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    QCOMPARE(im.home.prompter.texts().size(), 1);
    QVERIFY2(im.home.prompter.texts().first().contains(QStringLiteral("gone.tif")),
             qPrintable(im.home.prompter.texts().first()));
    QVERIFY(w->isVisible());
    QCOMPARE(column(w, 1), (QStringList{"2", "1"}));
}

QTEST_MAIN(TestArrangePages)
#include "test_arrangepages.moc"
