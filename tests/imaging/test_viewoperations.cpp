/*
 * Checks the arithmetic behind the viewer's zooming, selection, magnifier, menu entries and info
 * text, mostly with tables of inputs and expected values. Each _data function fills the rows that
 * the test of the same name fetches and passes to one or two functions under test. The last test
 * renders a striped page at several device pixel ratios and counts grey pixels to tell averaged
 * columns from columns shown one to one. The tests share no state, so their order does not matter.
 */
#include "imaging/imagingfixtures.h"
#include "imaging/viewoperations.h"
#include "imaging/viewrender.h"

#include <QTest>

namespace {

int greyPixels(const QImage &img)
{
    // One common format makes the grey reading the same for bilevel, indexed and colour images.
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const int v = qGray(rgb.pixel(x, y));
            // Levels 31 to 224 count as grey; the margins at both ends let nearly black and nearly
            // white pixels pass as black and white.
            if (v > 30 && v < 225)
                ++n;
        }
    return n;
}

} // namespace

class TestViewOperations : public QObject {
    Q_OBJECT
private slots:
    void doubleClickSequence();
    void steppedZoom_data();
    void steppedZoom();
    void selectionSize_data();
    void selectionSize();
    void autoZoomSizes_data();
    void autoZoomSizes();
    void magnifierZoom_data();
    void magnifierZoom();
    void checkedEntry_data();
    void checkedEntry();
    void customAnswer_data();
    void customAnswer();
    void infoText();
    void rotationTag();
    void zoomKeepsPointerPoint();
    void renderAtDeviceRatio_data();
    void renderAtDeviceRatio();
};

void TestViewOperations::doubleClickSequence()
{
    // Each step starts from the value read as a whole number: 93.75 goes on as 94.
    QList<double> seen;
    double z = 48;
    // Each result is fed into the next step unrounded; the rounding happens on reading: 93.75 is
    // taken as 94, and 94 x 1.25 = 117.5, where 93.75 itself would give 117.1875.
    for (int i = 0; i < 4; ++i)
        seen << (z = SteppedZoom(z, ZoomInFactor));
    QCOMPARE(seen, (QList<double>{60, 75, 93.75, 117.5}));
}

void TestViewOperations::steppedZoom_data()
{
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("expected");
    QTest::newRow("in from 48") << 48.0 << ZoomInFactor << 60.0;
    QTest::newRow("out from 100") << 100.0 << ZoomOutFactor << 80.0;
    // 94 x 0.8 = 75.2; without the rounding the result would be 75.
    QTest::newRow("out from 93.75 reads 94") << 93.75 << ZoomOutFactor << 75.2;
    // 92.5 is read as 92, and 92 x 1.25 = 115. Rounding halves up would give 93 and 116.25, so
    // this row tells the two rules apart, while 93.5 becomes 94 under both.
    QTest::newRow("half goes to even, down") << 92.5 << ZoomInFactor << 115.0;
    QTest::newRow("half goes to even, up") << 93.5 << ZoomInFactor << 117.5;
}

void TestViewOperations::steppedZoom()
{
    QFETCH(double, current);
    QFETCH(double, factor);
    QFETCH(double, expected);
    QCOMPARE(SteppedZoom(current, factor), expected);
}

void TestViewOperations::selectionSize_data()
{
    QTest::addColumn<QRect>("band"); // left, top, right, bottom through x, y, width, height
    QTest::addColumn<bool>("tooSmall");
    // A selection is too small only if both sides are under 10: 5 by 300 passes, and so does 10 by
    // 0.
    QTest::newRow("click") << QRect(100, 100, 0, 0) << true;
    QTest::newRow("9 by 9") << QRect(100, 100, 9, 9) << true;
    QTest::newRow("5 wide, 300 high") << QRect(100, 100, 5, 300) << false;
    QTest::newRow("300 wide, 5 high") << QRect(100, 100, 300, 5) << false;
    QTest::newRow("10 by 0") << QRect(0, 0, 10, 0) << false;
}

