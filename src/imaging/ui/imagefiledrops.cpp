#include "imaging/ui/imagefiledrops.h"

#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "widgets/mainframe.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>

ImageFileDrops::ImageFileDrops(ImageWindows &windows)
    : QObject(&windows)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("ImageFileDrops"));
    m_master = windows.master().mdiArea()->window();
    watch(m_master);
    connect(&windows, &ImageWindows::imageWindowOpened, this, [this](FrmImage *w) { watch(w); });
}

void ImageFileDrops::watch(QWidget *widget)
{
    if (!widget)
        return;
    widget->setAcceptDrops(true);
    // Installing twice only moves the filter to the front; a window shown again keeps one.
    widget->installEventFilter(this);
}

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
        if (auto *window = qobject_cast<FrmImage *>(watched))
            m_windows.openFilesIn(window, files);
        else if (watched == m_master)
            m_windows.openFiles(files);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
