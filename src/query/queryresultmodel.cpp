/*
 * Packs the records of a search into blocks of bytes and serves them as a table model. appendRows
 * encodes a row into space from reserve and notes its position in m_records; cellText goes the
 * other way, walking the lengths from the record's start to the wanted column. rowCount reports
 * one row more than there are records, and that row reads as empty because cellText refuses its
 * index. The columns have to be set by reset before rows are added, since they decide how far a
 * short record is padded.
 */
#include "query/queryresultmodel.h"

#include <cstring>

namespace {

constexpr qsizetype kBlockBytes = 1 << 20;

// Writes n seven bits at a time, lowest first, with the high bit set on each byte but the last:
// 300 becomes 0xAC 0x02. out ends up just past the written bytes.
void putLength(char *&out, quint64 n)
{
    while (n >= 0x80) {
        *out++ = char(0x80 | (n & 0x7F));
        n >>= 7;
    }
    *out++ = char(n);
}

// Reverses putLength and leaves in at the byte after the length: 0xAC 0x02 gives 0x2C + (2 << 7) =
// 300. in must stand at the start of a length, as only a byte with a clear high bit ends the loop.
quint64 takeLength(const char *&in)
{
    quint64 n = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*in++);
        n |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return n;
    }
}

} // namespace

// Does not advance m_used: the caller adds what it really wrote. Space left over in the previous
// block when a new one is opened stays unused.
char *QueryResultModel::reserve(qsizetype bytes)
{
    if (m_blocks.empty() || m_used + bytes > m_blockSizes.back()) {
        // A record never spans blocks; one larger than a block gets a block of its own.
        const qsizetype size = std::max(kBlockBytes, bytes);
        m_blocks.push_back(std::make_unique<char[]>(size_t(size)));
        m_blockSizes.push_back(size);
        m_used = 0;
    }
    return m_blocks.back().get() + m_used;
}

// row must be below recordCount(); the empty last row has no entry here.
const char *QueryResultModel::recordStart(int row) const
{
    const RecordRef ref = m_records[size_t(row)];
    return m_blocks[size_t(ref >> 32)].get() + (ref & 0xFFFFFFFFu);
}

// Counts allocated memory, not text in use: whole blocks and the record list's capacity, so the
// bytes of removed rows are still included.
qsizetype QueryResultModel::storedBytes() const
{
    qsizetype total = qsizetype(m_records.capacity() * sizeof(RecordRef));
    for (qsizetype size : m_blockSizes)
        total += size;
    return total;
}

void QueryResultModel::reset(const QList<QueryColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_records = {};
    m_blocks.clear();
    m_blockSizes.clear();
    m_used = 0;
    endResetModel();
}

void QueryResultModel::clear()
{
    // Without columns rowCount gives 0, so even the empty last row disappears.
    reset({});
}

void QueryResultModel::appendRows(const QList<QStringList> &rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_records.size());
    // The new rows go in where the empty last row stood, which moves down: with 3 records and 2
    // new ones, rows 3 and 4 are inserted.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    QList<QByteArray> cells;
    for (const QStringList &row : rows) {
        cells.clear();
        qsizetype bytes = 0;
        for (const QString &cell : row) {
            cells << cell.toUtf8();
            // Ten bytes are the most putLength needs for a 64-bit number in groups of seven bits.
            bytes += cells.last().size() + 10;
        }
        char *out = reserve(bytes);
        char *const start = out;
        // The reference is built after reserve, which may have opened a new block and set m_used
        // back to 0.
        m_records.push_back((RecordRef(m_blocks.size() - 1) << 32) | RecordRef(m_used));
        for (const QByteArray &c : std::as_const(cells)) {
            putLength(out, quint64(c.size()));
            std::memcpy(out, c.constData(), size_t(c.size()));
            out += c.size();
        }
        // A record's cell count is its columns'; fewer cells read as empty ones.
        for (qsizetype k = row.size(); k < m_columns.size(); ++k)
            putLength(out, 0);
        m_used += out - start;
    }
    endInsertRows();
}

void QueryResultModel::removeDataRows(int first, int count)
{
    if (first < 0 || first >= recordCount() || count <= 0)
        return;
    // Clips the range at the last record: with 10 records, first 8 and count 5 remove two.
    count = std::min(count, recordCount() - first);
    beginRemoveRows({}, first, first + count - 1);
    // The text stays in its block until the next search; only the record goes.
    m_records.erase(m_records.begin() + first, m_records.begin() + first + count);
    endRemoveRows();
}

QString QueryResultModel::cellText(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= m_columns.size())
        return QString();
    const char *in = recordStart(row);
    // The right side of += is evaluated first, so in already stands behind the length when the
    // cell's size is added to it.
    for (int k = 0; k < column; ++k)
        in += takeLength(in);
    const auto size = qsizetype(takeLength(in));
    return QString::fromUtf8(in, size);
}

int QueryResultModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || m_columns.isEmpty())
        return 0;
    return recordCount() + 1;
}

int QueryResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return cellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && m_columns.value(index.column()).rightAligned)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant QueryResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].header;
    if (role == Qt::TextAlignmentRole && m_columns[section].rightAligned)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}
