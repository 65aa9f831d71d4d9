// Print jobs into PDF files, read back: pages, placement and sharpness of what was printed.
#include "printing/printjob.h"
#include "imaging/pagedrawing.h"
#include "support/blackpages.h"
#include "support/pdfcheck.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

// A4 with 10 mm margins at 600 dpi: the printable area starts 10 mm in.
std::unique_ptr<QPdfWriter> a4(const QString &path)
{
    // The caller owns the writer, and its lifetime matters: tests that read the PDF back destroy
    // the writer first.
    auto w = std::make_unique<QPdfWriter>(path);
    w->setResolution(600);
    w->setPageSize(QPageSize(QPageSize::A4));
    w->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    return w;
}

// The values are texts, as typed into the boxes of a print dialog, and pages count from 1. With
// 1440 twips to the offset unit, offsets are in inches; at 15 twips a pixel and 100%, 96 pixels
// make an inch.
PrintJobSettings settings(const QString &from, const QString &to)
{
    PrintJobSettings s;
    s.fromText = from;
    s.toText = to;
    s.offsetXText = QStringLiteral("0");
    s.offsetYText = QStringLiteral("0");
    s.offsetUnitTwips = 1440;
    s.scaleText = QStringLiteral("100");
    s.twipsPerPixel = 15;
    return s;
}

// Pages of their own sizes, as a multi-page file may have.
class SizedPages : public BlackPages {
public:
    // The list must not be empty, since its first size goes to the base class. The overrides below
    // then answer from the list instead of that one size.
    SizedPages(const QList<QSize> &sizes, double dpiX, double dpiY)
        : BlackPages(int(sizes.size()), sizes.first(), dpiX, dpiY)
        , m_sizes(sizes)
    {
    }
    int imageWidth() const override { return m_sizes[currentPage()].width(); }
    int imageHeight() const override { return m_sizes[currentPage()].height(); }
    // Answers for a page by number, whatever page is current, so a page can be measured without
    // being shown.
    PageOutline outline(int page) const override
    {
        return {m_sizes[page].width(), m_sizes[page].height(), resolutionX(), resolutionY()};
    }

private:
    QList<QSize> m_sizes;
};

} // namespace

