/*
 * Copies a tblserver row from a query's current position into a TtblServer, and turns that record
 * into the client's connection settings. read_server_row fills every column field but leaves the
 * version fields as they were. connect_param_of reads only the record and copies the SSL paths and
 * cipher only when sslconn is exactly 1.
 */
#include "catalog/server_record.h"

#include "platform/sqlite_db.h"

void read_server_row(const TSqliteQuery& q, TtblServer& server)
{
    // FieldByName is looked up again for every column, so the order of the assignments below does
    // not depend on the column order of the query.
    const auto text = [&q](const char* column) { return q.FieldByName(column).AsString(); };
    const auto number = [&q](const char* column) { return q.FieldByName(column).AsInteger(); };
    server.id = number("id");
    server.servername = text("servername");
    server.dbhost = text("dbhost");
    server.port = number("port");
    server.dbuser = text("dbuser");
    server.dbpwd = text("dbpwd");
    server.sslconn = number("sslconn");
    server.key_path = text("key_path");
    server.cert_path = text("cert_path");
    server.ca_path = text("ca_path");
    server.pem_path = text("pem_path");
    server.cipher = text("cipher");
}

MYSQL_CONNECT_PARAM connect_param_of(const TtblServer& server)
{
    MYSQL_CONNECT_PARAM param;
    param.host = server.dbhost;
    param.user = server.dbuser;
    param.password = server.dbpwd;
    param.port = server.port;
    // Only the stored value 1 turns SSL on. Any other number, 2 for example, connects without SSL
    // and copies none of the key, certificate, authority or cipher fields.
    param.ssl = server.sslconn == 1;
    if (param.ssl) {
        param.key_path = server.key_path;
        param.cert_path = server.cert_path;
        param.ca_path = server.ca_path;
        param.pem_path = server.pem_path;
        param.cipher = server.cipher;
    }
    return param;
}
