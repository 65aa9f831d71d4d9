#pragma once

#include <string>
#include <vector>

// Where the program's libraries are looked for, in order: lib/papyrion beside the executable (the
// build tree), ../lib/papyrion (an installed prefix), then the install directory it was built
// for. An override directory, when given, is the only place. Paths come back cleaned ("/a/b/../c"
// is "/a/c", no trailing slash), without repeats. Plain C++: the launcher uses it before any
// library is loaded.
std::vector<std::string> ModuleDirectoryCandidates(const std::string &executableDirectory,
    const std::string &configuredDirectory,
    const std::string &overrideDirectory);
