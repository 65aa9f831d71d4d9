/*
 * Builds the print window, fills it from the saved state and the installed printers, and turns its
 * controls into a print job. The constructor creates the controls and loads them once; the page
 * boxes are filled again whenever the window is activated outside a job. The OK button prepares
 * the PDF file if one is wanted, makes the device, checks the pages against the paper and then
 * runs the job. Window events still run during the job, so m_printing keeps a second job, a refill
 * and a close out until it ends. m_pdf holds the unfinished PDF from the OK button to the end of
 * the job.
 */
#include "printing/ui/frmprint.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/numbertext.h"
#include "printing/log.h"
#include "printing/pdfoutput.h"
#include "printing/printrules.h"
#include "widgets/screentwips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// The window heights count the caption bar; the client area is this much lower.
constexpr int CaptionTwips = 405;
// The buttons end at 4320 + 1560 = 5880, which leaves the same margin of 120 on the right as the
// frames have on the left.
constexpr int WidthTwips = 6000;

// Takes twips relative to the parent, so a control inside a frame is placed from that frame's
// corner and moves with it.
void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(screenPx(left), screenPx(top), screenPx(width), screenPx(height));
}

QLabel *label(QWidget *parent, const QString &text, int left, int top, int width)
{
    auto *l = new QLabel(text, parent);
    place(l, left, top, width, 285);
    return l;
}

QComboBox *editableCombo(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Typed text stays in the edit line and is not added to the list when Enter is pressed, so
    // list positions keep their meaning.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setAccessibleName(name);
    return box;
}

} // namespace

FrmPrint::FrmPrint(AppState &state, Hooks hooks, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_state(state)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Print Image"));
    // Closing also destroys the window, so it must be created with new, and a pointer kept to it
    // is dead after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // Only makePrinter gets a default. activeImage may stay empty, so each use below tests the
    // hook and then the source it returns.
    if (!m_hooks.makePrinter)
        m_hooks.makePrinter = &printers::make;
    // Form_Load writes into the controls and relies on their connections, so they must exist
    // first.
    buildControls();
    Form_Load();
}

FrmPrint::~FrmPrint() = default;

QString FrmPrint::pdfEntryText()
{
    return QStringLiteral("PDF file");
}

