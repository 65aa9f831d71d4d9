#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;

// Files dragged from a file manager onto the windows it watches. It knows nothing of what a
// window does with them: the image windows open them (dropped onto the master window as the
// command line opens them, onto an image window with the first one in that window).
class ImageFileDrops : public QObject {
    Q_OBJECT
public:
    explicit ImageFileDrops(QObject *parent);

    // Accepts file drops on the widget; watching a widget twice is harmless.
    void watch(QWidget *widget);

    // The local files a drag carries, in its order; folders and remote addresses are left out.
    static QStringList droppedFiles(const QMimeData *data);

signals:
    void dropped(QWidget *onto, const QStringList &files);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
