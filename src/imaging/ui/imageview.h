#pragma once

#include "imaging/pageinfo.h"
#include "imaging/viewgeometry.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QVector>
#include <memory>

class ImageDocument;
class QPainter;
class QPaintDevice;
class QRubberBand;
struct OpenResult;
struct PageResult;

// The image view of the image windows (ImageMan1, and the magnifier ImageMan2): shows one page
// of a document at a time. Setting a property only records it; Display() shows the result.
// Pages decode on a worker thread, so painting never waits for a decode: a page still being
// decoded shows as busy, and a file that cannot be shown shows its name and the reason. A file's
// page outlines are read on a worker too, with the view showing "Loading ..." meanwhile.
// Page numbers are 0-based here.
class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    // Loads the file at its first page; an empty path unloads, the same path reloads.
    // False on failure, with the reason in ErrString; the view then shows that reason.
    // Returns once the page outlines are read, so PageCount and the outline members answer at
    // once; a file slow to open shows "Loading ..." meanwhile.
    bool setImagePath(const QString &path);
    // The same without waiting: returns at once, shows "Loading ..." while the outlines are read
    // on a worker, then emits imagePathLoaded. Until then PageCount is 0, ImagePath is the file
    // asked for, and printing or saving fails with a reason.
    void setImagePathAsync(const QString &path);
    // Between the two: waits at most msec for the outlines. A quick open is complete when this
    // returns (Loaded or Failed, as setImagePath); a slow one answers Pending, goes on showing
    // "Loading ..." and ends with imagePathLoaded, so the window never freezes on a huge file.
    enum class OpenState { Loaded,
        Failed,
        Pending };
    OpenState openFile(const QString &path, int msec);

    // How long setImagePath waits before it paints "Loading ...", so that quick opens do not flicker.
    static constexpr int LoadingNoticeMs = 100;
    // True while the outlines of the file asked for last are being read.
    bool isOpening() const { return m_opening; }
    QString ImagePath() const { return m_path; }

    int PageCount() const;
    int CurrentPage() const { return m_page; }
    // Refuses a page outside the document: the page stays and ErrString says why.
    bool setCurrentPage(int page);

    // Outline of any page of the file as the file holds it; empty without a file.
    PageInfo pageOutline(int page) const;
    // Outline of the page shown (after rotation and paste, of what is shown).
    int ImageWidth() const;
    int ImageHeight() const;
    double ResolutionX() const;
    double ResolutionY() const;
    qint64 ColorCount() const;
    int PaletteInfo() const;
    int ImageKind() const;

    double ZoomPercent() const { return m_zoom; }
    void setZoomPercent(double percent);
    int FitMode() const { return m_fitMode; }
    void setFitMode(int mode) { m_fitMode = mode; }
    int ScalingMethod() const { return m_scalingMethod; }
    void setScalingMethod(int method) { m_scalingMethod = method; }
    // Horizontal scale over vertical scale; 1 unless a load corrected it. Reset by every load.
    double AspectCorrection() const { return m_aspect; }
    void setAspectCorrection(double aspect) { m_aspect = aspect; }

    // Scroll offsets in screen pixels of the shown page.
    int ScrollX() const;
    int ScrollY() const;
    void setScrollX(int x);
    void setScrollY(int y);

    bool SelectionEnabled() const { return m_selectionEnabled; }
    void setSelectionEnabled(bool on);
    // 0 arrow, 2 cross-hair, 11 hourglass.
    int ViewPointer() const { return m_viewPointer; }
    void setViewPointer(int pointer);

    // Image pixels, inclusive bounds. A region of nothing (right < left) means the whole page.
    int RegionLeft = 0;
    int RegionTop = 0;
    int RegionRight = -1;
    int RegionBottom = -1;
    void setRegion(int left, int top, int right, int bottom);

    bool OverlayOption = false;
    // Set on the magnifier, which the user can drag about: a left press that moves the pointer
    // further than the desktop's drag distance, with no selection armed, asks once to be dragged
    // (DragStarting) and is then no click.
    bool Draggable = false;

    // Redraws from file, page and settings.
    void Display();
    // The region (or the whole page) to the system clipboard as a picture.
    bool CopyRegion();
    // Shows the clipboard's picture in place of the page; false when it holds none.
    bool PasteClipboard();
    bool Rotate(const QColor &fill, int degrees);
    bool Invert();
    bool ReduceColors(bool dither, bool optimisedPalette, int colors);
    // The current page into rect of a painter already open on a printer or other device. This
    // decodes on the calling thread: printing waits for its page.
    bool PrintPage(QPainter &painter, const QRectF &rect);
    bool PrintPage(QPaintDevice *device, const QRectF &rect);

    QString ErrString() const { return m_error; }

    // How SaveFile writes: see SaveSettings in imagewriter.h.
    QString SaveOptions;
    int SaveSettingA = 5;
    int SaveSettingB = 2;
    int AppendPage = 0;
    // Writes the page as shown (the region when one is set) to target, converting to the format
    // of its extension or adding it as a new page; false with the reason in ErrString.
    bool SaveFile(const QString &target);

    // A free text the view keeps for its window (rotation marks, committed paths).
    QString tag() const { return m_tag; }
    void setTag(const QString &text);

    // True when ReduceColors applies to the page shown.
    bool colorsReduced() const { return m_edits.contains(Edit::Reduce); }
    // True while the shown page is still being decoded or its file still being opened.
    bool isBusy() const;
    // The page as shown (after rotation, inversion, reduction or paste); null while busy.
    QImage shownImage() const { return m_shown; }
    // The reason shown in place of the image when a file cannot be shown.
    QString failureText() const { return m_failure; }
    ViewGeometry geometryNow() const;
    // The percent at which the page shows now: ZoomPercent, or what fitting gave it.
    double shownPercent() const;
    // Zooms by factor from the magnification shown (read as a whole number, as the zoom buttons
    // do), keeping the image point under viewPoint in place. A fitted page changes to zoom mode
    // at its fitted size first.
    void zoomAround(QPointF viewPoint, double factor);
    // The device pixel ratio the page was last drawn for (the screen's), and the pixel size of
    // that drawing; for tests of high-density screens.
    double renderedRatio() const { return m_renderedRatio; }
    QSize renderedPixels() const { return m_rendered.size(); }

