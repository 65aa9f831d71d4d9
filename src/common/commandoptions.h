#pragma once

#include <span>
#include <string>

// The command lines of the program's executables are kept as tables of options, one row each;
// the usage texts and the checks of the arguments are made from them, so an option is added in
// one place. Plain C++: the papyrion launcher answers --help before any library is loaded.

struct CommandOption {
    const char *name;  // "--home"
    const char *value; // what follows it ("DIR", "SOURCE TARGET [--page N]"), or "" for nothing
    const char *text;  // what it does, one line
};

// One line per option, "  --home DIR   text", the texts in one column (an option with a long
// value has its text on the line below).
std::string OptionTable(std::span<const CommandOption> options);

// The option of the table named `name`, or null.
const CommandOption *FindOption(std::span<const CommandOption> options, const std::string &name);

// The version of the program, as its executables print it for --version ("5.2").
const char *ProgramVersionNumber();
