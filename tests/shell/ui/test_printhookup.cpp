// Printing from the image windows of the real program: the menu entry and the toolbar button
// open the print window, and a job steps the image window through the pages it prints.
#include "shell/startup.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/windowregistry.h"
#include "imaging/imagewriter.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/imagewindows.h"
#include "printing/ui/frmprint.h"
#include "support/pdfcheck.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// A three-page letter: the written page, then two more.
QString writeBook(TestHome &home)
{
    const QString book = home.path("book.tif");
    if (!writeLetterPage(book).isEmpty())
        return {};
    for (int i = 0; i < 2; ++i) {
        QImage page(850, 1100, QImage::Format_Mono);
        page.fill(0);
        SaveSettings append;
        append.AppendPage = 1;
        QString error;
        if (!SaveFile(page, book, append, &error))
            return {};
    }
    return book;
}

} // namespace

class TestPrintHookup : public QObject {
    Q_OBJECT
private slots:
    void menuAndToolbarOpenOneWindow()
    {
        TestHome home;
        home.prompter.acceptOkBoxes(); // the notice that no database is chosen
        MDIForm1 master(home.state);
        RegisterMainWindows(master);
        master.load(StartupEnvironment{});
        master.show();
        ImageWindows *images = ImageWindows::of(&master);
        images->OpenNewImageWindow();
        FrmImage *window = images->ActiveImageWindow();
        QAction *print = window->action("mnuPrint");
        QVERIFY(print && print->isEnabled());
        QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        print->trigger();
        QPointer<FrmPrint> form = master.findChild<FrmPrint *>();
        QVERIFY(form && form->isVisible());
        master.action("tbrPrintImage")->trigger();
        QCOMPARE(master.findChildren<FrmPrint *>().size(), 1);
        QPushButton *cancel = form->findChild<QPushButton *>("bCancel");
        cancel->click();
        QTRY_VERIFY(!form);
        // The toolbar opens it afresh after Cancel unloaded it.
        master.action("tbrPrintImage")->trigger();
        QVERIFY(master.findChild<FrmPrint *>());
    }

    void jobStepsTheImageWindow()
    {
        TestHome home;
        const QString book = writeBook(home);
        QVERIFY(!book.isEmpty());
        home.prompter.acceptOkBoxes(); // the notice that no database is chosen
        MDIForm1 master(home.state);
        RegisterMainWindows(master);
        master.load(StartupEnvironment{});
        master.resize(1200, 900);
        master.show();
        ImageWindows *images = ImageWindows::of(&master);
        images->LocateImageFile(book);
        FrmImage *window = images->ActiveImageWindow();
        QCOMPARE(window->ImageMan1()->PageCount(), 3);

        window->action("mnuPrint")->trigger();
        QPointer<FrmPrint> form = master.findChild<FrmPrint *>();
        QVERIFY(form);
        auto *fromBox = form->findChild<QComboBox *>("Pagebox(0)");
        auto *toBox = form->findChild<QComboBox *>("Pagebox(1)");
        QCOMPARE(fromBox->count(), 3);
        QCOMPARE(fromBox->currentText(), QStringLiteral("1")); // the page shown
        fromBox->setCurrentIndex(1);
        toBox->setCurrentIndex(2);
        auto *printers = form->findChild<QComboBox *>("printerlist");
        printers->setCurrentIndex(printers->findText(FrmPrint::pdfEntryText()));
        const QString pdf = home.path("book.pdf");
        home.prompter.answerInput(pdf);
        // The book's pages are larger than the paper at the view's scale: print them as set.
        home.prompter.answer(PromptAnswer::No);
        form->findChild<QPushButton *>("bOK")->click();
        QTRY_VERIFY(!form);
        QCOMPARE(pdfcheck::pageCount(pdf), 2);

        // The window stays on the last page printed, with its page status.
        ImageView *view = window->ImageMan1();
        QCOMPARE(view->CurrentPage(), 2);
        QCOMPARE(home.state.imaging.PageStatusText, QStringLiteral(" Page 3 of 3"));
        QCOMPARE(window->windowTitle(), book + QStringLiteral(" Page 3"));
        QCOMPARE(view->ViewPointer(), 0);
        for (const ScriptedPrompter::Record &r : home.prompter.records())
            QVERIFY2(!r.text.startsWith(QLatin1String("Cannot print")), qPrintable(r.text));
    }

    void printallEntryNamesTheCompanionItLookedFor()
    {
        TestHome home;
        home.prompter.acceptOkBoxes();
        MDIForm1 master(home.state);
        RegisterMainWindows(master);
        master.load(StartupEnvironment{});
        master.show();
        ImageWindows *images = ImageWindows::of(&master);
        images->OpenNewImageWindow();
        QAction *printall = images->ActiveImageWindow()->action("mnuPrintall");
        QVERIFY(printall);
        printall->trigger();
        // The test program's directory holds no companion either.
        QCOMPARE(home.prompter.texts().last(), home.state.program.AppDirectory + QStringLiteral("printall  file not found."));
    }

    // The entry starts the companion from the program's directory with the image's path as one
    // argument; without printers it prints into a PDF beside the image.
    void printallEntryStartsTheCompanion()
    {
        TestHome home;
        home.prompter.acceptOkBoxes(); // the notice that no database is chosen
        const QString companion = QFileInfo(QStringLiteral(PAPYRION_EXE)).dir().filePath(QStringLiteral("printall"));
        QVERIFY(QFile::copy(companion, home.state.program.AppDirectory + QStringLiteral("printall")));
        const QString letter = home.path("letter of 3 May; 'quoted'.tif");
        QCOMPARE(writeLetterPage(letter), QString());
        MDIForm1 master(home.state);
        RegisterMainWindows(master);
        master.load(StartupEnvironment{});
        master.show();
        ImageWindows *images = ImageWindows::of(&master);
        images->LocateImageFile(letter);
        const QByteArray server = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", "127.0.0.1:9"); // a print server nobody listens on: no printers
        images->ActiveImageWindow()->action("mnuPrintall")->trigger();
        if (server.isNull())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", server);
        const QString pdf = home.path("letter of 3 May; 'quoted'.pdf");
        QTRY_VERIFY_WITH_TIMEOUT(pdfcheck::pageCount(pdf) == 1, 30000);
        for (const ScriptedPrompter::Record &r : home.prompter.records())
            QVERIFY2(!r.text.contains(QLatin1String("not found")), qPrintable(r.text));
    }
};

QTEST_MAIN(TestPrintHookup)
#include "test_printhookup.moc"
