/*
 * Wraps the MySQL C client for short management exchanges. Every reading call goes through
 * query_result, which writes "MySQL: <what>: <reason>" into the caller's error only on failure.
 * The row helpers then hand over first columns as strings built from the fetched lengths, and each
 * public reader frees its result before returning. The create and drop helpers first list all
 * databases and compare names exactly, then send their statement with the name passed through
 * quote_mysql_identifier. list_tables changes the selected database for every later call on the
 * connection.
 */
#include "mysqlclient/mysql_client.h"

#include "mysqlclient/client_call.h"
#include "platform/text_utils.h"

#include <mysqld_error.h>

#include <algorithm>
#include <charconv>
#include <mutex>

namespace {

// The result of a reading statement, or null with `error` made of `what` and the
// reason. Results are buffered, so a read failure shows here and never cuts a row
// loop short.
MYSQL_RES* query_result(MYSQL* mysql, const char* sql, const std::string& what, std::string& error)
{
    std::string why;
    MYSQL_RES* result = run_client_query(mysql, sql, why);
    // On success `error` is left as the caller passed it.
    if (!result) error = "MySQL: " + what + ": " + why + "\n";
    return result;
}

// Calls `take` with the first column of each row where it is not null.
template <typename Take>
void for_each_first_column(MYSQL_RES* result, Take take)
{
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // A NULL value is skipped without ending the loop.
        if (!row[0]) continue;
        // The lengths give the exact byte count, so a value that holds a zero byte is kept whole.
        const unsigned long* lengths = mysql_fetch_lengths(result);
        // A false answer from take stops fetching; the rows left over stay in the result until the
        // caller frees it.
        if (!take(std::string(row[0], lengths[0]))) break;
    }
}

void append_first_columns(MYSQL_RES* result, std::vector<std::string>& names)
{
    // names is appended to, never cleared, so earlier entries stay in front.
    for_each_first_column(result, [&](std::string value) {
        names.push_back(std::move(value));
        return true;
    });
}

bool database_exists(MYSQL* mysql, const std::string& name, bool& exists, std::string& error)
{
    std::vector<std::string> names;
    // A failed listing returns false and leaves exists untouched.
    if (!list_databases(mysql, names, error)) return false;
    exists = std::find(names.begin(), names.end(), name) != names.end();
    return true;
}

bool run_statement(MYSQL* mysql, const std::string& sql, const std::string& what, std::string& error)
{
    std::string why;
    if (run_client_statement(mysql, sql, TStatementKind::kChanges, why)) return true;
    error = "MySQL: " + what + ": " + why + "\n";
    return false;
}

}  // namespace

void mysql_client_library_init()
{
    static std::once_flag once;
    // Later calls return at once without touching the library.
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

MYSQL* connect_mysql(MYSQL_CONNECT_PARAM& param) { return open_client_connection(param); }

void close_mysql(MYSQL* mysql) { close_client_connection(mysql); }

bool list_databases(MYSQL* mysql, std::vector<std::string>& names, std::string& error)
{
    // What the library's own listing sends, through a call that a stop can end.
    MYSQL_RES* result = query_result(mysql, "SHOW DATABASES", "Cannot list databases", error);
    if (!result) return false;
    append_first_columns(result, names);
    mysql_free_result(result);
    return true;
}

bool list_tables(MYSQL* mysql, const std::string& database, std::vector<std::string>& names, std::string& error)
{
    std::string why;
    if (!select_client_database(mysql, database, why)) {
        error = "MySQL: Cannot connect to db " + database + ": " + why + "\n";
        return false;
    }
    MYSQL_RES* result = query_result(mysql, "SHOW TABLES", "Cannot list tables in " + database, error);
    if (!result) return false;
    append_first_columns(result, names);
    mysql_free_result(result);
    return true;
}

int parse_server_version(const std::string& text)
{
    const std::string numbers = text.substr(0, text.find('-'));
    const char* pos = numbers.data();
    const char* end = pos + numbers.size();
    int part[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos == end || *pos != '.') return 0;
            ++pos;
        }
        // from_chars fails on a missing or out-of-range number, and anything after the third
        // number is ignored, so "8.0.34a" still gives 8034.
        auto [next, ec] = std::from_chars(pos, end, part[i]);
        if (ec != std::errc() || part[i] < 0) return 0;
        pos = next;
    }
    // long long keeps the sum from overflowing, and a result beyond the int range gives 0;
    // "5.7.30-log" is cut at "-" and gives 5000 + 700 + 30 = 5730.
    const long long version = part[0] * 1000LL + part[1] * 100LL + part[2];
    return version > 0x7fffffff ? 0 : static_cast<int>(version);
}

