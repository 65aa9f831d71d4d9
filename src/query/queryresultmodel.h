#pragma once

// The rows of a search as the Query window's grid shows them: the header texts as the view's
// header, the records found, and the empty last row after them, which stepping through the
// images reaches before it beeps. Each record is kept as its list of cell texts, nothing more.

#include "query/querysql.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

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
    int recordCount() const { return int(m_rows.size()); }
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QueryColumn> m_columns;
    QList<QStringList> m_rows;
};
