#pragma once

#include <QObject>
#include <QPointer>

class ImageWindows;
class Saveasform;

// "&Save Image As" of the image windows: one Save As window for the run, shown modeless. It
// writes whatever image window is active when Save is pressed, which need not be the window
// it was opened from.
class SaveImageAs : public QObject {
    Q_OBJECT
public:
    // A child of the image windows whose active view it writes.
    explicit SaveImageAs(ImageWindows &images);

    // Shows the window, making it on first use.
    void show();
    Saveasform *form() const;

private:
    bool save(const QString &target, bool append, QString *error);

    ImageWindows &m_images;
    QPointer<Saveasform> m_form;
};
