#pragma once

#include <QObject>
#include <QStringList>

class ImageWindows;
class QMimeData;

// Files dragged from a file manager: dropped onto the master window they open as the command
// line opens them, dropped onto an image window the first one goes into that window.
class ImageFileDrops : public QObject {
    Q_OBJECT
public:
    // Parented to the image windows; watches the master window and every image window.
    explicit ImageFileDrops(ImageWindows &windows);

    // The local files a drag carries, in its order; folders and remote addresses are left out.
    static QStringList droppedFiles(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *widget);

    ImageWindows &m_windows;
    QWidget *m_master = nullptr;
};
