/*
 * Describes the catalogue's schema as one ordered list of steps, each tagged with the version it
 * brings. upgrade_catalog reads the stored version from dbver and, if any step is newer, opens a
 * transaction and reads the version again. It then runs every newer step in order and commits only
 * after all of them succeed. open_catalog_file opens or creates the file, then upgrades it. It
 * reports which stage failed, SQLite's text, and whether another program's lock caused the
 * failure.
 */
#include "catalog/catalog_schema.h"

#include "platform/data_folder.h"

namespace {

// Jet's text(n) kept its width limit: an over-long value fails instead of being
// stored, as it did there. Names of the system compare without case, as in Jet.
const DB_VER_ITEM kSteps[] = {
    {1, 0, nullptr, "create table dbver (vernum INTEGER)"},
    {1, 0, nullptr, "insert into dbver (vernum) values (1)"},
    {1, 0, nullptr,
     "create table tblserver ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT,"
     "servername TEXT COLLATE NOCASE CHECK(length(servername) <= 50),"
     "dbhost TEXT CHECK(length(dbhost) <= 50),"
     "port INTEGER,"
     "dbuser TEXT CHECK(length(dbuser) <= 50),"
     "dbpwd TEXT CHECK(length(dbpwd) <= 50),"
     "sslconn INTEGER,"
     "key_path TEXT CHECK(length(key_path) <= 255),"
     "cert_path TEXT CHECK(length(cert_path) <= 255),"
     "ca_path TEXT CHECK(length(ca_path) <= 255),"
     "pem_path TEXT CHECK(length(pem_path) <= 255),"
     "cipher TEXT CHECK(length(cipher) <= 255))"},
    {1, 0, nullptr,
     "create table tbljob ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT,"
     "jobname TEXT COLLATE NOCASE CHECK(length(jobname) <= 200),"
     "description TEXT CHECK(length(description) <= 200),"
     "jobtype INTEGER,"
     "lastruntime DATETIME,"
     "lastrunstate INTEGER,"
     "outputfiletype INTEGER,"
     "backup_format INTEGER,"
     "defcharset TEXT CHECK(length(defcharset) <= 50),"
     "contenttype INTEGER,"
     "namerule TEXT CHECK(length(namerule) <= 200),"
     "iscompress INTEGER,"
     "compresslevel INTEGER,"
     "encryptbackup INTEGER,"
     "encrytionkey TEXT CHECK(length(encrytionkey) <= 50),"
     "purebackup INTEGER,"
     "expiredperiod INTEGER,"
     "periodunit INTEGER,"
     "backuppath TEXT,"
     "servername TEXT COLLATE NOCASE CHECK(length(servername) <= 50),"
     "keepsyncbackup INTEGER,"
     "communicationbuffer INTEGER,"
     "maxrows INTEGER,"
     "backupoptions TEXT CHECK(length(backupoptions) <= 50),"
     "databases TEXT,"
     "descryptpwdlist TEXT,"
     "resbackups TEXT,"
     "syncmode INTEGER,"
     "use_schedule INTEGER,"
     "nextruntime TEXT CHECK(length(nextruntime) <= 50),"
     "schedule TEXT)"},
    {1, 0, nullptr,
     "create table tblbackups ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT,"
     "jobid INTEGER,"
     "jobname TEXT COLLATE NOCASE CHECK(length(jobname) <= 200),"
     "backuplevel INTEGER,"
     "jobtype INTEGER,"
     "servername TEXT COLLATE NOCASE CHECK(length(servername) <= 50),"
     "dbname TEXT CHECK(length(dbname) <= 255),"
     "backupname TEXT,"
     "creationtime DATETIME,"
     "tablename TEXT CHECK(length(tablename) <= 255),"
     "backup_format INTEGER,"
     "isok INTEGER)"},
    {1, 0, nullptr,
     "create table tbljobreport ("
     "id INTEGER PRIMARY KEY AUTOINCREMENT,"
     "jobid INTEGER,"
     "jobname TEXT COLLATE NOCASE CHECK(length(jobname) <= 200),"
     "filename TEXT,"
     "jobtype INTEGER,"
     "creation_time DATETIME,"
     "jobstate INTEGER)"},
    {2, 0, nullptr, "alter table tblbackups add column outputfiletype INTEGER default 0"},
    {2, 0, nullptr, "update tblbackups set outputfiletype=0"},
    {2, 0, nullptr, "update tblbackups set outputfiletype=1 where backupname like '%.xml%'"},
    {2, 0, nullptr, "update dbver set vernum=2"},
    {3, 0, nullptr, "alter table tbljob add column extra_options TEXT"},
    {3, 0, nullptr, "update dbver set vernum=3"},
    {4, 0, nullptr, "alter table tbljob add column useemail INTEGER default 0"},
    {4, 0, nullptr, "alter table tbljob add column mailto TEXT"},
    {4, 0, nullptr, "alter table tbljob add column mailcc TEXT"},
    {4, 0, nullptr, "alter table tbljob add column mailsubject TEXT CHECK(length(mailsubject) <= 250)"},
    {4, 0, nullptr, "alter table tbljob add column mailattachlog INTEGER default 0"},
    {4, 0, nullptr, "alter table tbljob add column mailserverid INTEGER default 0"},
    {4, 0, nullptr,
     "create table mailsettings ("
     "id INTEGER,"
     "setting_alias TEXT COLLATE NOCASE CHECK(length(setting_alias) <= 50),"
     "mailserver TEXT CHECK(length(mailserver) <= 50),"
     "mailport INTEGER,"
     "mailauth INTEGER,"
     "mailaccount TEXT CHECK(length(mailaccount) <= 50),"
     "mailpassword TEXT CHECK(length(mailpassword) <= 250),"
     "postrider TEXT CHECK(length(postrider) <= 50),"
     "usessl INTEGER default 0)"},
    {4, 0, nullptr, "update dbver set vernum=4"},
    {5, 0, nullptr, "alter table tbljob add column isexclude INTEGER default 0"},
    {5, 0, nullptr, "alter table tbljob add column usefilter INTEGER default 0"},
    {5, 0, nullptr, "alter table tbljob add column filters TEXT"},
    {5, 0, nullptr, "alter table tbljob add column tablelevel INTEGER default 0"},
    {5, 0, nullptr, "update dbver set vernum=5"},
};

// Pins the step count at 25, so a new step must also change this number.
static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == 25);