void FrmPrint::buildControls()
{
    m_frame1 = new QGroupBox(QStringLiteral("Scale Options"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    place(m_frame1, 120, 60, 3960, 780);
    m_optbox = new QCheckBox(QStringLiteral("Scale-to-Fit"), m_frame1);
    m_optbox->setObjectName(QStringLiteral("Optbox"));
    place(m_optbox, 120, 330, 1560, 285);
    label(m_frame1, QStringLiteral("Scale (%)"), 1800, 345, 900)->setObjectName(QStringLiteral("Label1"));
    m_scaleval = editableCombo(m_frame1, QStringLiteral("Scaleval"));
    place(m_scaleval, 2700, 300, 1140, 330);
    // Follows the box however it is changed, so ticking it from confirmPaperFits disables the
    // scale list as well.
    connect(m_optbox, &QCheckBox::toggled, this, [this](bool on) { m_scaleval->setEnabled(!on); });

    m_frame2 = new QGroupBox(this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    place(m_frame2, 120, 900, 3960, 780);
    label(m_frame2, QStringLiteral("Left "), 120, 345, 540)->setObjectName(QStringLiteral("Label2"));
    m_offsetX = new QLineEdit(m_frame2);
    m_offsetX->setObjectName(QStringLiteral("OffsetX"));
    m_offsetX->setAccessibleName(QStringLiteral("Left"));
    place(m_offsetX, 660, 300, 1140, 330);
    label(m_frame2, QStringLiteral("Top "), 2040, 345, 540)->setObjectName(QStringLiteral("Label3"));
    m_offsetY = new QLineEdit(m_frame2);
    m_offsetY->setObjectName(QStringLiteral("OffsetY"));
    m_offsetY->setAccessibleName(QStringLiteral("Top"));
    place(m_offsetY, 2580, 300, 1140, 330);
    // Both offset boxes report their focus changes to eventFilter, which selects the text on entry
    // and checks it on leaving.
    m_offsetX->installEventFilter(this);
    m_offsetY->installEventFilter(this);

    m_frame3 = new QGroupBox(QStringLiteral("Printer"), this);
    m_frame3->setObjectName(QStringLiteral("Frame3"));
    place(m_frame3, 120, 1740, 5760, 2040);
    label(m_frame3, QStringLiteral("Printer Selection:"), 120, 300, 2400)->setObjectName(QStringLiteral("Label4"));
    m_printerlist = new QComboBox(m_frame3);
    m_printerlist->setObjectName(QStringLiteral("printerlist"));
    m_printerlist->setAccessibleName(QStringLiteral("Printer Selection"));
    place(m_printerlist, 120, 585, 5520, 330);
    label(m_frame3, QStringLiteral("Paper Bin:"), 120, 1005, 1440)->setObjectName(QStringLiteral("Label5"));
    m_binlist = new QComboBox(m_frame3);
    m_binlist->setObjectName(QStringLiteral("binlist"));
    m_binlist->setAccessibleName(QStringLiteral("Paper Bin"));
    place(m_binlist, 120, 1290, 2400, 330);
    m_orient[0] = new QRadioButton(QStringLiteral("&Portrait"), m_frame3);
    m_orient[0]->setObjectName(QStringLiteral("Orientbox(0)"));
    place(m_orient[0], 3000, 1020, 2400, 285);
    m_orient[1] = new QRadioButton(QStringLiteral("&Landscape"), m_frame3);
    m_orient[1]->setObjectName(QStringLiteral("Orientbox(1)"));
    place(m_orient[1], 3000, 1335, 2400, 285);
    m_pdfNotice = new QLabel(m_frame3);
    m_pdfNotice->setObjectName(QStringLiteral("Pdfnotice"));
    m_pdfNotice->setWordWrap(true);
    place(m_pdfNotice, 120, 1680, 5520, 300);
    // Connected before the lists have entries, which is why Form_Load blocks their signals while
    // it fills them.
    connect(m_printerlist, &QComboBox::currentIndexChanged, this, &FrmPrint::choosePrinter);
    connect(m_binlist, &QComboBox::currentIndexChanged, this, &FrmPrint::chooseBin);
    // A switch between the two buttons fires toggled twice, once for each. Only the one going on
    // stores its code: 1 for portrait, 2 for landscape.
    for (int k = 0; k < 2; ++k)
        connect(m_orient[k], &QRadioButton::toggled, this, [this, k](bool on) {
            if (on)
                m_state.printing.ChosenOrientation = k + 1;
        });

    m_pageframe = new QGroupBox(QStringLiteral("Pages"), this);
    m_pageframe->setObjectName(QStringLiteral("Pageframe"));
    place(m_pageframe, 120, 3840, 5760, 780);
    label(m_pageframe, QStringLiteral("From:"), 120, 345, 720)->setObjectName(QStringLiteral("Label6"));
    m_pagebox[0] = editableCombo(m_pageframe, QStringLiteral("Pagebox(0)"));
    place(m_pagebox[0], 840, 300, 1200, 330);
    label(m_pageframe, QStringLiteral("To:"), 2400, 345, 540)->setObjectName(QStringLiteral("Label7"));
    m_pagebox[1] = editableCombo(m_pageframe, QStringLiteral("Pagebox(1)"));
    place(m_pagebox[1], 2940, 300, 1200, 330);

    m_ok = new QPushButton(QStringLiteral("O&K Print"), this);
    m_ok->setObjectName(QStringLiteral("bOK"));
    place(m_ok, 4320, 120, 1560, 375);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("bCancel"));
    place(m_cancel, 4320, 555, 1560, 375);
    m_stop = new QPushButton(QStringLiteral("STOP"), this);
    m_stop->setObjectName(QStringLiteral("Stopbutton"));
    place(m_stop, 4320, 990, 1560, 375);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setAlignment(Qt::AlignCenter);
    place(m_progress, 4320, 1410, 1560, 285);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &FrmPrint::printClicked);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // While a job runs, closing waits for it: the job stops before its next page and the
        // window closes when it ends.
        if (m_printing)
            stopClicked();
        else
            close();
    });
    connect(m_stop, &QPushButton::clicked, this, &FrmPrint::stopClicked);
}

