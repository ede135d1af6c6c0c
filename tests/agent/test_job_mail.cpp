// The job's e-mail report: through the real agent program on a prepared catalogue,
// and the send step alone, against the fixture's SMTP listeners and the real library.
#include "../mail/mail_spool.h"
#include "agent/job_context.h"
#include "agent/job_mail.h"
#include "backupset/mail_password.h"
#include "catalog/records.h"
#include "support/program_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sqlite3.h>

using namespace halvora::test;

namespace {

// Path of the mail library, built from its file name in the test binaries folder.
std::string library() { return binDir() + "/" + TPostriderLibrary::FileName; }

// Runs one statement with text values bound in order.
void exec_catalog(const std::string& catalog, const std::string& sql, const std::vector<std::string>& values = {})
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(catalog.c_str(), &db), SQLITE_OK);
    // The agent program may still hold the catalogue, so a write waits up to 10 s instead of
    // failing with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Values bind in order to parameters 1..n. SQLITE_TRANSIENT makes SQLite take its own copy of
    // each string.
    for (size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Every line of a report without its level and time: "2 text".
std::vector<std::string> shown(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    // Each line must end in CRLF and hold "] : ". For example, "0 [2020-04-04 10:00:00] : OK\r\n"
    // gives "0 OK".
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        std::string line = text.substr(pos, end - pos);
        out.push_back(line.substr(0, 1) + " " + line.substr(line.find("] : ") + 4));
        pos = end + 2;
    }
    return out;
}

// The attachment copies a send left behind in the temporary folder.
std::vector<std::string> mail_folders(const std::string& path)
{
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(path))
        if (e.path().filename().string().rfind("halvora-mail-", 0) == 0) found.push_back(e.path());
    return found;
}

// The temporary attachment must land in a folder the test can watch.
class ScopedTmpDir {
public:
    ScopedTmpDir()
    {
        const char* old = getenv("TMPDIR");
        // The comma operator sets both fields, so the destructor knows whether to restore the old
        // value or unset the variable.
        if (old) saved_ = old, had_ = true;
        setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~ScopedTmpDir() { had_ ? setenv("TMPDIR", saved_.c_str(), 1) : unsetenv("TMPDIR"); }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::string saved_;
    bool had_ = false;
};

class JobMailAgent : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The first run creates the catalogue that the inserts below write into. Clearing Reports
        // afterwards leaves room only for each test's own report files.
        ASSERT_EQ(run({runner(), "jobid=1"}).exitCode, 0);  // creates the catalogue
        std::filesystem::remove_all(data.dataFolder() + "Reports");
    }
    std::string catalog() const { return data.dataFolder() + "catalog.dat"; }

    void addMailServer(int id, int port, bool auth, const std::string& password)
    {
        // The password is stored encoded with the data folder's key file, which later tests
        // replace. SSL is off, and the sender is the address checked in the received mail.
        exec_catalog(catalog(),
                     "insert into mailsettings (id, setting_alias, mailserver, mailport, mailauth, mailaccount, "
                     "mailpassword, postrider, usessl) values (?, 'fixture', ?, ?, ?, ?, ?, 'agent@halvora.test', 0)",
                     {std::to_string(id), services().smtpHost, std::to_string(port), auth ? "1" : "0",
                      services().smtpUser, encode_password(password, data.dataFolder())});
    }
    void addJob(const std::string& name, int useemail, int serverid, const std::string& to, const std::string& cc,
                const std::string& subject, bool attach)
    {
        // Job type 0 is a backup. The database list uses CRLF and a non-ASCII name; it comes back
        // verbatim in the mail body.
        exec_catalog(catalog(),
                     "insert into tbljob (jobname, jobtype, servername, databases, backuppath, useemail, mailserverid, "
                     "mailto, mailcc, mailsubject, mailattachlog) values (?, 0, 'db01', ?, '/srv/b', ?, ?, ?, ?, ?, ?)",
                     {name, "shop\r\ncafé\r\n", std::to_string(useemail), std::to_string(serverid), to, cc, subject,
                      attach ? "1" : "0"});
    }
    // Runs the job by name; the name of the one report file it leaves, whose text
    // is kept in `reports` while the file moves aside.
    std::string runJob(const std::string& name)
    {
        EXPECT_EQ(run({runner(), name}).exitCode, 0);
        std::string found;
        // A second entry, such as a leftover attachment copy, trips the expectation inside the
        // loop.
        for (const auto& e : std::filesystem::directory_iterator(data.dataFolder() + "Reports")) {
            EXPECT_TRUE(found.empty()) << "one report, no attachment copy";
            found = e.path();
        }
        reports.push_back(readFile(found));
        // Moving the report out leaves Reports empty, so the next run's listing finds only its own
        // file.
        std::filesystem::rename(found, data.dataFolder() + "seen_" + std::to_string(reports.size()));
        return found.substr(found.rfind('/') + 1);
    }

    ScopedTmpDir tmp;
    std::vector<std::string> reports;
};

