#pragma once
// What every engine does with a server record before it touches the server: the
// connection settings it fills, and the check of the user's privileges.
#include <string>
#include <vector>

#include "catalog/server_record.h"

class TJobContext;

// The line of a server row that could not be loaded: the catalogue's words when it
// could not be read (`catalog_error` not empty), else `missing_line` with the name,
// as a notice when `notice` (a source server) or else an error line.
void write_server_not_loaded(TJobContext* context, const std::string& name, const std::string& catalog_error,
                             const char* missing_line, bool notice);

// The settings of every connection a job makes: the server row's, the agent's
// timeouts, and the job's stop, which ends whatever call the connection waits in.
MYSQL_CONNECT_PARAM job_connect_param(const TtblServer& server, TJobContext* context);
// The same for settings already made from a server row.
MYSQL_CONNECT_PARAM job_connect_param(MYSQL_CONNECT_PARAM param, TJobContext* context);

struct TPrivilegeProbe {
    const char* probe;   // looked for in the "show privileges" list, "," included
    const char* notice;  // written when it is missing
};

struct TPrivilegeCheck {
    std::vector<TPrivilegeProbe> probes;
    bool ignore_case = false;                  // probes in lower case, matched against the lower-cased list
    std::vector<const char*> missing_notices;  // after the probes' own notices when any is missing
};

enum class TPrivilegeResult {
    kAll,
    kMissing,     // notices written; the job goes on
    kNotReached,  // the connection failed (error line written): the job's next connection would as well
};

// Connects, reads the privilege list and writes a notice for every probe missing
// from it. Connection and reading errors are error lines; a stop writes nothing.
TPrivilegeResult check_user_privileges(MYSQL_CONNECT_PARAM& param, const TPrivilegeCheck& check, TJobContext* context);

// After a create or drop that failed with `error`: when the job was stopped, the
// line that says what became of the statement, and true; false when the job goes on.
bool note_stopped_statement(TJobContext* context, MYSQL* mysql, const std::string& statement, const std::string& error);

enum class TTargetDrop {
    kDone,     // dropped (and said so), not there, or its failed drop logged: the target is made next
    kKept,     // its user could not create it again: the error line says so, nothing was changed
    kStopped,  // a stop cut a statement short (the line says what became of it)
};

// Drops an existing target database for an Overwrite, once its user is known to be
// able to create it again: a user who may drop it but not create it would lose it.
TTargetDrop drop_target_for_overwrite(TJobContext* context, MYSQL* mysql, const std::string& database);