void FrmPrint::setHeight(int twipsHigh)
{
    m_heightTwips = twipsHigh;
    // A file of one page gets 4665 - 405 = 4260 twips, which would cut the page frame at 3840 to
    // 4620, but that frame is hidden then. With several pages, 5460 - 405 = 5055 leaves room for
    // it.
    setFixedSize(screenPx(WidthTwips), screenPx(twipsHigh - CaptionTwips));
}

void FrmPrint::Form_Load()
{
    m_offsetX->setText(printrules::plainNumber(m_state.preferences.PrintLeftOffset));
    m_offsetY->setText(printrules::plainNumber(m_state.preferences.PrintTopOffset));

    const QLocale::MeasurementSystem system = QLocale::system().measurementSystem();
    m_frame2->setTitle(printrules::offsetFrameCaption(system));
    // Kept for the life of the window, so the job reads the offsets in the unit that the frame's
    // caption names.
    m_offsetUnitTwips = printrules::offsetUnitTwips(system);

    m_scaleval->addItems(printrules::scaleEntries(m_state.preferences.MagnificationList));
    const std::unique_ptr<PrintSource> image = m_hooks.activeImage ? m_hooks.activeImage() : nullptr;
    // Set after the entries are added, because adding to an empty list selects its first entry and
    // would replace this text. Without an image the zeros passed lead to the current
    // magnification, unless PrintScale is set.
    m_scaleval->setEditText(printrules::startingScaleText(
        image ? image->resolutionX() : 0, image ? image->fitMode() : 0, image ? image->viewWidthPixels() : 0,
        image ? image->imageWidth() : 0, m_state.imaging.CurrentMagnification, m_state.preferences.PrintScale));
    m_optbox->setChecked(false);
    // Set directly because setChecked(false) sends no signal when the box is already unticked.
    m_scaleval->setEnabled(true);

    // Filling a list selects its first entry, which must not count as the user's choice.
    const QString chosenPrinter = m_state.printing.ChosenPrinter;
    const QString chosenBin = m_state.printing.ChosenPaperBin;
    const QStringList names = printers::installedNames();
    {
        const QSignalBlocker quiet(m_printerlist);
        m_printerlist->addItems(names);
        // Without a printer of the system the job still has somewhere to go.
        m_printerlist->addItem(pdfEntryText());
    }
    m_pdfNotice->setText(names.isEmpty()
            ? QStringLiteral("No printer is installed: the pages go to a PDF file.")
            : QString());
    m_pdfNotice->setTextFormat(Qt::PlainText);
    m_pdfNotice->setVisible(names.isEmpty());
    {
        const QSignalBlocker quiet(m_binlist);
        m_binlist->addItems(printrules::binNames());
    }

    // The PDF entry is in the list too, so an earlier choice of it is found again. A printer no
    // longer installed gives -1 and falls through to the system's default.
    int printer = chosenPrinter.isEmpty() ? -1 : m_printerlist->findText(chosenPrinter);
    if (printer < 0) {
        const QString current = printers::defaultName();
        // The printers were added first and in this order, so a position in names is also the
        // position in the list.
        for (int i = 0; i < names.size() && printer < 0; ++i)
            if (names.at(i).compare(current, Qt::CaseInsensitive) == 0)
                printer = i;
    }
    // Last resort: the first printer, or the PDF entry when it is the only one.
    if (printer < 0)
        printer = names.isEmpty() ? m_printerlist->count() - 1 : 0;
    m_printerlist->setCurrentIndex(printer);
    // Called directly because setCurrentIndex sends no signal for the position already selected,
    // and filling the list has quietly selected 0. Otherwise the choice would not be stored.
    choosePrinter(printer);

    // The print service tells no current bin: without an earlier choice the list has none and
    // the printer keeps its own.
    m_binlist->setCurrentIndex(printrules::binNames().indexOf(chosenBin));

    // 0 means nothing was chosen yet and counts as portrait. A code other than 1 or 2 ticks
    // neither button.
    const int orientation = m_state.printing.ChosenOrientation != 0 ? m_state.printing.ChosenOrientation : 1;
    if (orientation == 1 || orientation == 2)
        m_orient[orientation - 1]->setChecked(true);

    Form_Activate();
}

