#pragma once

// Plain C++ only: the companion reader (mdbread) and the import that reads its stream share
// these, so that neither holds more of a file than a real Access database can contain.
struct AccessStreamLimits {
    // Objects of every kind one Access file can hold.
    static constexpr unsigned MaxTables = 32768;
    static constexpr unsigned MaxFields = 255;
    static constexpr unsigned MaxIndexKeys = 10;
    // Access names have at most 64 characters; this is far beyond their UTF-8.
    static constexpr unsigned MaxNameBytes = 1024;
    // An OLE object spread over pages declares at most 256 MB, a memo far less.
    static constexpr unsigned MaxValueBytes = 256u << 20;
};
