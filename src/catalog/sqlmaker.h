#pragma once
// Builds one INSERT or UPDATE statement for a catalogue table from column names
// and ready-made value texts. Texts are quoted by doubling "'", so a statement
// built with the typed adders is complete and runs without bound values.
// AddValue puts a "?" in the statement instead and keeps the value for binding:
//
//   maker.AddValue("jobname", name);              // ... [jobname]=? ...
//   dm->exec_sql(maker.GetSql(), maker.Values());
#include "platform/datetime.h"
#include "platform/sqlite_db.h"

#include <optional>

#include <cstdint>
#include <string>
#include <vector>

class TSqlMaker {
public:
    TSqlMaker(const std::string& table, int32_t kind = 0);

    void Clear();
    void AddField(const std::string& name, const std::string& value);
    void AddString(const std::string& name, const std::string& text);
    void AddInteger(const std::string& name, int32_t value);
    void AddDateTime(const std::string& name, TDateTime value);
    // The column's value travels bound: the statement holds "?" in its place.
    void AddValue(const std::string& name, SqlValue value);
    void SetUpdateMode() { update_mode_ = true; }
    void SetInsertMode() { update_mode_ = false; }
    // For an update the caller appends its own condition (" where id=...").
    std::string GetSql() const;
    // The bound values of the statement, in the order of their "?" marks.
    SqlValues Values() const;

private:
    void SetColumn(const std::string& name, const std::string& value, std::optional<SqlValue> bound);

    std::vector<std::string> names_;
    std::vector<std::string> values_;
    std::vector<std::optional<SqlValue>> bound_;  // by column; set for AddValue
    bool update_mode_ = false;
    std::string table_;
    int32_t kind_ = 0;
};
