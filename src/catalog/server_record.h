#pragma once
// A tblserver row as every program reads it, and the connection settings made from it.
#include "catalog/records.h"
#include "mysqlclient/mysql_client.h"

class TSqliteQuery;

// The columns of the row at the query's current position (a "select * from
// tblserver" result) into `server`; the version fields are not columns and stay.
void read_server_row(const TSqliteQuery& q, TtblServer& server);

// The SSL paths and cipher are taken only when the record's SSL switch is on.
MYSQL_CONNECT_PARAM connect_param_of(const TtblServer& server);
