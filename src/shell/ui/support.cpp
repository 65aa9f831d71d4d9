/*
 * Builds the whole dialog in its constructor: fonts, label, button and layout first, then the
 * size, then the position. Closing the window deletes it, so it has to be created with new and not
 * used after that.
 */
#include "shell/ui/support.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

Support::Support(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Support"));
    setWindowTitle(QStringLiteral("Technical Support"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    auto *label = new QLabel(contactText(), this);
    label->setObjectName(QStringLiteral("Label1"));
    QFont big = bold;
    big.setPointSize(12);
    label->setFont(big);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("Closebutton"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The size must be settled before the move, which subtracts half of it: a 300 x 200 window on
    // a 1920 x 1080 screen at the origin goes to (810, 440).
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString Support::contactText()
{
    return QStringLiteral("For technical support.....\r\n\r\nEmail: ") + QStringLiteral(PAPYRION_SUPPORT_ADDRESS) + QStringLiteral("\r\nTelephone: ") + QStringLiteral(PAPYRION_SUPPORT_PHONE);
}

bool Support::event(QEvent *e)
{
    // Clears only the minimised bit, so a maximised state is kept, and the event still reaches
    // QDialog.
    if (e->type() == QEvent::WindowActivate && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    return QDialog::event(e);
}