void FrmPrint::choosePrinter(int index)
{
    if (index < 0)
        return;
    const QString text = m_printerlist->itemText(index);
    m_state.printing.ChosenPrinter = text;
}

void FrmPrint::chooseBin(int index)
{
    // Position -1, no bin selected, leaves the stored choice alone.
    if (index >= 0)
        m_state.printing.ChosenPaperBin = m_binlist->itemText(index);
}

void FrmPrint::Form_Activate()
{
    // The job itself steps the image window; its page lists stay as they were chosen.
    if (m_printing)
        return;
    const std::unique_ptr<PrintSource> image = m_hooks.activeImage ? m_hooks.activeImage() : nullptr;
    // Without an image the count of 0 gives the single entry 1, a hidden page frame and the low
    // window.
    const printrules::PageLists lists = printrules::pageLists(image ? image->pageCount() : 0,
        image ? image->currentPage() : 0,
        m_state.preferences.hasOption(QStringLiteral("printall")));
    const int preselect[2] = {lists.fromIndex, lists.toIndex};
    for (int k = 0; k < 2; ++k) {
        m_pagebox[k]->clear();
        m_pagebox[k]->addItems(lists.entries);
        m_pagebox[k]->setCurrentIndex(preselect[k]);
        // For page 120 of 150 the list ends at 99 and the position is -1, which leaves the edit
        // line empty. The number is therefore written as text, after the position is set.
        if (preselect[k] < 0 && image)
            m_pagebox[k]->setEditText(QString::number(image->currentPage() + 1));
    }
    m_pageframe->setVisible(lists.frameVisible);
    setHeight(lists.windowHeightTwips);
}

bool FrmPrint::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QDialog::event(e);
}

bool FrmPrint::eventFilter(QObject *watched, QEvent *e)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && (box == m_offsetX || box == m_offsetY)) {
        if (e->type() == QEvent::FocusIn)
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        else if (e->type() == QEvent::FocusOut)
            checkOffset(box);
    }
    // The event is passed on in either case, so the box still handles its own focus change.
    return QDialog::eventFilter(watched, e);
}

bool FrmPrint::checkOffset(QLineEdit *box)
{
    // The message box itself takes the focus away; that is no second leaving of the box.
    if (m_checkingOffset)
        return true;
    if (printrules::isAcceptableNumber(box->text()))
        return true;
    // Must be set before the warning opens: the FocusOut it causes comes back here through
    // eventFilter and would open a second warning.
    m_checkingOffset = true;
    m_state.prompter->warning(QStringLiteral("Invalid number"));
    box->setFocus();
    box->selectAll();
    m_checkingOffset = false;
    return false;
}

