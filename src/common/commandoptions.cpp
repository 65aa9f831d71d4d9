/*
 * Lays out option tables as aligned usage text and looks options up by exact name, both by walking
 * the caller's rows in order.
 */
#include "common/commandoptions.h"

#include <algorithm>
#include <cstring>

std::string OptionTable(std::span<const CommandOption> options)
{
    // Texts start in one column; a name with a long value gets its text on the next line there.
    constexpr size_t widest = 24;
    auto head = [](const CommandOption &o) {
        std::string s = o.name;
        if (*o.value)
            s += std::string(" ") + o.value;
        return s;
    };
    size_t width = 0;
    // A head over 24 characters does not widen the column for the others.
    for (const CommandOption &o : options)
        if (const size_t n = head(o).size(); n <= widest)
            width = std::max(width, n);
    const std::string column(2 + width + 3, ' ');
    std::string out;
    for (const CommandOption &o : options) {
        const std::string h = "  " + head(o);
        // With "--home DIR" (10 characters) as the widest, texts start after 15: its line has 12
        // with the indent and gets 3 spaces.
        out += h.size() <= width + 2 ? h + std::string(column.size() - h.size(), ' ') : h + '\n' + column;
        out += o.text;
        out += '\n';
    }
    return out;
}

const CommandOption *FindOption(std::span<const CommandOption> options, const std::string &name)
{
    for (const CommandOption &o : options)
        if (name == o.name)
            return &o;
    return nullptr;
}

const char *ProgramVersionNumber()
{
    return PAPYRION_VERSION;
}
