#pragma once

#include "widgets/mainframe.h"

#include "imaging/overlaydrag.h"

#include <QWidget>
#include <functional>

struct AppState;
class ImageView;
class CommandTable;
class ImageWindows;
class QAction;
class QDrag;
class QListWidget;
class QMenu;

// An image window: one image file, one page at a time, in the view ImageMan1, with the
// magnifier overlay ImageMan2 and the page list Pagelist. Its tag is its slot number.
//
// Menu entries whose commands live elsewhere run what ImageWindows::setCommand() provides
// under their objectName; an entry without a command stays disabled.
class FrmImage : public QWidget, public ChildMenuProvider {
    Q_OBJECT
public:
    FrmImage(AppState &state, ImageWindows &windows, QWidget *parent = nullptr);

    QList<QMenu *> childMenus() const override { return m_menus; }

    ImageView *ImageMan1() const { return m_view; }
    ImageView *ImageMan2() const { return m_overlay; }
    QListWidget *Pagelist() const { return m_pagelist; }

    // A window shown again is a fresh window: no image, no magnifier, caption "New".
    void showNew();
    void hideMagnifier();

    QString tag() const;
    void setTag(const QString &tag);
    int slot() const { return tag().toInt(); }

    // The window's own menu entries by objectName (mnuNewWindow, mnuSaveAs, mnuRenumber, ...).
    QAction *action(const QString &name) const;
    QList<QAction *> magnificationEntries() const { return m_zoomEntries; }

    // The View menu's magnification entries from MagnificationList, checked as the window opens.
    void rebuildMagnificationEntries();

    // File menu rules, run whenever the File menu opens.
    void fileMenuOpening();
    // View menu check marks and enabling, run whenever the View menu opens.
    void viewMenuOpening();
    // Enables the View menu's page entries for the page shown, so that their keys work too.
    void updatePageEntries();

    // Page moves of the View menu, the keyboard and the toolbar end with these steps.
    void showPageAfterMove();
    void movePage(int page);
    // Page moves of the keyboard and the master toolbar: a rotated page first goes back to its
    // file as it is on disk, at the page it came from, and the move counts from there.
    enum class PageStep { First,
        Previous,
        Next,
        Last };
    void stepPage(PageStep step);
    // "Select &Page": asks for a number on long files, otherwise shows Pagelist over the view.
    void selectPage();
    // An entry of Pagelist chosen: "(none)" only hides the list.
    void choosePageListEntry(int entry);

    // View operations of the View menu and the mouse (frmimageview.cpp).
    void customizeMagnification();
    void toggleMagnifier();
    // The toolbar's Zoom In: arms the rubber band that magnifies, or takes back whatever the
    // view is armed for. It looks at the pointer rather than at the menu's check mark, which it
    // leaves alone, so it also disarms a copy selection.
    void toggleZoomSelection();
    // A rubber band drawn on the view: magnify it, copy it, or give the selection back.
    void selectionFinished(int left, int top, int right, int bottom);
    void autoZoom();
    void invertImage();
    void rotateImage(int degrees);
    void showInfo();
    // Ctrl+plus and Ctrl+minus: the overlay when it shows, otherwise the page around the view's
    // middle. The set magnification stays, as with the zoom buttons.
    void zoomByKey(double factor);

    // The Edit menu (frmimageedit.cpp). "&Copy" is open to raster pages only, kept so whenever
    // the menu opens or the view shows a page, so that Ctrl+C follows it too.
    void updateEditEntries();
    void armCopy();
    void armBlankout();
    void pasteClipboard();

    // Moving the magnifier by drag and drop. A press on the overlay zooms it at once; when the
    // pointer then moves further than the desktop's drag distance with the button held, the
    // press was the start of a drag: the zoom is taken back and the overlay is dragged, grabbed
    // where the press was.
    void overlayDraggedOver(QPointF posInOverlay);
    // target View: pos in the view's viewport, which holds the overlay; Overlay: in the overlay.
    void overlayDropped(OverlayDropTarget target, QPointF pos);
    // Runs a drag once it is set up; tests answer it in place of the desktop's drag loop.
    std::function<void(QDrag &)> runDrag;

    int DragOffsetX = 0;
    int DragOffsetY = 0;

    // The subwindow around this window in the master's MDI area.
    QWidget *frame() const;

signals:
    void activatedAsImageWindow(FrmImage *window);
    // The view shows another page (or another file's first page).
    void pageShown();

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void buildMenus();
    void viewMenuChecks();
    void chooseMagnification(int index);
    void fitInWindow();
    void stretchToWindow();
    void closeImage();
    void printAll();
    void setWindowSize();
    void onViewKey(int key, int modifiers);
    void connectViewOperations();
    void connectEditOperations();
    void startOverlayDrag(QPoint pressInViewport);
    // Where a drag event over this window is: on the overlay or elsewhere, and the position in
    // that surface's pixels. Nothing when the drag is not this window's overlay.
    bool overlayDragAt(const QDropEvent *e, OverlayDropTarget *target, QPointF *pos) const;

    AppState &m_state;
    ImageWindows &m_windows;
    ImageView *m_view = nullptr;
    ImageView *m_overlay = nullptr;
    QListWidget *m_pagelist = nullptr;
    QList<QMenu *> m_menus;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    CommandTable *m_commands = nullptr;
    QList<QAction *> m_zoomEntries;
    QAction *m_zoomSeparatorAnchor = nullptr;
    double m_overlayZoomBeforePress = 0;
};
