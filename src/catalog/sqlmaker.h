#pragma once
// Builds one INSERT or UPDATE statement for a catalogue table from column names
// and their values. Every value travels bound: the statement holds "?" in its
// place, and Values() gives them in the order of the marks.
//
//   maker.AddValue("jobname", name);              // ... [jobname]=? ...
//   dm->exec_sql(maker.GetSql(), maker.Values());
#include "platform/sqlite_db.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TSqlMaker {
public:
    explicit TSqlMaker(const std::string& table);

    void Clear();
    // A column named again, in any case, keeps its place and takes the new value.
    void AddValue(const std::string& name, SqlValue value);
    // Updates the row `id`: the statement ends in its own "where id=?", whose
    // value comes last in Values().
    void SetUpdateMode(int64_t id) { update_id_ = id; }
    void SetInsertMode() { update_id_.reset(); }
    std::string GetSql() const;
    SqlValues Values() const;

private:
    std::vector<std::string> names_;
    std::vector<SqlValue> values_;
    std::optional<int64_t> update_id_;
    std::string table_;
};