signals:
    void ViewClick();
    void ViewDoubleClick();
    void ViewMouseDown(int button, int modifiers, int x, int y);
    void ViewKeyDown(int key, int modifiers);
    void SelectionFinished(int left, int top, int right, int bottom);
    void DragStarting(QPoint pressPos);
    // A decode finished (or failed) and the page is on screen.
    void pageShown();
    // The outlines of the file asked for are read (loaded) or the file cannot be shown (the
    // reason is in ErrString). Not emitted for a load that a later one replaced.
    void imagePathLoaded(bool loaded);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Edit { Rotate90,
        Rotate180,
        Rotate270,
        Invert,
        Reduce };

    // The page as shown, decoded on the calling thread when it is still on its way.
    QImage shownImageNow();
    void unload();
    void openFinished();
    void adoptOpened(const OpenResult &r);
    void waitForOutlines();
    // True once the open in flight has finished, waiting at most msec without running events.
    bool openArrivesWithin(int msec);
    void requestPage();
    // Reads the file again when it changed on disk since its outlines were read; true when it did.
    bool reopenChangedFile();
    void startDecode(int page);
    void decodeFinished();
    void prefetchFollowingPage();
    void applyEdits();
    void updateScrollBars();
    void updatePointer();
    void showFailure(const QString &reason);
    void paintLoading(QPainter &p, const QRectF &pageRect, const QString &text);
    QSize pageSize() const;
    PageInfo shownInfo() const;
    QImage renderVisible(const ViewGeometry &g, QPointF *at);

    QString m_path;
    QString m_failedPath; // a file that could not be shown, named in the view
    std::shared_ptr<ImageDocument> m_doc;
    int m_page = 0;
    QImage m_source; // decoded page as read
    QImage m_shown;  // after edits
    bool m_pasted = false;
    QVector<Edit> m_edits; // applied again whenever the page arrives
    QString m_error;
    QString m_failure;
    QString m_tag;

    double m_zoom = 100;
    int m_fitMode = 0;
    int m_scalingMethod = 3;
    double m_aspect = 1;
    bool m_selectionEnabled = false;
    int m_viewPointer = 0;

    // The file being opened; its result is dropped when the generation moved on meanwhile.
    QFutureWatcher<OpenResult> *m_openWatcher = nullptr;
    bool m_opening = false;
    quint64 m_openGeneration = 0;

    // One decode at a time; a page asked for meanwhile waits, and only the last one asked for.
    QFutureWatcher<PageResult> *m_watcher = nullptr;
    int m_decodingPage = -1;
    quint64 m_decodingDoc = 0;
    int m_wantedPage = -1;
    quint64 m_generation = 0;

    // The last drawing of the visible part, reused while nothing changes.
    QImage m_rendered;
    QRect m_renderedSource;
    QSize m_renderedTarget;
    qint64 m_renderedKey = 0;
    int m_renderedMethod = -1;
    double m_renderedRatio = 1;

    QRubberBand *m_band = nullptr;
    QPoint m_pressPos;
    bool m_dragging = false;
    bool m_dragAsked = false;
};
