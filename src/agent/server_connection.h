#pragma once
// What every engine does with a server record before it touches the server: the
// connection settings it fills, and the check of the user's privileges.
#include <string>
#include <vector>

#include "catalog/server_record.h"

class TJobContext;

struct TPrivilegeProbe {
    const char* probe;   // looked for in the "show privileges" list, "," included
    const char* notice;  // written when it is missing
};

struct TPrivilegeCheck {
    std::vector<TPrivilegeProbe> probes;
    bool ignore_case = false;                  // probes in lower case, matched against the lower-cased list
    std::vector<const char*> missing_notices;  // after the probes' own notices when any is missing
};

// Connects, reads the privilege list and writes a notice for every probe missing
// from it. True only when all are there; connection and reading errors are error lines.
bool check_user_privileges(MYSQL_CONNECT_PARAM& param, const TPrivilegeCheck& check, TJobContext* context);
