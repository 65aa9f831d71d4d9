#pragma once

#include <string>

// The papyrion executable's command line. Without a mode it starts the windows and opens the
// image files named; a mode (--info, --convert, --sql, ...) comes first and runs without windows,
// reading the rest of the arguments itself. Plain C++, so that the launcher can answer --help and
// --version, and refuse an unknown option, without loading Qt or needing a display.

enum class ProgramRequest {
    Run,     // start the windows or the mode
    Help,    // print the usage on standard output and end
    Version, // print the version on standard output and end
    Refused, // print `message` and the usage on standard error and end with status 1
};

struct ProgramArguments {
    ProgramRequest request = ProgramRequest::Run;
    std::string message; // why the arguments were refused
};

// Checks the arguments (argv[0] is the program). --help and --version are answered wherever they
// stand before "--"; an option that is neither the program's nor one of Qt's own is refused, as
// is a mode that does not come first (after any --home DIR).
ProgramArguments CheckProgramArguments(int argc, const char *const argv[]);

// The text --help prints.
std::string ProgramUsage();

// Answers --help, --version and refused arguments: prints, and returns the exit status. Returns
// -1 when the program is to run.
int AnswerProgramArguments(int argc, const char *const argv[]);