// Ranges are typed counting from 1, while the source records pages counting from 0: "2" to "4" is
// expected back as 1, 2, 3.
class TestPrintJob : public QObject {
    Q_OBJECT
private slots:
    // Before a job, the pages it would print are measured against the printable area (A4 less
    // 10 mm all round: about 10790 x 15700 twips; a page of 15 twips a pixel at 100%).
    void paperOverrun_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<double>("dpiY");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("offsetX");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<int>("page"); // -1: nothing runs off
        QTest::addColumn<int>("pagesOff");
        // How far the page extends in twips from the printable area's corner, offset included.
        QTest::addColumn<QSizeF>("reach");
        const QSizeF none;
        // 700 x 15 = 10500 and 1000 x 15 = 15000 twips, both inside the area.
        QTest::newRow("fits") << QList<QSize>{{700, 1000}} << 100.0 << "1-1"
                              << "0" << false << "100" << -1 << 0 << none;
        // 800 x 15 = 12000 twips, wider than the area; the height still fits. At half the scale,
        // in the next row, the width is 6000.
        QTest::newRow("too wide") << QList<QSize>{{800, 1000}} << 100.0 << "1-1"
                                  << "0" << false << "100" << 0 << 1
                                  << QSizeF(12000, 15000);
        QTest::newRow("half the scale fits") << QList<QSize>{{800, 1000}} << 100.0 << "1-1"
                                             << "0" << false << "50"
                                             << -1 << 0 << none;
        // Half an inch is 720 twips, and 10500 + 720 = 11220 passes the right edge though the page
        // alone would fit.
        QTest::newRow("an offset carries it over") << QList<QSize>{{700, 1000}} << 100.0 << "1-1"
                                                   << "0.5" << false
                                                   << "100" << 0 << 1 << QSizeF(11220, 15000);
        QTest::newRow("Scale-to-Fit always fits") << QList<QSize>{{2000, 3000}} << 100.0 << "1-1"
                                                  << "0" << true
                                                  << "100" << -1 << 0 << none;
        // Measuring reports no overrun for a scale it cannot read. The job itself then fails with
        // its own message, as failureEndsTheJobWithItsReason() checks.
        QTest::newRow("scale no number: the job says so") << QList<QSize>{{2000, 3000}} << 100.0 << "1-1"
                                                          << "0"
                                                          << false << "half" << -1 << 0 << none;
        // A fax page's height is printed true to scale, 200/100 times its pixels.
        QTest::newRow("fax page taller on paper") << QList<QSize>{{700, 600}} << 50.0 << "1-1"
                                                  << "0" << false
                                                  << "100" << 0 << 1 << QSizeF(10500, 18000);
        // At 15 twips a pixel the third page is 16500 high and the fifth 10800 wide, so both run
        // off, the fifth by very little.
        const QList<QSize> mixed{{700, 1000}, {700, 1000}, {700, 1100}, {700, 1000}, {720, 1000}};
        // The reported page and reach are those of the first page that runs off, index 2, and not
        // the largest extents of both: the width stays 10500 although the fifth page reaches
        // 10800.
        QTest::newRow("pages 2 to 5, two run off") << mixed << 100.0 << "2-5"
                                                   << "0" << false << "100" << 2 << 2
                                                   << QSizeF(10500, 16500);
        QTest::newRow("pages outside the range not measured") << mixed << 100.0 << "1-2"
                                                              << "0" << false << "100"
                                                              << -1 << 0 << none;
    }
    void paperOverrun()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(double, dpiY);
        QFETCH(QString, range);
        QFETCH(QString, offsetX);
        QFETCH(bool, fit);
        QFETCH(QString, scale);
        QFETCH(int, page);
        QFETCH(int, pagesOff);
        QFETCH(QSizeF, reach);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("never.pdf"));
        auto writer = a4(pdf);
        SizedPages source(sizes, 100, dpiY);
        // Splits "2-5" at the hyphen into the From and To texts.
        PrintJobSettings s = settings(range.section(u'-', 0, 0), range.section(u'-', 1, 1));
        s.offsetXText = offsetX;
        s.scaleToFit = fit;
        s.scaleText = scale;
        const std::optional<PaperOverrun> off = FindPaperOverrun(*writer, source, s);
        QCOMPARE(off.has_value(), page >= 0);
        // Measuring shows no page and prints nothing.
        QVERIFY(source.shown.isEmpty());
        QVERIFY(source.printed.isEmpty());
        // Rows expecting no overrun end here; their pagesOff and reach columns are placeholders
        // that are not compared.
        if (!off)
            return;
        QCOMPARE(off->page, page);
        QCOMPARE(off->pagesOff, pagesOff);
        QCOMPARE(off->reach, reach);
        QCOMPARE(off->printable, writer->pageLayout().paintRect(QPageLayout::Inch).size() * 1440.0);
    }

    void pagesOfTheRange_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("printed");
        // With one page the range boxes are ignored: 4 to 9 would otherwise select nothing.
        QTest::newRow("single page whatever the boxes say") << 1 << 0 << "4"
                                                            << "9" << QList<int>{0};
        QTest::newRow("two to four of five") << 5 << 0 << "2"
                                             << "4" << QList<int>{1, 2, 3};
        QList<int> all;
        for (int i = 0; i < 150; ++i)
            all << i;
        QTest::newRow("150 typed into To") << 150 << 0 << "1"
                                           << "150" << all;
        // A To beyond the last page is cut to the page count, so 200 gives the same 150 pages as
        // 150 does.
        QTest::newRow("200 typed into To") << 150 << 0 << "1"
                                           << "200" << all;
        // A reversed range is not swapped round. It counts as a successful job of zero pages, not
        // as an error.
        QTest::newRow("from after to prints nothing") << 5 << 0 << "4"
                                                      << "2" << QList<int>{};
    }
    void pagesOfTheRange()
    {
        QFETCH(int, pages);
        QFETCH(int, current);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, printed);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
        BlackPages source(pages, QSize(40, 50));
        source.m_current = current;
        {
            // The inner block destroys the writer before the file is examined, so the PDF is
            // finished and closed by then.
            auto writer = a4(pdf);
            const PrintJobResult r = RunPrintJob(*writer, source, settings(from, to));
            QVERIFY2(r.ok(), qPrintable(r.error));
            QCOMPARE(r.pagesPrinted, printed.size());
        }
        QCOMPARE(source.printed, printed);
        // One sheet per page printed, and no blank sheet after the last; nothing at all for an
        // empty range.
        if (printed.isEmpty())
            QVERIFY(!QFile::exists(pdf) || pdfcheck::pageCount(pdf) <= 1);
        else
            QCOMPARE(pdfcheck::pageCount(pdf), printed.size());
        // The view is stepped only where it does not show the page already.
        if (!printed.isEmpty() && pages > 1)
            QCOMPARE(source.shown.first(), printed.first() == current ? printed.value(1, -1) : printed.first());
    }

    void stopDuringThirdOfFive()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
        BlackPages source(5, QSize(40, 50));
        bool stopPressed = false;
        // The page number counts from 0, so 2 is the third page.
        source.onPrint = [&](int page) {
            if (page == 2)
                stopPressed = true; // pressed while page 3 is being printed
        };
        PrintJobControl control;
        // Hands the request over once and clears it in the same step, so one press cannot be taken
        // twice.
        control.takeStopRequest = [&] { return std::exchange(stopPressed, false); };
        int progressCalls = 0;
        // Expects one call per page, with done running 1, 2, 3 and total staying at the size of
        // the range even when the job stops early.
        control.progress = [&](int done, int total, int) {
            ++progressCalls;
            QCOMPARE(total, 5);
            QCOMPARE(done, progressCalls);
        };
        {
            auto writer = a4(pdf);
            const PrintJobResult r = RunPrintJob(*writer, source, settings("1", "5"), control);
            QVERIFY(r.ok());
            QVERIFY(r.stopped);
            // A stop takes effect between pages: the third page is completed and counted, the
            // fourth never starts. Stopping is not an error, so ok() holds as well.
            QCOMPARE(r.pagesPrinted, 3);
        }
        QCOMPARE(source.printed, (QList<int>{0, 1, 2}));
        // The view is left on the last page printed, not returned to the first.
        QCOMPARE(source.currentPage(), 2);
        QCOMPARE(pdfcheck::pageCount(pdf), 3);
    }

    void stopBeforeTheJobDoesNotCount()
    {
        QTemporaryDir dir;
        BlackPages source(3, QSize(40, 50));
        // Already set when the job begins, like a press left over from earlier. The job must
        // discard it, or it would end before all three pages are out.
        bool stopPressed = true;
        PrintJobControl control;
        control.takeStopRequest = [&] { return std::exchange(stopPressed, false); };
        auto writer = a4(dir.filePath(QStringLiteral("job.pdf")));
        const PrintJobResult r = RunPrintJob(*writer, source, settings("1", "3"), control);
        QCOMPARE(r.pagesPrinted, 3);
        QVERIFY(!r.stopped);
    }

    void failureEndsTheJobWithItsReason()
    {
        QTemporaryDir dir;
        BlackPages source(3, QSize(40, 50));
        PrintJobSettings s = settings("1", "3");
        // Not a number, so the job has to give up before the first page: the reason is in the
        // result, the count is 0 and the source was never asked to print.
        s.scaleText = QStringLiteral("big");
        auto writer = a4(dir.filePath(QStringLiteral("job.pdf")));
        const PrintJobResult r = RunPrintJob(*writer, source, s);
        QCOMPARE(r.error, QStringLiteral("Type mismatch"));
        QCOMPARE(r.pagesPrinted, 0);
        QVERIFY(source.printed.isEmpty());
    }

    // The ink lands where the print rectangle says, measured from the printable area's corner.
    void inkSitsInThePrintRectangle()
    {
        // The ink check needs the PDF turned into pixels by an external tool; where that is not
        // installed the test is skipped, not failed.
        if (!pdfcheck::haveRenderer())
            QSKIP("pdftoppm is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
        // 480 x 240 pixels at 15 twips each and 100%: 5 x 2.5 inches, 1 inch from the left and
        // half an inch from the top.
        BlackPages source(2, QSize(480, 240));
        PrintJobSettings s = settings("1", "2");
        s.offsetXText = QStringLiteral("1");
        s.offsetYText = QStringLiteral("0.5");
        PrintJobResult r;
        QPointF origin; // of the printable area, in points
        {
            auto writer = a4(pdf);
            // Read while the writer exists, as it is destroyed at the end of the block. The 10 mm
            // margin is about 236 pixels at 600 dpi, and times 72/600 that is about 28.3 points.
            origin = QPointF(writer->pageLayout().paintRectPixels(600).topLeft()) * 72.0 / 600;
            r = RunPrintJob(*writer, source, s);
        }
        QVERIFY(r.ok());
        QCOMPARE(r.printRects.size(), 2);
        // Left and top are the offsets, 1 x 1440 and 0.5 x 1440. Right is 1440 + 480 x 15 = 8640
        // and bottom 720 + 240 x 15 = 4320. The second page is taken to show that the offset does
        // not add up from page to page.
        QCOMPARE(r.printRects.at(1), QRectF(QPointF(1440, 720), QPointF(8640, 4320)));
        QCOMPARE(pdfcheck::pageCount(pdf), 2);
        // At 144 dpi a pixel is 10 twips; the renderer may take in a pixel the ink only touches.
        const QRectF expected(origin * 2 + QPointF(144, 72), QSizeF(720, 360));
        for (int page = 1; page <= 2; ++page) {
            const QRect ink = pdfcheck::inkBox(pdfcheck::render(pdf, page, 144));
            QVERIFY(!ink.isNull());
            const QString mismatch = pdfcheck::inkBoxMismatch(ink, expected);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
    }

    // A two-colour page reaches the PDF as one-bit data at its own resolution: no smoothing, no
    // lossy re-encoding of its strokes.
    void twoColourPagesStaySharp()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
        BlackPages source(1, QSize(1728, 2200), 200, 200);
        {
            auto writer = a4(pdf);
            PrintJobSettings s = settings("1", "1");
            // Scaling to fit makes the printed size differ from the pixel size, so the width found
            // in the file shows whether the image was resampled on the way.
            s.scaleToFit = true;
            QVERIFY(RunPrintJob(*writer, source, s).ok());
        }
        const QByteArray data = pdfcheck::bytes(pdf);
        QVERIFY(data.contains("/BitsPerComponent 1"));
        // DCTDecode is PDF's filter for JPEG data, which would blur the strokes; Interpolate would
        // ask the viewer to smooth them.
        QVERIFY(!data.contains("/DCTDecode"));
        QVERIFY(!data.contains("/Interpolate true"));
        QVERIFY(data.contains("/Width 1728"));
    }

    void blackOnWhiteBitmapKeepsThePicture()
    {
        QImage img(8, 2, QImage::Format_Mono);
        // Index 0 is white and 1 black, the reverse of the table expected from the conversion.
        // Swapping the table alone would turn the picture negative, so the bits have to be
        // inverted with it.
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        img.fill(0);
        // A single black pixel away from the centre shows up an inverted, mirrored or shifted
        // result.
        img.setPixel(3, 1, 1);
        const QImage b = BlackOnWhiteBitmap(img);
        QCOMPARE(b.colorTable(), (QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
        // Compares colours, not indexes, since the index of every pixel is meant to change.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(b.pixelColor(x, y), img.pixelColor(x, y));
    }
};

QTEST_MAIN(TestPrintJob)
#include "test_printjob.moc"
