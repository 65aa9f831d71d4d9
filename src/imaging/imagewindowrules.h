#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

// Rules of the image windows that need no window: page status, located paths, aspect
// correction, colour reduction, creation size and caption updates.

// " Page 2 of 5" for an image of two or more pages, otherwise empty.
QString MakePageStatusText(int currentPage, int pageCount);

// A record's image name made into the path to read: the fixed path goes in front, then the
// path is read from the substitute volume when one is in effect (SubstitutedPath). Every image
// path taken from a record goes through here, in the image windows and in the query window.
QString LocatedImagePath(const QString &fixedPath, const QString &substituteDrive, const QString &name);

// The aspect correction to use after loading a page: pages whose resolutions differ are shown
// true to scale, except PCX files, whose resolution fields are commonly wrong.
double CorrectedAspect(double aspect, const QString &path, double resolutionX, double resolutionY);

// A palette display cannot show more than 256 colours: every raster image with another
// colour count is reduced at load.
bool NeedsColorReduction(int screenColorBits, qint64 colorCount, int imageKind);

// How a new image window opens, from ImageWindowWidth and ImageWindowHeight (twips; 1 and 2
// are the state codes minimised and maximised).
struct ImageWindowPlacement {
    enum State { Normal,
        Minimised,
        Maximised } state = Normal;
    double widthTwips = 0; // normal size
    double heightTwips = 0;
};
ImageWindowPlacement NewImageWindowPlacement(int imageWindowWidth, int imageWindowHeight,
    double screenWidthTwips, double screenHeightTwips);

// The caption after a page move: the page status at the caption's end is replaced by the new
// one. A caption without a page status ("New", "Clipboard", a one-page file) stays as it is.
QString CaptionAfterPageMove(const QString &caption, const QString &pageStatusText);

// A rotation leaves path & "page" & page number in the view's tag, so that the next page move
// can reload the unrotated file. False when the tag holds no such mark.
bool ParseRotationTag(const QString &tag, QString *path, int *page);

// The page (0-based) a window shows after its file was rewritten in a new order (order: the
// former page at each new place). A page that is still there is followed to its new place; in
// place of a removed one the window shows the page now at the same place, or the last page.
int PageAfterRewrite(int shownPage, const QVector<int> &order, int pageCount);

// What the batch printing companion (the "Printall.exe" entry) said when it ended: whether it
// printed, the line for the master's status strip, and why it failed. On success the
// companion's last line of output says where the pages went ("2 pages to /docs/letter.pdf");
// that line is shown as it stands, so the place named is the one the companion chose.
struct PrintallReport {
    bool ok = false;
    QString status;
    QString reason;
};
PrintallReport ReadPrintallReport(int exitCode, bool normalExit, const QString &out, const QString &err);
// The status line while the companion runs.
QString PrintallStartedText(const QString &imagePath);
// The warning after a failure.
QString PrintallFailureText(const QString &imagePath, const QString &reason);
