#pragma once

#include <QObject>

class ImageWindows;
class Openfile;

// Moving to the next or prior image file without the Open window's dialog. The Open window's
// file list is the directory listing behind it: its directory, pattern and selected entry are
// the browsing position, kept between commands while the window stays hidden.
class FileBrowsing : public QObject {
    Q_OBJECT
public:
    // Lives as long as the image windows it serves.
    explicit FileBrowsing(ImageWindows &images);

    // Provides the image windows' next and prior file steps (F5, Page Down and Page Up on a
    // one-page image, the master toolbar, the entry window's Next) and the prior serial file
    // command (F4).
    static FileBrowsing *install(ImageWindows &images);

    // The next or prior entry of the listing into the active image window. Starts from the
    // shown file when nothing is selected; warns at either end of the listing.
    void OpenNextImageFile();
    void OpenPriorImageFile();
    // Points the listing at the file's directory and selects the file's entry, when the
    // listing shows it.
    void SelectFileInOpenWindow(const QString &path);
    // "Open - Prior Image File": the file whose serial number is one less than that of the
    // last file loaded. A missing file beeps and is remembered, so the next press steps on
    // over the gap.
    void OpenPriorSerialFile();

    Openfile &openWindow() const;

private:
    void step(bool forward);

    ImageWindows &m_images;
};
