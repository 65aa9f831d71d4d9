#include "widgets/qtprompter.h"

#include <QApplication>
#include <QFrame>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

namespace {

// The toolkit centres a dialog on its top-level parent, which is the master window for every
// window inside it; the box goes where the user's eyes are instead. The position is set as the
// box is shown, once its size is known and before it is mapped.
template <typename Dialog>
class Centred : public Dialog {
public:
    Centred(QWidget *parent, QWidget *over)
        : Dialog(parent)
        , m_over(over)
    {
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        Dialog::showEvent(e);
        if (!m_over)
            return;
        const QRect over(m_over->mapToGlobal(QPoint(0, 0)), m_over->size());
        QScreen *screen = m_over->screen();
        const QRect available = screen ? screen->availableGeometry() : QRect();
        const QRect frame = this->frameGeometry();
        const QRect placed = QtPrompter::centredOn(over, frame.size(), available);
        this->move(placed.topLeft());
    }

private:
    QPointer<QWidget> m_over;
};

} // namespace

QWidget *QtPrompter::showingWindow()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow *>(w))
            return w;
    return QApplication::activeWindow();
}

QRect QtPrompter::centredOn(const QRect &window, const QSize &box, const QRect &screen)
{
    QRect r(QPoint(0, 0), box);
    r.moveCenter(window.center());
    if (screen.isValid()) {
        // A window partly off the screen must not take the box with it.
        if (r.right() > screen.right())
            r.moveRight(screen.right());
        if (r.bottom() > screen.bottom())
            r.moveBottom(screen.bottom());
        if (r.left() < screen.left())
            r.moveLeft(screen.left());
        if (r.top() < screen.top())
            r.moveTop(screen.top());
    }
    return r;
}

PromptAnswer QtPrompter::message(const QString &text, PromptIcon icon, PromptButtons buttons,
    const QString &title)
{
    Centred<QMessageBox> box(QApplication::activeWindow(), showingWindow());
    box.setWindowTitle(title.isEmpty() ? m_title : title);
    box.setText(text);
    switch (icon) {
    case PromptIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case PromptIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case PromptIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case PromptIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case PromptIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (buttons) {
    case PromptButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case PromptButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case PromptButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case PromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case PromptButtons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    default:
        return PromptAnswer::Cancel;
    }
}

std::optional<QString> QtPrompter::input(const QString &prompt, const QString &title,
    const QString &defaultText)
{
    Centred<QInputDialog> box(QApplication::activeWindow(), showingWindow());
    box.setWindowTitle(title.isEmpty() ? m_title : title);
    box.setInputMode(QInputDialog::TextInput);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

void QtPrompter::beep()
{
    QApplication::beep();
    showCue(QApplication::focusWidget(), QString());
}

void QtPrompter::beepAt(QObject *place, const QString &expects)
{
    QApplication::beep();
    showCue(qobject_cast<QWidget *>(place), expects);
}

void QtPrompter::showCue(QWidget *place, const QString &expects)
{
    if (!place)
        return;
    // A frame laid over the place, so that the place's own colours (an entry's focus colour)
    // stay as its window sets them.
    auto *flash = place->findChild<QFrame *>(QStringLiteral("beepCue"), Qt::FindDirectChildrenOnly);
    if (!flash) {
        flash = new QFrame(place);
        flash->setObjectName(QStringLiteral("beepCue"));
        flash->setAttribute(Qt::WA_TransparentForMouseEvents);
        flash->setStyleSheet(QStringLiteral("QFrame#beepCue { border: 2px solid #c62828; background: rgba(198, 40, 40, 60); }"));
    }
    flash->setGeometry(place->rect());
    flash->raise();
    flash->show();
    QPointer<QFrame> guard(flash);
    QTimer::singleShot(CueMs, flash, [guard] {
        if (guard)
            guard->deleteLater();
    });
    if (expects.isEmpty())
        return;
    const QString text = QStringLiteral("Expected here: ") + expects;
    place->setToolTip(text);
    // Shown once the window has put the focus back where its rules want it: a tip goes away
    // at every change of focus.
    QPointer<QWidget> at(place);
    QTimer::singleShot(TipDelayMs, place, [at, text] {
        if (at && at->isVisible())
            QToolTip::showText(at->mapToGlobal(QPoint(0, at->height())), text, at);
    });
    if (QStatusBar *status = place->window()->findChild<QStatusBar *>())
        status->showMessage(text, 5000);
}
