#pragma once

#include "imaging/pageinfo.h"

#include <string>
#include <vector>

// The table "papyrion --info" prints: a heading line, then one line per page, fields separated by
// tabs. Plain C++, so that the command line can answer for a TIFF file without loading Qt and
// still print exactly what the engine prints for every other file.
std::string PageInfoTable(const std::vector<PageInfo> &pages);
