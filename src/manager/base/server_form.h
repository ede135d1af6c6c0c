#pragma once
// The MySQL server editor without its window: the inputs as typed, the seven
// checks in their order, and loading and saving one tblserver row through the
// manager's catalogue module with bound values.
#include <cstdint>
#include <optional>
#include <string>

#include "manager/base/manager_texts.h"
#include "mysqlclient/client_timeouts.h"
#include "mysqlclient/mysql_client.h"

// The editor's texts as typed; the defaults are those of a new server.
struct TServerForm {
    std::string name = mtext::kServerDefaultName;
    std::string host = mtext::kServerDefaultHost;
    std::string port = mtext::kServerDefaultPort;
    std::string user = mtext::kServerDefaultUser;
    std::string password;
    std::string confirm;
};

// The editor's own fields: 0 and "" for a new server.
struct TServerIdentity {
    int32_t id = 0;
    std::string loaded_name;  // the name as loaded; the duplicate check skips it
};

// The first failing check's message, or nothing. Checks 1-6 need no catalogue;
// the seventh (the name is taken by another row) asks `dm`, and a failed query
// there counts as passed after the catalogue module has shown its error.
std::optional<std::string> validate_server(const TServerForm& form, const TServerIdentity& identity);

enum class TServerLoad { Failed, Missing, Loaded };
// Fills the form from the row; Missing and Failed leave the defaults.
TServerLoad load_server(int32_t id, TServerForm& form);

// Nothing when saved; otherwise the message to show. An update that changed no
// row (the server was deleted meanwhile) is a failure too. A new row gets SSL
// off; an existing row keeps its SSL switch, paths and cipher, which this
// editor does not show.
std::optional<std::string> save_server(const TServerForm& form, int32_t id);

// The connection settings of the Test: SSL off, the trimmed texts. Nothing (and
// `message` set) when the trimmed port is no number.
std::optional<MYSQL_CONNECT_PARAM> server_test_param(const TServerForm& form, std::string& message);
// Connects and closes again; the message to show either way. Runs off the GUI thread.
std::string test_server_connection(MYSQL_CONNECT_PARAM param);
