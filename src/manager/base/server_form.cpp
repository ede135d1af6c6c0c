/*
 * Backs the server editor without its window. validate_server runs its checks in a fixed order:
 * required texts, port parse, password match, and last the duplicate-name query. load_server
 * copies one tblserver row into the form. save_server builds an insert or an update with bound
 * values through server_save_statement, then checks that an update reached a row. For the Test,
 * server_test_param turns the trimmed texts into connection settings, and test_server_connection
 * uses them to connect, close at once and produce the message to show.
 */
#include "manager/base/server_form.h"

#include "manager/base/manager_texts.h"
#include "manager/base/tdm.h"
#include "platform/text_utils.h"

namespace {

// An existing row whose trimmed name is exactly its loaded name skips the query. Any other name is
// counted among rows with a different id, so the row never collides with itself.
bool name_taken(const std::string& name, const TServerIdentity& identity)
{
    if (identity.id != 0 && name == identity.loaded_name) return false;
    // Names compare without case, so the row's own name in other letters must not
    // count against it.
    auto q = dm->open_query("select count(*) as rc from tblserver where servername=? and id<>?", {name, identity.id});
    // count(*) gives one row, and any count above zero means another row holds the name. A null
    // query counts as not taken.
    return q && !q->Eof() && Tdm::field_as_int(*q, "rc") > 0;
}

struct TServerStatement {
    std::string sql;
    SqlValues values;
};

// The values follow the order of the "?" marks: name, host, port, user, password, and for an
// update the id last. Every text is trimmed, the password included.
TServerStatement server_save_statement(const TServerForm& form, int32_t id)
{
    int32_t port = 0;
    // The parse result is not checked here. validate_server has already parsed the untrimmed text,
    // which accepts leading blanks only, and trimming removes those.
    text_to_int(trim_text(form.port), port);
    SqlValues values = {trim_text(form.name), trim_text(form.host), port, trim_text(form.user),
                        trim_text(form.password)};
    if (id == 0)
        return {"insert into tblserver (servername, dbhost, port, sslconn, dbuser, dbpwd) values (?, ?, ?, 0, ?, ?)",
                values};
    // The id binds to the where clause's mark, after the five set values.
    values.push_back(id);
    return {"update tblserver set servername=?, dbhost=?, port=?, dbuser=?, dbpwd=? where id=?", values};
}

}  // namespace

std::optional<std::string> validate_server(const TServerForm& form, const TServerIdentity& identity)
{
    if (trim_text(form.name).empty()) return mtext::kServerNameRequired;
    if (trim_text(form.host).empty()) return mtext::kServerHostRequired;
    if (trim_text(form.port).empty()) return mtext::kServerPortRequired;
    if (trim_text(form.user).empty()) return mtext::kServerUserRequired;
    // This runs after the required-text checks, so an empty port reports as required rather than
    // invalid.
    int32_t port = 0;
    // The text as typed: a blank before the digits passes, one after them does not.
    if (!text_to_int(form.port, port)) return mtext::kServerInvalidPort + invalid_integer_text(form.port);
    // The raw texts are compared, so a difference in blanks alone fails here.
    if (form.password != form.confirm) return mtext::kServerPasswordsDiffer;
    // The message quotes the name as typed.
    if (name_taken(trim_text(form.name), identity))
        return std::string(mtext::kServerNameTakenBefore) + form.name + mtext::kServerNameTakenAfter;
    return std::nullopt;
}

TServerLoad load_server(int32_t id, TServerForm& form)
{
    auto q = dm->open_query("select * from tblserver where id=?", {id});
    if (!q) return TServerLoad::Failed;
    if (q->Eof()) return TServerLoad::Missing;
    form.name = Tdm::field_as_string(*q, "servername");
    form.host = Tdm::field_as_string(*q, "dbhost");
    form.port = Tdm::field_as_string(*q, "port");
    form.user = Tdm::field_as_string(*q, "dbuser");
    form.password = Tdm::field_as_string(*q, "dbpwd");
    // Confirm copies the password, so a loaded form that is left unchanged passes the match check.
    form.confirm = form.password;
    return TServerLoad::Loaded;
}

std::optional<std::string> save_server(const TServerForm& form, int32_t id)
{
    // The statement is shown with its "?" marks: the values include the password.
    const TServerStatement statement = server_save_statement(form, id);
    if (!dm->exec_sql(statement.sql, statement.values)) return mtext::kServerSaveFailed + statement.sql;
    // Changes() is the row count of the last statement. A 0 after an update means no row had this
    // id. An insert is not checked this way.
    if (id != 0 && dm->Changes() == 0) return mtext::kServerRowGone;
    return std::nullopt;
}

std::optional<MYSQL_CONNECT_PARAM> server_test_param(const TServerForm& form, std::string& message)
{
    MYSQL_CONNECT_PARAM param;
    // Here the parse result decides: a port that does not convert stops the Test with a message
    // instead of connecting.
    if (!text_to_int(trim_text(form.port), param.port)) {
        message = mtext::kServerPortNotNumber;
        return std::nullopt;
    }
    param.host = trim_text(form.host);
    param.user = trim_text(form.user);
    param.password = trim_text(form.password);
    param.connect_timeout = kManagerConnectTimeout;
    return param;
}

std::string test_server_connection(MYSQL_CONNECT_PARAM param)
{
    MYSQL* mysql = connect_mysql(param);
    // The failure text is read from param.error after the call.
    if (!mysql) return mtext::kServerConnectFailed + param.error;
    close_mysql(mysql);
    return mtext::kServerSettingsOk;
}
