#pragma once
// Reading tbljob back through the manager's catalogue module (the global `dm`),
// for the job editors' tests, and a fixture with that module open in a temporary
// data folder for the tests that need no window.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_error_sink.h"
#include "manager/base/tdm.h"
#include "support/test_support.h"

namespace halvora::test {

// Every column of the job's row as text; empty when there is no such row.
inline std::map<std::string, std::string> job_row(int id)
{
    std::map<std::string, std::string> values;
    auto q = dm->open_query("select * from tbljob where id=?", {id});
    if (!q || q->Eof()) return values;
    for (int i = 0; i < q->FieldCount(); ++i) values[q->FieldName(i)] = q->Field(i).AsString();
    return values;
}

inline int job_count()
{
    auto q = dm->open_query("select count(*) from tbljob");
    return q ? q->Field(0).AsInteger() : -1;
}

// The newest job's id. A save reopens the catalogue, so its insert id is gone by then.
inline int last_job_id()
{
    auto q = dm->open_query("select max(id) from tbljob");
    return q ? q->Field(0).AsInteger() : 0;
}

// The catalogue module open in a temporary data folder; catalogue errors are
// collected in `errors` instead of being shown. A saved job reopens at once.
class ManagerCatalogTest : public ::testing::Test {
protected:
    ManagerCatalogTest()
    {
        set_catalog_error_sink([this](const std::string& text) { errors.push_back(text); });
        module = std::make_unique<Tdm>();
        module->reopen_delay_ms = 0;
    }
    ~ManagerCatalogTest() override
    {
        module.reset();
        set_catalog_error_sink({});
    }

    int add_job(const std::string& name, int jobtype)
    {
        EXPECT_TRUE(dm->exec_sql("insert into tbljob (jobname, jobtype) values (?, ?)", {name, jobtype}));
        return static_cast<int>(dm->LastInsertId());
    }
    // The file the service's folder watch reloads on.
    std::string notice() const { return data.dataFolder() + "Schedule/schedule.ntf"; }

    ScopedDataFolder data;
    std::vector<std::string> errors;
    std::unique_ptr<Tdm> module;
};

}  // namespace halvora::test