// Regex for one timestamp. It is captured from the subject and reused for the body's End Time.
const std::string kTime = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

}  // namespace

// A job of a type whose engine is missing still ends, fails and mails its report.
TEST_F(JobMailAgent, FailedJobMailsItsReportToToAndCc)
{
    addMailServer(3, services().smtpPort, false, "");
    for (bool attach : {true, false}) {
        SCOPED_TRACE(attach);
        const std::string name = uniqueName("nightly");
        const std::string to = name + "@example.test", cc = uniqueName("cc") + "@example.test";
        // useemail 1 with a mixed-case "<DeFault>" placeholder. The placeholder is replaced by the
        // generated subject, as the match below shows.
        addJob(name, 1, 3, to, cc, "<DeFault>", attach);
        const std::string file = runJob(name);

        // The report ends with the job end banner, the mail announcement, its result and a
        // 64-character rule.
        auto lines = shown(reports.back());
        ASSERT_GE(lines.size(), 4u);
        const size_t n = lines.size();
        EXPECT_EQ(lines[n - 4], "0 ============================= Job End =============================");
        EXPECT_EQ(lines[n - 3], "0 Sending email ... ...");
        EXPECT_EQ(lines[n - 2], "0 OK");
        EXPECT_EQ(lines[n - 1], "0 " + std::string(64, '='));

        auto mails = mailsTo(to);
        ASSERT_EQ(mails.size(), 1u);
        const ReceivedMail& m = mails[0];
        // The to and cc addresses are both recipients of one single message.
        EXPECT_EQ(m.rcptTos, (std::vector<std::string>{to, cc}));
        EXPECT_EQ(m.mailFrom, "agent@halvora.test");
        std::smatch end;
        std::string subject = m.headers.at("Subject");
        // The captured end time must equal the body's End Time, so the subject and the body use
        // the same moment.
        ASSERT_TRUE(std::regex_match(subject, end, std::regex(name + " Job Report \\((" + kTime + ") , Failed\\)")))
            << subject;
        std::regex body("Job Name     : " + name +
                        "\r\n"
                        "Job Type     : Backup\r\n"
                        "Server       : db01\r\n"
                        "Database\\(s\\)  : shop\r\ncafé\r\n"
                        "Start Time   : " +
                        kTime +
                        "\r\n"
                        "End Time     : " +
                        end[1].str() +
                        "\r\n"
                        "Job Bytes    : 0\r\n"
                        "Status       : \\[Failed\\]\r\n"
                        "For detail information, please see this job's log in job report window.\r\n");
        EXPECT_TRUE(std::regex_match(m.body, body)) << m.body;

        if (attach) {
            ASSERT_EQ(m.attachments.size(), 1u);
            // The attachment is named after the report file, with ".log" (the last four
            // characters) replaced by ".txt".
            EXPECT_EQ(m.attachments.begin()->first, file.substr(0, file.size() - 4) + ".txt");
            // The job lines up to the announcement of the mail.
            const std::string text = reports.back();
            // 23 is the length of "Sending email ... ...\r\n". The attachment holds the report up
            // to and including that line, before the result line is written.
            EXPECT_EQ(m.attachments.begin()->second, text.substr(0, text.find("Sending email ... ...\r\n") + 23));
        } else {
            EXPECT_TRUE(m.attachments.empty());
        }
        EXPECT_TRUE(mail_folders(tmp.path()).empty()) << "the attachment copy is removed";
    }
}

TEST_F(JobMailAgent, StoredPasswordLogsIn)
{
    struct Case {
        const char* name;
        int port;
        std::string password;
        const char* last;
    } cases[] = {
        {"right", services().smtpAuthPort, services().smtpPassword, "0 OK"},
        {"wrong", services().smtpAuthPort, "not the password", "2 Failed to connect mail server , error="},
        {"closed port", 1, services().smtpPassword, "2 Failed to connect mail server , error="},
    };
    // Each case inserts its own mail server row with ids 11, 12 and 13, so no row is reused.
    int id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addMailServer(++id, c.port, true, c.password);
        const std::string name = uniqueName("auth");
        // This failing run is mailed with useemail 2 as well.
        addJob(name, 2, id, name + "@example.test", "", "fixed subject", true);
        runJob(name);
        auto lines = shown(reports.back());
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[lines.size() - 3], "0 Sending email ... ...");
        // The error text after "error=" varies by cause, so only the start of the line is
        // compared.
        EXPECT_EQ(lines[lines.size() - 2].rfind(c.last, 0), 0u) << lines[lines.size() - 2];
        EXPECT_EQ(reports.back().find(c.password), std::string::npos) << "the password is never logged";
        auto mails = mailsTo(name + "@example.test");
        // Only the case whose expected last line is "0 OK" delivers a mail.
        ASSERT_EQ(mails.size(), std::string(c.last) == "0 OK" ? 1u : 0u);
        if (!mails.empty()) {
            EXPECT_EQ(mails[0].port, services().smtpAuthPort);
            EXPECT_EQ(mails[0].headers.at("Subject"), "fixed subject");
        }
        EXPECT_TRUE(mail_folders(tmp.path()).empty());
    }
}

