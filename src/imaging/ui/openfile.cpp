#include "imaging/ui/openfile.h"

#include "app/appstate.h"
#include "app/drives.h"
#include "app/prompter.h"
#include "app/ui/dirlistbox.h"
#include "app/ui/drivelistbox.h"
#include "app/ui/filelistbox.h"
#include "imaging/openrules.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

Openfile &Openfile::instance(AppState &state, QWidget *owner)
{
    if (auto *existing = owner->findChild<Openfile *>(QStringLiteral("Openfile"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new Openfile(state, owner);
}

Openfile::Openfile(AppState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state)
{
    setObjectName(QStringLiteral("Openfile"));
    setWindowTitle(QStringLiteral("Open"));

    auto *label1 = new QLabel(QStringLiteral("File Name:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_filebox = new QLineEdit(this);
    m_filebox->setObjectName(QStringLiteral("Filebox"));
    m_filebox->setAccessibleName(QStringLiteral("File Name"));
    label1->setBuddy(m_filebox);
    m_file1 = new FileListBox(this);
    m_file1->setObjectName(QStringLiteral("File1"));
    m_file1->setAccessibleName(QStringLiteral("Files"));
    auto *label2 = new QLabel(QStringLiteral("List Files of Types:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_typebox = new QComboBox(this);
    m_typebox->setObjectName(QStringLiteral("Typebox"));
    m_typebox->setAccessibleName(QStringLiteral("List Files of Types"));
    m_typebox->addItems(openrules::openTypes());
    auto *label3 = new QLabel(QStringLiteral("Directories:"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_dirlabel = new QLabel(this);
    m_dirlabel->setObjectName(QStringLiteral("Dirlabel"));
    m_dirlabel->setMinimumWidth(220);
    m_dir1 = new DirListBox(this);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setAccessibleName(QStringLiteral("Directories"));
    auto *label4 = new QLabel(QStringLiteral("Drives:"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    m_drive1 = new DriveListBox(this);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_drive1->setAccessibleName(QStringLiteral("Drives"));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Thebutton(0)"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Thebutton(1)"));

    m_file1->setFixedSize(220, 220);
    m_dir1->setFixedSize(220, 220);

    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_filebox, 1, 0);
    grid->addWidget(m_file1, 2, 0);
    grid->addWidget(label2, 3, 0);
    grid->addWidget(m_typebox, 4, 0);
    grid->addWidget(label3, 0, 1);
    grid->addWidget(m_dirlabel, 1, 1);
    grid->addWidget(m_dir1, 2, 1);
    grid->addWidget(label4, 3, 1);
    grid->addWidget(m_drive1, 4, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 3, 1);

    connect(m_typebox, &QComboBox::activated, this, &Openfile::typeChoice);
    connect(m_dir1, &DirListBox::pathChanged, this, &Openfile::directoryChange);
    connect(m_dir1, &DirListBox::directoryClicked, this, &Openfile::directoryClick);
    connect(m_drive1, &DriveListBox::driveChanged, this, [this](const QString &root) { m_dir1->setPath(root); });
    connect(m_file1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { m_filebox->setText(item->text()); });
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

    m_typebox->setCurrentIndex(1);
    typeChoice(1);
    QString start = m_state.LastImageDirectory;
    if (start.isEmpty())
        start = driveOf(m_state.AppDirectory, mountedDrives());
    if (!m_dir1->setPath(start))
        m_dir1->setPath(driveOf(m_state.AppDirectory, mountedDrives()));

    adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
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
    m_file1->setPath(path);
    m_dirlabel->setText(path);
    m_drive1->showDriveOf(path);
    m_state.LastImageDirectory = path;
}

void Openfile::directoryClick(const QString &path)
{
    m_file1->setPath(path);
    m_dirlabel->setText(path);
}

void Openfile::okClicked()
{
    if (m_file1->selectedName().isEmpty()) {
        if (m_filebox->text().startsWith(QLatin1String("*."))) {
            m_file1->setPattern(m_filebox->text());
            return;
        }
        m_state.prompter->warning(QStringLiteral("Please select a file."));
        return;
    }
    // The typed name wins over the selected entry.
    m_state.ImageFileToOpen = openrules::openTarget(m_file1->path(), m_filebox->text());
    hide();
    setResult(QDialog::Accepted);
}

void Openfile::cancelClicked()
{
    hide();
    setResult(QDialog::Rejected);
}
