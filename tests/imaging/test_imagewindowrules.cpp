/*
 * Checks the imaging window rules as plain function calls, with no window on screen: each test
 * feeds values in and compares what comes back. Except for slot allocation and geometry mapping,
 * every test is a pair, where the function ending in _data fills a table and its partner runs once
 * per row, fetching the columns by name. Column names and types must therefore agree between the
 * two halves. Slot allocation is the one test that carries state from step to step, in an AppState
 * of its own, so its calls depend on their order. No state passes between tests.
 */
#include "common/appstate.h"
#include "imaging/imageslots.h"
#include "imaging/imagewindowrules.h"
#include "imaging/viewgeometry.h"

#include <QTest>

// Qt Test finds the tests through the private slots and links a table to its test by name alone:
// pageStatus_data feeds pageStatus. Renaming one half without the other leaves the test without
// its rows, and QFETCH then fails.
class TestImageWindowRules : public QObject {
    Q_OBJECT
private slots:
    void slotAllocation();
    void pageStatus_data();
    void pageStatus();
    void locatedPath_data();
    void locatedPath();
    void aspect_data();
    void aspect();
    void colorReduction_data();
    void colorReduction();
    void placement_data();
    void placement();
    void captionAfterPageMove_data();
    void captionAfterPageMove();
    void rotationTag_data();
    void rotationTag();
    void geometry_data();
    void geometry();
    void geometryMapping();
    void pageAfterRewrite_data();
    void pageAfterRewrite();
    void printallReport_data();
    void printallReport();
};

// Every step builds on the table left by the one before: sizes go 2, 2, 3, 4 and then stay at 4
// when slot 2 is reused. Moving or removing a call changes the numbers expected further down.
void TestImageWindowRules::slotAllocation()
{
    AppState s;
    // A fresh state already has two entries, with slot 0 taken. That is why the first number
    // handed out is 1 and not 0.
    QCOMPARE(s.imaging.ImageSlotState, (QVector<SlotState>{SlotState::InUse, SlotState::Free}));
    // The first allocation takes the free slot 1 without growing the table.
    QCOMPARE(AllocateImageSlot(s.imaging), 1);
    QCOMPARE(s.imaging.ImageSlotState.size(), 2);
    // ImageSlotState and ImageWindowSlots are parallel lists indexed by the same slot number, so
    // growing one without the other would leave a slot with no window entry.
    QCOMPARE(s.imaging.ImageWindowSlots.size(), 2);
    // With slot 1 in use the table grows by one in-use slot.
    QCOMPARE(AllocateImageSlot(s.imaging), 2);
    QCOMPARE(s.imaging.ImageSlotState, (QVector<SlotState>{SlotState::InUse, SlotState::InUse, SlotState::InUse}));
    QCOMPARE(s.imaging.ImageWindowSlots.size(), 3);
    QCOMPARE(AllocateImageSlot(s.imaging), 3);
    // A freed slot in the middle is the next one handed out; the table keeps its size.
    FreeImageSlot(s.imaging, 2);
    QCOMPARE(s.imaging.ImageSlotState[2], SlotState::Free);
    QCOMPARE(AllocateImageSlot(s.imaging), 2);
    QCOMPARE(s.imaging.ImageSlotState.size(), 4);
    // Numbers outside the table change nothing.
    FreeImageSlot(s.imaging, 0);
    // Slot 0 has an entry but may not be freed, and 9 lies past the last index, 3. The comparison
    // after this shows that all four entries are still in use, so neither call frees a slot or
    // grows the table.
    FreeImageSlot(s.imaging, 9);
    QCOMPARE(s.imaging.ImageSlotState, (QVector<SlotState>{SlotState::InUse, SlotState::InUse, SlotState::InUse, SlotState::InUse}));
    // A state that never ran start-up still hands out slot 1.
    AppState empty;
    empty.imaging.ImageSlotState.clear();
    empty.imaging.ImageWindowSlots.clear();
    // An empty table must not make the first number 0, because slot 0 is never handed out. Only
    // the equal length of the two lists is checked next, not how many entries they have.
    QCOMPARE(AllocateImageSlot(empty.imaging), 1);
    QCOMPARE(empty.imaging.ImageWindowSlots.size(), empty.imaging.ImageSlotState.size());
}