QString FrmPrint::pdfTarget(const PrintSource *source)
{
    QString suggestion;
    if (source && !source->imagePath().isEmpty()) {
        const QFileInfo fi(source->imagePath());
        // Suggests a name beside the image with only the last suffix replaced: scan.01.tif gives
        // scan.01.pdf.
        suggestion = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".pdf"));
    }
    const std::optional<QString> typed =
        m_state.prompter->input(QStringLiteral("The pages go to a PDF file. File name:"), windowTitle(), suggestion);
    // Cancel and a blank name both come back empty, and printClicked takes either as a cancel.
    return typed ? typed->trimmed() : QString();
}

void FrmPrint::printClicked()
{
    if (m_printing)
        return;
    printers::Choice choice;
    const int printer = m_printerlist->currentIndex();
    // No selection counts as the PDF entry, and choice.printerName stays empty for both.
    const bool toPdf = printer < 0 || m_printerlist->itemText(printer) == pdfEntryText();
    if (!toPdf)
        choice.printerName = m_printerlist->itemText(printer);
    choice.binIndex = m_binlist->currentIndex();
    choice.orientation = m_orient[0]->isChecked() ? 1 : 2;
    QString error;
    if (toPdf) {
        const std::unique_ptr<PrintSource> image = m_hooks.activeImage ? m_hooks.activeImage() : nullptr;
        const QString target = pdfTarget(image.get());
        if (target.isEmpty())
            return; // the user cancelled the file name: nothing printed, the window stays
        // Asked only when the file exists. Anything but Yes leaves before a temporary file is
        // opened.
        if (QFileInfo::exists(target) && m_state.prompter->question(target + QStringLiteral(" already exists.  Replace it?"), PromptButtons::YesNo, windowTitle()) != PromptAnswer::Yes)
            return;
        // The pages go to a temporary file that takes the name only once the job succeeded.
        m_pdf = std::make_unique<PdfOutput>(target, ReplaceFile::Existing::Replace,
            image ? image->imagePath() : QString());
        if (!m_pdf->open(&error)) {
            m_pdf.reset();
            m_state.prompter->warning(QStringLiteral("Cannot print.  ") + error);
            return;
        }
        // The device gets the name of the temporary file, not the target, so the file must be open
        // before the device is made.
        choice.pdfPath = m_pdf->printerFileName();
    }
    std::unique_ptr<QPrinter> device = m_hooks.makePrinter(choice, &error);
    if (!device) {
        // Drops the unfinished PDF. For a real printer m_pdf is already empty and this does
        // nothing.
        m_pdf.reset();
        m_state.prompter->warning(QStringLiteral("Cannot print.  ") + error);
        return;
    }
    // Must come before the job, because its question can tick Scale-to-Fit and RunPrintJob reads
    // the controls afresh afterwards.
    if (!confirmPaperFits(*device)) {
        m_pdf.reset();
        return;
    }
    RunPrintJob(*device);
}

// Reads the controls as they are at the moment of the call. The texts go out as typed, and both
// the paper check and the job use this, so they work from the same rules.
PrintJobSettings FrmPrint::jobSettings() const
{
    PrintJobSettings settings;
    settings.fromText = m_pagebox[0]->currentText();
    settings.toText = m_pagebox[1]->currentText();
    settings.offsetXText = m_offsetX->text();
    settings.offsetYText = m_offsetY->text();
    settings.offsetUnitTwips = m_offsetUnitTwips;
    settings.scaleToFit = m_optbox->isChecked();
    settings.scaleText = m_scaleval->currentText();
    // Twips in one screen pixel: 1440 / 96 = 15 on a screen of 96 dots per inch.
    settings.twipsPerPixel = 1440.0 / screenDpi();
    return settings;
}

