// The papyrion executable. Everything the program does lives in libpapyrion_app.so, which links
// Qt and the image libraries; loading and resolving those costs every start some tens of
// milliseconds. The question asked most often from scripts, how many pages a TIFF file holds and
// their sizes ("--info"), is answered here without them. Every other use, and any --info this
// cannot answer in full (another format, a damaged file, a name that is not plain text), is
// handed to the program, which gives the same table or the message. --help, --version and a
// command line the program would refuse are answered here too: a script asking for the usage
// gets it at once, without the windows or a display.

#include "common/moduledirectories.h"
#include "common/programarguments.h"
#include "imaging/imagelimits.h"
#include "imaging/pageinfotable.h"
#include "imaging/tiffdirectorywalk.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool isPlainText(const char *s)
{
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) >= 0x80)
            return false;
    return true;
}

// Prints the page table of a TIFF file and returns 0, or returns -1 when the program must answer.
int tiffInfo(const char *path)
{
    if (!isPlainText(path))
        return -1;
    // Not blocking: a pipe or device named like a file must not hold the command; only a
    // regular file is read here.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    TiffWalkResult walk;
    // The walk checks the TIFF signature itself; any other file ends it with an error.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (regular)
        walk = WalkTiffFile(fd, st.st_size, ImageLimits::MaxPages);
    ::close(fd);
    if (!regular || !walk.error.empty())
        return -1;
    std::vector<PageInfo> pages;
    pages.reserve(walk.pages.size());
    for (const TiffDirectory &d : walk.pages)
        pages.push_back(d.info);
    const std::string table = PageInfoTable(pages);
    std::fwrite(table.data(), 1, table.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

std::string executableDirectory()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash > 0 ? slash : 1);
}

// True when the arguments start the windows rather than a command-line mode: nothing but files
// and "--home DIR". Command-line modes all begin with "--".
bool startsWindows(int argc, char **argv)
{
    int i = 1;
    while (i < argc && std::strcmp(argv[i], "--home") == 0)
        i += 2;
    return i >= argc || argv[i][0] != '-';
}

// The first window needs the desktop's font configuration, which takes fontconfig some
// milliseconds to read and check against its caches. Asked for here, it is read on another core
// while the program's library loads, instead of after it. fontconfig keeps one configuration for
// the process and sets it atomically, so Qt later finds it ready (or, in a race, reads its own and
// drops one). Nothing else of fontconfig is used here, so it is opened, not linked.
void warmFontConfiguration()
{
    std::thread([] {
        if (void *fc = ::dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL))
            if (const auto init = reinterpret_cast<int (*)()>(::dlsym(fc, "FcInit")))
                init();
    }).detach();
}

int runProgram(int argc, char **argv)
{
    if (startsWindows(argc, argv))
        warmFontConfiguration();
    static const char library[] = "libpapyrion_app.so";
    std::string tried;
    for (const std::string &dir : ModuleDirectoryCandidates(executableDirectory(), PAPYRION_MODULE_INSTALL_DIR, {})) {
        const std::string path = dir + '/' + library;
        if (::access(path.c_str(), F_OK) != 0) {
            tried += (tried.empty() ? "" : ", ") + dir;
            continue;
        }
        void *handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "papyrion: %s cannot be loaded: %s\n", path.c_str(), ::dlerror());
            return 1;
        }
        using Entry = int (*)(int, char **);
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "PapyrionMain"));
        if (!entry) {
            std::fprintf(stderr, "papyrion: %s is not this program's library: %s\n", path.c_str(), ::dlerror());
            return 1;
        }
        return entry(argc, argv);
    }
    std::fprintf(stderr, "papyrion: the program's library %s is not installed (looked in %s).\n", library,
        tried.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = AnswerProgramArguments(argc, argv); rc >= 0)
        return rc;
    if (argc == 3 && std::strcmp(argv[1], "--info") == 0)
        if (const int rc = tiffInfo(argv[2]); rc >= 0)
            return rc;
    return runProgram(argc, argv);
}
