/*
 * Lets the user reorder or drop the pages of one file and writes the result back. The order lives
 * in m_plan, not in the grid: a button changes the plan, then showRows draws the grid again from
 * it. The plan counts rows and pages from 1, while the grid and the picture store count from 0, so
 * indexes shift by one wherever the two meet. Filling fixes m_path along with the rows, and ok
 * writes to that path. Pictures are requested for the rows in sight and drawn later, as the store
 * reports them ready.
 */
#include "imaging/ui/arrangepages.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/twips.h"
#include "imaging/documentcache.h"
#include "imaging/imagedocument.h"
#include "imaging/log.h"
#include "imaging/pagerewrite.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imageview.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/pagethumbnails.h"
#include "widgets/mainframe.h"
#include "widgets/screentwips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

namespace {

// A twip is 1/1440 inch, so the pixel size follows the screen's resolution: at 96 dpi, 720 twips
// become 48 pixels.
int px(double twipValue) { return twips::toPixels(twipValue, screenDpi()); }

// Beside each page number a small picture of the page, a letter page about 48 by 64 pixels on
// an ordinary screen, so that the user sees which page a number is.
constexpr int PictureWidthTwips = 720;
constexpr int PictureHeightTwips = 960;
// The extra 60 twips keep the pictures of neighbouring rows apart, 4 pixels at 96 dpi.
constexpr int RowTwips = PictureHeightTwips + 60;
constexpr int SequenceTwips = 1080;
constexpr int PageTwips = 1080 + PictureWidthTwips;
constexpr int GridTopTwips = 1200;
constexpr int GridHeightTwips = 5400;
constexpr int ButtonLeftTwips = 3480;
// Ties in with the button column: left edge 3480, button width 1320 and a margin of 120 make 4920.
// Changing one of these means changing the others.
constexpr int WidthTwips = 4920;

} // namespace

ArrangePages::ArrangePages(ImageWindows &images, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_images(images)
{
    setObjectName(QStringLiteral("ArrangePages"));
    setWindowTitle(QStringLiteral("Renumber/Delete Pages"));
    setModal(false);

    auto *menus = new QMenuBar(this);
    QMenu *help = menus->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction *online = help->addAction(QStringLiteral("Online &Help"));
    online->setObjectName(QStringLiteral("mnuOnlineHelp"));
    connect(online, &QAction::triggered, this, [this] { m_images.master().showHelp(QString()); });
    // There is no layout here. Every widget is placed by hand below the menu bar, so each vertical
    // position starts from this height.
    const int top = menus->sizeHint().height();
    menus->setGeometry(0, 0, px(WidthTwips), top);

    m_label = new QLabel(QString::fromLatin1(InstructionText), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setWordWrap(true);
    m_label->setGeometry(px(120), top + px(120), px(WidthTwips - 240), px(960));

    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(QStringLiteral("Pagegrid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Sequence"), QStringLiteral("Page")});
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, px(SequenceTwips));
    m_grid->setColumnWidth(1, px(PageTwips));
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows must keep the default height set next, because askForVisiblePictures estimates the rows
    // in sight from RowTwips.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(px(RowTwips));
    m_grid->setIconSize(QSize(px(PictureWidthTwips), px(PictureHeightTwips)));
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The grid starts at 120 twips and its columns take 2880, which leaves 480 twips before the
    // buttons at 3480 for the scroll bar and the 4 pixels of frame.
    m_grid->setGeometry(px(120), top + px(GridTopTwips),
        px(SequenceTwips + PageTwips) + m_grid->verticalScrollBar()->sizeHint().width() + 4,
        px(GridHeightTwips));
    // cellClicked comes from the mouse only. The setCurrentCell call in showRows does not emit it,
    // so redrawing cannot lead back into gridClicked.
    connect(m_grid, &QTableWidget::cellClicked, this, [this] { gridClicked(); });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &ArrangePages::askForVisiblePictures);

    // Pictures are made in device pixels to stay sharp: at a ratio of 2, a 48 by 64 picture is
    // made as 96 by 128. showPicture sets the same ratio on the image so that it is drawn at the
    // intended size.
    const double ratio = devicePixelRatioF();
    m_thumbs = new PageThumbnails(QSize(int(px(PictureWidthTwips) * ratio), int(px(PictureHeightTwips) * ratio)), this);
    // A picture may arrive after its page has moved, so the row is looked up in the plan at that
    // moment. Index 4 belongs to the row that holds page 5; when no row holds it, nothing is
    // drawn.
    connect(m_thumbs, &PageThumbnails::ready, this, [this](int page) {
        for (int r = 1; r <= m_plan.rowCount(); ++r)
            if (m_plan.pageAt(r) == page + 1)
                showPicture(r);
    });

    const char *captions[] = {"&Up", "&Down", "&Remove", "Re&fresh"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(captions[i]), this);
        b->setObjectName(QStringLiteral("Updownbutton_%1").arg(i));
        b->setProperty("index", i);
        b->setAutoDefault(false);
        b->setGeometry(px(ButtonLeftTwips), top + px(GridTopTwips) + px(480) * i, px(1320), px(375));
    }
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setAutoDefault(false);
    ok->setGeometry(px(ButtonLeftTwips), top + px(GridTopTwips + GridHeightTwips - 375), px(1320), px(375));
    // The buttons are found again by the object names given in the loop above, so the numbers here
    // must match the order of the captions.
    connect(findChild<QPushButton *>(QStringLiteral("Updownbutton_0")), &QPushButton::clicked, this, &ArrangePages::up);
    connect(findChild<QPushButton *>(QStringLiteral("Updownbutton_1")), &QPushButton::clicked, this, &ArrangePages::down);
    connect(findChild<QPushButton *>(QStringLiteral("Updownbutton_2")), &QPushButton::clicked, this, &ArrangePages::removePage);
    connect(findChild<QPushButton *>(QStringLiteral("Updownbutton_3")), &QPushButton::clicked, this, &ArrangePages::fill);
    connect(ok, &QPushButton::clicked, this, &ArrangePages::ok);

    // Takes the focus after a click in the grid, so the keyboard does not move the grid's cell
    // away from the row just chosen; kept out of sight.
    m_utility = new QLineEdit(this);
    m_utility->setObjectName(QStringLiteral("Utility"));
    // Placed outside the window instead of hidden, because a hidden widget cannot take the
    // keyboard focus.
    m_utility->setGeometry(-px(3000), -px(3000), px(600), px(300));

    setFixedSize(px(WidthTwips), top + px(GridTopTwips + GridHeightTwips + 120));
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().x() + (s->geometry().width() - width()) / 2, s->geometry().y() + px(360));
    // Comes last because it uses both the grid and the picture store made above.
    fill();
}

