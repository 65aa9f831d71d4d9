#pragma once

// Arguments reach the program as bytes and are used as text. A file name that is not valid text
// in the system's encoding (UTF-8) does not come back as the same bytes: the program would look
// for another file, or write one under another name.

// The first of argv[from..argc) that does not come back as the same bytes, or -1 when all do.
int FirstArgumentNotText(int argc, char *argv[], int from);
