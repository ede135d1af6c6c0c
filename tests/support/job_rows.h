#pragma once
// Reading tbljob back through the manager's catalogue module (`dm`) in editor tests.
#include <map>
#include <string>

#include "manager/base/tdm.h"

namespace halvora::test {

// Every column of the row as text; empty when there is no such row.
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

}  // namespace halvora::test
