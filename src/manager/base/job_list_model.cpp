/*
 * Presents job list rows as a Qt table model. SetRows resets the whole model, SortRows reorders
 * the rows in place and moves the persistent indexes with them, and RemoveRow drops one row with
 * remove notifications, so views keep their selection across sorts and deletes.
 */
#include "manager/base/job_list_model.h"

#include <numeric>

TJobListModel::TJobListModel(std::vector<TJobColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
}

int TJobListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TJobListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TJobListModel::data(const QModelIndex& index, int role) const
{
    // Roles other than display give an empty variant, so views draw plain text only.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const std::vector<std::string>& texts = rows_[index.row()].texts;
    // A row with fewer texts than columns shows an empty cell instead of reading past its texts.
    if (static_cast<size_t>(index.column()) >= texts.size()) return QString();
    return QString::fromStdString(texts[index.column()]);
}

QVariant TJobListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(columns_[section].caption);
}

void TJobListModel::SetRows(std::vector<TJobListRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TJobListModel::SortRows(const TJobListSort& sort)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // order lists the old row numbers in their new order, and new_row is its inverse, mapping each
    // old row to its new one. Example: ids 3,1,2 sorted ascending give order 1,2,0 and new_row
    // 2,0,1.
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return sort.Compare(rows_[a], rows_[b]) < 0; });
    std::vector<int> new_row(rows_.size());
    std::vector<TJobListRow> sorted;
    sorted.reserve(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        new_row[order[i]] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    // Persistent indexes still carry the old row numbers here, so they are mapped through new_row
    // before layoutChanged is emitted.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) after.append(this->index(new_row[index.row()], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TJobListModel::RemoveRow(int row)
{
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

int32_t TJobListModel::JobId(int row) const { return row >= 0 && row < rowCount() ? rows_[row].id : 0; }

int TJobListModel::RowOfJob(int32_t id) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return static_cast<int>(i);
    return -1;
}
