// Opens the catalogue from a separate process, the way a program would, once a
// start file appears: "agent" through the agent's module under the lock,
// "plain" through the shared opening without any lock (as the manager does).
#include "catalog/catalog_location.h"
#include "catalog/catalog_schema.h"
#include "catalog/fdm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    struct stat st {};
    while (stat(argv[2], &st) != 0) usleep(500);
    const std::string who = mode + " " + std::to_string(getpid());
    if (mode == "agent") {
        Tfdm module;
        fdm = &module;
        if (!lock_and_open_catalog()) {
            std::fprintf(stderr, "%s\n", last_catalog_error().c_str());
            return 1;
        }
        const bool ok = exec_sql("insert into tbljobreport (jobname) values (?)", {who});
        close_and_unlock_catalog();
        fdm = nullptr;
        return ok ? 0 : 1;
    }
    TSqliteConnection conn;
    CatalogOpenError error;
    if (!open_catalog_file(conn, catalog_path(), error)) {
        std::fprintf(stderr, "%s\n", error.text().c_str());
        return 1;
    }
    try {
        conn.Execute("insert into tbljobreport (jobname) values (?)", {who});
    } catch (const TSqliteError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