void TestViewOperations::selectionSize()
{
    QFETCH(QRect, band);
    QFETCH(bool, tooSmall);
    // The edges are summed by hand because QRect::right() and bottom() lie one less than x + width
    // and y + height.
    QCOMPARE(IsSelectionTooSmall(band.x(), band.y(), band.x() + band.width(), band.y() + band.height()), tooSmall);
}

void TestViewOperations::autoZoomSizes_data()
{
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QSizeF>("overlay");
    const QSizeF large(14400, 11520);
    // Twips are 1440 to the inch and the overlay shows the selection at twice its size: 150 / 300
    // x 1440 x 2 = 1440 wide, 75 / 300 x 1440 x 2 = 720 high.
    QTest::newRow("300 dpi, 150 x 75") << QRectF(300, 600, 150, 75) << 300.0 << large << true << QSizeF(1440, 720);
    QTest::newRow("no selection yet") << QRectF() << 300.0 << large << false << QSizeF();
    QTest::newRow("click-sized selection") << QRectF(10, 10, 9, 9) << 300.0 << large << false << QSizeF();
    QTest::newRow("no resolution") << QRectF(0, 0, 150, 75) << 0.0 << large << false << QSizeF();
    // Both sides use the horizontal resolution.
    QTest::newRow("5 x 300 at 200 dpi") << QRectF(0, 0, 5, 300) << 200.0 << large << true << QSizeF(72, 4320);
    // 60 / 600 x 1440 = 144 twips, shown at 20 times instead of twice: 2880. The height follows
    // with 72 x 20 = 1440.
    QTest::newRow("600 dpi counts ten times") << QRectF(0, 0, 60, 30) << 600.0 << large << true << QSizeF(2880, 1440);
    // 1000 / 100 x 1440 x 2 = 28800 exceeds 10000 - 720 = 9280. Both sides then come from the
    // view, 95% of its width and 90% of its height, and the selection's proportions are dropped.
    QTest::newRow("wider than the view less 720") << QRectF(0, 0, 1000, 10) << 100.0 << QSizeF(10000, 8000) << true
                                                  << QSizeF(9500, 7200);
    // The width of 288 twips would fit, but the height of 28800 does not, and again both sides are
    // replaced.
    QTest::newRow("higher than the view") << QRectF(0, 0, 10, 1000) << 100.0 << QSizeF(10000, 8000) << true
                                          << QSizeF(9500, 7200);
}

void TestViewOperations::autoZoomSizes()
{
    QFETCH(QRectF, selection);
    QFETCH(double, resolution);
    QFETCH(QSizeF, view);
    QFETCH(bool, shown);
    QFETCH(QSizeF, overlay);
    // The function takes left, top, right and bottom, not a width and height.
    const std::array<float, 4> s{float(selection.left()), float(selection.top()),
        float(selection.left() + selection.width()),
        float(selection.top() + selection.height())};
    const std::optional<QSizeF> size = AutoZoomOverlayTwips(s, resolution, view);
    QCOMPARE(size.has_value(), shown);
    // QCOMPARE leaves the test on a mismatch, so the optional holds a value whenever this block
    // runs.
    if (shown) {
        QCOMPARE(size->width(), overlay.width());
        QCOMPARE(size->height(), overlay.height());
    }
}

void TestViewOperations::magnifierZoom_data()
{
    QTest::addColumn<int>("fitMode");
    QTest::addColumn<int>("magnification");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<double>("expected");
    // A fitted page: natural size on a 96-dpi screen, times 1.25.
    QTest::newRow("fitted, 300 dpi") << 1 << 48 << 300.0 << 40.0;
    QTest::newRow("fitted, 200 dpi") << 1 << 48 << 200.0 << 60.0;
    // A resolution of 1 stands for none; put through the same formula it would give 12000%.
    QTest::newRow("fitted, no resolution") << 1 << 48 << 1.0 << 90.0;
    // Outside fit mode 1 the result is the magnification times 1.5, whatever the resolution: 48
    // becomes 72, 100 becomes 150.
    QTest::newRow("zoomed") << 0 << 48 << 300.0 << 72.0;
    QTest::newRow("stretched counts as zoomed") << 2 << 100 << 300.0 << 150.0;
}

