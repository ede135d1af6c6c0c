#include "catalog/sqlmaker.h"
#include "platform/text_utils.h"

TSqlMaker::TSqlMaker(const std::string& table, int32_t kind) : table_(table), kind_(kind) {}

void TSqlMaker::Clear()
{
    names_.clear();
    values_.clear();
    bound_.clear();
    update_mode_ = false;
}

void TSqlMaker::AddField(const std::string& name, const std::string& value) { SetColumn(name, value, std::nullopt); }

void TSqlMaker::AddValue(const std::string& name, SqlValue value) { SetColumn(name, "?", std::move(value)); }

void TSqlMaker::SetColumn(const std::string& name, const std::string& value, std::optional<SqlValue> bound)
{
    const std::string column = kind_ == 0 ? "[" + name + "]" : name;
    for (size_t i = 0; i < names_.size(); ++i)
        if (same_text_nocase(names_[i], column)) {
            values_[i] = value;
            bound_[i] = std::move(bound);
            return;
        }
    names_.push_back(column);
    values_.push_back(value);
    bound_.push_back(std::move(bound));
}

SqlValues TSqlMaker::Values() const
{
    SqlValues values;
    for (const auto& value : bound_)
        if (value) values.push_back(*value);
    return values;
}

void TSqlMaker::AddString(const std::string& name, const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    quoted += '\'';
    AddField(name, quoted);
}

void TSqlMaker::AddInteger(const std::string& name, int32_t value) { AddField(name, std::to_string(value)); }

void TSqlMaker::AddDateTime(const std::string& name, TDateTime value)
{
    // The catalogue keeps dates as this one text form, so order and comparison
    // by text are chronological.
    if (kind_ == 0) AddString(name, DateTimeText(value));
}

std::string TSqlMaker::GetSql() const
{
    if (!update_mode_) {
        std::string columns, values;
        for (size_t i = 0; i < names_.size(); ++i) {
            if (i) {
                columns += ',';
                values += ',';
            }
            columns += names_[i];
            values += values_[i];
        }
        return "insert into " + table_ + " (" + columns + ") values (" + values + ")";
    }
    std::string pairs;
    for (size_t i = 0; i < names_.size(); ++i) pairs += (i ? "," : " set ") + names_[i] + "=" + values_[i];
    return "update " + table_ + " " + pairs;
}
