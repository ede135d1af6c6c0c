#pragma once
// How the engines start `mysqldump` and `mysql`: the argument vector (no shell, no
// empty arguments, "--" before every name), the password that reaches the tool only
// through its option file, and the logged twin with "USER" and "PASSWORD".
#include <string>
#include <vector>

#include "agent/server_connection.h"

struct TToolCommand {
    std::vector<std::string> args;  // args[0] is the tool's name in its folder
    std::string password;           // empty: the server has none
    TToolTls tls;
    std::string logged;  // the only form that reaches a log
    // The tool's server as the agent's own connections reach it: a dump tool that
    // stays silent is checked on it (start_dump_tool).
    MYSQL_CONNECT_PARAM server;

    bool needs_option_file() const { return !password.empty() || tls.on; }

    // One switch, in both forms; an empty text adds nothing.
    void add(const std::string& option);
    // Switches typed as one text ("--opt --where=\"id > 1\""), split as a command
    // line is (split_command_words); the log shows each word as it was typed.
    void add_switches(const std::string& text);
    // Names after "--", so a database called "-e" stays a name.
    void add_names(const std::vector<std::string>& names);
};

struct TCommandWord {
    std::string value;  // the argument the tool receives
    std::string typed;  // the word as it stood in the text
};

// Words of a command line: blanks separate them, double quotes group blanks into a
// word and are removed, and \" is a quote of its own. An unclosed quote runs to
// the end of the text.
std::vector<TCommandWord> split_command_words(const std::string& text);

// "mysqldump -h%s -u%s [-p%s] -P%d"
TToolCommand make_dump_command(const std::string& host, const std::string& user, const std::string& password, int port);
// The same for a server row, with its TLS settings when it is marked SSL.
TToolCommand make_dump_command(const TtblServer& server);
// "mysql -h%s -u%s [-p%s] -P%d %s %s": the character-set switch or nothing, then
// the target database. Runs sandboxed: a backup file cannot reach the shell.
TToolCommand make_mysql_command(const std::string& host, const std::string& user, const std::string& password, int port,
                                const std::string& charset_switch, const std::string& database);
TToolCommand make_mysql_command(const TtblServer& server, const std::string& charset_switch,
                                const std::string& database);

// A backup item: " --databases db --tables t" for a table, " db" for a database.
void add_backup_item(TToolCommand& command, const std::string& database, const std::string& table);
// A synchronisation item: " db" and, for a table, " t".
void add_sync_item(TToolCommand& command, const std::string& database, const std::string& table);

// "mysql-5.4.x" below 5500, "mysql-5.6.x" from 5600, otherwise "mysql-5.5.x".
std::string tool_folder_name(int server_version);

// The option file a tool reads from its pipe: the system's defaults when present,
// then the [client] group with the password and the TLS settings, values quoted
// with "\" and '"' escaped. TLS on always verifies the server's certificate.
std::string tool_option_file_text(const std::string& password, const std::string& include_file,
                                  const TToolTls& tls = {});

// True when a tool's output begins with its own error line ("mysqldump:" or
// "mariadb-dump:", any case); a "warning:" first line is not an error.
bool is_dump_tool_error(const std::string& first_output);
bool is_dump_tool_warning(const std::string& first_output);
