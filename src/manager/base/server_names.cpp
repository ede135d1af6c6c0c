#include "manager/base/server_names.h"

#include "manager/base/tdm.h"

bool load_server_names(std::vector<std::string>& names)
{
    names.clear();
    auto q = dm->open_query("select servername from tblserver order by servername");
    if (!q) return false;
    for (; !q->Eof(); q->Next()) names.push_back(Tdm::field_as_string(*q, "servername"));
    return true;
}