void TestViewOperations::magnifierZoom()
{
    QFETCH(int, fitMode);
    QFETCH(int, magnification);
    QFETCH(double, resolution);
    QFETCH(double, expected);
    QCOMPARE(MagnifierZoomPercent(fitMode, magnification, resolution, 96), expected);
}

void TestViewOperations::checkedEntry_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("magnification");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<int>("checked");
    QTest::newRow("32 of 32,48,96") << QList<double>{32, 48, 96} << 32 << false << 0;
    QTest::newRow("96 of 32,48,96") << QList<double>{32, 48, 96} << 96 << false << 2;
    // 32 is in the list, yet a fitted page checks no entry.
    QTest::newRow("fitted: none") << QList<double>{32, 48, 96} << 32 << true << -1;
    QTest::newRow("not in the list") << QList<double>{32, 48, 96} << 50 << false << -1;
    QTest::newRow("twice in the list: the first") << QList<double>{50, 100, 50} << 50 << false << 0;
}

void TestViewOperations::checkedEntry()
{
    QFETCH(QList<double>, values);
    QFETCH(int, magnification);
    QFETCH(bool, fit);
    QFETCH(int, checked);
    // Slots past the given values stay empty, and the entry count must leave them out. The array
    // has ten slots, so a row may hold at most ten values.
    std::array<std::optional<double>, 10> l{};
    for (int i = 0; i < values.size(); ++i)
        l[size_t(i)] = values[i];
    QCOMPARE(CheckedMagnificationEntry(l, magnification, fit), checked);
    QCOMPARE(MagnificationEntryCount(l), int(values.size()));
}

void TestViewOperations::customAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("numeric");
    // The column also holds -1 for answers that are no number; the numeric flag tells those from
    // numbers out of range.
    QTest::addColumn<int>("value"); // -1: out of range, the magnification stays
    QTest::newRow("150") << "150" << true << 150;
    QTest::newRow("blanks around") << " 75 " << true << 75;
    QTest::newRow("12.5 to even") << "12.5" << true << 12;
    QTest::newRow("13.5 to even") << "13.5" << true << 14;
    QTest::newRow("cancel") << "" << false << -1;
    QTest::newRow("words") << "big" << false << -1;
    // 32767 is the largest value accepted, as the next row shows. A number beyond it, zero or a
    // negative one still counts as numeric but yields no value.
    QTest::newRow("beyond 16 bits") << "40000" << true << -1;
    QTest::newRow("32767") << "32767" << true << 32767;
    QTest::newRow("nothing") << "0" << true << -1;
    QTest::newRow("negative") << "-50" << true << -1;
}

void TestViewOperations::customAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, numeric);
    QFETCH(int, value);
    const CustomMagnification r = ParseCustomMagnification(answer);
    QCOMPARE(r.numeric, numeric);
    // -1 can stand for "no value" because negative answers never produce one.
    QCOMPARE(r.value.value_or(-1), value);
}

