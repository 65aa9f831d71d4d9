#pragma once

#include "imaging/pagearrangement.h"

#include <QDialog>
#include <QString>

class ImageWindows;
class PageThumbnails;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Renumber/Delete Pages": the pages of the file shown in the active image window, to be moved
// up and down or removed, then written back in that order on OK. Shown without being modal;
// closing it drops the plan.
class ArrangePages : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *InstructionText =
        "Select the page that you want to move or delete.  To move the the page, press the Up or Down button.  "
        "To remove a page, press the Remove button.  To re-start choose Refresh.  Press OK to confirm and execute. ";

    ArrangePages(ImageWindows &images, QWidget *parent);

    // Shows the run's window for the active image window, making it on first use.
    static ArrangePages *showFor(ImageWindows &images);

    const PageArrangement &arrangement() const { return m_plan; }
    QTableWidget *grid() const { return m_grid; }
    // The file the rows were filled from.
    QString arrangedPath() const { return m_path; }
    // The small pictures of the pages beside their numbers.
    PageThumbnails *thumbnails() const { return m_thumbs; }

public slots:
    // Fills the rows from the active image window (opening and "Re&fresh").
    void fill();
    void up();
    void down();
    void removePage();
    // Writes the file in the rows' order; the window closes when that succeeded.
    void ok();

private:
    void showRows();
    void gridClicked();
    // The pictures of the rows in sight are asked for; those out of sight wait until scrolled to.
    void askForVisiblePictures();
    void showPicture(int row);

    ImageWindows &m_images;
    PageArrangement m_plan;
    QString m_path;
    QLabel *m_label = nullptr;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_utility = nullptr;
    PageThumbnails *m_thumbs = nullptr;
};
