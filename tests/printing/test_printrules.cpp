// The print window's arithmetic: where a page lands, in twips, and which pages a job prints.
#include "printing/printgeometry.h"
#include "printing/printrules.h"

#include <QtTest>

namespace {

// The base input that most rows below copy and then alter in one or two fields. scaleToFit is not
// set here, and the first row needs it to be off, since it expects the 50% to count.
PrintGeometryInput letterAt200dpi()
{
    // A 1728 x 2200 pixel page at 200 dpi on a screen of 15 twips per pixel, on paper whose
    // printable area is 8 x 10.5 inches.
    PrintGeometryInput in;
    in.twipsPerPixel = 15;
    in.imageWidth = 1728;
    in.imageHeight = 2200;
    in.resolutionX = 200;
    in.resolutionY = 200;
    in.offsetXText = QStringLiteral("0");
    in.offsetYText = QStringLiteral("0");
    in.offsetUnitTwips = 1440;
    in.scaleText = QStringLiteral("50");
    in.printableWidth = 11520;
    in.printableHeight = 15120;
    return in;
}

} // namespace

Q_DECLARE_METATYPE(PrintGeometryInput)

class TestPrintRules : public QObject {
    Q_OBJECT
private slots:
    void printRectangle_data()
    {
        QTest::addColumn<PrintGeometryInput>("in");
        QTest::addColumn<QRectF>("rect");

        PrintGeometryInput in = letterAt200dpi();
        // Per axis it is pixels times twips per pixel times scale: 1728 x 15 x 0.5 = 12960 and
        // 2200 x 15 x 0.5 = 16500. The bottom lies beyond the 15120 printable twips; without
        // scaleToFit that is no error, and the rectangle comes back uncut.
        QTest::newRow("starting scale 50: 9 x 11.46 inches") << in << QRectF(QPointF(0, 0), QPointF(12960, 16500));

        // With scaleToFit on, the scale text no longer counts. The offsets leave 10800 x 14400
        // twips. 10800 / 25920 = 0.4167 is less than 14400 / 33000 = 0.4364, so the width decides;
        // the height becomes 13750 and ends at 720 + 13750 = 14470.
        in.scaleToFit = true;
        in.offsetXText = in.offsetYText = QStringLiteral("0.5");
        QTest::newRow("fit with half-inch offsets") << in << QRectF(QPointF(720, 720), QPointF(11520, 14470));

        in = letterAt200dpi();
        in.offsetUnitTwips = 576;
        in.offsetXText = QStringLiteral("1");
        in.offsetYText = QStringLiteral("2.5");
        QTest::newRow("centimetre offsets count 576 twips") << in << QRectF(QPointF(576, 1440), QPointF(13536, 17940));

        // A page that is tall for its paper: the height limits the scale, and the page ends on
        // the last twip of the printable area whatever the top offset.
        in = letterAt200dpi();
        in.scaleToFit = true;
        in.offsetXText = QStringLiteral("0");
        in.offsetYText = QStringLiteral("1.25");
        in.imageWidth = 1000;
        in.imageHeight = 3000;
        // At full size the page is 15000 x 45000 twips. The top offset leaves 13320 of the height,
        // a scale of 0.296, so the page is 4440 twips wide although 11520 are there.
        QTest::newRow("fit limited by height ends at the bottom")
            << in << QRectF(QPointF(0, 1800), QPointF(1000 * 15 * (15120.0 - 1800) / 45000, 15120));

        // A fax page of 204 x 98 dpi prints 204/98 times as high as it is scaled.
        in = letterAt200dpi();
        // The correction touches the height alone: 1100 x 15 x 0.5 = 8250 grows by 204/98 to about
        // 17173, and then the offset of 360 is added. The width stays 12960.
        in.imageHeight = 1100;
        in.resolutionX = 204;
        in.resolutionY = 98;
        in.offsetYText = QStringLiteral("0.25");
        QTest::newRow("fax page scaled") << in << QRectF(QPointF(0, 360), QPointF(12960, 204.0 / 98 * 8250 + 360));

        // Fitted, the corrected height is what has to fit.
        in.scaleToFit = true;
        // The input still holds the 204 x 98 dpi of the row before. Corrected, the height is about
        // 68694 twips, so the scale is about 0.220 and the width about 5705. Fitting the
        // uncorrected height would give 0.444 and run off the bottom.
        in.imageHeight = 2200;
        in.offsetYText = QStringLiteral("0");
        const double r = 15120.0 / (33000 * 204.0 / 98);
        QTest::newRow("fax page fitted stays on the paper")
            << in << QRectF(QPointF(0, 0), QPointF(r * 25920, 15120));

        // A file that gives no vertical resolution has nothing to correct by.
        in = letterAt200dpi();
        in.resolutionY = 0;
        QTest::newRow("missing vertical resolution") << in << QRectF(QPointF(0, 0), QPointF(12960, 16500));

        in = letterAt200dpi();
        // The number at the start of the text counts and the rest is dropped: "left" gives 0, "1
        // inch" gives 1 x 1440.
        in.offsetXText = QStringLiteral("left");
        in.offsetYText = QStringLiteral("1 inch");
        QTest::newRow("offset text without a number counts 0")
            << in << QRectF(QPointF(0, 1440), QPointF(12960, 16500 + 1440));
    }
    void printRectangle()
    {
        QFETCH(PrintGeometryInput, in);
        QFETCH(QRectF, rect);
        QString error;
        const auto g = ComputePrintGeometry(in, &error);
        QVERIFY2(g, qPrintable(error));
        // To the twip.
        QCOMPARE(qRound(g->rect.left()), qRound(rect.left()));
        QCOMPARE(qRound(g->rect.top()), qRound(rect.top()));
        QCOMPARE(qRound(g->rect.right()), qRound(rect.right()));
        QCOMPARE(qRound(g->rect.bottom()), qRound(rect.bottom()));
    }

