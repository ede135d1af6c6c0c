#include "mysqlclient/mysql_client.h"

#include "platform/text_utils.h"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace {

const char* optional_text(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

std::string library_error(MYSQL* mysql) { return mysql_error(mysql); }

// The result of `sql`, or null with the library's error pending. Results are
// buffered, so a read failure shows here and never cuts a row loop short.
MYSQL_RES* query_result(MYSQL* mysql, const char* sql)
{
    if (mysql_query(mysql, sql) != 0) return nullptr;
    return mysql_store_result(mysql);
}

// Calls `take` with the first column of each row where it is not null.
template <typename Take>
void for_each_first_column(MYSQL_RES* result, Take take)
{
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        if (!row[0]) continue;
        const unsigned long* lengths = mysql_fetch_lengths(result);
        if (!take(std::string(row[0], lengths[0]))) break;
    }
}

void append_first_columns(MYSQL_RES* result, std::vector<std::string>& names)
{
    for_each_first_column(result, [&](std::string value) {
        names.push_back(std::move(value));
        return true;
    });
}

bool database_exists(MYSQL* mysql, const std::string& name, bool& exists, std::string& error)
{
    std::vector<std::string> names;
    if (!list_databases(mysql, names, error)) return false;
    exists = std::find(names.begin(), names.end(), name) != names.end();
    return true;
}

bool run_statement(MYSQL* mysql, const std::string& sql, const std::string& what, std::string& error)
{
    if (mysql_real_query(mysql, sql.data(), sql.size()) == 0) return true;
    error = "MySQL: " + what + ": " + library_error(mysql) + "\n";
    return false;
}

}  // namespace

void mysql_client_library_init()
{
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

MYSQL* connect_mysql(MYSQL_CONNECT_PARAM& param)
{
    param.error.clear();
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) {
        param.error = "MySQL error: Out of memory\n";
        return nullptr;
    }
    if (param.connect_timeout) mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &param.connect_timeout);
    if (param.read_timeout) mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &param.read_timeout);
    if (param.ssl) {
        if (mysql_ssl_set(mysql, optional_text(param.key_path), optional_text(param.cert_path),
                          optional_text(param.ca_path), optional_text(param.pem_path),
                          optional_text(param.cipher)) != 0) {
            param.error = "MySQL error: " + library_error(mysql) + "\n";
            mysql_close(mysql);
            return nullptr;
        }
        // Without this the library talks to any certificate, or falls back to
        // plain text, and "SSL" would promise what it does not deliver.
        my_bool verify = 1;
        mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    }
    if (!mysql_real_connect(mysql, param.host.c_str(), param.user.c_str(), param.password.c_str(), nullptr,
                            static_cast<unsigned>(param.port), nullptr, 0)) {
        param.error = "MySQL error: " + library_error(mysql) + "\n";
        mysql_close(mysql);
        return nullptr;
    }
    if (param.ssl && !mysql_get_ssl_cipher(mysql)) {
        param.error = "MySQL error: The server did not accept an encrypted connection\n";
        mysql_close(mysql);
        return nullptr;
    }
    return mysql;
}

void close_mysql(MYSQL* mysql)
{
    if (mysql) mysql_close(mysql);
}

bool list_databases(MYSQL* mysql, std::vector<std::string>& names, std::string& error)
{
    MYSQL_RES* result = mysql_list_dbs(mysql, nullptr);
    if (!result) {
        error = "MySQL: Cannot list databases: " + library_error(mysql) + "\n";
        return false;
    }
    append_first_columns(result, names);
    mysql_free_result(result);
    return true;
}

bool list_tables(MYSQL* mysql, const std::string& database, std::vector<std::string>& names, std::string& error)
{
    if (mysql_select_db(mysql, database.c_str()) != 0) {
        error = "MySQL: Cannot connect to db " + database + ": " + library_error(mysql) + "\n";
        return false;
    }
    MYSQL_RES* result = mysql_list_tables(mysql, nullptr);
    if (!result) {
        error = "MySQL: Cannot list tables in " + database + ": " + library_error(mysql) + "\n";
        return false;
    }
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
        auto [next, ec] = std::from_chars(pos, end, part[i]);
        if (ec != std::errc() || part[i] < 0) return 0;
        pos = next;
    }
    const long long version = part[0] * 1000LL + part[1] * 100LL + part[2];
    return version > 0x7fffffff ? 0 : static_cast<int>(version);
}

std::string get_server_version(MYSQL* mysql, int& version, std::string& error)
{
    version = 0;
    MYSQL_RES* result = query_result(mysql, "select version() as v");
    if (!result) {
        error = "MySQL: no version data: " + library_error(mysql) + "\n";
        return "0";
    }
    std::string text = "0";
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
    MYSQL_RES* result = query_result(mysql, "show privileges");
    if (!result) {
        error = "MySQL: no privileges data: " + library_error(mysql) + "\n";
        return false;
    }
    for_each_first_column(result, [&](const std::string& value) {
        if (!privileges.empty()) privileges += ",";
        privileges += trim_text(value);
        return true;
    });
    mysql_free_result(result);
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

bool drop_database_if_exists(MYSQL* mysql, const std::string& name, std::string& error)
{
    bool exists = false;
    if (!database_exists(mysql, name, exists, error)) return false;
    if (!exists) return true;
    return run_statement(mysql, "drop database " + quote_mysql_identifier(name), "Cannot drop database " + name, error);
}

std::string quote_mysql_identifier(const std::string& name)
{
    std::string quoted = "`";
    for (char c : name) {
        if (c == '`') quoted += '`';
        quoted += c;
    }
    return quoted + "`";
}
