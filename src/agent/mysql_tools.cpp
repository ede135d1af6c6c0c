/*
 * Builds the argument vectors that start mysqldump and mysql, each paired with a log line that
 * shows USER and PASSWORD instead of the real user name and password. make_base_command fills the
 * host, user and port switches and the server record. The TtblServer overloads then add the TLS
 * settings from connect_param_of and replace the server record with that connection's full
 * parameters. add, add_switches and add_names grow args and logged together, so they stay in step.
 * make_base_command never puts the password in args; tool_option_file_text writes it, with the TLS
 * settings, into the option-file text.
 */
#include "agent/mysql_tools.h"

#include <cctype>

#include "platform/text_utils.h"

namespace {

// Written into the log instead of the real user name and password.
const char* const kLoggedUser = "USER";
const char* const kLoggedPassword = "PASSWORD";

TToolCommand make_base_command(const char* tool, const std::string& host, const std::string& user,
                               const std::string& password, int port)
{
    TToolCommand command;
    // Each value is joined to its switch as a single argument ("-hdb1", "-P3306"). The password is
    // kept out of args and carried in command.password.
    command.args = {tool, "-h" + host, "-u" + user, "-P" + std::to_string(port)};
    command.password = password;
    command.server.host = host;
    command.server.user = user;
    command.server.password = password;
    command.server.port = port;
    command.logged = std::string(tool) + " -h" + host + " -u" + kLoggedUser;
    // The log shows the -pPASSWORD word only when a password exists, matching the "[-p%s]" form;
    // args never gets it.
    if (!password.empty()) command.logged += std::string(" -p") + kLoggedPassword;
    command.logged += " -P" + std::to_string(port);
    return command;
}

// substr clamps n to the text's length, so output shorter than the prefix simply fails to match.
std::string lower_prefix(const std::string& text, size_t n) { return lower_text(text.substr(0, n)); }

}  // namespace

// Example: --where="id > 1" x gives two words: value «--where=id > 1» typed «--where="id > 1"»,
// and value «x» typed «x».
std::vector<TCommandWord> split_command_words(const std::string& text)
{
    std::vector<TCommandWord> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const size_t start = i;
        std::string value;
        bool quoted = false;
        // While quoted, blanks stay inside the word. The loop stops only at a blank outside quotes
        // or at the end, which is why an unclosed quote runs to the end of the text.
        for (; i < text.size() && (quoted || !std::isspace(static_cast<unsigned char>(text[i]))); ++i) {
            // \" adds a literal quote, skips both characters and leaves quoted unchanged; a
            // backslash before anything else is copied as it is.
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
                value += '"';
                ++i;
            } else if (text[i] == '"') {
                quoted = !quoted;
            } else {
                value += text[i];
            }
        }
        // A word of quotes alone ("") would be an empty argument, which the tools misread.
        if (i > start && !value.empty()) words.push_back({value, text.substr(start, i - start)});
    }
    return words;
}

void TToolCommand::add(const std::string& option)
{
    if (option.empty()) return;
    args.push_back(option);
    logged += " " + option;
}

void TToolCommand::add_switches(const std::string& text)
{
    for (const TCommandWord& word : split_command_words(text)) {
        args.push_back(word.value);
        // The log keeps each word as typed, quotes included, while args receives the unquoted
        // value.
        logged += " " + word.typed;
    }
}

void TToolCommand::add_names(const std::vector<std::string>& names)
{
    // "--" goes into args but not into logged. It is pushed even for an empty list.
    args.push_back("--");
    for (const auto& name : names) {
        args.push_back(name);
        logged += " " + name;
    }
}

TToolCommand make_dump_command(const std::string& host, const std::string& user, const std::string& password, int port)
{
    return make_base_command("mysqldump", host, user, password, port);
}

