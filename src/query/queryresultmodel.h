#pragma once

// The rows of a search as the Query window's grid shows them: the header texts as the view's
// header, the records found, and the empty last row after them, which stepping through the
// images reaches before it beeps.
//
// A result may hold a million records, so cells are not kept as strings (a list of strings
// costs several times its text): each record is its cells' UTF-8, each cell after its length,
// packed into large blocks, and a record is found by the position of its first byte.

#include "query/querysql.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

class QueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Starts a new result with these columns and no records (the empty last row only).
    void reset(const QList<QueryColumn> &columns);
    // Empties everything, columns included (the grid before the first search).
    void clear();
    // Adds records before the empty last row.
    void appendRows(const QList<QStringList> &rows);
    // Removes model rows; the empty last row stays.
    void removeDataRows(int first, int count);

    const QList<QueryColumn> &columns() const { return m_columns; }
    int recordCount() const { return int(m_records.size()); }
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Bytes held for the records, for measuring what a result costs.
    qsizetype storedBytes() const;

private:
    // Where a record begins: block number in the high bits, offset in the block in the low 32.
    using RecordRef = quint64;
    const char *recordStart(int row) const;
    char *reserve(qsizetype bytes);

    QList<QueryColumn> m_columns;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<qsizetype> m_blockSizes;
    qsizetype m_used = 0; // bytes used in the last block
    std::vector<RecordRef> m_records;
};
