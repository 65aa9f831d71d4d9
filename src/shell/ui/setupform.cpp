/*
 * Edits the start-up and print preferences in a window of plain text entries and one list. Opening
 * it first reloads the settings through the callback, then copies the fields from the state into
 * the entries. OK takes the way back: entries into a SetupFields, that to WriteSetupFields, then
 * another reload so that the running program takes up the new values. Cancel only closes the
 * window, but the reload done on opening stays in effect. The entry numbers tie the constructor,
 * fill() and ok() together and must agree in all three.
 */
#include "shell/ui/setupform.h"

#include "shell/setupvalues.h"
#include "widgets/helpkey.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

// The state is held by reference and must outlive the window. `reload` is called without a test,
// already during construction, so it must not be empty.
SetupForm::SetupForm(AppState &state, std::function<void()> reload, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
    , m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("Setup"));
    // Closing destroys the window, so a holder needs a guarded pointer, and each opening builds a
    // new form with freshly read values.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont bold = font();
    bold.setBold(true);
    // Set before the children are made: they inherit the bold font, and the minimum width of the
    // entries is measured with it further down.
    setFont(bold);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    setPalette(pal);

    auto *menus = new QMenuBar(this);
    QMenu *file = menus->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    QMenu *helpMenu = menus->addMenu(QStringLiteral("&Help"));
    helpMenu->setObjectName(QStringLiteral("mnuHelp"));
    helpMenu->addAction(QStringLiteral("Online &Help"), this, [] { SendHelpKey(); });

    for (int i = 0; i < 11; ++i) {
        // Slot 8 stays null, so a loop over m_entries has to test each pointer.
        if (i == 8)
            continue; // not a field of this window
        m_entries[i] = new QLineEdit(this);
        m_entries[i]->setObjectName(QStringLiteral("Entry(%1)").arg(i));
    }
    auto *frame = new QGroupBox(QStringLiteral("Startup Window"), this);
    auto *frameRows = new QFormLayout(frame);
    frameRows->addRow(QStringLiteral("Width"), m_entries[0]);
    frameRows->addRow(QStringLiteral("Height"), m_entries[1]);
    frameRows->addRow(QStringLiteral("State"), m_entries[2]);
    frameRows->addRow(QStringLiteral("Scale"), m_entries[3]);

    m_startup = new QComboBox(this);
    m_startup->setObjectName(QStringLiteral("Combo1"));

    // The rows follow the screen order, not the entry numbers: entry 9 comes right after the list,
    // and entry 4 next to last.
    auto *rows = new QFormLayout;
    rows->addRow(QStringLiteral("Startup"), m_startup);
    rows->addRow(QStringLiteral("MagnificationList"), m_entries[9]);
    rows->addRow(QStringLiteral("Print Offset Left"), m_entries[5]);
    rows->addRow(QStringLiteral("Print Offset Top"), m_entries[6]);
    rows->addRow(QStringLiteral("Options"), m_entries[10]);
    rows->addRow(QStringLiteral("Substitute Drive"), m_entries[4]);
    rows->addRow(QStringLiteral("Fixed Path"), m_entries[7]);
    for (QLineEdit *e : m_entries)
        if (e) {
            // Room for about 30 characters of the width of an "x".
            e->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 30);
            // Screen readers and automation name an entry by its label.
            if (auto *label = qobject_cast<QWidget *>(frameRows->labelForField(e) ? frameRows->labelForField(e)
                                                                                  : rows->labelForField(e)))
                e->setAccessibleName(label->property("text").toString());
        }

    auto *okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton(0)"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &SetupForm::ok);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("OKButton(1)"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addWidget(frame);
    layout->addLayout(rows);
    layout->addLayout(buttons);

    // Needs the list and all entries in place, as it writes to them without testing for null.
    fill();
    adjustSize();
    // The window has the Qt::Window flag, so this is the corner of the screen and not of the
    // parent.
    move(0, 0);
}

// Gives null for a number outside 0 to 10, and also for 8, which has no entry.
QLineEdit *SetupForm::entry(int index) const
{
    return index >= 0 && index < 11 ? m_entries[index] : nullptr;
}

void SetupForm::fill()
{
    // The list is filled before the stored position is applied, since the range test below relies
    // on its count.
    for (const char *text : SetupStartupEntries)
        m_startup->addItem(QString::fromLatin1(text));
    // Changes made during the run (a drive chosen for a missing disk, a window size set with
    // Set Window Size) give way to what the file says.
    m_reload();
    QCoreApplication::processEvents();
    // Read only after the reload; before it, the fields would show the state from earlier in the
    // run.
    const SetupFields f = ReadSetupFields(m_state);
    m_entries[0]->setText(f.width);
    m_entries[1]->setText(f.height);
    m_entries[2]->setText(f.state);
    // With a list of 5, positions 0 to 4 would be selected, while 5 or -1 clears the selection.
    m_entries[3]->setText(f.scale);
    // A stored position outside the list shows no entry.
    m_startup->setCurrentIndex(f.startup >= 0 && f.startup < m_startup->count() ? f.startup : -1);
    m_entries[9]->setText(f.magnificationList);
    m_entries[5]->setText(f.leftOffset);
    m_entries[6]->setText(f.topOffset);
    m_entries[10]->setText(f.options);
    m_entries[4]->setText(f.substituteDrive);
    m_entries[7]->setText(f.fixedPath);
}

// The texts go on as typed, with no check here. A list without a selection passes -1 as the
// start-up position.
void SetupForm::ok()
{
    SetupFields f;
    f.width = m_entries[0]->text();
    f.height = m_entries[1]->text();
    f.state = m_entries[2]->text();
    f.scale = m_entries[3]->text();
    f.startup = m_startup->currentIndex();
    f.magnificationList = m_entries[9]->text();
    f.leftOffset = m_entries[5]->text();
    f.topOffset = m_entries[6]->text();
    f.options = m_entries[10]->text();
    f.substituteDrive = m_entries[4]->text();
    f.fixedPath = m_entries[7]->text();
    WriteSetupFields(m_state, f);
    QCoreApplication::processEvents();
    // Must follow the write: reloading first would bring the old values back into the state.
    m_reload();
    close();
}