namespace {

// The tools take the settings the agent's own connection takes (connect_param_of),
// so both reach the server the same way.
TToolTls tool_tls_of(const MYSQL_CONNECT_PARAM& param)
{
    TToolTls tls;
    tls.on = param.ssl;
    tls.ca = param.ca_path;
    tls.ca_folder = param.pem_path;
    tls.cert = param.cert_path;
    tls.key = param.key_path;
    tls.cipher = param.cipher;
    return tls;
}

// Wraps the value in double quotes and escapes backslash, quote, newline, CR and tab, so a value
// cannot end its line early or start a new option; a"b becomes password="a\"b". An empty value
// writes no line.
void add_option_value(std::string& text, const char* name, const std::string& value)
{
    if (value.empty()) return;
    text += name;
    text += "=\"";
    for (char c : value) {
        switch (c) {
        case '\\': text += "\\\\"; break;
        case '"': text += "\\\""; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        default: text += c;
        }
    }
    text += "\"\n";
}

}  // namespace

TToolCommand make_dump_command(const TtblServer& server)
{
    MYSQL_CONNECT_PARAM param = connect_param_of(server);
    // make_base_command filled only host, user, password and port of server; the whole parameter
    // set is copied over afterwards.
    TToolCommand command = make_dump_command(param.host, param.user, param.password, param.port);
    command.tls = tool_tls_of(param);
    command.server = param;
    return command;
}

TToolCommand make_mysql_command(const std::string& host, const std::string& user, const std::string& password, int port,
                                const std::string& charset_switch, const std::string& database)
{
    TToolCommand command = make_base_command("mysql", host, user, password, port);
    command.args.push_back("--sandbox");
    command.add_switches(charset_switch);
    // An empty database adds no "--" and no name.
    if (!database.empty()) command.add_names({database});
    return command;
}

TToolCommand make_mysql_command(const TtblServer& server, const std::string& charset_switch,
                                const std::string& database)
{
    MYSQL_CONNECT_PARAM param = connect_param_of(server);
    TToolCommand command = make_mysql_command(param.host, param.user, param.password, param.port, charset_switch,
                                              database);
    command.tls = tool_tls_of(param);
    command.server = param;
    return command;
}

void add_backup_item(TToolCommand& command, const std::string& database, const std::string& table)
{
    if (table.empty()) {
        command.add_names({database});
        return;
    }
    // The tool reads the first name after --tables as the database.
    command.args.push_back("--databases");
    command.args.push_back("--tables");
    command.args.push_back("--");
    command.args.push_back(database);
    command.args.push_back(table);
    command.logged += " --databases " + database + " --tables " + table;
}

void add_sync_item(TToolCommand& command, const std::string& database, const std::string& table)
{
    // A table goes as a second name behind the database: "-- db t".
    if (table.empty())
        command.add_names({database});
    else
        command.add_names({database, table});
}

std::string tool_folder_name(int server_version)
{
    // 5500 itself falls to mysql-5.5.x and 5600 to mysql-5.6.x; zero or a negative version gives
    // mysql-5.4.x.
    if (server_version < 5500) return "mysql-5.4.x";
    if (server_version >= 5600) return "mysql-5.6.x";
    return "mysql-5.5.x";
}

std::string tool_option_file_text(const std::string& password, const std::string& include_file, const TToolTls& tls)
{
    std::string text;
    // The !include line is first, so the [client] values below come after the included file's
    // settings.
    if (!include_file.empty()) text += "!include " + include_file + "\n";
    text += "[client]\n";
    add_option_value(text, "password", password);
    if (tls.on) {
        // A bare "ssl" line is written even when every path is empty; each path appears only when
        // it is set.
        text += "ssl\n";
        add_option_value(text, "ssl-ca", tls.ca);
        add_option_value(text, "ssl-capath", tls.ca_folder);
        add_option_value(text, "ssl-cert", tls.cert);
        add_option_value(text, "ssl-key", tls.key);
        add_option_value(text, "ssl-cipher", tls.cipher);
        // Without it the tools take any certificate the server shows.
        text += "ssl-verify-server-cert\n";
    }
    return text;
}

bool is_dump_tool_error(const std::string& first_output)
{
    // 9 and 12 are the lengths of "mysqldump" and "mariadb-dump". The prefix is compared without a
    // colon.
    return lower_prefix(first_output, 9) == "mysqldump" || lower_prefix(first_output, 12) == "mariadb-dump";
}

// Eight characters of "warning:", compared in lower case like the error test.
bool is_dump_tool_warning(const std::string& first_output) { return lower_prefix(first_output, 8) == "warning:"; }