    void workedNumbers()
    {
        // The same input as the row with half-inch offsets, followed through the intermediate
        // numbers: 1728 x 15 = 25920, 2200 x 15 = 33000, 0.5 x 1440 = 720.
        PrintGeometryInput in = letterAt200dpi();
        in.scaleToFit = true;
        in.offsetXText = in.offsetYText = QStringLiteral("0.5");
        QString error;
        const auto g = ComputePrintGeometry(in, &error);
        QVERIFY(g);
        QCOMPARE(g->W, 25920.0);
        QCOMPARE(g->H, 33000.0);
        QCOMPARE(g->c, 720);
        QCOMPARE(g->d, 720);
        // These two have gone through the scale 10800 / 25920, which has no exact binary form, so
        // they are rounded before the comparison.
        QCOMPARE(qRound(g->w), 10800);
        QCOMPARE(qRound(g->h), 13750);
    }

    void refusedGeometry_data()
    {
        QTest::addColumn<PrintGeometryInput>("in");
        QTest::addColumn<QString>("error");
        PrintGeometryInput in = letterAt200dpi();
        in.scaleText = QStringLiteral("half");
        QTest::newRow("scale not a number") << in << "Type mismatch";
        in.scaleText = QString();
        QTest::newRow("scale empty") << in << "Type mismatch";
        in = letterAt200dpi();
        // 23 x 1440 = 33120 is over 32767, the largest signed 16-bit number; 22 inches, 31680
        // twips, would still be within it.
        in.offsetXText = QStringLiteral("23");
        QTest::newRow("offset beyond 16 bits") << in << "Overflow";
        in = letterAt200dpi();
        // 11 x 1440 = 15840 passes the 16-bit limit but exceeds the 15120 twips of printable
        // height, so there is nothing left to fit the page into.
        in.scaleToFit = true;
        in.offsetYText = QStringLiteral("11");
        QTest::newRow("offset beyond the paper") << in << "The offsets leave no room on the paper.";
    }
    void refusedGeometry()
    {
        QFETCH(PrintGeometryInput, in);
        QFETCH(QString, error);
        QString why;
        QVERIFY(!ComputePrintGeometry(in, &why));
        QCOMPARE(why, error);
    }

