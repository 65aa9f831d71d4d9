/*
 * Builds the group of controls that files the active image into the document directory and keeps
 * their captions in step with the chosen format and Auto-Del. A commit gathers the boxes, the
 * active image and the record hooks into a CommitRequest, passes it to CommitImage, then carries
 * the result back to the record, the image marks and the file name box. The chained commands run
 * the same commit as one step among others and can take it back from a snapshot made just before
 * it. Directory, format and remembered file name live in the shared AppState; the record and image
 * window are reached only through hooks, which are tested before this code calls them.
 */
#include "indexing/ui/commitcontrols.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/settings.h"
#include "indexing/dubfilename.h"
#include "indexing/serialfilename.h"
#include "widgets/screentwips.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Characters the file name box takes when typed.
constexpr int FileNameBoxLength = 8;

// The accessible name is set once here, so it stays "Commit New" even while the button's caption
// reads Copy or Move.
void setNames(QWidget *w, const char *name, const QString &accessible)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setAccessibleName(accessible);
}

} // namespace

// The order of the three calls at the end matters: connecting and laying out both dereference the
// widgets that buildControls creates.
CommitControls::CommitControls(AppState &state, QWidget *parent)
    : QGroupBox(QStringLiteral("Image File (optional)"), parent)
    , m_state(state)
    , m_activeImage(activeImageFromState(state.imaging))
{
    setObjectName(QStringLiteral("Frame1"));
    setAccessibleName(title());
    setMouseTracking(true);
    QFont small = font();
    // Caps the font at 7.5 points: an inherited 9 becomes 7.5, while an inherited 7 stays 7.
    small.setPointSizeF(std::min<qreal>(small.pointSizeF(), 7.5));
    setFont(small);

    buildControls();
    connectControls();
    layOut();
}

void CommitControls::buildControls()
{
    // Created in the order the Tab key visits them.
    m_dirCaption = new QLabel(QStringLiteral("Directory"), this);
    m_dirCaption->setObjectName(QStringLiteral("Dirlabel"));
    m_dirbox = new QLabel(this);
    setNames(m_dirbox, "Dirbox", QStringLiteral("Directory"));
    m_dirbox->setFrameShape(QFrame::Box);
    m_dirbox->setFrameShadow(QFrame::Plain);
    m_dirbox->setAutoFillBackground(true);
    // A QLabel has no clicked signal, so clicks on the directory are picked up in eventFilter.
    m_dirbox->installEventFilter(this);
    m_dirbox->setCursor(Qt::PointingHandCursor);
    m_browsebutton = new QPushButton(QStringLiteral("..."), this);
    setNames(m_browsebutton, "Browsebutton", QStringLiteral("Browse directory"));

    m_fileboxlabel = new QLabel(QStringLiteral("File Name "), this);
    setNames(m_fileboxlabel, "Fileboxlabel", QStringLiteral("File Name"));
    m_filenamebox = new QLineEdit(this);
    setNames(m_filenamebox, "Filenamebox", QStringLiteral("File Name"));
    m_filenamebox->setMaxLength(FileNameBoxLength);
    m_filenamebox->installEventFilter(this);
    m_fileboxlabel->setBuddy(m_filenamebox);

    m_confirm[0] = new QPushButton(QStringLiteral("Commit &New"), this);
    setNames(m_confirm[0], "Confirmbutton(0)", QStringLiteral("Commit New"));
    m_confirm[1] = new QPushButton(QStringLiteral("Commit &Append"), this);
    setNames(m_confirm[1], "Confirmbutton(1)", QStringLiteral("Commit Append"));
    m_dubbutton = new QPushButton(QStringLiteral("&Dub"), this);
    setNames(m_dubbutton, "Dubbutton", QStringLiteral("Dub"));
    m_nextnumberbox = new QPushButton(QStringLiteral("&Incr"), this);
    setNames(m_nextnumberbox, "Nextnumberbox", QStringLiteral("Incr"));
    m_autodub = new QCheckBox(QStringLiteral("Auto-Dub"), this);
    setNames(m_autodub, "Autodub", QStringLiteral("Auto-Dub"));
    m_autodelete = new QCheckBox(QStringLiteral("Auto-Del"), this);
    setNames(m_autodelete, "Autodelete", QStringLiteral("Auto-Del"));
}

