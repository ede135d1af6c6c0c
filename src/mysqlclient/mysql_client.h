#pragma once
// Short management talks with a MySQL server through the C client library:
// testing a connection, listing databases and tables, reading the version and
// privileges, and creating or dropping a database before a restore or sync.
// Dumps and restores never pass through here; they run the command-line tools.
#include <mysql.h>

#include <string>
#include <vector>

class TStopEvent;

// Filled by every caller before connecting; `error` is written by connect_mysql.
struct MYSQL_CONNECT_PARAM {
    std::string host;
    std::string user;
    std::string password;
    bool ssl = false;
    std::string key_path;
    std::string cert_path;
    std::string ca_path;
    std::string pem_path;  // given to the library as the CA folder
    std::string cipher;
    int port = 0;
    // Seconds, 0 for no limit (client_timeouts.h has the programs' own). Whoever
    // waits for a server sets both, so a silent server cannot hold it for ever.
    unsigned connect_timeout = 0;  // the connection, the server's greeting and the login
    unsigned read_timeout = 0;     // each wait of a call that only reads
    // Ends every call on the connection at once, and refuses every later one; a
    // statement that the server may still be running is ended there first.
    const TStopEvent* stop = nullptr;
    std::string error;
    bool no_answer = false;  // with `error`: the server did not answer within the connect timeout
};

// Must run once before any thread starts: the client library's global set-up
// is not thread-safe. Programs call it first thing in main.
void mysql_client_library_init();

// A handle owned by the caller until close_mysql, or null with param.error set.
MYSQL* connect_mysql(MYSQL_CONNECT_PARAM& param);
void close_mysql(MYSQL* mysql);

bool list_databases(MYSQL* mysql, std::vector<std::string>& names, std::string& error);
// Leaves `database` selected on the connection.
bool list_tables(MYSQL* mysql, const std::string& database, std::vector<std::string>& names, std::string& error);

// major * 1000 + minor * 100 + patch from a version text such as "5.7.30-log";
// 0 when the text does not start with three numbers.
int parse_server_version(const std::string& text);
// Returns the trimmed version text ("0" on failure) and its number in `version`.
std::string get_server_version(MYSQL* mysql, int& version, std::string& error);

// Appends the server's privileges, each followed by ",", to `privileges`.
bool get_privileges(MYSQL* mysql, std::string& privileges, std::string& error);

bool create_database_if_missing(MYSQL* mysql, const std::string& name, std::string& error);
// `dropped`, when given, tells whether a database was there and is gone.
bool drop_database_if_exists(MYSQL* mysql, const std::string& name, std::string& error, bool* dropped = nullptr);
// Whether the user could create the database `name` again once it is dropped, asked
// without a change to anything: true for a database that is not there.
bool may_create_database_again(MYSQL* mysql, const std::string& name, std::string& error);

// What became of the statement on a connection when a stop cut its wait short.
enum class TStoppedStatement {
    kNone,         // no statement that changes the server was waiting
    kEnded,        // the server ended it: it never takes effect
    kRan,          // it had run before it could be ended
    kMayStillRun,  // the server could not be reached to end it
};
TStoppedStatement stopped_statement(MYSQL* mysql);

// `name` in backticks with every "`" doubled, safe to paste into a statement.
std::string quote_mysql_identifier(const std::string& name);
