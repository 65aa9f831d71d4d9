/*
 * Finds the pages of a TIFF file by following its chain of directories. The two entry points wrap
 * memory or a file descriptor in a byte source, and one templated walk runs over either. It reads
 * the header, then for each directory checks the range, gathers the describing tags into a
 * TiffDirectory and follows the link behind the entries until that link is 0. The sources check no
 * bounds, so an offset taken from the file has to pass Reader::has before it is read. A failed
 * read sets a flag that is looked at after the walk.
 */
#include "imaging/tiffdirectorywalk.h"

#include "imaging/imagelimits.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <unistd.h>

namespace {

// A file held in memory.
class MemoryBytes {
public:
    MemoryBytes(const unsigned char *data, long long size)
        : m_data(data)
        , m_size(size)
    {
    }
    long long size() const { return m_size; }
    unsigned char at(std::uint64_t pos) { return m_data[pos]; }
    bool failed() const { return false; }

private:
    const unsigned char *m_data;
    long long m_size;
};

// A file read a block at a time where the walk looks. A directory, its next link and the values
// it points to usually lie within a block or two, so a page costs one or two reads.
class FileBytes {
public:
    FileBytes(int fd, long long size)
        : m_fd(fd)
        , m_size(size)
    {
    }
    long long size() const { return m_size; }
    bool failed() const { return m_failed; }

    // Position 5000 is byte 904 of block 1; if no slot holds that block, bytes 4096 to 8191 are
    // read into the slot whose turn it is. pread leaves the descriptor's own position alone.
    unsigned char at(std::uint64_t pos)
    {
        const std::uint64_t index = pos / BlockBytes;
        // The length test keeps unused slots out: a fresh slot has index 0 and would otherwise
        // pass for the first block of the file.
        for (const Block &b : m_blocks)
            if (b.length > 0 && b.index == index)
                return b.data[pos % BlockBytes];
        Block &b = m_blocks[m_nextBlock++ % Blocks];
        b.index = index;
        const long long want = std::min<long long>(BlockBytes, m_size - static_cast<long long>(index * BlockBytes));
        long long got = 0;
        while (got < want) {
            const ssize_t n = ::pread(m_fd, b.data + got, size_t(want - got), off_t(index * BlockBytes) + got);
            if (n <= 0)
                break;
            got += n;
        }
        if (got < want) {
            // A file that shrank or cannot be read: the walk ends in a reported failure.
            m_failed = true;
            // With length 0 the slot is not matched later, so a partly filled block is not taken
            // for good data. The 0 returned is no file content.
            b.length = 0;
            return 0;
        }
        b.length = got;
        return b.data[pos % BlockBytes];
    }

private:
    static constexpr int BlockBytes = 4096;
    static constexpr int Blocks = 4;
    struct Block {
        std::uint64_t index = 0;
        long long length = 0;
        unsigned char data[BlockBytes];
    };
    int m_fd;
    long long m_size;
    Block m_blocks[Blocks];
    unsigned m_nextBlock = 0;
    bool m_failed = false;
};

template <class Bytes>
class Reader {
public:
    Reader(Bytes &bytes, bool bigEndian)
        : m_bytes(bytes)
        , m_size(bytes.size())
        , m_be(bigEndian)
    {
    }

    // The length is compared with what is left after pos, because a sum of two 64-bit values from
    // the file could wrap round. With 100 bytes, pos 98 and len 4 fail: 4 is more than the 2 left.
    bool has(std::uint64_t pos, std::uint64_t len) const { return pos <= std::uint64_t(m_size) && len <= std::uint64_t(m_size) - pos; }

    // The bytes 01 02 give 258 in a big-endian file and 513 in a little-endian one.
    std::uint64_t get(std::uint64_t pos, int bytes) const
    {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint64_t b = m_bytes.at(pos + i);
            v |= m_be ? (b << (8 * (bytes - 1 - i))) : (b << (8 * i));
        }
        return v;
    }

private:
    Bytes &m_bytes;
    long long m_size;
    bool m_be;
};