// The check boxes are connected through clicked, which setChecked does not emit, so applySettings
// can set them without the Auto-Del warning appearing or the Auto-Dub setting being written back.
void CommitControls::connectControls()
{
    connect(m_browsebutton, &QPushButton::clicked, this, &CommitControls::documentDirectoryRequested);
    // textChanged also fires for setText, so dubbed, stepped and restored names are remembered as
    // well as typed ones.
    connect(m_filenamebox, &QLineEdit::textChanged, this,
        [this](const QString &t) { m_state.indexing.RememberedFileName = t; });
    connect(m_confirm[0], &QPushButton::clicked, this, [this] { commitImage(0); });
    connect(m_confirm[1], &QPushButton::clicked, this, [this] { commitImage(1); });
    connect(m_nextnumberbox, &QPushButton::clicked, this, &CommitControls::incrementFileNameBox);
    connect(m_autodelete, &QCheckBox::clicked, this, &CommitControls::autodeleteClicked);
    connect(m_autodub, &QCheckBox::clicked, this, &CommitControls::autodubClicked);
    connect(m_dubbutton, &QPushButton::clicked, this, [this] {
        // Without the hook, or when it yields no path, the name in the box is left as it is.
        if (const std::optional<QString> path = m_record.imagefileText ? m_record.imagefileText() : std::nullopt)
            m_filenamebox->setText(DubFileName(*path));
    });
}

void CommitControls::layOut()
{
    // Two halves per row: directory and commit buttons left, file name and its aids right.
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(screenPx(60), screenPx(15), screenPx(60), screenPx(30));
    rows->setSpacing(screenPx(15));
    // Each row is a layout of its own; the same 55 to 45 stretch in every row keeps the two halves
    // roughly in line from row to row.
    auto row = [rows](std::initializer_list<QWidget *> left, std::initializer_list<QWidget *> right) {
        auto *line = new QHBoxLayout;
        line->setSpacing(screenPx(45));
        auto *l = new QHBoxLayout;
        l->setSpacing(screenPx(30));
        for (QWidget *w : left)
            l->addWidget(w, w == nullptr ? 0 : 1);
        auto *r = new QHBoxLayout;
        r->setSpacing(screenPx(30));
        for (QWidget *w : right)
            r->addWidget(w);
        line->addLayout(l, 55);
        line->addLayout(r, 45);
        rows->addLayout(line);
    };
    m_browsebutton->setFixedWidth(screenPx(330));
    m_filenamebox->setMinimumWidth(screenPx(900));
    row({m_dirCaption}, {m_fileboxlabel});
    row({m_dirbox, m_browsebutton}, {m_filenamebox, m_dubbutton, m_nextnumberbox});
    row({m_confirm[0], m_confirm[1]}, {m_autodub, m_autodelete});
    for (QWidget *w : {static_cast<QWidget *>(m_dirCaption), static_cast<QWidget *>(m_fileboxlabel)})
        w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A click on the directory is consumed here, but the focus event is passed on, since the file name
// box still has to take the focus.
bool CommitControls::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_dirbox && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        emit documentDirectoryRequested();
        return true;
    }
    if (watched == m_filenamebox && e->type() == QEvent::FocusIn && m_state.indexing.DocumentDirectory.isEmpty()) {
        // Queued: the window opens once the focus has settled, not inside the focus change.
        QMetaObject::invokeMethod(this, &CommitControls::documentDirectoryRequested, Qt::QueuedConnection);
    }
    return QGroupBox::eventFilter(watched, e);
}

// Loads the remembered directory, format and Auto-Dub into the controls and the state. A blank
// directory setting leaves both the box and DocumentDirectory as they were. Auto-Del is not
// restored but switched off each time, so deleting sources has to be chosen anew.
void CommitControls::applySettings()
{
    QString dir = ReadSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), QString(), PathSettingCapacity).trimmed();
    if (!dir.isEmpty()) {
        // The root keeps its separator: without it no directory would be left.
        if (dir.size() > 1 && (dir.endsWith(u'\\') || dir.endsWith(u'/')))
            dir.chop(1);
        // File names are case-sensitive here: the box shows the directory the commit writes to.
        m_dirbox->setText(dir);
        m_state.indexing.DocumentDirectory = dir;
    }
    const double type = ReadNumberSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("FileType"),
        QStringLiteral("99"), 5);
    if (type != 99) // 99: no format remembered
        m_state.indexing.CommitFormatIndex = int(type);
    // With nothing remembered the index already in the state counts, else the first format. An
    // index outside the list also falls back to 0: with five formats, 7 selects the first one. The
    // fallback stays local, so CommitFormatIndex keeps the 7.
    int index = m_state.indexing.CommitFormatIndex.value_or(0);
    if (index < 0 || index >= m_state.program.GraphicsFormats.size())
        index = 0;
    // Still needed after the fallback: with an empty format list even 0 is out of range, and
    // CommitFormat then keeps its value.
    if (index < m_state.program.GraphicsFormats.size())
        m_state.indexing.CommitFormat = m_state.program.GraphicsFormats.at(index);
    showFileNameCaption(m_state.indexing.CommitFormat);
    m_autodub->setChecked(ReadIntSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("AutoDub"),
                              QStringLiteral("0"), 5)
        != 0);
    m_autodelete->setChecked(false);
    // An empty palette drops the dark red that autodeleteClicked may have left on the check box.
    m_autodelete->setPalette(QPalette());
    if (m_state.indexing.CommitFormat == QLatin1String("COPY")) {
        // Auto-Del was cleared just above, so the caption here is always the one for Copy.
        m_confirm[0]->setText(commitNewCaption(m_state.indexing.CommitFormat, m_autodelete->isChecked()));
        m_confirm[1]->hide();
    } else {
        m_confirm[0]->setText(QStringLiteral("&Commit &New"));
        m_confirm[1]->show();
    }
}

