#pragma once

class ImageWindows;
class MDIForm1;

// The print window for the image windows' "&Print Image" and the master toolbar's print button:
// it prints the active image window's image.
void RegisterPrintWindow(MDIForm1 &master, ImageWindows &images);
