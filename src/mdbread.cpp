// mdbread: reads an Access database (Jet 3, Jet 4, ACE where the library manages) and writes
// its user tables -- fields, indexes and rows -- to standard output in the framed form that
// data/accessimport.cpp reads. It is the only part of the program linked to the Access library:
// that library trusts the file and can crash or loop on a damaged one, so it runs in its own
// process, which the program ends when it stops answering.
//
//   mdbread FILE
//
// The stream (all numbers little-endian):
//   "PAPMDB1\n"
//   'N' u64 total rows of all user tables (for progress)
//   'T' str name, u32 declared row count, u32 field count,
//       per field: str name, u8 Access type, u32 size (characters for text), u8 precision, u8 scale
//   'I' str name, u8 primary, u8 unique, u32 key count, per key: u32 field position, u8 descending
//   'W' u8 what (1: the table's indexes cannot be read and are left out), str the library's words
//   'R' per field: u8 0 (null) or u8 1, u32 length, bytes
//   'E' end of the table's rows
//   'Z' the whole file has been read
// A value is bytes by type: yes/no 1 byte (0/1); byte, integer, long and complex i64;
// currency i64 in ten-thousandths; single and double f64; date/time f64 as stored (days
// since 30 Dec 1899); text, memo, replication id and decimal UTF-8; binary and OLE raw bytes.
// A failure is one line on standard error and exit status 2. Nothing is sent that is larger than
// a real Access file can hold (AccessStreamLimits): a file that claims more is refused as damaged.
// System tables (flagged so, or named MSys...) are left out.

// glib first: the Access header includes it inside its own extern "C" block.
#include <glib.h>
#include <mdbtools.h>

#include "data/accessstreamlimits.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/mman.h>
#include <vector>
#include <unistd.h>