// The page number counts from 0 and the text from 1, so page 1 of 5 reads "Page 2 of 5". The text
// begins with a space because it is put straight behind a path in the caption. A document of one
// page or none gets an empty text.
void TestImageWindowRules::pageStatus_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("no image") << 0 << 0 << "";
    QTest::newRow("one page") << 0 << 1 << "";
    QTest::newRow("second of five") << 1 << 5 << " Page 2 of 5";
    QTest::newRow("last of 1000") << 999 << 1000 << " Page 1000 of 1000";
}

void TestImageWindowRules::pageStatus()
{
    QFETCH(int, page);
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(MakePageStatusText(page, count), text);
}

void TestImageWindowRules::locatedPath_data()
{
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    // With neither setting filled in, the stored name comes back unchanged, backslashes included.
    // Separators are converted only when a substitute volume is applied.
    QTest::newRow("as stored") << ""
                               << ""
                               << "d:\\docs\\a.tif"
                               << "d:\\docs\\a.tif";
    QTest::newRow("read from the substitute volume") << ""
                                                     << "/media/usb"
                                                     << "d:\\docs\\a.tif"
                                                     << "/media/usb/docs/a.tif";
    // The fixed path is expected to end in its own separator, as the name follows it directly.
    QTest::newRow("fixed path first") << "/srv/scans/"
                                      << ""
                                      << "a.tif"
                                      << "/srv/scans/a.tif";
    QTest::newRow("fixed path, then the substitute") << "d:\\arc\\"
                                                     << "/media/usb"
                                                     << "a.tif"
                                                     << "/media/usb/arc/a.tif";
    QTest::newRow("forward slashes") << ""
                                     << "/media/usb"
                                     << "d:/docs/a.tif"
                                     << "/media/usb/docs/a.tif";
    // A letter from an older settings file names no volume here.
    QTest::newRow("old letter setting") << ""
                                        << "e:"
                                        << "d:\\docs\\a.tif"
                                        << "d:\\docs\\a.tif";
}

void TestImageWindowRules::locatedPath()
{
    QFETCH(QString, fixed);
    QFETCH(QString, drive);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(LocatedImagePath(fixed, drive, name), path);
}

// The factor is vertical over horizontal resolution, so a 204 x 98 fax gives 98 / 204, about 0.48.
// PCX files keep the factor they came with, whatever the case of the extension.
void TestImageWindowRules::aspect_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("rx");
    QTest::addColumn<double>("ry");
    QTest::addColumn<double>("aspect");
    QTest::newRow("fax tif") << "/a/fax.tif" << 204.0 << 98.0 << 98.0 / 204.0;
    QTest::newRow("fax pcx untouched") << "/a/fax.pcx" << 204.0 << 98.0 << 1.0;
    QTest::newRow("fax PCX upper case") << "/a/FAX.PCX" << 204.0 << 98.0 << 1.0;
    QTest::newRow("equal resolutions") << "/a/a.tif" << 300.0 << 300.0 << 1.0;
    // With no vertical resolution the quotient would be 0, which is no usable factor, so the
    // incoming 1.0 is kept.
    QTest::newRow("zero vertical skipped") << "/a/a.tif" << 200.0 << 0.0 << 1.0;
    // A missing horizontal resolution would divide by zero and hide the page.
    QTest::newRow("zero horizontal skipped") << "/a/a.tif" << 0.0 << 200.0 << 1.0;
}

void TestImageWindowRules::aspect()
{
    QFETCH(QString, path);
    QFETCH(double, rx);
    QFETCH(double, ry);
    QFETCH(double, aspect);
    const double got = CorrectedAspect(1.0, path, rx, ry);
    // The quotient is a floating-point figure, so it is compared within a small margin, and the
    // value obtained is printed on failure.
    QVERIFY2(qAbs(got - aspect) < 1e-9, qPrintable(QString::number(got)));
}

// Reduction is expected only where an 8-bit screen meets an image of kind 0 whose colour count is
// not 256. Two colours count as a mismatch just as 16777216 do. Each of the last three rows breaks
// one of these conditions.
void TestImageWindowRules::colorReduction_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("colors");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("reduce");
    // The qint64 casts are needed because a streamed value must have exactly the type of its
    // column; a plain 2 would be an int.
    QTest::newRow("8-bit two-colour") << 8 << qint64(2) << 0 << true;
    QTest::newRow("8-bit true colour") << 8 << qint64(16777216) << 0 << true;
    QTest::newRow("8-bit 256 colours") << 8 << qint64(256) << 0 << false;
    QTest::newRow("8-bit drawing") << 8 << qint64(16777216) << 1 << false;
    QTest::newRow("24-bit screen") << 24 << qint64(2) << 0 << false;
}

