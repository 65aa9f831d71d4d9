#pragma once

class ImageWindows;
class MDIForm1;

// The master toolbar's commands that depend on the window in front: the imaging button, the
// Open New Image button and the zoom buttons. Installed once the image windows exist.
void InstallToolbarCommands(MDIForm1 &master, ImageWindows &images);
