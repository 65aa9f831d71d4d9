#pragma once

#include <QAbstractButton>
#include <QPointer>

class QAction;

// A picture button of a toolbar. A press shows the pressed picture; only a completed click
// restores the normal one, so a press released elsewhere leaves it looking pressed. Buttons
// never take the focus, so pressing one leaves the entry being typed in.
//
// The command behind a button is a QAction of its window, usually the one of the menu entry
// for the same command: the button shows and enables itself as the action does and a completed
// click triggers it.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = QPixmap (*)(int index, QSize size, bool pressed);

    PictureButton(int index, const QString &hoverText, QSize size, Painter painter, QWidget *parent);

    int index() const { return m_index; }
    const QString &hoverText() const { return m_hoverText; }
    bool showsPressedPicture() const { return m_pressedLook; }
    QSize sizeHint() const override { return m_size; }

    void setAction(QAction *action);
    QAction *action() const { return m_action; }

signals:
    void hovered(int index);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    void followAction();

    int m_index;
    Painter m_painter;
    QString m_hoverText;
    QSize m_size;
    bool m_pressedLook = false;
    QPointer<QAction> m_action;
};
