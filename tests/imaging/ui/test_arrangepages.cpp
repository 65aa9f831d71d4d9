#include "shell/ui/mdiform1.h"
#include "common/twips.h"
#include "widgets/screentwips.h"
#include "imaging/imagingfixtures.h"
#include "imaging/ui/arrangepages.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/pagethumbnails.h"
#include "support/imagingwindows.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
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
    void windowShowsTheNewFileAtOnce_data();
    void windowShowsTheNewFileAtOnce();
    void picturesBesideThePageNumbers();
    void picturesOnlyForTheRowsInSight();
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
    // The page number has a small picture of its page beside it.
    QCOMPARE(g->columnWidth(1), twips::toPixels(1080, screenDpi()) + g->iconSize().width());
    QVERIFY(g->rowHeight(0) >= g->iconSize().height());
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
    QVERIFY(!QFile::exists(im.home.state.program.AppDirectory + QStringLiteral("saveimg.tif")));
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
    QCOMPARE(fixtures::readBytes(im.home.state.program.AppDirectory + QStringLiteral("saveimg.tif")), asItWas);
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

// After OK every window on the file shows it as it is now: the new page count in the caption,
// and the page it showed if that is still there, else the page now in its place.
void TestArrangePages::windowShowsTheNewFileAtOnce_data()
{
    QTest::addColumn<int>("shown");         // 1-based, before
    QTest::addColumn<QList<int>>("clicks"); // row chosen, then the button pressed
    QTest::addColumn<int>("pageAfter");     // 1-based
    QTest::addColumn<int>("widthAfter");    // which page it is
    QTest::addColumn<QString>("status");
    // Page 2 of 3 removed while shown: the former third takes its place.
    QTest::newRow("shown page removed") << 2 << QList<int>{2, 2} << 2 << 320 << " Page 2 of 2";
    QTest::newRow("last page removed while shown") << 3 << QList<int>{3, 2} << 2 << 310 << " Page 2 of 2";
    QTest::newRow("another page removed") << 3 << QList<int>{1, 2} << 2 << 320 << " Page 2 of 2";
    // Moved up: the window follows its page to its new place.
    QTest::newRow("shown page moved") << 3 << QList<int>{3, 0} << 2 << 320 << " Page 2 of 3";
    QTest::newRow("down to one page") << 1 << QList<int>{1, 2, 1, 2} << 1 << 320 << "";
}

void TestArrangePages::windowShowsTheNewFileAtOnce()
{
    QFETCH(int, shown);
    QFETCH(QList<int>, clicks);
    QFETCH(int, pageAfter);
    QFETCH(int, widthAfter);
    QFETCH(QString, status);
    Imaging im;
    im.images->OpenNewImageWindow();
    const QString file = im.tiff(QStringLiteral("three.tif"), 3);
    im.load(file);
    FrmImage *window = im.active();
    // A second window on another file is left alone.
    im.images->OpenNewImageWindow();
    const QString other = im.tiff(QStringLiteral("other.tif"), 2);
    im.load(other);
    FrmImage *otherWindow = im.active();
    im.images->activate(window);
    window->movePage(shown - 1);
    QCOMPARE(window->windowTitle(), file + QStringLiteral(" Page %1 of 3").arg(shown));

    ArrangePages *w = ArrangePages::showFor(*im.images);
    for (qsizetype i = 0; i + 1 < clicks.size(); i += 2) {
        clickRow(w, clicks[i]);
        button(w, clicks[i + 1])->click();
    }
    w->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    QVERIFY(!w->isVisible());

    ImageView *v = window->ImageMan1();
    QCOMPARE(v->PageCount(), widthsOf(file).size());
    QCOMPARE(v->CurrentPage(), pageAfter - 1);
    QCOMPARE(v->ImageWidth(), widthAfter);
    QCOMPARE(window->windowTitle(), file + status);
    QCOMPARE(im.home.state.imaging.PageStatusText, status);
    QCOMPARE(im.home.state.imaging.CurrentImageFile, file);
    QTRY_VERIFY(!v->isBusy());
    QVERIFY(v->failureText().isEmpty());
    QCOMPARE(v->shownImage().width(), widthAfter);
    QCOMPARE(otherWindow->windowTitle(), other + QStringLiteral(" Page 1 of 2"));
}

// Each page number has a small picture of its page beside it, made off the window thread;
// the pictures move with their pages.
void TestArrangePages::picturesBesideThePageNumbers()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    // Widths 300, 310, 320 at a height of 200: the picture of each is as wide as the box and
    // less high the wider its page.
    im.load(im.tiff(QStringLiteral("three.tif"), 3));
    ArrangePages *w = ArrangePages::showFor(*im.images);
    QTableWidget *g = w->grid();
    auto picture = [g](int row) { return g->item(row - 1, 1)->data(Qt::DecorationRole).value<QPixmap>(); };
    QTRY_VERIFY(!picture(1).isNull() && !picture(2).isNull() && !picture(3).isNull());
    const QSize box = g->iconSize();
    QList<int> heights;
    for (int row = 1; row <= 3; ++row) {
        const QSizeF size = picture(row).deviceIndependentSize();
        QVERIFY(size.width() <= box.width() + 0.5 && size.height() <= box.height() + 0.5);
        QCOMPARE(qRound(size.width()), box.width());
        heights << qRound(size.height());
    }
    QVERIFY2(heights[0] > heights[2], qPrintable(QStringLiteral("%1 %2").arg(heights[0]).arg(heights[2])));
    // Page 3 moved to the top takes its picture along.
    clickRow(w, 3);
    button(w, 0)->click();
    button(w, 0)->click();
    QCOMPARE(column(w, 1), (QStringList{"3", "1", "2"}));
    QCOMPARE(qRound(picture(1).deviceIndependentSize().height()), heights[2]);
    QCOMPARE(qRound(picture(2).deviceIndependentSize().height()), heights[0]);
    // A page is drawn in grey levels, as it looks, not as a blank.
    const QImage shown = picture(2).toImage();
    bool ink = false;
    for (int y = 0; y < shown.height() && !ink; ++y)
        for (int x = 0; x < shown.width() && !ink; ++x)
            ink = qGray(shown.pixel(x, y)) < 240;
    QVERIFY(ink);
}

// A long file costs only the pages in sight: the others wait until they are scrolled to.
void TestArrangePages::picturesOnlyForTheRowsInSight()
{
    Imaging im;
    im.images->OpenNewImageWindow();
    const int pages = 120;
    im.load(im.tiff(QStringLiteral("long.tif"), pages));
    ArrangePages *w = ArrangePages::showFor(*im.images);
    QTableWidget *g = w->grid();
    PageThumbnails *thumbs = w->thumbnails();
    QTRY_VERIFY(thumbs->isDone(0));
    QTRY_COMPARE(thumbs->running(), 0);
    const int inSight = g->viewport()->height() / g->rowHeight(0) + 2;
    int done = 0;
    for (int p = 0; p < pages; ++p)
        done += thumbs->isDone(p) ? 1 : 0;
    QVERIFY2(done <= inSight, qPrintable(QString::number(done)));
    QVERIFY(!thumbs->isDone(pages - 1));
    g->scrollToBottom();
    QTRY_VERIFY(thumbs->isDone(pages - 1));
    QTRY_VERIFY(!g->item(pages - 1, 1)->data(Qt::DecorationRole).value<QPixmap>().isNull());
    QVERIFY(!thumbs->isDone(pages / 2));
}

QTEST_MAIN(TestArrangePages)
#include "test_arrangepages.moc"
