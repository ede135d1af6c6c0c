/*
 * Reads tblserver for the manager's lists through the shared dm module: names alone, list rows, a
 * count, and deletion by id. Each list reader clears its output first, so a failed query leaves an
 * empty list.
 */
#include "manager/base/server_names.h"

#include "manager/base/manager_texts.h"
#include "manager/base/tdm.h"

bool load_server_names(std::vector<std::string>& names)
{
    names.clear();
    auto q = dm->open_query("select servername from tblserver order by servername");
    if (!q) return false;
    // The cursor advances row by row until Eof, and each row adds its name in query order.
    for (; !q->Eof(); q->Next()) names.push_back(Tdm::field_as_string(*q, "servername"));
    return true;
}

bool load_server_rows(std::vector<TServerListRow>& rows)
{
    rows.clear();
    auto q = dm->open_query("select id, servername, dbhost, port, dbuser from tblserver order by servername");
    if (!q) return false;
    for (; !q->Eof(); q->Next())
        rows.push_back({Tdm::field_as_int(*q, "id"), Tdm::field_as_string(*q, "servername"),
                        Tdm::field_as_string(*q, "dbhost"), Tdm::field_as_string(*q, "port"),
                        Tdm::field_as_string(*q, "dbuser")});
    return true;
}

std::optional<int64_t> count_servers()
{
    auto q = dm->open_query("select count(*) as rc from tblserver");
    if (!q) return std::nullopt;
    // count(*) without grouping always returns one row, so the field is read without an Eof check.
    return Tdm::field_as_int(*q, "rc");
}

std::optional<std::string> delete_server(int32_t id)
{
    return dm->delete_row("tblserver", id, mtext::kServerDeleteFailed);
}
