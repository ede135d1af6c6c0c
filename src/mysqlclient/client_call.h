#pragma once
// Every call of the client library on a connection of connect_mysql runs here, in
// the library's non-blocking form: it waits on the connection's socket and on the
// caller's stop, a reading call on its time limit as well. A stop or a time limit
// gives up the connection, so nothing more is sent on it; a statement that the
// server may still be running is first ended there, as the `mysql` client does on
// Ctrl-C, and its session watched until it is gone.
#include <mysql.h>

#include <string>

struct MYSQL_CONNECT_PARAM;

// A statement's kind decides how long its answer may take.
enum class TStatementKind {
    kReads,    // answers at once: bounded by the connection's read timeout
    kChanges,  // may take long (a big drop) or wait on a lock: bounded by nothing but a stop
};

// Null with param.error set ("MySQL error: ..." and a line break).
MYSQL* open_client_connection(MYSQL_CONNECT_PARAM& param);
void close_client_connection(MYSQL* mysql);

// Each returns false with the library's error text, or the account of a stop or
// a time limit, in `why`.
bool run_client_statement(MYSQL* mysql, const std::string& sql, TStatementKind kind, std::string& why);
// The buffered result of a reading statement, or null.
MYSQL_RES* run_client_query(MYSQL* mysql, const std::string& sql, std::string& why);
bool select_client_database(MYSQL* mysql, const std::string& database, std::string& why);
