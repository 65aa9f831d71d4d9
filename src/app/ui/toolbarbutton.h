#pragma once

#include <QAbstractButton>

// A picture button of the master toolbar. A press shows the pressed picture; only a completed
// click restores the normal one, so a press released elsewhere leaves it looking pressed.
class ToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    ToolbarButton(int index, const QString &hoverText, QSize size, QWidget *parent);

    int index() const { return m_index; }
    const QString &hoverText() const { return m_hoverText; }
    bool showsPressedPicture() const { return m_pressedLook; }
    QSize sizeHint() const override { return m_size; }

signals:
    void hovered(int index);
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    int m_index;
    QString m_hoverText;
    QSize m_size;
    bool m_pressedLook = false;
};
