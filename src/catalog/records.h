#pragma once
// The catalogue rows the agent works with, the run state of a job, and the codes
// every program shares.
#include "backupset/backup_format.h"
#include "platform/datetime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct st_mysql;  // the client library's MYSQL

// The job type above the catalogue, which alone reads and writes its code
// (`jobtype` of tbljob, tbljobreport and tblbackups). A stored code of no type is
// kept as it is: such a job runs nothing and its report row carries the code back.
// A switch on it names each type and has no default; what follows the switch
// deals with a code of no type.
enum class TJobType : int32_t { Backup = 0, Restore = 1, Sync = 2 };
int32_t job_type_code(TJobType type);
TJobType job_type_from_code(int32_t code);
// Job status (`lastrunstate`, `jobstate`).
enum : int32_t { JOB_STATE_SUCCEEDED = 0, JOB_STATE_PARTLY = 1, JOB_STATE_FAILED = 2, JOB_STATE_CANCELED = 3 };
// Output file type (`outputfiletype`).
enum : int32_t { OUTPUT_FILE_SQL = 0, OUTPUT_FILE_XML = 1 };
// Item level (`backuplevel`).
enum : int32_t { LEVEL_DATABASE = 0, LEVEL_TABLE = 1 };

// "Backup", "Restore", "Database Synchronization"; "Backup" for a code of no type.
std::string job_type_text(TJobType type);

// The stored code of an output form and back. A code of no form reads as 7-Zip, as
// the writers, the synchronisation and the restore readers have always taken it.
int32_t backup_format_code(TBackupFormat format);
TBackupFormat backup_format_from_code(int32_t code);
// After a switch that names every form: only a value that did not come from
// backup_format_from_code gets here.
[[noreturn]] void unknown_backup_format(TBackupFormat format);

class TtblServer {
public:
    int32_t id = 0;
    std::string servername;
    std::string dbhost;
    int32_t port = 0;
    std::string dbuser;
    std::string dbpwd;  // used exactly as stored
    int32_t sslconn = 0;
    std::string key_path;
    std::string cert_path;
    std::string ca_path;
    std::string pem_path;  // certificate-authority folder
    std::string cipher;
    std::string version_text = "5.5.00";
    int32_t version = 5500;
};

class TBL_MAIL_SERVER_SETTINGS {
public:
    int32_t id = 0;
    std::string setting_alias;
    std::string mailserver;
    std::string postrider;  // sender address
    int32_t mailport = 25;
    std::string mailaccount;
    std::string mailpassword;  // stored form; decode_password when used
    bool mailauth = true;
    bool usessl = false;
};

// One work item of a backup or synchronisation job.
class TCommandData {
public:
    std::string dbname;
    std::string tablename;  // empty for a database item
    int32_t level = LEVEL_DATABASE;
    std::string command;         // the dump command that is started
    std::string logged_command;  // the same with "USER" and "PASSWORD"
    std::string backup_file;
    TBackupFormat backup_format = TBackupFormat::Set;
    bool succeeded = true;
    char* buffer = nullptr;  // the engine's read buffer while the item is transferred
    int32_t last_read = 0;   // bytes of the last read from the dump tool
};

// The TLS settings of a server row marked SSL, as mysqldump and mysql read them
// from their option file. Off: the tools get no TLS options at all.
struct TToolTls {
    bool on = false;
    std::string ca, ca_folder, cert, key, cipher;  // empty ones are left out
};

// One restore item (read from the restore XML, resolved against tblbackups).
class DB_RESTORE_DATA {
public:
    int32_t backuplevel = LEVEL_DATABASE;
    std::string servername;
    std::string dbname;
    std::string tablename;
    std::string target_server;
    std::string target_dbname;
    int32_t backup_selection = 0;
    int32_t backup_id = 0;
    TBackupFormat backup_format = TBackupFormat::Set;
    std::string backup_file;
    std::string charset;
    std::string command;                    // logged form ("USER", "PASSWORD"); empty when preparing the target failed
    std::vector<std::string> command_args;  // what is started
    std::string command_password;           // reaches the tool through its option file only
    TToolTls command_tls;                   // so does this
    int32_t overwrite = 0;
    int32_t target_version = 5500;
    bool backup_refused = false;  // the backup failed its check: nothing was done for the item
    std::string named_database;   // the database the backup's own "USE" sends its data to
};

// One synchronisation item.
class DB_SYNC_DATA {
public:
    int32_t level = LEVEL_DATABASE;
    std::string source_server;
    std::string dbname;
    std::string tablename;
    int32_t source_version = 5500;
    std::string target_server;
    std::string target_dbname;
    std::string backup_file;
    std::string dump_command;
    std::string target_command;  // empty when preparing the target failed
    std::string charset;
    int32_t overwrite = 0;
    int32_t target_version = 5500;
};

// One tbljob row and the whole run state of the job. Fields that a load always
// sets start at 0, so a job whose load failed reads as "no mail, status 0".
class TtblJob {
public:
    TtblJob() = default;
    ~TtblJob();
    TtblJob(const TtblJob&) = delete;
    TtblJob& operator=(const TtblJob&) = delete;

    int32_t id = 0;
    std::string jobname;
    TJobType jobtype = TJobType::Backup;
    TDateTime lastruntime = 0;
    int32_t lastrunstate = 0;
    int32_t outputfiletype = 0;
    TBackupFormat backup_format = TBackupFormat::Set;
    std::string defcharset;
    int32_t contenttype = 0;
    std::string namerule;
    int32_t iscompress = 0;
    int32_t compresslevel = 0;
    int32_t encryptbackup = 0;
    int32_t keylength = 256;  // never loaded; the backup set's key length
    std::string encrytionkey;
    int32_t purebackup = 0;
    int32_t expiredperiod = 0;
    int32_t periodunit = 0;
    std::string backuppath;
    std::string servername;
    int32_t option_bits = 0;
    int32_t packet_size = 8;  // MB
    int32_t net_buffer_length = 200;
    std::string databases;
    std::string resbackups;
    std::string descryptpwdlist;
    std::string extra_options;  // " --a --b": ready to append to a command
    int32_t syncmode = 0;
    int32_t useemail = 0;
    int32_t mailserverid = 0;
    std::string mailto;
    std::string mailcc;
    std::string mailsubject;
    bool mailattachlog = false;
    bool isexclude = false;
    bool usefilter = false;
    std::string filters;
    int32_t tablelevel = 0;

    st_mysql* mysql = nullptr;  // closed by the destructor
    std::unique_ptr<std::vector<std::string>> database_names;
    std::unique_ptr<TtblServer> server;
    int32_t status = 0;
    std::vector<std::unique_ptr<TCommandData>> commands;
    std::vector<std::unique_ptr<DB_RESTORE_DATA>> restore_items;
    std::vector<std::unique_ptr<DB_SYNC_DATA>> sync_items;
    TDateTime start_time = 0;
    TDateTime end_time = 0;
    TCommandData* current_item = nullptr;
    std::unique_ptr<TBL_MAIL_SERVER_SETTINGS> mail_settings;
    int32_t server_version = 5500;
};

// One line per item, each ended by CR LF, for the e-mail report.
std::string restore_items_text(const TtblJob& job);
std::string sync_items_text(const TtblJob& job);

// The loaders need an open catalogue (lock_and_open_catalog) except
// LoadFromServerName, which opens and closes it itself under the lock.
bool LoadFromJobId(TtblJob& job, int32_t id, std::string& error);
bool LoadFromJobName(TtblJob& job, const std::string& name, std::string& error);
bool LoadFromServerName(TtblServer& server, const std::string& name);