std::string get_server_version(MYSQL* mysql, int& version, std::string& error)
{
    version = 0;
    MYSQL_RES* result = query_result(mysql, "select version() as v", "no version data", error);
    if (!result) return "0";
    std::string text = "0";
    // Only the first non-null value is read; with none, "0" comes back with version 0 and no error
    // text.
    for_each_first_column(result, [&](const std::string& value) {
        text = trim_text(value);
        version = parse_server_version(text);
        return false;
    });
    mysql_free_result(result);
    return text;
}

bool get_privileges(MYSQL* mysql, std::string& privileges, std::string& error)
{
    MYSQL_RES* result = query_result(mysql, "show privileges", "no privileges data", error);
    if (!result) return false;
    for_each_first_column(result, [&](const std::string& value) {
        if (!privileges.empty()) privileges += ",";
        privileges += trim_text(value);
        return true;
    });
    mysql_free_result(result);
    // The final "," is only added after at least one privilege, so an empty answer leaves the text
    // as it was.
    if (!privileges.empty()) privileges += ",";
    return true;
}

bool create_database_if_missing(MYSQL* mysql, const std::string& name, std::string& error)
{
    bool exists = false;
    if (!database_exists(mysql, name, exists, error)) return false;
    if (exists) return true;
    return run_statement(mysql, "create database " + quote_mysql_identifier(name), "Cannot create database " + name,
                         error);
}

bool drop_database_if_exists(MYSQL* mysql, const std::string& name, std::string& error, bool* dropped)
{
    // Cleared first, so it is false on every failure path.
    if (dropped != nullptr) *dropped = false;
    bool exists = false;
    if (!database_exists(mysql, name, exists, error)) return false;
    if (!exists) return true;
    if (!run_statement(mysql, "drop database " + quote_mysql_identifier(name), "Cannot drop database " + name, error))
        return false;
    if (dropped != nullptr) *dropped = true;
    return true;
}

bool may_create_database_again(MYSQL* mysql, const std::string& name, std::string& error)
{
    bool exists = false;
    if (!database_exists(mysql, name, exists, error)) return false;
    if (!exists) return true;
    // The server checks the right to create before it waits for the database's lock
    // and looks for it, and leaves an existing one as it is. A database another
    // session holds has answered once the wait began: the wait is left to the drop.
    MYSQL_RES* result = query_result(mysql, "select @@session.lock_wait_timeout", "Cannot read the lock wait", error);
    if (!result) return false;
    std::string saved;
    for_each_first_column(result, [&](const std::string& value) {
        saved = value;
        return false;
    });
    mysql_free_result(result);
    // Only an all-digit value is pasted back into the set statement; anything else restores the
    // server default.
    if (saved.empty() || saved.find_first_not_of("0123456789") != std::string::npos) saved = "DEFAULT";
    // One second bounds the wait when another session holds the database's lock.
    if (!run_statement(mysql, "set session lock_wait_timeout = 1", "Cannot set the lock wait", error)) return false;
    bool may = run_statement(mysql, "create database if not exists " + quote_mysql_identifier(name),
                             "Cannot create database " + name, error);
    // mysql_errno still holds the failed create's code here; a lock-wait timeout counts as
    // allowed, though `error` keeps its message.
    may = may || mysql_errno(mysql) == ER_LOCK_WAIT_TIMEOUT;
    std::string restore_error;
    // The restore reports into its own text, and a failing restore replaces the answer with its
    // reason and false, leaving the one-second wait set on the session.
    if (!run_statement(mysql, "set session lock_wait_timeout = " + saved, "Cannot set the lock wait", restore_error)) {
        error = restore_error;
        return false;
    }
    return may;
}

std::string quote_mysql_identifier(const std::string& name)
{
    // Example: a`b becomes `a``b`.
    std::string quoted = "`";
    for (char c : name) {
        if (c == '`') quoted += '`';
        quoted += c;
    }
    return quoted + "`";
}
