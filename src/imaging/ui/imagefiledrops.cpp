/*
 * Turns drags of local files over watched widgets into one signal, by an event filter instead of a
 * subclass for each widget. Enter, move and drop all consult the same file list, so the pointer
 * promises only what a drop can deliver. A drag without local files is not consumed and goes on to
 * the widget's own handlers.
 */
#include "imaging/ui/imagefiledrops.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

ImageFileDrops::ImageFileDrops(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ImageFileDrops"));
}

void ImageFileDrops::watch(QWidget *widget)
{
    if (!widget)
        return;
    widget->setAcceptDrops(true);
    // Installing twice only moves the filter to the front; a window shown again keeps one.
    widget->installEventFilter(this);
}

// A null pointer or a drag without addresses gives an empty list, which eventFilter takes as not
// its business.
QStringList ImageFileDrops::droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            continue;
        files << info.absoluteFilePath();
    }
    return files;
}

bool ImageFileDrops::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (droppedFiles(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = droppedFiles(drop->mimeData());
        if (files.isEmpty())
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        emit dropped(qobject_cast<QWidget *>(watched), files);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