bool FrmPrint::confirmPaperFits(const QPrinter &printer)
{
    const std::unique_ptr<PrintSource> image = m_hooks.activeImage ? m_hooks.activeImage() : nullptr;
    // Not a pass for the paper: RunPrintJob meets the missing image next and reports it.
    if (!image)
        return true;
    const PrintJobSettings settings = jobSettings();
    const std::optional<PaperOverrun> overrun = FindPaperOverrun(printer, *image, settings);
    if (!overrun)
        return true;
    // The overrun counts pages from 0 and the text from 1. A file of one page passes 0, which
    // leaves the number out of the question.
    const QString text = printrules::paperOverrunText(image->pageCount() > 1 ? overrun->page + 1 : 0,
        overrun->pagesOff, settings.scaleText, overrun->reach,
        overrun->printable, m_offsetUnitTwips == 1440);
    switch (m_state.prompter->question(text, PromptButtons::YesNoCancel, windowTitle())) {
    case PromptAnswer::Yes:
        // The answer reaches the job only through this box, which jobSettings reads again. The box
        // stays ticked afterwards.
        m_optbox->setChecked(true);
        return true;
    case PromptAnswer::No:
        return true;
    // Any other answer calls the job off; printClicked then drops the PDF and the window stays
    // open.
    default:
        return false;
    }
}

void FrmPrint::RunPrintJob(QPrinter &printer)
{
    std::unique_ptr<PrintSource> image = m_hooks.activeImage ? m_hooks.activeImage() : nullptr;
    if (!image) {
        m_pdf.reset();
        m_state.prompter->warning(QStringLiteral("Cannot print.  There is no image window to print from."));
        return;
    }
    const PrintJobSettings settings = jobSettings();

    PrintJobControl control;
    // Clicks and window activations are handled here, in the middle of the job, so their handlers
    // test m_printing first.
    control.processEvents = [] { QCoreApplication::processEvents(); };
    control.takeStopRequest = [this] {
        const bool stop = m_stopRequested == 1;
        // Cleared on reading, so one press stops one job and is not left over for the next.
        m_stopRequested = 0;
        return stop;
    };
    control.progress = [this](int done, int total, int page) {
        // Printing pages 3 to 5, the second one arrives as done 2, total 3, page 3 and shows "Page
        // 4 (2 of 3)".
        m_progress->setText(QStringLiteral("Page %1 (%2 of %3)").arg(page + 1).arg(done).arg(total));
        emit pagePrinted(done, total);
    };

    // Must be set before the job starts to run events, and cleared before close() below, since
    // closeEvent refuses to close while it is set.
    m_printing = true;
    m_ok->setEnabled(false);
    m_progress->setText(QStringLiteral("Printing ..."));
    // The leading :: picks the free function; without it the name would mean this method.
    const PrintJobResult result = ::RunPrintJob(printer, *image, settings, control);
    m_printing = false;
    m_ok->setEnabled(true);
    m_progress->clear();
    // Takes the busy pointer away however the job ended: done, stopped or failed.
    image->setBusy(false);
    // A PDF takes its name only when the job succeeded; otherwise its temporary file goes and a
    // file that had the name stays as it was.
    // A job that printed no page (From after To) leaves no PDF at all.
    const std::unique_ptr<PdfOutput> pdf = std::move(m_pdf);
    QString error = result.error;
    // Stopping is not tested here: a job stopped after 2 of 5 pages without an error still leaves
    // a PDF of those 2. A message from finish is kept, and the general one fills in only when it
    // gives none.
    if (result.ok() && result.pagesPrinted > 0 && pdf && !pdf->finish(&error) && error.isEmpty())
        error = QStringLiteral("The PDF cannot be written.");
    if (!error.isEmpty()) {
        m_state.prompter->warning(QStringLiteral("Cannot print.  ") + error);
        // After a failure the window stays open with its settings, so the user can choose another
        // printer or file.
        return;
    }
    close();
}

void FrmPrint::closeEvent(QCloseEvent *e)
{
    // The window's own close button during a job stops it; the window goes when the job ends.
    if (m_printing) {
        stopClicked();
        // Keeps the window, and with it the controls and callbacks the running job still uses,
        // alive until RunPrintJob closes it.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
