/*
 * Lets the user browse folders for an image file and leaves the choice as a path in the shared
 * application state. The type box sets the file list's pattern, the list feeds the picked name
 * into the name box, and okClicked builds the path from that box. The window is hidden rather than
 * destroyed, so showEvent lists the folders afresh. A caller runs showModal and reads
 * ImageFileToOpen once it returns.
 */
#include "imaging/ui/openfile.h"

#include "common/appstate.h"
#include "common/drives.h"
#include "common/prompter.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/filelistbox.h"
#include "imaging/openrules.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

Openfile &Openfile::findOrCreate(AppState &state, QWidget *owner)
{
    // The lookup goes by the object name that the constructor sets; if the two differed, each call
    // would build another window.
    if (auto *existing = owner->findChild<Openfile *>(QStringLiteral("Openfile"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new Openfile(state, owner);
}

Openfile::Openfile(AppState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_state(state)
    , m_parts(this, {QStringLiteral("Label1"), QStringLiteral("File Name:"), QStringLiteral("Filebox"), QStringLiteral("File Name"), QStringLiteral("Label2"), QStringLiteral("List Files of Types:"), QStringLiteral("Typebox"), QStringLiteral("Label3"), QStringLiteral("Dirlabel"), {QStringLiteral("OK"), QStringLiteral("Cancel")}})
{
    setObjectName(QStringLiteral("Openfile"));
    setWindowTitle(QStringLiteral("Open"));

    m_filebox = m_parts.nameBox;
    m_file1 = m_parts.files;
    m_typebox = m_parts.types;
    m_typebox->addItems(openrules::openTypes());
    m_dirlabel = m_parts.dirPath;
    m_dir1 = m_parts.dirs;
    m_drive1 = m_parts.drives;
    QPushButton *ok = m_parts.buttons.at(0);
    QPushButton *cancel = m_parts.buttons.at(1);

    connect(m_typebox, &QComboBox::activated, this, &Openfile::typeChoice);
    connect(m_dir1, &DirListBox::pathChanged, this, &Openfile::directoryChange);
    connect(m_file1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { m_filebox->setText(item->text()); });
    // A list being emptied reports an empty current text, which would wipe the pattern or typed
    // name from the box.
    connect(m_file1, &QListWidget::currentTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            m_filebox->setText(text);
    });
    connect(m_file1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        m_file1->setCurrentItem(item);
        m_filebox->setText(item->text());
        okClicked();
    });
    connect(ok, &QPushButton::clicked, this, &Openfile::okClicked);
    connect(cancel, &QPushButton::clicked, this, &Openfile::cancelClicked);

    // The activated signal fires only for a user's choice, so typeChoice is called directly to
    // give the list and the name box their first pattern.
    m_typebox->setCurrentIndex(1);
    typeChoice(1);
    QString start = m_state.preferences.LastImageDirectory;
    if (start.isEmpty())
        start = driveOf(m_state.program.AppDirectory, mountedDrives());
    if (!m_dir1->setPath(start))
        m_dir1->setPath(driveOf(m_state.program.AppDirectory, mountedDrives()));

    m_parts.centre(this);
}

void Openfile::showEvent(QShowEvent *event)
{
    // The entry the user was on stays chosen when it is still there.
    const QString chosen = m_file1->selectedName();
    m_dir1->refresh();
    m_file1->refresh();
    if (const int row = chosen.isEmpty() ? -1 : m_file1->indexOf(chosen); row >= 0) {
        // Selecting the row fires currentTextChanged, which overwrites the name box, so its text
        // is kept aside and put back.
        const QString typed = m_filebox->text();
        m_file1->setCurrentRow(row);
        m_filebox->setText(typed);
    }
    QDialog::showEvent(event);
}

void Openfile::showModal()
{
    exec();
}

void Openfile::typeChoice(int index)
{
    QApplication::processEvents();
    const QString pattern = openrules::patternOfOpenType(index);
    m_file1->setPattern(pattern);
    m_filebox->setText(pattern);
}

void Openfile::directoryChange(const QString &path)
{
    QApplication::processEvents();
    m_state.preferences.LastImageDirectory = path;
}

void Openfile::okClicked()
{
    // Without a selected entry, a typed pattern such as *.bmp only filters the list and keeps the
    // window open; other text brings the warning.
    if (m_file1->selectedName().isEmpty()) {
        if (m_filebox->text().startsWith(QLatin1String("*."))) {
            m_file1->setPattern(m_filebox->text());
            return;
        }
        m_state.prompter->warning(QStringLiteral("Please select a file."));
        return;
    }
    // The typed name wins over the selected entry.
    m_state.imaging.ImageFileToOpen = openrules::openTarget(m_file1->path(), m_filebox->text());
    // Hiding ends the event loop of exec, but exec reads the result only after this slot returns,
    // so setting it afterwards still counts.
    hide();
    setResult(QDialog::Accepted);
}

// ImageFileToOpen is not touched here and keeps the value it had before the window was shown.
void Openfile::cancelClicked()
{
    hide();
    setResult(QDialog::Rejected);
}
