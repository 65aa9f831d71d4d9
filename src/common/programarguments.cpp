/*
 * Decides from the command line whether the program runs, prints its help or version, or refuses.
 * CheckProgramArguments goes over the arguments twice, first for a request for help or the
 * version, then for errors, and prints nothing itself; AnswerProgramArguments calls it and turns
 * the outcome into output and an exit status. The tables supply the usage text, and those of modes
 * and toolkit options also decide what is accepted.
 */
#include "common/programarguments.h"

#include "common/commandoptions.h"

#include <cstdio>
#include <cstring>

namespace {

// Used for the usage text only: the checks below compare these names themselves, so a new option
// must be added in both places. A new mode is recognised from its table entry.
const CommandOption options[] = {
    {"--home", "DIR", "keep the settings file, the help and the companion files in DIR"},
    {"--help", "", "show this help and end"},
    {"--version", "", "show the version and end"},
    {"--", "", "end of the options: every argument after it is a file, even one starting with -"},
};

// Each runs without windows and reads the arguments after it itself.
const CommandOption modes[] = {
    {"--info", "FILE", "print each page's size, resolution and colours, a line per page"},
    {"--convert", "SOURCE TARGET [--page N] [--append] [--height H]",
        "write a page of SOURCE to TARGET, in the format of its extension"},
    {"--arrange", "FILE PAGES [--backup COPY]", "rewrite FILE with the pages listed (3,1,2), in that order"},
    {"--sql", "DATABASE STATEMENT", "run one SELECT and print the rows as tab-separated text"},
    {"--import-mdb", "SOURCE.mdb TARGET.db", "copy an Access database into a new database"},
    {"--make-demo", "DIR [--write-settings]", "make the demo archive in DIR (and point the settings file at it)"},
};

// Qt's own options, which the toolkit takes off the command line before the program reads it.
// Qt accepts each with one dash or two.
struct ToolkitOption {
    const char *name; // without the dashes
    bool takesValue;
    bool joinedValue; // also written as -name=value
};
// An option missing here is refused as unknown, even if Qt would accept it.
const ToolkitOption toolkitOptions[] = {
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"qwindowicon", true, false},
    {"qwindowtitle", true, false},
    {"session", true, false},
    {"display", true, false},
    {"geometry", true, false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"qmljsdebugger", false, true},
    {"reverse", false, false},
    {"widgetcount", false, false},
};

// The toolkit option an argument is, or null; with `joined` set when it carries its value.
const ToolkitOption *toolkitOption(const char *arg, bool *joined)
{
    // The caller passes only arguments that start with a dash, so skipping one character is the
    // least that applies.
    const char *name = arg + (std::strncmp(arg, "--", 2) == 0 ? 2 : 1);
    for (const ToolkitOption &o : toolkitOptions) {
        const size_t n = std::strlen(o.name);
        // A matching prefix is not enough: "-platformtheme" also begins with "platform", but the
        // character after it is neither the end nor '=', so the search goes on to the longer name.
        if (std::strncmp(name, o.name, n) != 0)
            continue;
        if (name[n] == '\0') {
            *joined = false;
            return &o;
        }
        if (name[n] == '=' && o.joinedValue) {
            *joined = true;
            return &o;
        }
    }
    return nullptr;
}

bool isMode(const char *arg)
{
    return FindOption(modes, arg) != nullptr;
}

bool isHome(const char *arg)
{
    return std::strcmp(arg, "--home") == 0;
}

bool isJoinedHome(const char *arg)
{
    return std::strncmp(arg, "--home=", 7) == 0;
}

ProgramArguments refused(const std::string &why)
{
    return {ProgramRequest::Refused, why};
}

} // namespace

ProgramArguments CheckProgramArguments(int argc, const char *const argv[])
{
    // Asked for help, the program gives it even when other arguments are wrong.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        // The directory is skipped, so in "--home --help" the second word is a directory name and
        // not a request for help. A missing directory is left for the second pass to refuse.
        if (isHome(argv[i]))
            ++i;
        else if (std::strcmp(argv[i], "--help") == 0)
            return {ProgramRequest::Help, {}};
        else if (std::strcmp(argv[i], "--version") == 0)
            return {ProgramRequest::Version, {}};
    }

    // Stays true across --home and its directory, so a mode may follow them.
    bool first = true;
    bool mode = false;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--") == 0)
            break;
        if (isHome(a)) {
            if (i + 1 >= argc)
                return refused("--home needs a directory.");
            ++i;
            continue;
        }
        if (isJoinedHome(a))
            continue;
        // Anything but --home uses up the first place, even a file name or a Qt option: "-reverse
        // --info FILE" is refused.
        const bool wasFirst = first;
        first = false;
        if (wasFirst && isMode(a)) {
            mode = true;
            continue;
        }
        // A mode reads its own arguments and says what it cannot use.
        if (mode || a[0] != '-')
            continue;
        if (isMode(a))
            return refused(std::string(a) + " must be the first argument.");
        bool joined = false;
        if (const ToolkitOption *o = toolkitOption(a, &joined)) {
            // The value is stepped over so that it is not checked as an option itself: "-style
            // NAME" takes two arguments, "-style=NAME" one.
            if (o->takesValue && !joined) {
                if (i + 1 >= argc)
                    return refused(std::string(a) + " needs a value.");
                ++i;
            }
            continue;
        }
        return refused(std::string("unknown option ") + a + ".");
    }
    // The default result is Run with an empty message.
    return {};
}

std::string ProgramUsage()
{
    return std::string("Usage: papyrion [--home DIR] [FILE]...\n"
                       "       papyrion [--home DIR] MODE ARGUMENTS\n"
                       "Starts Papyrion and opens the image files named, each in an image window;\n"
                       "or runs one mode without windows and ends.\n"
                       "\nOptions:\n")
        + OptionTable(options) + "\nModes:\n" + OptionTable(modes)
        + "\nQt's own options (-platform NAME, -style NAME, -display DISPLAY, -reverse, ...) are\n"
          "passed to Qt. The exit status is 0 on success and 1 on any error.\n";
}

int AnswerProgramArguments(int argc, const char *const argv[])
{
    const ProgramArguments checked = CheckProgramArguments(argc, argv);
    switch (checked.request) {
    case ProgramRequest::Run:
        // Not an exit status, so the caller can tell "go on" from an answer already given.
        return -1;
    case ProgramRequest::Help:
        std::fputs(ProgramUsage().c_str(), stdout);
        // Standard output may be buffered, so a failed write, to a full disk for example, may show
        // only when it is flushed.
        return std::fflush(stdout) == 0 ? 0 : 1;
    case ProgramRequest::Version:
        std::printf("papyrion %s\n", ProgramVersionNumber());
        return std::fflush(stdout) == 0 ? 0 : 1;
    case ProgramRequest::Refused:
        std::fprintf(stderr, "papyrion: %s\n%s", checked.message.c_str(), ProgramUsage().c_str());
        return 1;
    }
    // Every request listed returns above; this covers a value outside the enumeration and gives
    // the function a result on every path.
    return 1;
}