void TestViewOperations::infoText()
{
    // The whole text is compared, so the order of the lines, the CRLF after each one and the two
    // blanks before a non-negative number are all fixed: one blank follows the equals sign, the
    // other holds the place of the sign.
    ImageInfoValues v;
    v.height = 3300;
    v.width = 2550;
    v.resolutionX = 300;
    v.resolutionY = 300;
    v.colors = 2;
    v.palette = 2;
    v.scaleMethod = 3;
    v.unsquash = 1;
    QCOMPARE(ImageInfoText(v), QStringLiteral("Image Height =  3300\r\nImage Width =  2550\r\n"
                                              "Horizontal Resolution =  300\r\nVertical Resolution =  300\r\n"
                                              "Colors =  2\r\nPalette =  2\r\nScale Method =  3\r\n"
                                              "Unsquash Setting =  1\r\n"));
    // Negative numbers carry their sign in place of the blank; fractions keep their digits.
    v.palette = -1;
    v.unsquash = 0.5;
    v.resolutionY = 0;
    const QStringList lines = ImageInfoText(v).split(QStringLiteral("\r\n"));
    // Eight lines, each ended by CRLF, split into nine parts with an empty last one.
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines.last(), QString());
    QCOMPARE(lines[3], QStringLiteral("Vertical Resolution =  0"));
    QCOMPARE(lines[5], QStringLiteral("Palette = -1"));
    QCOMPARE(lines[7], QStringLiteral("Unsquash Setting =  0.5"));
}

void TestViewOperations::rotationTag()
{
    // The path is kept as given, and "page" and the number follow without a separator.
    QCOMPARE(RotationTag(QStringLiteral("C:\\A.TIF"), 0), QStringLiteral("C:\\A.TIFpage0"));
    QCOMPARE(RotationTag(QStringLiteral("/docs/pages.tif"), 12), QStringLiteral("/docs/pages.tifpage12"));
}

void TestViewOperations::zoomKeepsPointerPoint()
{
    // At 50% with scroll 100 the pointer at 40 sits on image pixel 280; at 100% that pixel is at
    // 280 screen pixels, so the scroll becomes 240 to keep it under the pointer.
    QCOMPARE(ScrollKeepingPoint(100, 40, 0, 0, 0.5, 1.0), 240);
    // A page centred in the view (origin 50) growing past the view (origin 0).
    QCOMPARE(ScrollKeepingPoint(0, 150, 50, 0, 0.5, 1.0), 50);
    // An old zoom of 0 cannot be divided by, so the scroll stays at 30.
    QCOMPARE(ScrollKeepingPoint(30, 10, 0, 0, 0, 1.0), 30);
}

void TestViewOperations::renderAtDeviceRatio_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("scale to grey") << 3;
    QTest::newRow("nearest pixel") << 0;
}

void TestViewOperations::renderAtDeviceRatio()
{
    QFETCH(int, method);
    const QImage page = fixtures::stripes(400, 300);
    // Half size on screen: a normal screen averages column pairs, a screen of ratio 2 has a real
    // pixel for every column of the scan.
    const QImage normal = RenderPageAreaAtRatio(page, page.rect(), QSizeF(200, 150), 1, method);
    // The size passed stays 200 x 150 in device-independent pixels; the ratio of 2 doubles the
    // real pixels to 400 x 300, as many as the page has.
    const QImage dense = RenderPageAreaAtRatio(page, page.rect(), QSizeF(200, 150), 2, method);
    QCOMPARE(normal.size(), QSize(200, 150));
    QCOMPARE(dense.size(), QSize(400, 300));
    QCOMPARE(normal.devicePixelRatio(), 1.0);
    QCOMPARE(dense.devicePixelRatio(), 2.0);
    QCOMPARE(dense.deviceIndependentSize(), QSizeF(200, 150));
    // With one pixel per column there is nothing to average, so black and white stay pure with
    // either method.
    QCOMPARE(greyPixels(dense), 0);
    // Only scale to grey mixes the column pairs, and then all 30000 pixels must be grey. Nearest
    // pixel picks one column of each pair, so its normal image is not checked for grey.
    if (method == 3)
        QCOMPARE(greyPixels(normal), 200 * 150);
    // A part of the page at a third of its size on a ratio-1.5 screen.
    const QImage part = RenderPageAreaAtRatio(page, QRect(0, 0, 300, 150), QSizeF(100, 50), 1.5, method);
    // 100 x 1.5 = 150 and 50 x 1.5 = 75 real pixels.
    QCOMPARE(part.size(), QSize(150, 75));
}

QTEST_GUILESS_MAIN(TestViewOperations)
#include "test_viewoperations.moc"