    void twipsToDevicePixels()
    {
        // 600 dpi across, 300 down: a twip is 1/1440 inch.
        const QRectF r = TwipsToDevice(QRectF(QPointF(720, 720), QPointF(11520, 14470)), 600, 300);
        // Each axis uses its own resolution: 720 x 600 / 1440 = 300 across, 720 x 300 / 1440 = 150
        // down. The bottom, about 3014.58, is not rounded to a whole pixel.
        QCOMPARE(r.left(), 300.0);
        QCOMPARE(r.top(), 150.0);
        QCOMPARE(r.right(), 4800.0);
        QCOMPARE(r.bottom(), 14470.0 * 300 / 1440);
    }

    void startingScale_data()
    {
        QTest::addColumn<double>("resolutionX");
        QTest::addColumn<int>("fitMode");
        QTest::addColumn<double>("viewWidth");
        QTest::addColumn<int>("imageWidth");
        QTest::addColumn<double>("printScale");
        QTest::addColumn<QString>("text");
        QTest::newRow("200 dpi") << 200.0 << 0 << 0.0 << 1728 << 0.0 << "50";
        // A known resolution goes before the fit: 100 x 100 / 300 gives 33, while fitting 2550
        // pixels into 900 would give 35.29.
        QTest::newRow("300 dpi") << 300.0 << 1 << 900.0 << 2550 << 0.0 << "33";
        // Without a resolution the fitted view decides, with two decimals: 800 / 1700 = 47.06%.
        // The next row, 5 / 1000, shows that a value below 1 is written without a zero before the
        // point.
        QTest::newRow("no resolution, fitted") << 0.0 << 1 << 800.0 << 1700 << 0.0 << "47.06";
        QTest::newRow("no resolution, fitted small") << 0.0 << 1 << 5.0 << 1000 << 0.0 << ".50";
        QTest::newRow("no resolution, zoomed") << 0.0 << 0 << 800.0 << 1700 << 0.0 << "48";
        QTest::newRow("PrintScale wins") << 200.0 << 0 << 0.0 << 1728 << 62.5 << "62.5";
    }
    void startingScale()
    {
        QFETCH(double, resolutionX);
        QFETCH(int, fitMode);
        QFETCH(double, viewWidth);
        QFETCH(int, imageWidth);
        QFETCH(double, printScale);
        QFETCH(QString, text);
        // The 48 is the zoom that the "zoomed" row expects back when there is neither a resolution
        // nor a fit. A print scale of 0 stands for none set.
        QCOMPARE(printrules::startingScaleText(resolutionX, fitMode, viewWidth, imageWidth, 48, printScale), text);
    }

