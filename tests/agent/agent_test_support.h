#pragma once
// What the agent's engine tests share: a temporary data folder and catalogue whose
// server rows name the fixture server, the lines a run leaves, and the readers
// that check a dump with independent tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/job_context.h"
#include "agent/tool_runner.h"
#include "catalog/catalog_error_sink.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "catalog/settings_xml.h"
#include "support/test_support.h"

namespace halvora::test {

// A temporary working folder for the object's life, so that whatever a run writes
// relative to it shows there.
class ScopedWorkingFolder {
public:
    ScopedWorkingFolder() : saved_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
    ~ScopedWorkingFolder() { std::filesystem::current_path(saved_); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::filesystem::path saved_;
};

inline const char* const kShopTables = "customers, orders, blobs, Sales, sales, audit";

using SqlRunner = RunResult (*)(const std::string& sql, const std::string& database);

// Rows of hex digests: a dump that gzip shrinks only to about half (about 140
// bytes of dump a row). Needs max_recursive_iterations above `count`.
inline std::string digestRows(const std::string& table, int count)
{
    return "CREATE TABLE " + table + " (n int primary key, h varchar(128)); INSERT INTO " + table +
           " SELECT * FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " +
           std::to_string(count) + ") SELECT n, SHA2(n, 512) FROM s) AS d;";
}

// A new database whose table `big` holds `rows` hex digests (about 140 bytes of
// dump a row); its name, empty after a failure of the test.
inline std::string digestDatabase(const std::string& prefix, int rows)
{
    const std::string database = uniqueName(prefix);
    RunResult made = mysqlExec("CREATE DATABASE `" + database + "`; USE `" + database +
                               "`; CREATE TABLE big (n int primary key, h varchar(128));"
                               " INSERT INTO big SELECT seq, SHA2(seq, 512) FROM seq_1_to_" +
                               std::to_string(rows) + ";");
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return made.exitCode == 0 ? database : std::string();
}

// The checksum column of CHECKSUM TABLE, one value a table.
inline std::string checksums(const std::string& database, const std::string& tables = kShopTables,
                             SqlRunner exec = mysqlExec)
{
    RunResult r = exec("CHECKSUM TABLE " + tables, database);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string values;
    size_t at = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        std::string line = r.out.substr(at, end - at);
        values += line.substr(line.find('\t') + 1) + ";";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return values;
}

inline std::string hexKey(const std::string& key)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : key.substr(0, 16)) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The dump inside a backup file, read back only with independent tools.
inline std::string dumpOf(const std::string& file, int format, bool compress, const std::string& key)
{
    RunResult r;
    switch (format) {
    case 1: return readFile(file);
    case 2: r = run({"gzip", "-dc", file}); break;
    case 3: r = run({"7z", "x", "-so", "-p" + key, file}); break;
    case 4: r = run({"unzip", "-p", file}); break;
    case 0: {
        RunResult list = run({"tar", "tf", file});
        EXPECT_EQ(list.exitCode, 0) << list.err;
        EXPECT_EQ(list.out.substr(0, 12), "backup.conf\n");
        std::string member = list.out.substr(12, list.out.find('\n', 12) - 12);
        r = run({"tar", "xOf", file, member});
        if (r.exitCode == 0 && !key.empty())
            r = run({"openssl", "enc", "-d", "-aes-128-ecb", "-nopad", "-K", hexKey(key)}, r.out);
        if (r.exitCode == 0 && compress) r = run({"gzip", "-dc"}, r.out);
        // An enciphered member carries up to 15 zero bytes of padding.
        while (!r.out.empty() && r.out.back() == '\0') r.out.pop_back();
        break;
    }
    }
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
    return r.out;
}

// `column` of the job's rows in `table` (by jobid), oldest first, joined by ",";
// read through the agent's catalogue module.
inline std::string jobColumn(const std::string& column, const std::string& table, int jobid)
{
    EXPECT_TRUE(lock_and_open_catalog());
    auto q = open_query("select " + column + " from " + table + " where jobid=? order by id", {jobid});
    std::string values;
    for (; q && !q->Eof(); q->Next()) values += (values.empty() ? "" : ",") + q->Field(0).AsString();
    q.reset();
    close_and_unlock_catalog();
    return values;
}

// The lines a run leaves in its context.
struct JobLines {
    const TJobContext& context;

