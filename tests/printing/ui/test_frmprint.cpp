// The print window driven through its controls, printing into PDF files.
#include "printing/ui/frmprint.h"
#include "support/blackpages.h"
#include "support/pdfcheck.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Finds a control by its object name, however deeply it is nested. On a miss it returns null, and
// as callers mostly use the result at once, the warning is what names the control if the test then
// crashes.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning() << "no control" << name;
    return c;
}

// The caller answers for the window: tests in which it closes and deletes itself hold it in a
// QPointer, others delete it or keep a unique_ptr. source is held by address and has to outlive
// the window. The activeImage hook is replaced whatever the caller passed; makePrinter goes
// through unchanged. A null source stands for no image window.
FrmPrint *openWindow(TestHome &home, PrintSource *source, FrmPrint::Hooks hooks = {})
{
    if (source)
        hooks.activeImage = [source]() -> std::unique_ptr<PrintSource> { return std::make_unique<SourceRef>(*source); };
    else
        hooks.activeImage = [] { return std::unique_ptr<PrintSource>(); };
    auto *form = new FrmPrint(home.state, hooks);
    form->show();
    return form;
}

// Chooses the PDF entry of the printer list.
void choosePdf(FrmPrint *form)
{
    auto *list = child<QComboBox>(form, "printerlist");
    // Found by its text, since its position depends on how many printers the machine has.
    list->setCurrentIndex(list->findText(FrmPrint::pdfEntryText()));
}

} // namespace

