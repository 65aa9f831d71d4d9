#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <array>

// What the next rubber band drawn on an image window does.
enum class ImageAction { None,
    Copy,
    Zoom,
    Blankout };

// A slot of the image window table is held by an open window or free for the next one.
enum class SlotState { InUse,
    Free };

// The image windows.
struct ImagingState {
    // Index 0 is unused: slots count from 1. A slot keeps its window after the window closes,
    // so that the next allocation of the slot reuses it.
    QVector<QPointer<QObject>> ImageWindowSlots = QVector<QPointer<QObject>>(2);
    QVector<SlotState> ImageSlotState{SlotState::InUse, SlotState::Free};
    QPointer<QObject> ActiveImageWindow; // the image window activated last
    QString CurrentImageFile;
    QString PageStatusText;
    int CurrentMagnification = 48;
    bool FitToWindow = false;
    QString ImageFileToOpen;
    QString LastImageFile;
    ImageAction PendingImageAction = ImageAction::None;
    std::array<float, 4> LastSelection{}; // left, top, right, bottom in image pixels
};