namespace {

std::string g_buffer;
FILE *g_out = nullptr; // the stream; the library's own prints go to standard error instead

void flushOut()
{
    if (!g_buffer.empty()) {
        if (std::fwrite(g_buffer.data(), 1, g_buffer.size(), g_out) != g_buffer.size()) {
            std::fprintf(stderr, "mdbread: cannot write the output\n");
            std::exit(2);
        }
        g_buffer.clear();
    }
}

void putBytes(const void *p, size_t n)
{
    g_buffer.append(static_cast<const char *>(p), n);
    if (g_buffer.size() > (1u << 16))
        flushOut();
}

void putU8(uint8_t v) { putBytes(&v, 1); }

void putU32(uint32_t v)
{
    unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    putBytes(b, 4);
}

void putU64(uint64_t v)
{
    unsigned char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(v >> (8 * i));
    putBytes(b, 8);
}

void putStr(const char *s, size_t n)
{
    putU32(uint32_t(n));
    putBytes(s, n);
}

void putStr(const char *s) { putStr(s, std::strlen(s)); }

void putValue(const void *p, size_t n)
{
    putU8(1);
    putStr(static_cast<const char *>(p), n);
}

void putI64Value(int64_t v)
{
    unsigned char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(uint64_t(v) >> (8 * i));
    putValue(b, 8);
}

void putF64Value(double d)
{
    uint64_t bits;
    static_assert(sizeof bits == sizeof d);
    std::memcpy(&bits, &d, 8);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(bits >> (8 * i));
    putValue(b, 8);
}

[[noreturn]] void fail(const std::string &message)
{
    flushOut();
    std::fflush(g_out);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(2);
}

bool isJet3(MdbHandle *mdb) { return mdb->f->jet_version == MDB_VER_JET3; }

uint32_t le32(const void *p)
{
    const auto *b = static_cast<const unsigned char *>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// Runs step with what the library prints (on either stream) caught instead of passed on, and
// returns it: the library says so when it cannot make sense of part of a file, and goes on.
template <typename Step>
std::string libraryComplaints(Step step)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const int sink = memfd_create("mdbread-said", MFD_CLOEXEC);
    const int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
    if (sink < 0 || savedOut < 0 || savedErr < 0 || dup2(sink, STDOUT_FILENO) < 0 || dup2(sink, STDERR_FILENO) < 0)
        fail("mdbread: cannot catch the library's messages");
    step();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    std::string said(4096, '\0');
    const ssize_t n = pread(sink, said.data(), said.size(), 0);
    close(sink);
    said.resize(n > 0 ? size_t(n) : 0);
    while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
        said.pop_back();
    return said;
}

std::string firstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

// Text and memo go through the library's converter, which writes at most the handle's bind
// size; a value that fills it is read again with room to spare, so long memos arrive whole.
std::string textValue(MdbHandle *mdb, int start, int type, int size, const char *table)
{
    for (;;) {
        char *s = mdb_col_to_string(mdb, mdb->pg_buf, start, type, size);
        std::string text = s ? s : "";
        g_free(s);
        if (text.size() + 8 < mdb->bind_size)
            return text;
        if (mdb->bind_size >= AccessStreamLimits::MaxValueBytes)
            fail(std::string("a text of table ") + table + " is longer than " + std::to_string(AccessStreamLimits::MaxValueBytes)
                + " bytes");
        mdb_set_bind_size(mdb, std::min<size_t>(mdb->bind_size * 4, AccessStreamLimits::MaxValueBytes));
    }
}

// An OLE object, read here rather than by the library's whole-object read, which follows the
// chain of pages as far as it leads: a damaged chain that comes round in a circle would fill
// the memory. An object spread over pages declares its length, and is read no further.
std::string oleValue(MdbHandle *mdb, MdbColumn *col, size_t bufferSize, const char *table)
{
    unsigned char head[MDB_MEMO_OVERHEAD];
    std::memcpy(head, col->bind_ptr, MDB_MEMO_OVERHEAD);
    const uint32_t word = le32(head);
    const bool spread = (word & 0xf0000000u) == 0;
    if (spread && word > AccessStreamLimits::MaxValueBytes)
        fail(std::string("an object of table ") + table + " declares " + std::to_string(word) + " bytes, more than "
            + std::to_string(AccessStreamLimits::MaxValueBytes));
    std::string value;
    size_t len = mdb_ole_read(mdb, col, head, bufferSize);
    value.append(static_cast<const char *>(col->bind_ptr), len);
    while ((len = mdb_ole_read_next(mdb, col, head)) != 0) {
        if (value.size() + len > (spread ? word : AccessStreamLimits::MaxValueBytes))
            fail(std::string("an object of table ") + table + " runs on past its declared length");
        value.append(static_cast<const char *>(col->bind_ptr), len);
    }
    return value;
}

int64_t readI64(const unsigned char *p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return int64_t(v);
}

// The characters a text field holds: Jet 4 and later keep two bytes per character.
uint32_t textChars(MdbHandle *mdb, const MdbColumn *col)
{
    if (col->col_size == 0)
        return 255;
    return uint32_t(isJet3(mdb) ? col->col_size : col->col_size / 2);
}

void writeTable(MdbHandle *mdb, MdbCatalogEntry *entry)
{
    MdbTableDef *table = mdb_read_table(entry);
    if (!table)
        fail(std::string("cannot read the definition of table ") + entry->object_name);
    if (!mdb_read_columns(table))
        fail(std::string("cannot read the fields of table ") + entry->object_name);
    if (table->num_cols == 0 || table->num_cols > AccessStreamLimits::MaxFields || !table->columns
        || table->columns->len != table->num_cols)
        fail(std::string("table ") + entry->object_name + " declares " + std::to_string(table->num_cols)
            + " fields, which no Access table holds");
    // The rows do not depend on the indexes: an index definition the library cannot follow (an
    // index that lost a field, or numbered in a way it does not expect) leaves the table
    // without indexes, and the user is told.
    const std::string indexTrouble = libraryComplaints([&] { mdb_read_indices(table); });
    mdb_rewind_table(table);

    const unsigned ncols = table->num_cols;
    putU8('T');
    putStr(entry->object_name);
    putU32(table->num_rows);
    putU32(ncols);
    std::vector<MdbColumn *> cols(ncols);
    for (unsigned i = 0; i < ncols; ++i) {
        cols[i] = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        putStr(cols[i]->name);
        putU8(uint8_t(cols[i]->col_type));
        putU32(cols[i]->col_type == MDB_TEXT ? textChars(mdb, cols[i]) : uint32_t(cols[i]->col_size));
        putU8(uint8_t(cols[i]->col_prec));
        putU8(uint8_t(cols[i]->col_scale));
    }
    if (!indexTrouble.empty()) {
        putU8('W');
        putU8(1);
        putStr(firstLine(indexTrouble).substr(0, 200).c_str());
    }
    for (unsigned i = 0; indexTrouble.empty() && table->indices && i < table->num_idxs && i < table->indices->len; ++i) {
        const MdbIndex *idx = static_cast<MdbIndex *>(g_ptr_array_index(table->indices, i));
        // Type 2 entries are the far ends of relationships, not indexes of this table.
        if (idx->index_type == 2)
            continue;
        unsigned keys = 0;
        for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k)
            if (idx->key_col_num[k] >= 1 && unsigned(idx->key_col_num[k]) <= ncols)
                ++keys;
        if (keys == 0)
            continue;
        putU8('I');
        putStr(idx->name);
        putU8(idx->index_type == 1 ? 1 : 0);
        putU8((idx->flags & MDB_IDX_UNIQUE) || idx->index_type == 1 ? 1 : 0);
        putU32(keys);
        for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k)
            if (idx->key_col_num[k] >= 1 && unsigned(idx->key_col_num[k]) <= ncols) {
                putU32(uint32_t(idx->key_col_num[k] - 1));
                putU8(idx->key_col_order[k] ? 1 : 0);
            }
    }

    // OLE objects are read through a bound buffer, as the library wants; everything else is
    // taken from the row itself, so that a null stays apart from an empty text.
    std::vector<std::vector<char>> oleBuffers(ncols);
    for (unsigned i = 0; i < ncols; ++i)
        if (cols[i]->col_type == MDB_OLE) {
            oleBuffers[i].assign(MDB_BIND_SIZE * 64, 0);
            mdb_bind_column(table, int(i) + 1, oleBuffers[i].data(), nullptr);
        }

    std::vector<MdbField> fields(ncols);
    while (mdb_fetch_row(table)) {
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) != 0)
            fail(std::string("a row of table ") + entry->object_name + " cannot be found again");
        start &= 0x1fff;
        const int n = mdb_crack_row(table, start, size, fields.data());
        if (n < 0)
            fail(std::string("a row of table ") + entry->object_name + " is damaged");
        // Fields come in the row's storage order; put them back in table order.
        std::vector<const MdbField *> byColumn(ncols, nullptr);
        for (unsigned i = 0; i < ncols; ++i)
            if (fields[i].colnum >= 0 && unsigned(fields[i].colnum) < ncols)
                byColumn[fields[i].colnum] = &fields[i];
        putU8('R');
        for (unsigned c = 0; c < ncols; ++c) {
            const MdbField *f = byColumn[c];
            MdbColumn *col = cols[c];
            if (!f) {
                putU8(0);
                continue;
            }
            if (col->col_type == MDB_BOOL) {
                // A yes/no field keeps its value in the null mask: a set bit is Yes.
                const uint8_t v = f->is_null ? 0 : 1;
                putValue(&v, 1);
                continue;
            }
            if (f->is_null) {
                putU8(0);
                continue;
            }
            const unsigned char *p = mdb->pg_buf + f->start;
            const bool fits = f->start >= 0 && f->siz >= 0 && size_t(f->start) + size_t(f->siz) <= size_t(mdb->fmt->pg_size);
            if (!fits)
                fail(std::string("a value of table ") + entry->object_name + " lies outside its page");
            auto need = [&](int bytes) {
                if (f->siz < bytes)
                    fail(std::string("a value of table ") + entry->object_name + " is cut short");
            };
            switch (col->col_type) {
            case MDB_BYTE:
                need(1);
                putI64Value(p[0]);
                break;
            case MDB_INT:
                need(2);
                putI64Value(int16_t(uint16_t(p[0] | (p[1] << 8))));
                break;
            case MDB_LONGINT:
            case MDB_COMPLEX:
                need(4);
                putI64Value(int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)));
                break;
            case MDB_MONEY:
                need(8);
                putI64Value(readI64(p));
                break;
            case MDB_FLOAT: {
                need(4);
                float v;
                std::memcpy(&v, p, 4);
                putF64Value(double(v));
                break;
            }
            case MDB_DOUBLE:
            case MDB_DATETIME: {
                need(8);
                double v;
                std::memcpy(&v, p, 8);
                putF64Value(v);
                break;
            }
            case MDB_TEXT:
            case MDB_MEMO: {
                const std::string t = textValue(mdb, f->start, col->col_type, f->siz, entry->object_name);
                putValue(t.data(), t.size());
                break;
            }
            case MDB_REPID: {
                need(16);
                char *s = mdb_uuid_to_string(mdb->pg_buf, f->start);
                putValue(s, std::strlen(s));
                g_free(s);
                break;
            }
            case MDB_NUMERIC: {
                need(17);
                char *s = mdb_numeric_to_string(mdb, f->start, col->col_scale, col->col_prec);
                putValue(s, std::strlen(s));
                g_free(s);
                break;
            }
            case MDB_BINARY:
                putValue(p, size_t(f->siz));
                break;
            case MDB_OLE: {
                const std::string data = oleValue(mdb, col, oleBuffers[c].size(), entry->object_name);
                putValue(data.data(), data.size());
                break;
            }
            default: {
                const std::string t = textValue(mdb, f->start, col->col_type, f->siz, entry->object_name);
                putValue(t.data(), t.size());
                break;
            }
            }
        }
    }
    putU8('E');
    mdb_free_tabledef(table);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mdbread FILE\n");
        return 2;
    }
    // The library prints its complaints, some on standard output: that descriptor now leads to
    // standard error, and the stream goes out on a copy of the original.
    const int streamFd = dup(STDOUT_FILENO);
    if (streamFd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0 || !(g_out = fdopen(streamFd, "wb"))) {
        std::fprintf(stderr, "mdbread: cannot set up the output\n");
        return 2;
    }
    // Text arrives as UTF-8 whatever the caller's environment asks of the library.
    setenv("MDB_ICONV", "UTF-8", 1);
    MdbHandle *mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb)
        fail("the library cannot open the file");
    // Every text value is converted into a buffer of this size, so it is kept small; a memo
    // that fills it is converted again with more room (textValue).
    mdb_set_bind_size(mdb, size_t(1) << 16);
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        fail("the file's list of tables cannot be read");

    if (mdb->num_catalog > AccessStreamLimits::MaxTables)
        fail("the file's list of tables names " + std::to_string(mdb->num_catalog) + " objects, more than an Access file holds");
    std::vector<MdbCatalogEntry *> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        // Access keeps its own tables under names that begin MSys, not all of them flagged.
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry)
            && strncasecmp(entry->object_name, "MSys", 4) != 0)
            tables.push_back(entry);
    }
    uint64_t total = 0;
    for (MdbCatalogEntry *entry : tables)
        if (MdbTableDef *t = mdb_read_table(entry)) {
            total += t->num_rows;
            mdb_free_tabledef(t);
        }

    putBytes("PAPMDB1\n", 8);
    putU8('N');
    putU64(total);
    for (MdbCatalogEntry *entry : tables)
        writeTable(mdb, entry);
    putU8('Z');
    flushOut();
    std::fflush(g_out);
    mdb_close(mdb);
    return 0;
}