    void pageLists_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("printAll");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<int>("height");
        QTest::newRow("single page") << 1 << 0 << false << 1 << 0 << 0 << false << 4665;
        QTest::newRow("no image") << 0 << 0 << true << 1 << 0 << 0 << false << 4665;
        QTest::newRow("five pages at the third") << 5 << 2 << false << 5 << 2 << 2 << true << 5460;
        QTest::newRow("five pages, printall") << 5 << 2 << true << 5 << 0 << 4 << true << 5460;
        // The list stops at 99 entries, so with printall the last index is 98 and not 149. Indexes
        // count from 0, the entries themselves from 1.
        QTest::newRow("150 pages list 99") << 150 << 10 << false << 99 << 10 << 10 << true << 5460;
        QTest::newRow("150 pages, printall") << 150 << 10 << true << 99 << 0 << 98 << true << 5460;
        // Index 120 has no entry in the list, and -1 stands for no selection in either box.
        QTest::newRow("shown page beyond the list") << 150 << 120 << false << 99 << -1 << -1 << true << 5460;
    }
    void pageLists()
    {
        QFETCH(int, pages);
        QFETCH(int, current);
        QFETCH(bool, printAll);
        QFETCH(int, listed);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, frame);
        QFETCH(int, height);
        const printrules::PageLists l = printrules::pageLists(pages, current, printAll);
        QCOMPARE(l.entries.size(), listed);
        QCOMPARE(l.entries.first(), QStringLiteral("1"));
        QCOMPARE(l.entries.last(), QString::number(listed));
        QCOMPARE(l.fromIndex, from);
        QCOMPARE(l.toIndex, to);
        QCOMPARE(l.frameVisible, frame);
        QCOMPARE(l.windowHeightTwips, height);
    }

    void pageRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("single page ignores the boxes") << "3"
                                                       << "7" << 1 << 0 << 0;
        // A typed number may go past the 99 listed entries, up to the number of pages. In the next
        // row 200 is brought down to 150, index 149.
        QTest::newRow("typed 150 of 150") << "1"
                                          << "150" << 150 << 0 << 149;
        QTest::newRow("typed 200 of 150") << "1"
                                          << "200" << 150 << 0 << 149;
        // A range that ends before it starts is not swapped: 5 to 3 gives the indexes 4 and 2, and
        // count() has to be 0 because 2 - 4 + 1 is -1.
        QTest::newRow("from after to") << "5"
                                       << "3" << 10 << 4 << 2;
        QTest::newRow("empty boxes") << ""
                                     << "" << 10 << 0 << 0;
        QTest::newRow("negative") << "-4"
                                  << "2" << 10 << 0 << 1;
        QTest::newRow("no number") << "first"
                                   << "3" << 10 << 0 << 2;
    }
    void pageRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, pages);
        QFETCH(int, first);
        QFETCH(int, last);
        const printrules::PageRange r = printrules::pageRange(from, to, pages);
        QCOMPARE(r.first, first);
        QCOMPARE(r.last, last);
        QCOMPARE(r.count(), std::max(0, last - first + 1));
    }

    void offsetUnits()
    {
        QCOMPARE(printrules::offsetUnitTwips(QLocale::ImperialUSSystem), 1440);
        QCOMPARE(printrules::offsetUnitTwips(QLocale::ImperialUKSystem), 1440);
        QCOMPARE(printrules::offsetUnitTwips(QLocale::MetricSystem), 576);
        QCOMPARE(printrules::offsetFrameCaption(QLocale::ImperialUSSystem), QStringLiteral("Offset Options (inches)"));
        QCOMPARE(printrules::offsetFrameCaption(QLocale::MetricSystem), QStringLiteral("Offset Options (cm)"));
    }

    void paperBins()
    {
        // The order matters, because a bin travels as its index in this list and cupsInputSlot
        // turns the index back into a name. Reordering the names would change the slot a stored
        // index stands for.
        QCOMPARE(printrules::binNames(), (QStringList{"Upper", "Lower", "Middle", "Manual"}));
        QCOMPARE(printrules::cupsInputSlot(0), QStringLiteral("Upper"));
        QCOMPARE(printrules::cupsInputSlot(3), QStringLiteral("Manual"));
        // An index outside 0 to 3 gives an empty name; -1 is what a combo box reports with nothing
        // selected.
        QCOMPARE(printrules::cupsInputSlot(-1), QString());
        QCOMPARE(printrules::cupsInputSlot(4), QString());
    }

    void offsetNumberCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("blank") << "  " << true;
        QTest::newRow("whole") << "2" << true;
        QTest::newRow("decimal") << "0.75" << true;
        QTest::newRow("negative") << "-0.5" << true;
        QTest::newRow("padded") << " 1.5 " << true;
        // The whole text has to be a number here, unlike in ComputePrintGeometry, which takes the
        // 1 out of "1 inch".
        QTest::newRow("unit typed") << "1 cm" << false;
        QTest::newRow("word") << "abc" << false;
        QTest::newRow("two points") << "1.2.3" << false;
    }
    void offsetNumberCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(printrules::isAcceptableNumber(text), accepted);
    }
};

QTEST_GUILESS_MAIN(TestPrintRules)
#include "test_printrules.moc"
