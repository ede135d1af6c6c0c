#pragma once
// Turns a backup job's selection into the lines items are built from: exclusion
// lines become what remains of the server's databases and tables, filter masks
// become the databases and tables that match them. Each talks to the server itself.
#include <string>
#include <vector>

#include "mysqlclient/mysql_client.h"

class TJobContext;

// The server's databases minus the excluded ones; a line with tables keeps the
// database with its other tables, or drops it when none remain.
bool expand_exclusions(MYSQL_CONNECT_PARAM& param, const std::vector<std::string>& exclusions,
                       std::vector<std::string>& lines, TJobContext* context);

// One selection line per database matching a filter line: whole when a filter names
// it without a table mask, else with the tables that match, in the order found.
bool expand_filters(MYSQL_CONNECT_PARAM& param, const std::string& filters, std::vector<std::string>& lines,
                    TJobContext* context);
