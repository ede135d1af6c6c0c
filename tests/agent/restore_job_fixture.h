/*
 * Gives each restore test a fresh catalogue that knows the fixture server, with catalogue errors
 * reported as test failures. A test adds tblbackups rows pointing at dumps it made with `dump_of`,
 * builds items with `item_for`, and runs them through `run_job`, which turns the items into the
 * text the restore engine reads. `prepare_job` replaces `job_` and `log_` on each run, so `logged`
 * and `all_lines` need a run before them. Target databases are named through `targets_` so that
 * they are dropped when the fixture ends.
 */
#pragma once
// The restore engine's tests share this: a temporary data folder and catalogue with
// the fixture server as "srv", the real dump tool's output, backups recorded in the
// catalogue, target databases dropped at the end, and the lines a run leaves.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/job_context.h"
#include "agent/restore_job.h"
#include "agent/tool_runner.h"
#include "agent_test_support.h"
#include "catalog/catalog_error_sink.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "catalog/settings_xml.h"
#include "support/test_support.h"

namespace halvora::test {

// Used both as source and target server in `item_for`, and registered under this name in SetUp.
inline const char* const kServer = "srv";

// The real dump tool's output, with options of its own before the database.
inline std::string dump_of(const std::string& database, const std::vector<std::string>& options = {})
{
    const Services& s = services();
    // The password is joined to -p because a separate word would make the tool prompt for it; the
    // extra options come after these fixed ones.
    std::vector<std::string> argv = {
        "mysqldump",        "--no-defaults",        "-h" + s.mysqlHost, "-P" + std::to_string(s.mysqlPort),
        "-u" + s.mysqlUser, "-p" + s.mysqlPassword, "--routines",       "--triggers"};
    argv.insert(argv.end(), options.begin(), options.end());
    // Ends the options, so a database name is never read as one.
    argv.push_back("--");
    argv.push_back(database);
    RunResult r = run(argv);
    // EXPECT rather than ASSERT, so a failed dump still returns its output and the test carries
    // on.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

inline std::string xml_dump_of(const std::string& database) { return dump_of(database, {"--xml"}); }

// Drops every added name when it is destroyed; IF EXISTS covers names a test never created.
struct DroppedAtEnd {
    std::vector<std::string> names;
    ~DroppedAtEnd()
    {
        for (const auto& n : names) mysqlExec("DROP DATABASE IF EXISTS " + quoted(n));
    }
    std::string add(const std::string& prefix)
    {
        names.push_back(uniqueName(prefix));
        return names.back();
    }
};

class RestoreJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Writing to a tool that has already exited then fails with an error instead of ending the
        // test process.
        std::signal(SIGPIPE, SIG_IGN);
        set_tool_base_folder(binDir());
        // The global module points at this fixture's own `module_` until TearDown clears it.
        fdm = &module_;
        set_catalog_error_sink([](const std::string& text) { ADD_FAILURE() << text; });
        const Services& s = services();
        ASSERT_TRUE(lock_and_open_catalog());
        ASSERT_TRUE(exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                             "values (?, ?, ?, ?, ?, 0)",
                             {kServer, s.mysqlHost, s.mysqlPort, s.mysqlUser, s.mysqlPassword}));
        close_and_unlock_catalog();
    }
    void TearDown() override
    {
        set_catalog_error_sink(nullptr);
        fdm = nullptr;
    }

    // A tblbackups row; returns its id.
    int add_backup(const std::string& dbname, const std::string& path, TBackupFormat format, const std::string& created,
                   int isok = 1, int outputfiletype = 0, const std::string& tablename = "")
    {
        EXPECT_TRUE(lock_and_open_catalog());
        // backuplevel is 1 for a table backup and 0 otherwise, so tablename "t1" gives level 1 and
        // "" gives level 0; jobid 1 and jobname 'b' are fixed.
        EXPECT_TRUE(exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, "
                             "backupname, creationtime, tablename, backup_format, isok, outputfiletype) "
                             "values (1, 'b', ?, 0, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {tablename.empty() ? 0 : 1, kServer, dbname, path, created, tablename,
                              backup_format_code(format), isok, outputfiletype}));
        // Read before the catalogue is closed.
        int id = static_cast<int>(fdm->conn.LastInsertId());
        close_and_unlock_catalog();
        return id;
    }

    static TRestoreXmlItem item_for(const std::string& dbname, const std::string& target, int backup_id = 0,
                                    int overwrite = 1)
    {
        TRestoreXmlItem x;
        x.servername = kServer;
        x.dbname = dbname;
        x.target_server = kServer;
        x.target_dbname = target;
        x.overwrite = overwrite;
        // A positive id selects that one backup (selection 1); 0 leaves the choice to the engine
        // (selection 0).
        x.backup_selection = backup_id > 0 ? 1 : 0;
        x.backup_id = backup_id;
        return x;
    }

    int run_job(const std::vector<TRestoreXmlItem>& items, const std::string& passwords = "")
    {
        return run_job_text(restore_xml_text(items), passwords);
    }
    int run_job_text(const std::string& xml, const std::string& passwords = "",
                     std::function<void(TJobContext&, const std::string&)> on_line = nullptr)
    {
        prepare_job(xml, passwords);
        // Each line also gets the context, so a handler can act on the run, such as asking it to
        // stop.
        if (on_line) log_->on_line = [this, on_line](const std::string& line) { on_line(*log_, line); };
        return run_restore_job(*job_, log_.get());
    }
    void prepare_job(const std::string& xml, const std::string& passwords = "")
    {
        job_ = std::make_unique<TtblJob>();
        job_->jobname = "restore";
        job_->jobtype = TJobType::Restore;
        job_->resbackups = xml;
        job_->descryptpwdlist = passwords;
        log_ = std::make_unique<TJobContext>();
    }

    // A target database that holds a row of its own.
    std::string target_with_own_row()
    {
        const std::string target = targets_.add("keepme");
        // Named through `targets_` first, so the database is dropped even when the test fails.
        EXPECT_EQ(mysqlExec("CREATE DATABASE " + quoted(target) + "; CREATE TABLE " + quoted(target) +
                            ".precious (id INT); INSERT INTO " + quoted(target) + ".precious VALUES (1);")
                      .exitCode,
                  0);
        return target;
    }

    // Whether a line of the level shows exactly this text.
    bool logged(int level, const std::string& text) const
    {
        // A line counts when its first character is the level's digit and it ends in " : " plus
        // the text; with level 2 and text "Done", "2 … : Done" matches but "2 … : Done twice" does
        // not. The size test keeps the compare position in range.
        for (const auto& line : log_->lines)
            if (line[0] == '0' + level && line.size() >= text.size() + 3 &&
                line.compare(line.size() - text.size() - 3, std::string::npos, " : " + text) == 0)
                return true;
        return false;
    }
    std::string all_lines() const
    {
        std::string text;
        for (const auto& line : log_->lines) text += line + "\n";
        return text;
    }

    // Destroyed in reverse order: the log and job go first, then the targets are dropped, and the
    // data folder outlives the module.
    ScopedDataFolder data_;
    Tfdm module_;
    TempDir dir_;
    DroppedAtEnd targets_;
    std::unique_ptr<TtblJob> job_;
    std::unique_ptr<TJobContext> log_;
};

}  // namespace halvora::test