// Each test makes a TestHome of its own, so preferences and scripted answers set for one do not
// carry over to the next. An answer is queued before the click that leads to the question, because
// the question comes up and is answered while click() runs.
class TestFrmPrint : public QObject {
    Q_OBJECT
private slots:
    void layoutAndStartingValues()
    {
        TestHome home;
        home.state.preferences.PrintLeftOffset = 0.5;
        home.state.preferences.PrintTopOffset = 1.25;
        // The values are out of numerical order and one slot is empty, so the checks below can
        // tell that the list keeps the positions: index 2 is the empty slot and index 5 holds
        // 12.5.
        home.state.preferences.MagnificationList = {25.0, 48.0, std::nullopt, 100.0, 200.0, 12.5, 33.0, 66.0, 75.0, 150.0};
        BlackPages source(1, QSize(1728, 2200), 200, 200);
        QPointer<FrmPrint> form = openWindow(home, &source);
        QCOMPARE(form->windowTitle(), QStringLiteral("Print Image"));
        QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));

        // Frames one below the other on the left, buttons at the top right.
        auto *f1 = child<QGroupBox>(form, "Frame1");
        auto *f2 = child<QGroupBox>(form, "Frame2");
        auto *f3 = child<QGroupBox>(form, "Frame3");
        auto *pages = child<QGroupBox>(form, "Pageframe");
        auto *ok = child<QPushButton>(form, "bOK");
        QVERIFY(f1 && f2 && f3 && pages && ok);
        QVERIFY(f1->geometry().bottom() < f2->geometry().top());
        QVERIFY(f2->geometry().bottom() < f3->geometry().top());
        // With one page Pageframe is hidden, yet it still has its place below Frame3; the
        // comparison reads the geometry and not the visibility.
        QVERIFY(f3->geometry().bottom() < pages->geometry().top());
        QVERIFY(ok->geometry().left() > f1->geometry().right());
        QVERIFY(ok->geometry().top() < f1->geometry().bottom());
        QCOMPARE(f1->title(), QStringLiteral("Scale Options"));
        QCOMPARE(f3->title(), QStringLiteral("Printer"));
        QCOMPARE(ok->text(), QStringLiteral("O&K Print"));
        QCOMPARE(child<QPushButton>(form, "bCancel")->text(), QStringLiteral("&Cancel"));
        QCOMPARE(child<QPushButton>(form, "Stopbutton")->text(), QStringLiteral("STOP"));
        QCOMPARE(child<QRadioButton>(form, "Orientbox(0)")->text(), QStringLiteral("&Portrait"));
        QCOMPARE(child<QRadioButton>(form, "Orientbox(1)")->text(), QStringLiteral("&Landscape"));

        // Offsets as plain numbers, in the unit of the system's measurement.
        QCOMPARE(child<QLineEdit>(form, "OffsetX")->text(), QStringLiteral("0.5"));
        QCOMPARE(child<QLineEdit>(form, "OffsetY")->text(), QStringLiteral("1.25"));
        // Follows the machine's locale, so the test works out both outcomes. What is not metric
        // counts in inches, for the imperial systems of the US and the UK alike.
        const bool inches = QLocale::system().measurementSystem() != QLocale::MetricSystem;
        QCOMPARE(f2->title(), inches ? QStringLiteral("Offset Options (inches)") : QStringLiteral("Offset Options (cm)"));
        QCOMPARE(form->offsetUnitTwips(), inches ? 1440 : 576);

        // The scale list holds the magnifications in order, an empty slot as an empty entry;
        // a 200 dpi page starts at 50%.
        auto *scale = child<QComboBox>(form, "Scaleval");
        QCOMPARE(scale->count(), 10);
        QCOMPARE(scale->itemText(0), QStringLiteral("25"));
        QCOMPARE(scale->itemText(2), QString());
        QCOMPARE(scale->itemText(5), QStringLiteral("12.5"));
        // 50 is not among the ten entries, so the box has to hold free text. The number comes from
        // 100 x 100 / 200 dpi.
        QCOMPARE(scale->currentText(), QStringLiteral("50"));
        auto *fit = child<QCheckBox>(form, "Optbox");
        QVERIFY(!fit->isChecked());
        QVERIFY(scale->isEnabled());
        // The first click turns Scale-to-Fit on, and the typed scale no longer counts, so its box
        // is disabled; the second click gives it back.
        fit->click();
        QVERIFY(!scale->isEnabled());
        fit->click();
        QVERIFY(scale->isEnabled());

        QCOMPARE(child<QComboBox>(form, "binlist")->count(), 4);
        QCOMPARE(child<QComboBox>(form, "binlist")->itemText(3), QStringLiteral("Manual"));
        QVERIFY(child<QRadioButton>(form, "Orientbox(0)")->isChecked());

        // The printers of the system, then the PDF file; with no printer at all, the window
        // says where the pages go.
        auto *printers = child<QComboBox>(form, "printerlist");
        const QStringList installed = QPrinterInfo::availablePrinterNames();
        QCOMPARE(printers->count(), installed.size() + 1);
        QCOMPARE(printers->itemText(printers->count() - 1), FrmPrint::pdfEntryText());
        auto *notice = child<QLabel>(form, "Pdfnotice");
        // isVisibleTo asks whether the label would show along with the window, so the answer does
        // not depend on the window being on screen. The notice is expected exactly when the
        // machine has no printer.
        QCOMPARE(notice->isVisibleTo(form), installed.isEmpty());
        if (installed.isEmpty()) {
            QCOMPARE(printers->currentText(), FrmPrint::pdfEntryText());
            QVERIFY(notice->text().contains(QStringLiteral("PDF")));
        }
        delete form;
    }

    void pageFrame_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // current counts from 0 and the texts from 1, so a current page of 2 preselects "3" in the
        // next row. The heights are the ones printrules::pageLists gives with and without the page
        // frame.
        QTest::newRow("single page") << 1 << 0 << "" << false << 4665 << 1 << "1"
                                     << "1";
        QTest::newRow("shown page preselected") << 5 << 2 << "fit" << true << 5460 << 5 << "3"
                                                << "3";
        // printall is found among other words in the options and selects the whole list instead of
        // the shown page.
        QTest::newRow("printall") << 5 << 2 << "fit printall" << true << 5460 << 5 << "1"
                                  << "5";
        // The list ends at 99, so the To box starts at 99 and not at 150.
        QTest::newRow("150 pages list 99") << 150 << 0 << "printall" << true << 5460 << 99 << "1"
                                           << "99";
    }
    void pageFrame()
    {
        QFETCH(int, pages);
        QFETCH(int, current);
        QFETCH(QString, options);
        QFETCH(bool, visible);
        QFETCH(int, height);
        QFETCH(int, listed);
        QFETCH(QString, from);
        QFETCH(QString, to);
        TestHome home;
        home.state.preferences.SetupOptions = options;
        BlackPages source(pages, QSize(40, 50));
        // Set before the window opens, because the preselection is made then.
        source.m_current = current;
        std::unique_ptr<FrmPrint> form(openWindow(home, &source));
        QCOMPARE(child<QGroupBox>(form.get(), "Pageframe")->isVisibleTo(form.get()), visible);
        QCOMPARE(form->windowHeightTwips(), height);
        auto *fromBox = child<QComboBox>(form.get(), "Pagebox(0)");
        auto *toBox = child<QComboBox>(form.get(), "Pagebox(1)");
        QCOMPARE(fromBox->count(), listed);
        QCOMPARE(toBox->count(), listed);
        QCOMPARE(fromBox->currentText(), from);
        QCOMPARE(toBox->currentText(), to);
    }

    void offsetMustBeANumber()
    {
        TestHome home;
        BlackPages source(1, QSize(40, 50));
        std::unique_ptr<FrmPrint> form(openWindow(home, &source));
        auto *x = child<QLineEdit>(form.get(), "OffsetX");
        // Empty and blank texts pass as no offset, and a negative number is allowed. The prompt
        // record is checked right after the loop, before the bad text is tried, so that a warning
        // for one of these would be noticed.
        for (const char *good : {"", "  ", "2", "0.75", "-1"}) {
            x->setText(QString::fromLatin1(good));
            QVERIFY(form->checkOffset(x));
        }
        QVERIFY(home.prompter.records().isEmpty());
        home.prompter.acceptOkBoxes();
        x->setText(QStringLiteral("1 inch"));
        // The geometry would take the 1 from "1 inch"; the window's own check refuses the whole
        // text and warns once.
        QVERIFY(!form->checkOffset(x));
        QCOMPARE(home.prompter.texts(), QStringList{QStringLiteral("Invalid number")});
        QCOMPARE(home.prompter.records().first().icon, PromptIcon::Warning);
    }

    void choicesOutliveTheWindow()
    {
        TestHome home;
        BlackPages source(1, QSize(40, 50));
        {
            std::unique_ptr<FrmPrint> form(openWindow(home, &source));
            // This window goes at the end of the block with neither OK nor Cancel pressed, so the
            // choices have to reach home.state without a print. The bin is kept by name, index 2
            // being Middle, and landscape, the radio button numbered 1, is kept as 2.
            child<QComboBox>(form.get(), "binlist")->setCurrentIndex(2);
            child<QRadioButton>(form.get(), "Orientbox(1)")->click();
        }
        QCOMPARE(home.state.printing.ChosenPaperBin, QStringLiteral("Middle"));
        QCOMPARE(home.state.printing.ChosenOrientation, 2);
        std::unique_ptr<FrmPrint> again(openWindow(home, &source));
        QCOMPARE(child<QComboBox>(again.get(), "binlist")->currentText(), QStringLiteral("Middle"));
        QVERIFY(child<QRadioButton>(again.get(), "Orientbox(1)")->isChecked());
    }

    // O&K Print hands the printer the choices of the window.
    void printerGetsTheChoices()
    {
        TestHome home;
        BlackPages source(1, QSize(40, 50));
        printers::Choice seen;
        FrmPrint::Hooks hooks;
        const QString pdf = home.path("choices.pdf");
        // Called while bOK is being clicked, which is why seen can be checked right after the
        // click. The printer has to write to the pdfPath of the choice, since that is the file the
        // window gives its final name; output sent elsewhere would leave nothing to rename.
        hooks.makePrinter = [&](const printers::Choice &c, QString *) {
            seen = c;
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(c.pdfPath);
            return p;
        };
        QPointer<FrmPrint> form = openWindow(home, &source, hooks);
        choosePdf(form);
        child<QComboBox>(form, "binlist")->setCurrentIndex(3);
        child<QRadioButton>(form, "Orientbox(1)")->click();
        home.prompter.answerInput(pdf);
        child<QPushButton>(form, "bOK")->click();
        QCOMPARE(seen.binIndex, 3);
        QCOMPARE(seen.orientation, 2);
        // The printer writes a temporary file, which takes the name chosen once the job is done.
        QVERIFY(!seen.pdfPath.isEmpty());
        QVERIFY(seen.pdfPath != pdf);
        // An empty printer name goes with the PDF entry; pdfPath then says where the pages go.
        QVERIFY(seen.printerName.isEmpty());
        QTRY_VERIFY(!form);
        QCOMPARE(pdfcheck::pageCount(pdf), 1);
    }

    void printsToPdfAndCloses()
    {
        TestHome home;
        home.state.preferences.SetupOptions = QStringLiteral("printall");
        BlackPages source(3, QSize(400, 500), 100, 100);
        source.path = home.path("letter.tif");
        QPointer<FrmPrint> form = openWindow(home, &source);
        choosePdf(form);
        child<QCheckBox>(form, "Optbox")->click();
        // printall preselects pages 1 to 3. Typing 2 into the From box leaves pages 2 and 3, which
        // the source counts as 1 and 2.
        child<QComboBox>(form, "Pagebox(0)")->setEditText(QStringLiteral("2"));
        // The file name is asked, beside the image.
        home.prompter.answerInput(home.path("printed.pdf"));
        child<QPushButton>(form, "bOK")->click();
        QTRY_VERIFY(!form);
        // The one prompt is the file name: no question about the scale or about replacing a file
        // came up.
        QCOMPARE(home.prompter.records().size(), 1);
        QCOMPARE(home.prompter.records().first().kind, ScriptedPrompter::Record::Input);
        QCOMPARE(pdfcheck::pageCount(home.path("printed.pdf")), 2);
        QCOMPARE(source.printed, (QList<int>{1, 2}));
        // Printing moves the source along, and it stays on the last page printed.
        QCOMPARE(source.currentPage(), 2);
    }

    // A page that cannot be read leaves no PDF behind, and an existing file is replaced only
    // when the user says so.
    void unreadablePageLeavesNoPdf()
    {
        TestHome home;
        home.prompter.acceptOkBoxes();
        BlackPages source(1, QSize(40, 50));
        // The source fails with this text, and the window puts it after "Cannot print." and two
        // spaces.
        source.failWith = QStringLiteral("No image to print.");
        QPointer<FrmPrint> form = openWindow(home, &source);
        choosePdf(form);
        const QString pdf = home.path("unreadable.pdf");
        home.prompter.answerInput(pdf);
        child<QPushButton>(form, "bOK")->click();
        QCOMPARE(home.prompter.texts().last(), QStringLiteral("Cannot print.  No image to print."));
        // The pages go to a temporary file first, so a failed job does not get as far as the
        // chosen name.
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(form);
        delete form;
    }

    void existingPdfIsReplacedOnlyOnYes()
    {
        TestHome home;
        BlackPages source(1, QSize(40, 50));
        const QString pdf = home.path("kept.pdf");
        {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("mine");
        }
        QPointer<FrmPrint> form = openWindow(home, &source);
        choosePdf(form);
        home.prompter.answerInput(pdf);
        // No leaves the file as it was and the window open. The second round in the same window
        // shows that a refusal does not block the next try; the file name is asked again, so two
        // answers are queued once more.
        home.prompter.answer(PromptAnswer::No);
        child<QPushButton>(form, "bOK")->click();
        QCOMPARE(home.prompter.texts().last(), pdf + QStringLiteral(" already exists.  Replace it?"));
        QCOMPARE(pdfcheck::bytes(pdf), QByteArray("mine"));
        QVERIFY(form);
        home.prompter.answerInput(pdf);
        home.prompter.answer(PromptAnswer::Yes);
        child<QPushButton>(form, "bOK")->click();
        QTRY_VERIFY(!form);
        QCOMPARE(pdfcheck::pageCount(pdf), 1);
    }

    // The user agreed to replace a PDF, but the job failed: the old PDF stays as it was, and
    // nothing else is left beside it. A PDF name that leads to the image itself is refused.
    void failedJobKeepsTheReplacedPdf_data()
    {
        QTest::addColumn<QString>("pdfName");
        QTest::addColumn<QString>("failWith");
        QTest::addColumn<QString>("message");
        QTest::newRow("page cannot be read") << "kept.pdf"
                                             << "No image to print."
                                             << "Cannot print.  No image to print.";
        // @DIR@ stands for the directory of the test's TestHome, which does not exist yet when the
        // rows are built; the test puts it in before comparing.
        QTest::newRow("the PDF is the image") << "letter.tif"
                                              << ""
                                              << "Cannot print.  Cannot write @DIR@/letter.tif: it is the image being printed.";
        // Comparing the two names would not catch this row: link.pdf is a symbolic link, and the
        // image is found by following it.
        QTest::newRow("the PDF is a link to the image") << "link.pdf"
                                                        << ""
                                                        << "Cannot print.  Cannot write @DIR@/link.pdf: it is the image being printed.";
        QTest::newRow("read-only PDF") << "readonly.pdf"
                                       << ""
                                       << "Cannot print.  Cannot write @DIR@/readonly.pdf: the file is read-only.";
    }
    void failedJobKeepsTheReplacedPdf()
    {
        QFETCH(QString, pdfName);
        QFETCH(QString, failWith);
        QFETCH(QString, message);
        TestHome home;
        home.prompter.acceptOkBoxes();
        BlackPages source(1, QSize(40, 50));
        source.failWith = failWith;
        // Tells the window which file the image comes from; the two rows about the image depend on
        // it.
        source.path = home.path("letter.tif");
        const QByteArray image("II*\0 the image");
        for (const char *name : {"letter.tif", "kept.pdf", "readonly.pdf"}) {
            QFile f(home.path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(qstrcmp(name, "letter.tif") == 0 ? image : QByteArray("%PDF-1.4 mine"));
        }
        QVERIFY(QFile::link(home.path("letter.tif"), home.path("link.pdf")));
        // Done after the contents are written, since an ordinary user could no longer open the
        // file for writing.
        QVERIFY(QFile::setPermissions(home.path("readonly.pdf"), QFileDevice::ReadOwner));
        // Taken once the files and the link are in place. Hidden entries are included, so a
        // temporary file left by the job would show in the comparison at the end.
        const QStringList before = QDir(home.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString pdf = home.path(pdfName);
        QPointer<FrmPrint> form = openWindow(home, &source);
        choosePdf(form);
        home.prompter.answerInput(pdf);
        home.prompter.answer(PromptAnswer::Yes);
        child<QPushButton>(form, "bOK")->click();
        QCOMPARE(home.prompter.texts().last(), message.replace(QStringLiteral("@DIR@"), home.dir.path()));
        QVERIFY(form); // the window stays open for another try
        // The three files are compared in each row, not just the one the job was aimed at. With
        // link.pdf as the target, a write through the link would have landed in letter.tif.
        QCOMPARE(pdfcheck::bytes(home.path("letter.tif")), image);
        QCOMPARE(pdfcheck::bytes(home.path("kept.pdf")), QByteArray("%PDF-1.4 mine"));
        QCOMPARE(pdfcheck::bytes(home.path("readonly.pdf")), QByteArray("%PDF-1.4 mine"));
        QCOMPARE(QDir(home.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        delete form;
    }

    void cancelledFileNameKeepsTheWindow()
    {
        TestHome home;
        BlackPages source(1, QSize(40, 50));
        QPointer<FrmPrint> form = openWindow(home, &source);
        choosePdf(form);
        // No value stands for a cancelled file name question. That is a change of mind and not a
        // failure: the window stays, and no page is drawn.
        home.prompter.answerInput(std::nullopt);
        child<QPushButton>(form, "bOK")->click();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(source.printed.isEmpty());
        delete form;
    }

    void failureSaysCannotPrintAndStaysOpen_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<QString>("message");
        // The second half of the message is the refusal of ComputePrintGeometry for a scale that
        // is not a number; the window adds the beginning.
        QTest::newRow("scale not a number") << "half" << true << "Cannot print.  Type mismatch";
        QTest::newRow("no image window") << "50" << false << "Cannot print.  There is no image window to print from.";
    }
    void failureSaysCannotPrintAndStaysOpen()
    {
        QFETCH(QString, scale);
        QFETCH(bool, withImage);
        QFETCH(QString, message);
        TestHome home;
        home.prompter.acceptOkBoxes();
        BlackPages source(2, QSize(40, 50));
        QPointer<FrmPrint> form = openWindow(home, withImage ? &source : nullptr);
        choosePdf(form);
        child<QComboBox>(form, "Scaleval")->setEditText(scale);
        home.prompter.answerInput(home.path("never.pdf"));
        child<QPushButton>(form, "bOK")->click();
        QCOMPARE(home.prompter.texts().last(), message);
        QCOMPARE(home.prompter.records().last().icon, PromptIcon::Warning);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(source.printed.isEmpty());
        delete form;
    }

    // STOP is an ordinary click that the job lets through between pages.
    void stopButtonDuringThirdOfFive()
    {
        TestHome home;
        home.state.preferences.SetupOptions = QStringLiteral("printall");
        BlackPages source(5, QSize(40, 50));
        QPointer<FrmPrint> form = openWindow(home, &source);
        choosePdf(form);
        QPushButton *stop = child<QPushButton>(form, "Stopbutton");
        // Pages count from 0, so page 2 is the third. The click is queued and waits until the job
        // lets events through, which is after this page. A direct call would press STOP while the
        // page is still being drawn.
        source.onPrint = [stop](int page) {
            if (page == 2)
                QMetaObject::invokeMethod(stop, &QPushButton::click, Qt::QueuedConnection);
        };
        QList<int> progress;
        connect(form, &FrmPrint::pagePrinted, this, [&](int done, int) { progress << done; });
        home.prompter.answerInput(home.path("stopped.pdf"));
        child<QPushButton>(form, "bOK")->click();
        QTRY_VERIFY(!form);
        QCOMPARE(source.printed, (QList<int>{0, 1, 2}));
        QCOMPARE(progress, (QList<int>{1, 2, 3}));
        // A stopped job is not a failed one: the three finished pages are kept under the chosen
        // name, and the window closes.
        QCOMPARE(pdfcheck::pageCount(home.path("stopped.pdf")), 3);
    }

    // A 96 dpi A4 page starts at 104%, more than the paper holds: the window says so before
    // printing and offers Scale-to-Fit (Yes), the scale as set (No) or no print (Cancel).
    void scaleRunningOffThePaperAsksFirst_data()
    {
        // The answer travels as an int, which needs no registration as a test column, and is
        // turned back into a PromptAnswer where it is queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<bool>("fitted");
        QTest::newRow("Scale-to-Fit") << int(PromptAnswer::Yes) << true << true;
        QTest::newRow("as set") << int(PromptAnswer::No) << true << false;
        QTest::newRow("cancelled") << int(PromptAnswer::Cancel) << false << false;
    }
    void scaleRunningOffThePaperAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, printed);
        QFETCH(bool, fitted);
        TestHome home;
        BlackPages source(1, QSize(794, 1123), 96, 96);
        const QString pdf = home.path("letter.pdf");
        FrmPrint::Hooks hooks;
        hooks.makePrinter = [&](const printers::Choice &choice, QString *) {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            // The window prints into a temporary file that takes the PDF's name once complete.
            p->setOutputFileName(choice.pdfPath.isEmpty() ? pdf : choice.pdfPath);
            // Paper and margins are fixed because the numbers in the question depend on them and a
            // machine's default could be another size. A4 is 210 x 297 mm, so the printable area
            // is 190 x 277 mm.
            p->setPageSize(QPageSize(QPageSize::A4));
            p->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
            return p;
        };
        QPointer<FrmPrint> form = openWindow(home, &source, hooks);
        choosePdf(form);
        QCOMPARE(child<QComboBox>(form, "Scaleval")->currentText(), QStringLiteral("104"));
        home.prompter.answerInput(pdf);
        home.prompter.answer(PromptAnswer(answer));
        child<QPushButton>(form, "bOK")->click();
        // The file name is asked first and the question about the paper second, so index 1 is the
        // latter.
        QCOMPARE(home.prompter.records().size(), 2);
        const ScriptedPrompter::Record &asked = home.prompter.records().at(1);
        QCOMPARE(asked.icon, PromptIcon::Question);
        QCOMPARE(asked.buttons, PromptButtons::YesNoCancel);
        QCOMPARE(asked.title, QStringLiteral("Print Image"));
        // 794 x 1123 pixels at 15 twips each and 104%; A4 less 10 mm all round.
        const QString expected = form->offsetUnitTwips() == 1440
            ? QStringLiteral("8.6 \u00d7 12.2 in from the top left of the printable area, which is 7.5 \u00d7 10.9 in.")
            : QStringLiteral("21.8 \u00d7 30.9 cm from the top left of the printable area, which is 19.0 \u00d7 27.7 cm.");
        // Across, 794 x 15 x 1.04 = 12386.4 twips are 8.6 inches; down, 1123 x 15 x 1.04 = 17518.8
        // are 12.2. The centimetres count 2.54 to the inch: 12386.4 / 1440 x 2.54 = 21.8. Dividing
        // by the 576 twips of an offset unit would give 21.5 instead.
        QCOMPARE(asked.text, QStringLiteral("The page runs off the paper at 104%: it reaches ") + expected + QStringLiteral("\r\n\r\nPrint with Scale-to-Fit instead?  No prints it as set."));
        // Cancel leads back to the window as it was, with Scale-to-Fit still off. The early return
        // skips the wait for a window that stays open.
        if (!printed) {
            QVERIFY(form);
            QVERIFY(form->isVisible());
            QVERIFY(source.printed.isEmpty());
            QVERIFY(!QFile::exists(pdf));
            QVERIFY(!child<QCheckBox>(form, "Optbox")->isChecked());
            delete form;
            return;
        }
        QTRY_VERIFY(!form);
        QCOMPARE(source.printed, QList<int>{0});
        QCOMPARE(pdfcheck::pageCount(pdf), 1);
        if (!pdfcheck::haveRenderer())
            QSKIP("pdftoppm is not installed");
        // Fitted, the page ends within the paper; as set, it runs to the sheet's edge and is cut.
        const QImage sheet = pdfcheck::render(pdf, 1, 36);
        const QRect ink = pdfcheck::inkBox(sheet);
        QVERIFY(!ink.isNull());
        // At 36 dpi an A4 sheet is about 298 x 421 pixels and its 10 mm margin about 14, so a
        // limit of 10 leaves some room for rounding. As set, the page would reach 10 mm plus 12.2
        // inches, past the 11.7 inches of the sheet. The bottom of a QRect is its last row, height
        // - 1 when the ink touches the edge.
        if (fitted)
            QVERIFY2(ink.bottom() < sheet.height() - 10 && ink.right() < sheet.width() - 10,
                qPrintable(QStringLiteral("%1 %2").arg(ink.right()).arg(ink.bottom())));
        else
            QVERIFY2(ink.bottom() >= sheet.height() - 2, qPrintable(QString::number(ink.bottom())));
    }

    void cancelCloses()
    {
        TestHome home;
        QPointer<FrmPrint> form = openWindow(home, nullptr);
        child<QPushButton>(form, "bCancel")->click();
        // The window is deleted through the event loop after it closes, hence the wait instead of
        // a plain check.
        QTRY_VERIFY(!form);
    }
};

QTEST_MAIN(TestFrmPrint)
#include "test_frmprint.moc"