void CommitControls::showFileNameCaption(const QString &format)
{
    m_fileboxlabel->setText(QStringLiteral("File Name (") + format.toUpper() + u')');
}

// A copy whose source is deleted afterwards amounts to a move, hence the two captions for COPY.
// The comparison is case-sensitive, so "copy" would get the Commit New caption.
QString CommitControls::commitNewCaption(const QString &format, bool autoDelete)
{
    if (format == QLatin1String("COPY"))
        return autoDelete ? QStringLiteral("&Move") : QStringLiteral("&Copy");
    return QStringLiteral("&Commit &New");
}

QString CommitControls::documentDirectoryText() const
{
    return m_dirbox->text();
}

void CommitControls::setDocumentDirectoryText(const QString &text)
{
    m_dirbox->setText(text);
}

// Changes only what is shown; CommitFormat in the state is not written here.
void CommitControls::formatChosen(const QString &format)
{
    const QString upper = format.toUpper();
    // Only these formats hold pages that can be added to.
    m_confirm[1]->setVisible(upper == u"TIF" || upper == u"DCX");
    m_confirm[0]->setText(commitNewCaption(format, m_autodelete->isChecked()));
    showFileNameCaption(format);
}

void CommitControls::autodeleteClicked()
{
    QApplication::processEvents();
    QPalette pal = m_autodelete->palette();
    // Read after the pending events have run, so a change they make to the box counts.
    const bool on = m_autodelete->isChecked();
    pal.setColor(QPalette::WindowText, on ? QColor(128, 0, 0) : QColor(Qt::black));
    m_autodelete->setPalette(pal);
    // Only ticking warns; unticking just restores the black text and the caption.
    if (on)
        AnnounceAutoDelete(*m_state.prompter);
    if (m_state.indexing.CommitFormat == QLatin1String("COPY"))
        m_confirm[0]->setText(commitNewCaption(m_state.indexing.CommitFormat, on));
    else
        m_confirm[0]->setText(QStringLiteral("Commit &New"));
}

// Ticking fills the box from the record's current image file at once, and unticking empties it.
// Either way the choice is written to the setting that applySettings reads back, where any value
// but 0 means ticked.
void CommitControls::autodubClicked()
{
    QApplication::processEvents();
    if (m_autodub->isChecked()) {
        if (const std::optional<QString> path = m_record.imagefileText ? m_record.imagefileText() : std::nullopt)
            m_filenamebox->setText(DubFileName(*path));
    } else {
        m_filenamebox->clear();
    }
    WriteSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("AutoDub"),
        m_autodub->isChecked() ? QStringLiteral(" 1") : QStringLiteral(" 0"));
}

void CommitControls::dubIfAuto(const QString &imagefile)
{
    if (m_autodub->isChecked())
        m_filenamebox->setText(DubFileName(imagefile));
}

// QLineEdit cuts text to its maximum length, so the limit is widened first for a longer name: 11
// characters set it to 11. The next name of 8 or fewer brings the limit back to 8.
void CommitControls::setFileName(const QString &name)
{
    m_filenamebox->setMaxLength(std::max(FileNameBoxLength, int(name.size())));
    m_filenamebox->setText(name);
}

void CommitControls::commitImage(int index)
{
    commit(index, false);
}

