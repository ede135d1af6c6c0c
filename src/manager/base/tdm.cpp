/*
 * Implements the manager's catalogue module around one connection. The constructor makes the first
 * instance the global `dm`, moves an old catalogue file, then opens it. Queries and statements go
 * to the catalogue helpers together with the error reporter. A job save closes the connection,
 * writes the schedule notice and opens the connection again.
 */
#include "manager/base/tdm.h"

#include "backupset/stream.h"
#include "catalog/catalog_error_sink.h"
#include "catalog/catalog_location.h"
#include "catalog/catalog_schema.h"
#include "catalog/catalog_statement.h"
#include "platform/data_folder.h"
#include "platform/datetime.h"
#include "platform/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

Tdm* dm = nullptr;

Tdm::Tdm()
{
    // A second Tdm leaves `dm` pointing at the first one, and its destructor leaves `dm` alone.
    if (!dm) dm = this;
    // The move runs before the open, so that the open finds the file in the data folder.
    move_old_catalog();
    OpenCatalog();
}

Tdm::~Tdm()
{
    CloseCatalog();
    if (dm == this) dm = nullptr;
}

bool Tdm::OpenCatalog()
{
    conn.Close();
    CatalogOpenError error;
    if (open_catalog_file(conn, catalog_path(), error)) return true;
    report_catalog_error(error.text());
    return false;
}

void Tdm::CloseCatalog() { conn.Close(); }

std::unique_ptr<TSqliteQuery> Tdm::open_query(const std::string& sql, const SqlValues& values)
{
    return query_catalog(conn, sql, values, report_catalog_error);
}

bool Tdm::exec_sql(const std::string& sql, const SqlValues& values)
{
    return execute_catalog(conn, sql, values, report_catalog_error);
}

std::optional<std::string> Tdm::delete_row(const std::string& table, int32_t id, const std::string& failure)
{
    // Only the id is bound. The table name is joined into the text, so `table` must come from
    // code. For example, table "tbljob" with id 7 gives `failure` followed by "delete from tbljob
    // where id=7".
    const std::string statement = "delete from " + table + " where id=";
    if (exec_sql(statement + "?", {id})) return std::nullopt;
    return failure + statement + std::to_string(id);
}

int Tdm::field_as_int(const TSqliteQuery& query, const std::string& name)
{
    return query.FieldByName(name).AsInteger();
}

std::string Tdm::field_as_string(const TSqliteQuery& query, const std::string& name)
{
    std::string text = query.FieldByName(name).AsString();
    std::replace(text.begin(), text.end(), '\x01', '\'');
    return text;
}

bool Tdm::reopen_catalog()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(reopen_delay_ms));
    return OpenCatalog();
}

bool Tdm::notify_schedule_changed()
{
    const std::string path = get_shared_data_path(std::string(kDataSubPath) + "/Schedule") + "schedule.ntf";
    const std::string line = "Schedule changed on: " + DateTimeText(Now()) + "\r\n";
    // Rewritten in place, not renamed over: the service watches for a closed write.
    const int fd = open_for_writing(path, false, 0660);
    bool ok = fd >= 0 && write_all(fd, line.data(), line.size());
    // errno is saved before close_fd can change it. If the open failed, it holds the open's error.
    const int error = errno;
    if (fd >= 0 && !close_fd(fd)) ok = false;
    if (!ok) report_catalog_error("Cannot create file \"" + path + "\". " + system_error_text(error));
    return ok;
}

bool Tdm::job_saved()
{
    close_catalog();
    const bool noticed = notify_schedule_changed();
    // reopen_catalog is evaluated first, so it runs even when the notice failed. The result is
    // true only when both succeeded.
    return reopen_catalog() && noticed;
}
