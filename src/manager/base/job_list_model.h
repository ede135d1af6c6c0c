#pragma once
// The rows of a job list page as a table model: the column captions and texts of
// job_list, the page's own three-click sort, and one row's removal after a delete.
#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "manager/base/job_list.h"

// No signals of its own, so no meta-object: the base library has no moc step.
class TJobListModel : public QAbstractTableModel {
public:
    explicit TJobListModel(std::vector<TJobColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::vector<TJobColumn>& Columns() const { return columns_; }
    // Replaces every row; the rows stand in the order given.
    void SetRows(std::vector<TJobListRow> rows);
    // Reorders the rows; selections and other persistent indexes follow their rows.
    void SortRows(const TJobListSort& sort);
    void RemoveRow(int row);

    // The job id of a row; 0 outside the rows.
    int32_t JobId(int row) const;
    // The row of a job id; -1 when no row has it.
    int RowOfJob(int32_t id) const;
    const TJobListRow& Row(int row) const { return rows_.at(row); }

private:
    std::vector<TJobColumn> columns_;
    std::vector<TJobListRow> rows_;
};
