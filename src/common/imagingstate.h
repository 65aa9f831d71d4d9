#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <array>

// The image windows.
struct ImagingState {
    // Index 0 is unused: slots count from 1. A slot keeps its window after the window closes,
    // so that the next allocation of the slot reuses it.
    QVector<QPointer<QObject>> ImageWindowSlots = QVector<QPointer<QObject>>(2);
    QVector<int> ImageSlotState{0, -1};  // -1 free, 0 in use
    QPointer<QObject> ActiveImageWindow; // the image window activated last
    QString CurrentImageFile;
    QString PageStatusText;
    int CurrentMagnification = 48;
    bool FitToWindow = false;
    QString ImageFileToOpen;
    QString LastImageFile;
    QString PendingImageAction;         // "copy", "zoom", "blankout" or empty
    std::array<float, 4> LastSelection{}; // left, top, right, bottom in image pixels
};