// Runs one commit for both the buttons and the chained commands. When chained, Auto-Del is
// deferred, because the source must survive until the record is stored. Without an image window
// the source path is empty. On any outcome but Committed the entry, the image marks and the file
// name stay untouched.
CommitResult CommitControls::commit(int index, bool chained)
{
    const ActiveImageInfo image = m_activeImage();
    CommitRequest request;
    request.mode = index == 1 ? CommitMode::Append : CommitMode::New;
    request.fileName = m_filenamebox->text();
    request.sourcePath = image.hasWindow ? image.fileName : QString();
    request.autoDelete = m_autodelete->isChecked();
    request.deferAutoDelete = chained;
    request.otherRecordOf = [this](const QString &path) {
        return m_record.otherRecordOf ? m_record.otherRecordOf(path) : std::nullopt;
    };
    // Without this hook the request's page stays null, and a conversion then reads page 0 of the
    // source file.
    if (image.hasWindow && m_shownPage) {
        const ShownPage page = m_shownPage();
        request.page = page.image;
        request.pageIndex = page.index;
    }
    const std::optional<QString> imagefile = m_record.imagefileText ? m_record.imagefileText() : std::nullopt;
    // Taken before CommitImage and overwritten by each attempt, so forgetCommit can only go back
    // over the latest one.
    m_beforeCommit = {imagefile.value_or(QString()), image.tagText, image.caption, request.fileName};
    const CommitResult result = CommitImage(m_state, request);
    if (result.status == CommitResult::Status::NeedFileName)
        m_filenamebox->setFocus(Qt::OtherFocusReason);
    if (!result.committed())
        return result;
    // No value means there was no image file entry to fill; an entry that is merely empty still
    // takes the path.
    if (imagefile && m_record.setImagefileText)
        m_record.setImagefileText(result.target, true);
    if (m_markCommitted)
        m_markCommitted(result.target);
    // The name just used is taken now: the next commit must not add to its file unasked.
    setFileName(FileNameAfterCommit(request.fileName, DocumentFileNames(m_state.indexing.DocumentDirectory), m_state.database.TableName));
    return result;
}

// Puts back what commit saved before it ran, for when the chain has taken the file back. The old
// file name returns too, so a retry uses the same name instead of the stepped one.
void CommitControls::forgetCommit()
{
    if (m_record.setImagefileText)
        m_record.setImagefileText(m_beforeCommit.imagefileText, false);
    if (m_restoreImageMarks)
        m_restoreImageMarks(m_beforeCommit.tag, m_beforeCommit.caption);
    setFileName(m_beforeCommit.fileName);
}

// Runs before anything is filed, so a record that would be refused leaves no file behind. With no
// image window or a blank name there is no target, and the record is checked without one. Without
// the hook the record passes.
bool CommitControls::recordCanBeStored()
{
    // The image file entry is checked holding the path the commit would give it.
    std::optional<QString> target;
    const ActiveImageInfo image = m_activeImage();
    if (image.hasWindow && !m_filenamebox->text().trimmed().isEmpty())
        target = CommitTarget(m_state, m_filenamebox->text(), image.fileName);
    return !m_record.canBeStored || m_record.canBeStored(target);
}

// The steps are built anew for each command, so they hold the record hooks as they are at that
// moment. The lambdas capture this, so the steps must not outlive the controls.
CommitChainSteps CommitControls::chainSteps()
{
    CommitChainSteps steps;
    steps.checkRecord = [this] { return recordCanBeStored(); };
    steps.commitNew = [this] { return commit(0, true); };
    steps.updateRecord = m_record.updateRecord;
    steps.commitUndone = [this](const CommitResult &) { forgetCommit(); };
    steps.openNextImage = m_record.openNextImageFile;
    steps.showEntryWindow = m_record.showEntryWindow;
    steps.processEvents = [] { QApplication::processEvents(); };
    return steps;
}

// Both texts are read before the chain starts, so the chain keeps the name as it was at the click
// even though a successful commit steps the box on.
void CommitControls::updateAndCommit()
{
    UpdateAndCommit(m_state, m_filenamebox->text(), m_dirbox->text(), chainSteps());
}

void CommitControls::updateCommitNext()
{
    UpdateCommitNext(m_state, m_filenamebox->text(), m_dirbox->text(), chainSteps());
}

void CommitControls::incrementFileNameBox()
{
    // An empty box gets the name that follows those already filed, instead of nothing.
    if (m_filenamebox->text().trimmed().isEmpty()) {
        setFileName(ProposedFileName(DocumentFileNames(m_state.indexing.DocumentDirectory), m_state.database.TableName));
        return;
    }
    // INV00003 becomes INV00004; a name without a serial number stays in the box after a beep.
    if (const std::optional<QString> next = IncrementFileNameBox(m_filenamebox->text(), *m_state.prompter))
        setFileName(*next);
}