    bool has(const std::string& text) const
    {
        return std::any_of(context.lines.begin(), context.lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // The level digit of the first line holding `text`, -1 when none does.
    int levelOf(const std::string& text) const
    {
        for (const auto& l : context.lines)
            if (l.find(text) != std::string::npos) return l[0] - '0';
        return -1;
    }
    std::string all() const
    {
        std::string text;
        for (const auto& l : context.lines) text += l + "\n";
        return text;
    }
};

class AgentJobTest : public ::testing::Test {
protected:
    ScopedDataFolder data;
    Tfdm module;
    TempDir backups;
    TJobContext context;

    void SetUp() override
    {
        fdm = &module;
        set_catalog_error_sink([](const std::string& text) { ADD_FAILURE() << "catalogue: " << text; });
        set_tool_base_folder(binDir());
    }
    void TearDown() override
    {
        set_catalog_error_sink(nullptr);
        fdm = nullptr;
    }

    void addServer(const std::string& name, const std::string& user, const std::string& password, int port = 0)
    {
        ASSERT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                             "values (?, ?, ?, ?, ?, 0)",
                             {name, services().mysqlHost, port ? port : services().mysqlPort, user, password}));
        close_and_unlock_catalog();
    }

    bool logHas(const std::string& text) const { return JobLines{context}.has(text); }
    int levelOf(const std::string& text) const { return JobLines{context}.levelOf(text); }
    std::string log() const { return JobLines{context}.all(); }
};

struct SyncItem {
    int level = 0;
    std::string db{};
    std::string table{};
    std::string target_db{};
    std::string source_server{};
    std::string target_server{};
    int overwrite = 0;
};

// Settings as the editor saves them: the current layout, or the older one that
// carries servers and overwrite per item.
inline std::string syncSettingsText(const std::vector<SyncItem>& items, bool old_layout,
                                    const std::string& source = "src", const std::string& target = "tgt",
                                    int overwrite = 0)
{
    TSyncSettings settings;
    settings.source_server = source;
    settings.target_server = target;
    settings.overwrite = overwrite;
    for (const auto& i : items) {
        TSyncXmlItem x;
        x.caption = i.db;
        x.backuplevel = i.level;
        x.dbname = i.db;
        x.tablename = i.table;
        x.target_dbname = i.target_db;
        settings.items.push_back(x);
    }
    std::string text = sync_xml_text(settings);
    if (!old_layout) return text;
    std::string old = "<?xml version=\"1.0\"?><sync><selection>";
    for (const auto& i : items) {
        old += "<sync_x><backuplevel>" + std::to_string(i.level) + "</backuplevel><servername>" + i.source_server +
               "</servername><dbname>" + i.db + "</dbname><tablename>" + i.table + "</tablename><target_server>" +
               i.target_server + "</target_server><target_dbname>" + i.target_db + "</target_dbname><overwrite>" +
               std::to_string(i.overwrite) + "</overwrite></sync_x>";
    }
    return old + "</selection></sync>";
}

// A user of the fixture server for one test, dropped with it, that may do all a
// restore does in one database but create it: it may drop it.
class ScopedUser {
public:
    explicit ScopedUser(const std::string& database) : name_(uniqueName("u"))
    {
        const RunResult r = mysqlExec("CREATE USER '" + name_ + "'@'%' IDENTIFIED BY '" + kPassword + "'");
        made_ = r.exitCode == 0 && grant("SELECT, INSERT, UPDATE, DELETE, DROP, ALTER, INDEX, LOCK TABLES, CREATE "
                                         "VIEW, SHOW VIEW, TRIGGER, CREATE ROUTINE, ALTER ROUTINE",
                                         database);
        if (r.exitCode != 0) error_ = r.err;
    }
    ~ScopedUser() { mysqlExec("DROP USER IF EXISTS '" + name_ + "'@'%'"); }
    ScopedUser(const ScopedUser&) = delete;
    ScopedUser& operator=(const ScopedUser&) = delete;

    bool made() const { return made_; }
    const std::string& error() const { return error_; }
    bool grant(const std::string& privileges, const std::string& database)
    {
        const RunResult r = mysqlExec("GRANT " + privileges + " ON " + quoted(database) + ".* TO '" + name_ + "'@'%'");
        if (r.exitCode != 0) error_ = r.err;
        return r.exitCode == 0;
    }
    // A server row of that name that logs in as the user.
    void add_server(const std::string& server) const
    {
        const Services& s = services();
        ASSERT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                             "values (?, ?, ?, ?, ?, 0)",
                             {server, s.mysqlHost, s.mysqlPort, name_, kPassword}));
        close_and_unlock_catalog();
    }

private:
    static constexpr const char* kPassword = "u-pw";
    std::string name_;
    std::string error_;
    bool made_ = false;
};

// Two server rows name the one fixture instance: "src" and "tgt", the latter with
// the hostile-password user. Targets are databases of the test's own.
class SyncJobTest : public AgentJobTest {
protected:
    std::vector<std::string> created;

    void SetUp() override
    {
        AgentJobTest::SetUp();
        addServer("src", services().mysqlUser, services().mysqlPassword);
        addServer("tgt", services().hostileUser, services().hostilePassword);
    }
    void TearDown() override
    {
        for (const auto& name : created) mysqlExec("DROP DATABASE IF EXISTS " + quoted(name));
        AgentJobTest::TearDown();
    }

    std::string target(const std::string& prefix)
    {
        created.push_back(uniqueName(prefix));
        return created.back();
    }
};

}  // namespace halvora::test