// On an error inside the chain the pages gathered so far stay in the result, so a caller has to
// look at error before using them. lastNextPointerPos is set after the loop and stays 0 on those
// returns.
template <class Bytes>
TiffWalkResult walk(Bytes &bytes, int maxPages)
{
    TiffWalkResult result;
    const long long size = bytes.size();
    if (size < 8) {
        result.error = "The file is too short to be a TIFF file.";
        return result;
    }
    const unsigned char b0 = bytes.at(0), b1 = bytes.at(1);
    if (b0 == 'I' && b1 == 'I')
        result.bigEndian = false;
    else if (b0 == 'M' && b1 == 'M')
        result.bigEndian = true;
    else {
        result.error = "The file is not a TIFF file.";
        return result;
    }
    const Reader<Bytes> r(bytes, result.bigEndian);
    const std::uint64_t magic = r.get(2, 2);
    std::uint64_t next = 0;
    std::uint64_t nextPos = 0;
    if (magic == 42) {
        next = r.get(4, 4);
        nextPos = 4;
    } else if (magic == 43) {
        if (size < 16 || r.get(4, 2) != 8 || r.get(6, 2) != 0) {
            result.error = "The TIFF header is damaged.";
            return result;
        }
        result.bigTiff = true;
        next = r.get(8, 8);
        nextPos = 8;
    } else {
        result.error = "The file is not a TIFF file.";
        return result;
    }
    const int countBytes = result.bigTiff ? 8 : 2;
    const int entryBytes = result.bigTiff ? 20 : 12;
    const int inlineBytes = result.bigTiff ? 8 : 4;
    const int offsetBytes = result.bigTiff ? 8 : 4;

    std::unordered_set<std::uint64_t> seen;
    while (next != 0) {
        // Tested before the directory is read, so maxPages pages pass and one more is an error. A
        // negative limit counts as 0.
        if (result.pages.size() >= std::size_t(std::max(maxPages, 0))) {
            result.error = "The file has more pages than can be opened.";
            return result;
        }
        if (seen.count(next) != 0) {
            result.error = "The page chain of the TIFF file loops back on itself.";
            return result;
        }
        seen.insert(next);
        if (!r.has(next, countBytes)) {
            result.error = "A page of the TIFF file lies beyond the end of the file.";
            return result;
        }
        const std::uint64_t count = r.get(next, countBytes);
        // The range takes in the link behind the entries, so the reads of the entries and of that
        // link below need no check of their own.
        if (count == 0 || count > 4096 || !r.has(next + countBytes, count * entryBytes + offsetBytes)) {
            result.error = "A page directory of the TIFF file is damaged or cut off.";
            return result;
        }
        TiffDirectory dir;
        dir.offset = next;
        std::uint64_t width = 0, height = 0;
        double resX = 0, resY = 0;
        int resUnit = 2;
        bool colorMap = false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t e = next + countBytes + i * entryBytes;
            const int tag = int(r.get(e, 2));
            const int type = int(r.get(e + 2, 2));
            const std::uint64_t n = r.get(e + 4, result.bigTiff ? 8 : 4);
            const std::uint64_t valuePos = e + (result.bigTiff ? 12 : 8);
            const int ts = tiffTypeSize(type);
            if (ts == 0 || n == 0)
                continue;
            // Values that do not fit in the entry live elsewhere in the file.
            std::uint64_t at = valuePos;
            // Dividing first keeps a huge n from wrapping the product. One RATIONAL in a classic
            // file lies elsewhere, as 4 / 8 is 0 and n is 1; two SHORTs fill the 4 bytes exactly
            // and stay in the entry.
            if (n > std::uint64_t(inlineBytes) / ts || std::uint64_t(ts) * n > std::uint64_t(inlineBytes)) {
                at = r.get(valuePos, offsetBytes);
                // With n no larger than the file, the product cannot wrap. A tag whose values lie
                // outside the file is skipped and does not fail the page.
                if (n > std::uint64_t(size) || !r.has(at, std::uint64_t(ts) * n))
                    continue;
            }
            // Reads the first value of the entry, which is enough for a tag with one value per
            // sample: 8, 8, 8 bits give 8. Short values sit at the front of the value field in
            // both byte orders.
            auto number = [&]() -> std::uint64_t {
                if (type == 3 || type == 8)
                    return r.get(at, 2);
                if (type == 4 || type == 9 || type == 13)
                    return r.get(at, 4);
                if (type == 16 || type == 17 || type == 18)
                    return r.get(at, 8);
                if (type == 1 || type == 6 || type == 7)
                    return r.get(at, 1);
                return 0;
            };
            auto rational = [&]() -> double {
                if (type != 5 && type != 10)
                    return double(number());
                const std::uint64_t num = r.get(at, 4), den = r.get(at + 4, 4);
                return den ? double(num) / double(den) : 0.0;
            };
            switch (tag) {
            case 256:
                width = number();
                break;
            case 257:
                height = number();
                break;
            case 258:
                dir.bitsPerSample = int(std::min<std::uint64_t>(number(), 64));
                break;
            case 259:
                dir.compression = int(number());
                break;
            case 262:
                dir.photometric = int(number());
                break;
            case 277:
                dir.samplesPerPixel = int(std::min<std::uint64_t>(number(), 64));
                break;
            case 282:
                resX = rational();
                break;
            case 283:
                resY = rational();
                break;
            case 296:
                resUnit = int(number());
                break;
            case 320:
                colorMap = true;
                break;
            default:
                break;
            }
        }
        if (width == 0 || height == 0 || width > std::uint64_t(ImageLimits::MaxDimension)
            || height > std::uint64_t(ImageLimits::MaxDimension)) {
            result.error = width == 0 || height == 0
                ? "A page of the TIFF file has no width or height."
                : "A page of the TIFF file is too large to be opened.";
            return result;
        }
        // Unit 3 is dots per centimetre: 100 becomes 254 per inch.
        if (resUnit == 3) {
            resX *= 2.54;
            resY *= 2.54;
        }
        // Unit "none" (1) still gives the proportion of the axes; scanners that write it mean inches.
        PageInfo &info = dir.info;
        info.ImageWidth = int(width);
        info.ImageHeight = int(height);
        info.ResolutionX = resX;
        info.ResolutionY = resY;
        const int bpp = dir.bitsPerSample * dir.samplesPerPixel;
        info.BitsPerPixel = bpp;
        // Three or more samples, or more than 8 bits, count as full colour; 8 bits give 256
        // colours and 4 give 16.
        if (dir.samplesPerPixel >= 3 || bpp > 8)
            info.ColorCount = 16777216;
        else
            info.ColorCount = 1LL << std::max(1, bpp);
        info.PaletteInfo = (colorMap && dir.photometric == 3) ? int(info.ColorCount) : 0;
        result.pages.push_back(dir);
        // A directory at offset 8 with 10 entries has its link at 8 + 2 + 120 = 130. After the
        // last page this is where an appended page is hooked in.
        nextPos = next + countBytes + count * entryBytes;
        next = r.get(nextPos, offsetBytes);
    }
    result.lastNextPointerPos = nextPos;
    if (result.pages.empty())
        result.error = "The TIFF file holds no page.";
    return result;
}