void TestImageWindowRules::colorReduction()
{
    QFETCH(int, bits);
    QFETCH(qint64, colors);
    QFETCH(int, kind);
    QFETCH(bool, reduce);
    QCOMPARE(NeedsColorReduction(bits, colors, kind), reduce);
}

// A remembered width or height of 2 stands for maximised and 1 for minimised, so these are marks
// and not sizes. The window then gets the same 14340 x 11940 twips in both states, as no real size
// was remembered. Any other pair in the table is used as the size itself.
void TestImageWindowRules::placement_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("state");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // Screen 19200 x 14400 twips (1280 x 960 at 96 dpi).
    QTest::newRow("maximised by width") << 2 << 9000 << int(ImageWindowPlacement::Maximised) << 14340.0 << 11940.0;
    // The width says minimised and the height says maximised, so this row fixes which mark is
    // looked at first.
    QTest::newRow("maximised wins over minimised") << 1 << 2 << int(ImageWindowPlacement::Maximised) << 14340.0 << 11940.0;
    QTest::newRow("minimised") << 7000 << 1 << int(ImageWindowPlacement::Minimised) << 14340.0 << 11940.0;
    QTest::newRow("normal at remembered size") << 9000 << 6000 << int(ImageWindowPlacement::Normal) << 9000.0 << 6000.0;
}

void TestImageWindowRules::placement()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, state);
    QFETCH(double, width);
    QFETCH(double, height);
    const ImageWindowPlacement p = NewImageWindowPlacement(w, h, 19200, 14400);
    // The state travels through the table as an int, so the enum needs no registration with Qt's
    // type system.
    QCOMPARE(int(p.state), state);
    QCOMPARE(p.widthTwips, width);
    QCOMPARE(p.heightTwips, height);
}

// Only a page part that is already in the caption is exchanged for the new status. It is
// recognised with its leading space, which keeps a folder such as /d/Pages/ from being cut in the
// middle.
void TestImageWindowRules::captionAfterPageMove_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("result");
    QTest::newRow("next page") << "/d/a.tif Page 1 of 5"
                               << " Page 2 of 5"
                               << "/d/a.tif Page 2 of 5";
    QTest::newRow("folder named Pages") << "/d/Pages/a.tif Page 3 of 5"
                                        << " Page 4 of 5"
                                        << "/d/Pages/a.tif Page 4 of 5";
    QTest::newRow("bare path in a Pages folder") << "/d/Pages/a.tif"
                                                 << ""
                                                 << "/d/Pages/a.tif";
    QTest::newRow("new window") << "New"
                                << ""
                                << "New";
    // This caption has no page part, so the status is dropped rather than appended.
    QTest::newRow("clipboard") << "Clipboard"
                               << " Page 2 of 5"
                               << "Clipboard";
    // Without a space in front, the words are the caption itself and not a page part, so nothing
    // is replaced.
    QTest::newRow("begins with Page") << "Page 1 of 5"
                                      << " Page 2 of 5"
                                      << "Page 1 of 5";
}

void TestImageWindowRules::captionAfterPageMove()
{
    QFETCH(QString, caption);
    QFETCH(QString, status);
    QFETCH(QString, result);
    QCOMPARE(CaptionAfterPageMove(caption, status), result);
}

// A tag is a path, the word page and a page number counted from 0, with nothing between them. The
// last "page" followed by digits is the divider: /home/pages/scan.tifpage12 splits into
// /home/pages/scan.tif and 12. A path without that ending is no tag.
void TestImageWindowRules::rotationTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("page");
    QTest::newRow("first page") << "C:\\A.TIFpage0" << true << "C:\\A.TIF" << 0;
    QTest::newRow("path with the word page") << "/home/pages/scan.tifpage12" << true << "/home/pages/scan.tif" << 12;
    QTest::newRow("blank") << "  " << false << "" << 0;
    QTest::newRow("committed path") << "/docs/DOC0001.TIF" << false << "" << 0;
}

