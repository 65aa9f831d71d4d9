/*
 * Builds the tab-separated table in memory, with rows numbered from 1.
 */
#include "imaging/pageinfotable.h"

#include <cstdio>

namespace {

std::string number(double v)
{
    char buf[64];
    // %.8g drops trailing zeros, so 200.0 prints as "200" and an unknown resolution as "0"; 64
    // bytes leave ample room for eight digits, sign and exponent.
    std::snprintf(buf, sizeof buf, "%.8g", v);
    return buf;
}

} // namespace

std::string PageInfoTable(const std::vector<PageInfo> &pages)
{
    std::string out = "page\twidth\theight\tresolution_x\tresolution_y\tcolors\tkind\n";
    int n = 0;
    for (const PageInfo &p : pages) {
        out += std::to_string(++n) + '\t' + std::to_string(p.ImageWidth) + '\t' + std::to_string(p.ImageHeight) + '\t'
            + number(p.ResolutionX) + '\t' + number(p.ResolutionY) + '\t' + std::to_string(p.ColorCount) + '\t'
            + std::to_string(p.ImageKind) + '\n';
    }
    return out;
}
