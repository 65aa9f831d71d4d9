#pragma once

#include <QAbstractButton>

// A picture button of the entry window's toolbar (0 clear screen, 1 confirm, 2 next record,
// 3 prior record). A press shows the pressed picture; the completed click shows the normal one
// again before the action runs.
class EditButton : public QAbstractButton {
    Q_OBJECT
public:
    EditButton(int index, const QString &hoverText, QSize size, QWidget *parent);

    int index() const { return m_index; }
    const QString &hoverText() const { return m_hoverText; }
    bool showsPressedPicture() const { return m_pressedLook; }
    QSize sizeHint() const override { return m_size; }

    static QPixmap picture(int index, QSize size, bool pressed);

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