void TestImageWindowRules::rotationTag()
{
    QFETCH(QString, tag);
    QFETCH(bool, ok);
    QFETCH(QString, path);
    QFETCH(int, page);
    QString p;
    // Starting at -1 makes the "first page" row meaningful: a parser that reported success without
    // storing the number would be caught, where a start at 0 would hide it.
    int n = -1;
    QCOMPARE(ParseRotationTag(tag, &p, &n), ok);
    // The two outputs are compared only after success, so callers get no promise here about their
    // content when parsing fails.
    if (ok) {
        QCOMPARE(p, path);
        QCOMPARE(n, page);
    }
}

// Fit 0 uses the zoom, 1 scales the page to lie wholly inside the viewport, and 2 fills the
// viewport regardless of proportion; in the last two the zoom has no effect. The scroll limit is
// the display size less the viewport, and 0 when the page fits. At 48% a width of 2550 becomes
// 1224, which leaves 1224 - 800 = 424 to scroll.
void TestImageWindowRules::geometry_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("fit");
    QTest::addColumn<double>("aspect");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QSize>("display");
    QTest::addColumn<int>("maxX");
    QTest::addColumn<int>("maxY");
    QTest::newRow("100% of a letter page") << QSize(2550, 3300) << 100.0 << 0 << 1.0 << QSize(800, 600) << QSize(2550, 3300) << 1750 << 2700;
    QTest::newRow("48%") << QSize(2550, 3300) << 48.0 << 0 << 1.0 << QSize(800, 600) << QSize(1224, 1584) << 424 << 984;
    // The height is the tighter limit: 600 / 3300 is about 0.182, against 800 / 2550 at about
    // 0.314. The width follows as 2550 x 0.182, rounded to 464.
    QTest::newRow("fit keeps proportion") << QSize(2550, 3300) << 48.0 << 1 << 1.0 << QSize(800, 600) << QSize(464, 600) << 0 << 0;
    QTest::newRow("stretch fills") << QSize(2550, 3300) << 48.0 << 2 << 1.0 << QSize(800, 600) << QSize(800, 600) << 0 << 0;
    // 1728 x 1100 fax pixels at 204 x 98 dpi: rows drawn 204/98 times as high as columns wide.
    QTest::newRow("fax at 50% corrected") << QSize(1728, 1100) << 50.0 << 0 << 98.0 / 204.0 << QSize(800, 600) << QSize(864, 1145) << 64 << 545;
    // The correction comes before the fitting: 1100 rows count as about 2290, so the scale is 600
    // / 2290 and the width 1728 shrinks to 453.
    QTest::newRow("fax fitted corrected") << QSize(1728, 1100) << 50.0 << 1 << 98.0 / 204.0 << QSize(800, 600) << QSize(453, 600) << 0 << 0;
}

void TestImageWindowRules::geometry()
{
    QFETCH(QSize, page);
    QFETCH(double, zoom);
    QFETCH(int, fit);
    QFETCH(double, aspect);
    QFETCH(QSize, viewport);
    QFETCH(QSize, display);
    QFETCH(int, maxX);
    QFETCH(int, maxY);
    const ViewGeometry g = ViewGeometry::compute(page, zoom, fit, aspect, viewport);
    QCOMPARE(g.displaySize, display);
    QCOMPARE(g.maxScrollX, maxX);
    QCOMPARE(g.maxScrollY, maxY);
}