// A failed read yields 0, and a link of 0 looks just like the end of the chain. The flag therefore
// overrules whatever walk returned, pages included.
template <class Bytes>
TiffWalkResult walkChecked(Bytes &bytes, int maxPages)
{
    TiffWalkResult result = walk(bytes, maxPages);
    if (bytes.failed()) {
        result = TiffWalkResult();
        result.error = "The TIFF file cannot be read to its end.";
    }
    return result;
}

} // namespace

TiffWalkResult WalkTiffDirectories(const unsigned char *data, long long size, int maxPages)
{
    MemoryBytes bytes(data, data ? size : 0);
    return walk(bytes, maxPages);
}

TiffWalkResult WalkTiffFile(int fd, long long size, int maxPages)
{
    FileBytes bytes(fd, size);
    return walkChecked(bytes, maxPages);
}

// A size here does not mean that walk can read the type as a number: for ASCII, FLOAT and DOUBLE
// its number lambda gives 0.
int tiffTypeSize(int type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1; // BYTE ASCII SBYTE UNDEFINED
    case 3:
    case 8:
        return 2; // SHORT SSHORT
    case 4:
    case 9:
    case 11:
    case 13:
        return 4; // LONG SLONG FLOAT IFD
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18:
        return 8; // RATIONAL SRATIONAL DOUBLE LONG8 SLONG8 IFD8
    default:
        return 0;
    }
}
