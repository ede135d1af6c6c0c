/*
 * Collects bracketed column names with their values and turns them into one parameterised INSERT,
 * or into an UPDATE of a single row once an id is set. names_ and values_ stay aligned by index,
 * so the "?" marks of GetSql and the list from Values match position for position, with the update
 * id appended last.
 */
#include "catalog/sqlmaker.h"
#include "platform/text_utils.h"

TSqlMaker::TSqlMaker(const std::string& table) : table_(table) {}

void TSqlMaker::Clear()
{
    names_.clear();
    values_.clear();
    update_id_.reset();
}

void TSqlMaker::AddValue(const std::string& name, SqlValue value)
{
    // Names are bracketed before the comparison, so "JobName" and "jobname" match the same column
    // and the later value wins.
    const std::string column = "[" + name + "]";
    for (size_t i = 0; i < names_.size(); ++i)
        if (same_text_nocase(names_[i], column)) {
            values_[i] = std::move(value);
            return;
        }
    names_.push_back(column);
    values_.push_back(std::move(value));
}

SqlValues TSqlMaker::Values() const
{
    SqlValues values(values_.begin(), values_.end());
    if (update_id_) values.push_back(*update_id_);
    return values;
}

std::string TSqlMaker::GetSql() const
{
    if (!update_id_) {
        std::string columns, marks;
        for (size_t i = 0; i < names_.size(); ++i) {
            columns += (i ? "," : "") + names_[i];
            marks += i ? ",?" : "?";
        }
        return "insert into " + table_ + " (" + columns + ") values (" + marks + ")";
    }
    std::string pairs;
    // Example with columns a and b, table tbljob and id 7: "update tbljob  set [a]=?,[b]=? where
    // id=?", with the values a, b, 7.
    for (size_t i = 0; i < names_.size(); ++i) pairs += (i ? "," : " set ") + names_[i] + "=?";
    return "update " + table_ + " " + pairs + " where id=?";
}