// -1 when the version cannot be read (`error`, `busy`: SQLite's words, and whether
// another program's lock kept it); 0 for a database without any table.
int read_version(TSqliteConnection& conn, std::string& error, bool& busy)
{
    try {
        auto tables = conn.Query("select count(*) from sqlite_master where type='table'");
        // A file with no tables is new, so version 0 makes every step run.
        if (tables->Field(0).AsInteger() == 0) return 0;
        auto q = conn.Query("select * from dbver");
        // An empty dbver also reads as version 0.
        if (q->Eof()) return 0;
        return q->FieldByName("vernum").AsInteger();
    } catch (const TSqliteError& e) {
        error = e.what();
        busy = e.busy();
        return -1;
    }
}

}  // namespace

const DB_VER_ITEM* catalog_upgrade_steps(int& count)
{
    count = static_cast<int>(sizeof(kSteps) / sizeof(kSteps[0]));
    return kSteps;
}

int catalog_version(TSqliteConnection& conn)
{
    std::string error;
    bool busy = false;
    // Failure text is dropped; the caller sees only -1.
    return read_version(conn, error, busy);
}

namespace {

// The stored version, or on -1 the ladder's failure text.
int stored_version(TSqliteConnection& conn, std::string& error, bool& busy)
{
    std::string words;
    const int version = read_version(conn, words, busy);
    if (version < 0) error = "Failed to get db version number. error=" + words;
    return version;
}

bool steps_due(int version)
{
    // Example: at version 3, the version 4 and 5 steps are due.
    for (const DB_VER_ITEM& step : kSteps)
        if (step.version > version) return true;
    return false;
}

// UpgradeCatalog, telling besides whether another program's lock stopped it.
bool upgrade_catalog(TSqliteConnection& conn, std::string& error, bool& busy)
{
    error.clear();
    busy = false;
    try {
        // A current file is only read: a reader of the catalogue (in WAL mode) never
        // waits for another program's write lock.
        int version = stored_version(conn, error, busy);
        if (version < 0) return false;
        if (!steps_due(version)) return true;
        // Everything from here to Commit runs in one transaction.
        TSqliteTransaction transaction(conn);
        // Another program may have upgraded it since; it then finds nothing to do.
        version = stored_version(conn, error, busy);
        if (version < 0) return false;
        for (const DB_VER_ITEM& step : kSteps) {
            // Example: at stored version 2, the 10 steps of versions 1 and 2 are skipped and 15
            // run.
            if (step.version <= version) continue;
            if (step.kind == 0) {
                // A failing statement raises TSqliteError, which is caught below.
                conn.Execute(step.statement);
            } else if (!step.function || !step.function(conn)) {
                error = "Upgrade step of version " + std::to_string(step.version) + " failed";
                // Leaving here skips Commit, so nothing from this run is committed.
                return false;
            }
        }
        transaction.Commit();
        return true;
    } catch (const TSqliteError& e) {
        error = e.what();
        // busy tells the caller that another program's lock, not the file, stopped the upgrade.
        busy = e.busy();
        return false;
    }
}

}  // namespace

bool UpgradeCatalog(TSqliteConnection& conn, std::string& error)
{
    bool busy = false;
    return upgrade_catalog(conn, error, busy);
}

std::string CatalogOpenError::text() const
{
    switch (stage) {
    case CatalogOpenStage::None: return "";
    case CatalogOpenStage::Create: return "Failed to create database, error=" + message;
    case CatalogOpenStage::Connect: return "Failed to connect to catalog , error=" + message;
    // Upgrade messages already carry their full wording from upgrade_catalog.
    case CatalogOpenStage::Upgrade: return message;
    }
    return message;
}

bool open_catalog_file(TSqliteConnection& conn, const std::string& path, CatalogOpenError& error, bool opened_before)
{
    // Cleared so an earlier failure does not linger in the result.
    error = CatalogOpenError{};
    const bool missing = !path_exists(path);
    // Example: a catalogue this program already used that is now missing or 0 bytes fails here
    // instead of being made anew.
    if (opened_before && (missing || get_file_size(path) == 0)) {
        error.stage = CatalogOpenStage::Connect;
        error.message = "the catalog " + path +
                        " was emptied or removed while this program used it; it is not made anew under the run";
        return false;
    }
    try {
        conn.Open(path, missing);
    } catch (const TSqliteError& e) {
        // Whether the file was missing decides between the Create and Connect wording.
        error.stage = missing ? CatalogOpenStage::Create : CatalogOpenStage::Connect;
        error.message = e.what();
        error.busy = e.busy();
        return false;
    }
    std::string message;
    // The lock flag is written straight into error.busy.
    if (!upgrade_catalog(conn, message, error.busy)) {
        // A failed upgrade leaves the connection closed.
        conn.Close();
        error.stage = CatalogOpenStage::Upgrade;
        error.message = message;
        return false;
    }
    return true;
}
