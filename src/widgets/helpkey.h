#pragma once

// "Online Help" in a window does what the help key does: F1 goes to the focused control as if
// the user had pressed it, and the help window opens at the topic of that control's window.
void SendHelpKey();
