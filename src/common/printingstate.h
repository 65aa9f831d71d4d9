#pragma once

#include <QString>

// The printer, paper bin and orientation chosen last in the print window.
struct PrintingState {
    QString ChosenPrinter;
    QString ChosenPaperBin;
    int ChosenOrientation = 0;
};