// The stored password needs the key file it was made with; without it the run says
// so instead of sending other bytes as the password.
TEST_F(JobMailAgent, ALostMailKeyAsksForThePasswordAndTriesNoLogin)
{
    const std::string key_file = data.dataFolder() + kMailKeyFileName;
    addMailServer(21, services().smtpAuthPort, true, services().smtpPassword);
    std::string own_key = readFile(key_file);
    // The catalogue run in SetUp left a 32-byte key; the stored password was encoded with it.
    ASSERT_EQ(own_key.size(), 32u);
    struct Case {
        const char* what;
        std::function<void()> lose;
    } cases[] = {
        {"missing", [&] { std::filesystem::remove(key_file); }},
        {"another machine's", [&] { writeFile(key_file, std::string(32, '\x5a')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.lose();
        const std::string name = uniqueName("lostkey");
        addJob(name, 1, 21, name + "@example.test", "", "fixed subject", false);
        runJob(name);
        auto lines = shown(reports.back());
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[lines.size() - 3], "0 Sending email ... ...");
        const std::string failure = lines[lines.size() - 2];
        EXPECT_EQ(failure.rfind("2 Failed to read the mail password , error=", 0), 0u) << failure;
        EXPECT_NE(failure.find("enter the mail password again."), std::string::npos) << failure;
        EXPECT_TRUE(mailsTo(name + "@example.test").empty());
        // After the missing case, the run has not created a new key file.
        if (std::string(c.what) == "missing") {
            EXPECT_FALSE(fileExists(key_file)) << "the run makes no key";
        }
    }
    // After both cases the replacement bytes are still there, so no run has rewritten the key.
    EXPECT_EQ(readFile(key_file), std::string(32, '\x5a')) << "the run replaces no key";

    // The key back in place, the same stored password logs in again.
    writeFile(key_file, own_key);
    const std::string name = uniqueName("foundkey");
    addJob(name, 1, 21, name + "@example.test", "", "fixed subject", false);
    runJob(name);
    auto lines = shown(reports.back());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "0 OK");
    EXPECT_EQ(mailsTo(name + "@example.test").size(), 1u);
}

// The send step on its own: when it runs at all, and its failure lines.
TEST(JobMail, WhenAMailIsSent)
{
    ScopedDataFolder data;
    struct Case {
        int useemail, status;
        bool sends;
    } cases[] = {{0, 2, false}, {1, 0, true}, {1, 2, true}, {2, 0, false}, {2, 1, true}, {2, 3, true}, {3, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.useemail << " " << c.status);
        TJobContext log;
        TtblJob job;
        job.jobname = uniqueName("when");
        // Code 7 gives a job type without body type lines.
        job.jobtype = job_type_from_code(7);
        job.useemail = c.useemail;
        job.status = c.status;
        job.mailto = job.jobname + "@example.test";
        job.mailsubject = "<default>";
        job.mail_settings = std::make_unique<TBL_MAIL_SERVER_SETTINGS>();
        job.mail_settings->mailserver = services().smtpHost;
        job.mail_settings->mailport = services().smtpPort;
        job.mail_settings->mailauth = false;
        SendJobMail(&log, job, data.dataFolder() + "Reports/x_[2020_01_01_00_00_00].log", library());
        // A send writes three lines: the announcement, the result and the closing rule; a skipped
        // send writes none.
        EXPECT_EQ(log.lines.size(), c.sends ? 3u : 0u);
        auto mails = mailsTo(job.mailto);
        ASSERT_EQ(mails.size(), c.sends ? 1u : 0u);
        if (!c.sends) continue;
        // An unknown job type gets no type lines; only a failed run the detail hint.
        EXPECT_EQ(mails[0].body.find("Job Type"), std::string::npos);
        EXPECT_EQ(mails[0].body.find("For detail information") != std::string::npos, c.status == 2);
        EXPECT_NE(job.mailsubject.find(" Job Report ("), std::string::npos) << "the replaced subject stays in the job";
    }
}

TEST(JobMail, FailureLines)
{
    ScopedDataFolder data;
    ScopedTmpDir tmp;
    struct Case {
        const char* name;
        std::string library;
        bool settings;
        const char* line;
    } cases[] = {
        {"no library", "/nonexistent/libpostrider.so", true, "2 [t] : Failed to load libpostrider.so"},
        {"no mail server chosen", library(), false, "2 [t] : Failed to connect mail server , error="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJobContext log;
        TtblJob job;
        job.jobname = "failing";
        job.useemail = 1;
        job.mailto = uniqueName("fail") + "@example.test";
        job.mailattachlog = true;
        // Without settings the job has no mail server, which the send reports as a connection
        // failure.
        if (c.settings) job.mail_settings = std::make_unique<TBL_MAIL_SERVER_SETTINGS>();
        SendJobMail(&log, job, "/nowhere/Reports/failing_[2020_01_01_00_00_00].log", c.library);
        // A failed send still writes all three lines, and the failure is the second one.
        ASSERT_EQ(log.lines.size(), 3u);
        // The time is replaced by "t": the level digit and its space are kept, followed by "[t]"
        // and the rest from " : ". For example, "2 [2020-01-01 00:00:00] : Failed" gives "2 [t] :
        // Failed".
        std::string line = log.lines[1].substr(0, 2) + "[t]" + log.lines[1].substr(log.lines[1].find("] : ") + 1);
        EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
        // With attachment on and a report that does not exist, no temporary attachment folder is
        // left behind.
        EXPECT_TRUE(mail_folders(tmp.path()).empty());
    }
}

TEST(JobMail, BodyTypeLines)
{
    struct Case {
        const char* name;
        int jobtype;
        bool usefilter, isexclude;
        std::vector<std::string> type_lines;
    } cases[] = {
        {"backup", 0, false, false, {"Job Type     : Backup", "Server       : db01", "Database(s)  : shop\r\nsales"}},
        {"backup by filter", 0, true, false, {"Job Type     : Backup", "Server       : db01", "Database(s)  : s%"}},
        {"backup excluding",
         0,
         true,
         true,
         {"Job Type     : Backup", "Server       : db01", "Exclude Database(s)  : s%"}},
        {"restore", 1, false, false, {"Job Type     : Restore", "Database     : db01.shop=>db02.shop2\r\n"}},
        {"sync", 2, false, false, {"Job Type     : Synchronize", "Database     : db01.shop [orders]\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJobContext log;
        TtblJob job;
        job.jobname = "  nightly ";
        job.jobtype = job_type_from_code(c.jobtype);
        job.servername = "db01";
        // The leading space and the final CRLF of the list do not appear in the body; the CRLF
        // between names does.
        job.databases = " shop\r\nsales\r\n";
        job.filters = "s%";
        // With the filter on, the filter replaces the list, and exclusion adds "Exclude" to the
        // label.
        job.usefilter = c.usefilter;
        job.isexclude = c.isexclude;
        job.start_time = EncodeDateTime({2020, 4, 4, 10, 20, 30});
        job.end_time = EncodeDateTime({2020, 4, 4, 10, 21, 0});
        job.status = 1;
        auto restore = std::make_unique<DB_RESTORE_DATA>();
        restore->servername = "db01", restore->dbname = "shop", restore->target_server = "db02",
        restore->target_dbname = "shop2";
        job.restore_items.push_back(std::move(restore));
        auto sync = std::make_unique<DB_SYNC_DATA>();
        // A table-level item shows its table in brackets. The target is not shown.
        sync->level = LEVEL_TABLE, sync->source_server = "db01", sync->dbname = "shop", sync->tablename = "orders",
        sync->target_server = "DB01", sync->target_dbname = "Shop";
        job.sync_items.push_back(std::move(sync));

        // Bytes get thousands separators: 1234567 gives "1,234,567".
        log.job_bytes = 1234567;
        build_mail_body(&log, job);
        std::vector<std::string> expected = {"Job Name     : nightly"};
        expected.insert(expected.end(), c.type_lines.begin(), c.type_lines.end());
        for (const char* line : {"Start Time   : 2020-04-04 10:20:30", "End Time     : 2020-04-04 10:21:00",
                                 "Job Bytes    : 1,234,567", "Status       : [Some of database succeeded.]"})
            expected.push_back(line);
        EXPECT_EQ(log.mail_body, expected);
        EXPECT_EQ(default_mail_subject(job),
                  "  nightly  Job Report (2020-04-04 10:21:00 , Some of database succeeded.)");
    }
}
