#pragma once
// Builds one INSERT or UPDATE statement for a catalogue table from column names
// and ready-made value texts. Texts are quoted by doubling "'", so a statement
// built here is complete and runs without bound values.
#include "platform/datetime.h"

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
    void SetUpdateMode() { update_mode_ = true; }
    void SetInsertMode() { update_mode_ = false; }
    // For an update the caller appends its own condition (" where id=...").
    std::string GetSql() const;

private:
    std::vector<std::string> names_;
    std::vector<std::string> values_;
    bool update_mode_ = false;
    std::string table_;
    int32_t kind_ = 0;
};
