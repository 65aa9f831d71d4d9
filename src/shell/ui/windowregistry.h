#pragma once

class MDIForm1;

// Registers every main window with the master window's switcher; each window adds itself here.
void RegisterMainWindows(MDIForm1 &master);