void TestImageWindowRules::geometryMapping()
{
    // 50% on a 400 x 300 view, scrolled by (100, 40): view (0, 0) is image (200, 80).
    const ViewGeometry g = ViewGeometry::compute(QSize(2000, 1000), 50, 0, 1, QSize(400, 300));
    QCOMPARE(g.viewToImage(QPointF(0, 0), 100, 40), QPointF(200, 80));
    // The scroll position is added before dividing by the scale: (10 + 100) / 0.5 = 220 and (20 +
    // 40) / 0.5 = 120.
    QCOMPARE(g.viewToImage(QPointF(10, 20), 100, 40), QPointF(220, 120));
    // This is the inverse mapping, scale first and then subtract the scroll: 200 x 0.5 - 100 = 0.
    // Sizes are scaled only, so 20 x 40 becomes 10 x 20.
    QCOMPARE(g.imageToView(QRectF(200, 80, 20, 40), 100, 40), QRectF(0, 0, 10, 20));
    QCOMPARE(g.visibleImageRect(QSize(2000, 1000), QSize(400, 300), 100, 40), QRect(200, 80, 800, 600));
    // A page smaller than the view is centred and wholly visible.
    const ViewGeometry small = ViewGeometry::compute(QSize(100, 50), 100, 0, 1, QSize(400, 300));
    // Half of the unused space goes on each side: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
    // The mapping must subtract this origin, or clicks on a small page would land beside it.
    QCOMPARE(small.origin, QPoint(150, 125));
    QCOMPARE(small.viewToImage(QPointF(150, 125), 0, 0), QPointF(0, 0));
    // The result is limited to the page; the empty margins of the view do not count as image.
    QCOMPARE(small.visibleImageRect(QSize(100, 50), QSize(400, 300), 0, 0), QRect(0, 0, 100, 50));
}

// Entry i of the order is the old number of the page now at position i. A page that survived is
// followed to its new position; one that was removed keeps its position number, lowered to the
// last page if the document became shorter.
void TestImageWindowRules::pageAfterRewrite_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<QVector<int>>("order");
    QTest::addColumn<int>("page");
    QTest::newRow("untouched") << 1 << QVector<int>{0, 1, 2} << 1;
    QTest::newRow("moved to the front") << 2 << QVector<int>{2, 0, 1} << 0;
    QTest::newRow("another page removed before it") << 2 << QVector<int>{1, 2} << 1;
    // Old page 1 is missing from {0, 2}, so position 1 stays and now shows old page 2.
    QTest::newRow("removed: the next takes its place") << 1 << QVector<int>{0, 2} << 1;
    QTest::newRow("last removed: the new last") << 2 << QVector<int>{0, 1} << 1;
    QTest::newRow("all but one removed") << 0 << QVector<int>{2} << 0;
    // With no pages there is no last page to fall back to, and the result is 0 rather than -1.
    QTest::newRow("nothing left") << 3 << QVector<int>{} << 0;
}

void TestImageWindowRules::pageAfterRewrite()
{
    QFETCH(int, shown);
    QFETCH(QVector<int>, order);
    QFETCH(int, page);
    QCOMPARE(PageAfterRewrite(shown, order, int(order.size())), page);
}

// Success needs a normal end and exit code 0. The status is then the last line of output that is
// not blank; otherwise it is a fixed text and the reason is filled in.
void TestImageWindowRules::printallReport_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("normalExit");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("pages into a PDF") << 0 << true << "3 pages to /docs/letter (2).pdf\n"
                                      << "" << true
                                      << "Printall.exe: 3 pages to /docs/letter (2).pdf"
                                      << "";
    QTest::newRow("last line counts") << 0 << true << "reading\n\n2 pages to Office Laser\n  \n"
                                      << "" << true
                                      << "Printall.exe: 2 pages to Office Laser"
                                      << "";
    QTest::newRow("said nothing") << 0 << true << ""
                                  << "" << true << "Printall.exe: printed"
                                  << "";
    // The program's own "printall: " in front of the message is removed, as is the line end.
    QTest::newRow("reason on stderr") << 1 << true << ""
                                      << "printall: /x/a.tif: no such file\n"
                                      << false
                                      << "Printall.exe: nothing printed"
                                      << "/x/a.tif: no such file";
    QTest::newRow("no reason") << 3 << true << ""
                               << "" << false << "Printall.exe: nothing printed"
                               << "It ended with exit code 3.";
    // Exit code 0 and a line about printed pages do not count here: an abnormal end overrules
    // both, since the output may describe work that was not finished.
    QTest::newRow("crashed") << 0 << false << "1 pages to /x.pdf"
                             << "" << false << "Printall.exe: nothing printed"
                             << "It stopped unexpectedly.";
}

void TestImageWindowRules::printallReport()
{
    QFETCH(int, exitCode);
    QFETCH(bool, normalExit);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, ok);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    const PrintallReport r = ReadPrintallReport(exitCode, normalExit, out, err);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.status, status);
    QCOMPARE(r.reason, reason);
}

// The guiless main creates only a core application, so the test runs without a display. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestImageWindowRules)
#include "test_imagewindowrules.moc"
