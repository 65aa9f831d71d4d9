#include "imaging/ui/saveasform.h"

#include "app/appstate.h"
#include "app/prompter.h"
#include "app/ui/dirlistbox.h"
#include "app/ui/drivelistbox.h"
#include "app/ui/filelistbox.h"
#include "imaging/openrules.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

Saveasform::Saveasform(AppState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state)
{
    setObjectName(QStringLiteral("Saveasform"));
    setWindowTitle(QStringLiteral("Save As"));

    auto *label5 = new QLabel(QStringLiteral("Save File as Type:"), this);
    label5->setObjectName(QStringLiteral("Label5"));
    m_typelist = new QComboBox(this);
    m_typelist->setObjectName(QStringLiteral("Typelist"));
    m_typelist->setAccessibleName(QStringLiteral("Save File as Type"));
    m_typelist->addItems(openrules::saveTypes());
    auto *label1 = new QLabel(QStringLiteral("FileName:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_filenamebox = new QLineEdit(this);
    m_filenamebox->setObjectName(QStringLiteral("Filenamebox"));
    m_filenamebox->setAccessibleName(QStringLiteral("FileName"));
    label1->setBuddy(m_filenamebox);
    m_file1 = new FileListBox(this);
    m_file1->setObjectName(QStringLiteral("File1"));
    m_file1->setAccessibleName(QStringLiteral("Files"));
    auto *label2 = new QLabel(QStringLiteral("Directories:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_label3 = new QLabel(this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setMinimumWidth(220);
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
    m_append = new QPushButton(QStringLiteral("&Append"), this);
    m_append->setObjectName(QStringLiteral("Thebutton(1)"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Thebutton(2)"));

    m_file1->setFixedSize(220, 200);
    m_dir1->setFixedSize(220, 200);

    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_filenamebox, 1, 0);
    grid->addWidget(m_file1, 2, 0);
    grid->addWidget(label5, 3, 0);
    grid->addWidget(m_typelist, 4, 0);
    grid->addWidget(label2, 0, 1);
    grid->addWidget(m_label3, 1, 1);
    grid->addWidget(m_dir1, 2, 1);
    grid->addWidget(label4, 3, 1);
    grid->addWidget(m_drive1, 4, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(m_append);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 3, 1);

    connect(m_filenamebox, &QLineEdit::textChanged, this, [this](const QString &name) {
        m_append->setVisible(openrules::appendAllowed(name));
    });
    connect(m_typelist, &QComboBox::activated, this, &Saveasform::typeChoice);
    connect(m_dir1, &DirListBox::pathChanged, this, [this](const QString &path) {
        m_file1->setPath(path);
        m_label3->setText(path);
        m_drive1->showDriveOf(path);
    });
    connect(m_dir1, &DirListBox::directoryClicked, this, [this](const QString &path) {
        m_file1->setPath(path);
        m_label3->setText(path);
    });
    connect(m_drive1, &DriveListBox::driveChanged, this, [this](const QString &root) { m_dir1->setPath(root); });
    connect(m_file1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { m_filenamebox->setText(item->text()); });
    connect(ok, &QPushButton::clicked, this, [this] { save(false); });
    connect(m_append, &QPushButton::clicked, this, [this] { save(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);

    const int tif = m_typelist->findText(QStringLiteral("*.tif"));
    m_typelist->setCurrentIndex(tif);
    m_filenamebox->setText(QStringLiteral("*.tif"));
    m_file1->setPattern(QStringLiteral("*.tif"));
    if (!m_state.LastImageDirectory.isEmpty())
        m_dir1->setPath(m_state.LastImageDirectory);
    m_file1->setPath(m_dir1->path());
    m_label3->setText(m_dir1->path());
    m_drive1->showDriveOf(m_dir1->path());

    adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void Saveasform::typeChoice(int index)
{
    const QString type = m_typelist->itemText(index);
    m_filenamebox->setText(openrules::nameAfterTypeChoice(m_filenamebox->text(), type));
    m_file1->setPattern(type);
}

void Saveasform::save(bool append)
{
    const QString name = m_filenamebox->text();
    if (!openrules::hasFileFormat(name)) {
        m_state.prompter->warning(QStringLiteral("Please specify the File Format (file extension)."));
        return;
    }
    const QString target = openrules::saveTarget(m_file1->path(), name);
    QString error;
    if (!m_saver) {
        m_state.prompter->warning(QStringLiteral("There is no image to save."));
        return;
    }
    if (!m_saver(target, append, &error)) {
        m_state.prompter->warning(error);
        return;
    }
    m_file1->refresh();
    hide();
}