ArrangePages *ArrangePages::showFor(ImageWindows &images)
{
    QWidget *parent = images.master().frameWidget();
    // The object name set in the constructor is the key that finds the existing window. Closing
    // only hides the window, so it is found again later. Refilling it drops an arrangement that
    // was not yet confirmed, even if the window was still open.
    auto *w = parent->findChild<ArrangePages *>(QStringLiteral("ArrangePages"), Qt::FindDirectChildrenOnly);
    if (!w)
        w = new ArrangePages(images, parent);
    else
        w->fill();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void ArrangePages::fill()
{
    FrmImage *window = m_images.ActiveImageWindow();
    ImageView *view = window ? window->ImageMan1() : nullptr;
    m_path = view ? view->ImagePath() : QString();
    // The pictures come from the file as it is now. The cache hands out the view's own opening
    // of it, so the pictures made already are kept while the file stays as it was.
    QString error;
    // Failing to open the file costs only the pictures. The rows are still listed, since their
    // number comes from the view and not from this document.
    std::shared_ptr<ImageDocument> doc = m_path.isEmpty() ? nullptr : DocumentCache::instance().open(m_path, &error);
    if (!doc && !m_path.isEmpty())
        qCInfo(lcImaging) << "no page pictures for" << m_path << ":" << error;
    if (doc != m_thumbs->document())
        m_thumbs->setDocument(doc);
    // Starts the plan afresh, dropping earlier moves and removals. Without an active image window
    // it gets 0 pages and the grid ends up empty.
    m_plan.fill(view ? view->PageCount() : 0);
    showRows();
}

// Draws the whole grid from the plan. The first column is the new position and the second the
// page's number in the file: a plan of 1, 3, 2 shows as 1/1, 2/3, 3/2. The table owns its items
// and deletes the old ones as they are replaced.
void ArrangePages::showRows()
{
    m_grid->setRowCount(m_plan.rowCount());
    for (int r = 1; r <= m_plan.rowCount(); ++r) {
        auto *seq = new QTableWidgetItem(QString::number(r));
        auto *page = new QTableWidgetItem(QString::number(m_plan.pageAt(r)));
        m_grid->setItem(r - 1, 0, seq);
        m_grid->setItem(r - 1, 1, page);
    }
    for (int r = 1; r <= m_plan.rowCount(); ++r)
        showPicture(r);
    // A current row below 1 means that no page is chosen, so the grid's own position is left
    // alone.
    if (m_plan.currentRow() >= 1) {
        m_grid->setCurrentCell(m_plan.currentRow() - 1, 1);
        m_grid->scrollToItem(m_grid->item(m_plan.currentRow() - 1, 1));
    }
    // Done after scrolling, so that the request covers the rows now in sight.
    askForVisiblePictures();
}

void ArrangePages::showPicture(int row)
{
    QTableWidgetItem *item = m_grid->item(row - 1, 1);
    if (!item)
        return;
    QImage picture = m_thumbs->picture(m_plan.pageAt(row) - 1);
    if (picture.isNull()) {
        // Clears the picture cell when there is no picture yet; the ready signal brings the row
        // back here once there is one.
        item->setData(Qt::DecorationRole, QVariant());
        return;
    }
    picture.setDevicePixelRatio(devicePixelRatioF());
    item->setData(Qt::DecorationRole, QPixmap::fromImage(picture));
}

void ArrangePages::askForVisiblePictures()
{
    const int rows = m_plan.rowCount();
    if (rows == 0)
        return;
    // rowAt gives -1 where no row lies at that height.
    int first = m_grid->rowAt(0);
    int last = m_grid->rowAt(m_grid->viewport()->height() - 1);
    // Before the window is laid out nothing is in sight yet: the first rows will be.
    if (first < 0)
        first = 0;
    // Also reached when the rows end above the bottom edge. A view 340 pixels high with rows of 68
    // gives 0 + 5 + 1 = 6, cut to the last row of a shorter list. The inner max keeps the divisor
    // from being zero.
    if (last < 0)
        last = std::min(rows - 1, first + m_grid->viewport()->height() / std::max(1, px(RowTwips)) + 1);
    QList<int> pages;
    // Here r counts from 0: the top grid row is plan row 1, and if that holds page 5, picture
    // index 4 is asked for.
    for (int r = first; r <= last; ++r)
        pages << m_plan.pageAt(r + 1) - 1;
    m_thumbs->want(pages);
}

void ArrangePages::gridClicked()
{
    QApplication::processEvents();
    // With no current cell the grid reports -1, which becomes 0, the plan's value for no choice.
    m_plan.setCurrentRow(m_grid->currentRow() + 1);
    showRows();
    m_utility->setFocus();
}

void ArrangePages::up()
{
    m_plan.up();
    showRows();
}

void ArrangePages::down()
{
    m_plan.down();
    showRows();
}

void ArrangePages::removePage()
{
    m_plan.remove(*m_images.state().prompter);
    showRows();
}

void ArrangePages::ok()
{
    if (m_path.isEmpty()) {
        m_images.state().prompter->warning(QStringLiteral("There is no image file to rearrange."));
        return;
    }
    // The file whose pages were listed, even when another image window is active by now: the
    // plan means nothing for another file.
    const RewriteRequest request = m_plan.request(m_path, m_images.state().program.AppDirectory);
    QString error;
    // Restored straight after the rewrite, before any warning is shown, so that the user does not
    // answer a message under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool countChanged = false;
    const bool done = RewritePages(request, &error, &countChanged);
    QApplication::restoreOverrideCursor();
    // On failure the window stays open with its plan, so the user can try again. When the page
    // count has changed the plan no longer fits the file, hence the added advice to refresh.
    if (!done) {
        if (countChanged)
            error += QStringLiteral(" Choose Refresh and arrange them again.");
        m_images.state().prompter->warning(error);
        return;
    }
    // The plan is emptied before the grid: if shrinking the grid moves the scroll bar,
    // askForVisiblePictures finds no rows and returns at once.
    m_plan.fill(0);
    m_grid->setRowCount(0);
    m_thumbs->setDocument(nullptr);
    close();
    // Uses the request made earlier, since the plan is already empty. The image windows are told
    // last, after this window has let go of its document.
    m_images.fileRewritten(request.path, request.order);
}
