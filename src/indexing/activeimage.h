#pragma once

#include <QImage>
#include <QString>
#include <functional>

struct ImagingState;

// What the entry window needs to know of the image in the active image window.
struct ActiveImageInfo {
    bool hasWindow = false;
    QString fileName; // the loaded file
    QString tagText;  // the view's free tag: a committed path, or empty after a plain load
    QString caption;  // the image window's caption
};

using ActiveImageProvider = std::function<ActiveImageInfo()>;

// The page of the active image as its window shows it, for a commit in another format.
struct ShownPage {
    QImage image; // null: the commit reads page `index` of the file itself
    int index = 0;
};

// The shared state's view of it, for as long as nothing better is plugged in: an image counts
// as shown while CurrentImageFile is set, and its tag is empty.
ActiveImageProvider activeImageFromState(const ImagingState &state);
