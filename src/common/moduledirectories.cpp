/*
 * Builds the list of module directories from the path text alone, without looking at the disk.
 * Each candidate is cleaned before it is compared, so two spellings of one directory count as a
 * repeat.
 */
#include "common/moduledirectories.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string cleaned(const std::string &path)
{
    if (path.empty())
        return {};
    std::string s = std::filesystem::path(path).lexically_normal().string();
    // Normalising keeps a trailing slash, so it is cut here; a lone "/" stays.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

std::vector<std::string> ModuleDirectoryCandidates(const std::string &executableDirectory,
    const std::string &configuredDirectory,
    const std::string &overrideDirectory)
{
    if (!overrideDirectory.empty())
        return {cleaned(overrideDirectory)};
    std::vector<std::string> dirs;
    // With /opt/bin as executable directory and /opt/lib/papyrion configured, the last two come
    // out equal and one is kept.
    for (const std::string &dir : {cleaned(executableDirectory + "/lib/papyrion"),
             cleaned(executableDirectory + "/../lib/papyrion"), cleaned(configuredDirectory)})
        if (!dir.empty() && dir != "." && std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
            dirs.push_back(dir);
    return dirs;
}
