// The synchronisation job editor without its window, over a real catalogue: the
// checks of OK in their order, the row it saves column by column, loading that
// row back, and the schedule notice after each save.
#include <gtest/gtest.h>

#include <map>

#include "catalog/catalog_error_sink.h"
#include "catalog/settings_xml.h"
#include "manager/base/sync_job_form.h"
#include "manager/base/tdm.h"
#include "support/job_rows.h"
#include "support/test_support.h"

namespace {

using namespace halvora::test;

// The fixture sends catalogue error texts into errors, gives each test its own data folder, and
// builds a Tdm module for the test's lifetime.
class SyncJobFormTest : public ::testing::Test {
protected:
    SyncJobFormTest()
    {
        // Captured errors let a test assert that nothing was reported, as ChecksRunInOrder does at
        // its end.
        set_catalog_error_sink([this](const std::string& text) { errors.push_back(text); });
        module = std::make_unique<Tdm>();
        module->reopen_delay_ms = 0;
    }
    ~SyncJobFormTest() override
    {
        // The module is released before the sink is cleared, so errors reported while it is torn
        // down still land in this fixture's errors vector.
        module.reset();
        set_catalog_error_sink({});
    }

    // Inserts a bare job row and returns its id from LastInsertId. The default type 2 is the
    // jobtype that save_sync_job writes for a sync job.
    int add_job(const std::string& name, int jobtype = 2)
    {
        // Both values bind to the placeholders in order: the name, then the type.
        EXPECT_TRUE(dm->exec_sql("insert into tbljob (jobname, jobtype) values (?, ?)", {name, jobtype}));
        return static_cast<int>(dm->LastInsertId());
    }
    // The schedule notice file in the test's data folder. SavesEveryColumnOfTheJob expects it to
    // exist after a save.
    std::string notice() const { return data.dataFolder() + "Schedule/schedule.ntf"; }

    // A form that passes every check: db "shop" of s1 into "shop" of s2.
    static TSyncJobForm valid_form()
    {
        TSyncJobForm form;
        form.jobname = "mirror";
        TSyncXmlItem item;
        item.caption = item.dbname = item.target_dbname = "shop";
        // The selection is, in order: include mode on, tree mode on, source s1, target s2, and the
        // single item.
        form.selection = {true, true, "s1", "s2", {item}};
        form.namerule = "0[server]_[database]_[table]_[datetime]";
        form.backupoptions = "17412 8 4096";
        form.schedule = "<schedule/>";
        return form;
    }

    ScopedDataFolder data;
    std::vector<std::string> errors;
    std::unique_ptr<Tdm> module;
};

// The charset list has 37 entries with <Default> first. Entries keep their padding blanks.
// sync_charset_entry matches the whole text including blanks but ignores case, and returns "" when
// nothing matches.
TEST(SyncCharsets, DefaultFirstThenTheBackupEditorsList)
{
    const std::vector<std::string> items = sync_charset_items();
    ASSERT_EQ(items.size(), 37u);
    EXPECT_EQ(items[0], "<Default>");
    EXPECT_EQ(items[22], "UTF-8 Unicode              ");
    EXPECT_EQ(sync_charset_entry("utf-8 unicode              "), items[22]);
    EXPECT_EQ(sync_charset_entry("<DEFAULT>"), "<Default>");
    EXPECT_EQ(sync_charset_entry("UTF-8 Unicode"), "");  // without its blanks: no entry
}

// Each case starts from valid_form and breaks two or more things at once. The expected message is
// the one from the check that runs first, so together the cases pin the order of the checks.
TEST_F(SyncJobFormTest, ChecksRunInOrder)
{
    // A type-0 job named "taken" makes the name check fail for a sync job too, so names are
    // compared across job types.
    add_job("taken", 0);
    struct Case {
        const char* what;
        std::function<void(TSyncJobForm&)> breaks;
        std::string expected;
    };
    const std::string kTaken = "Job name : taken has been taken.";
    const std::vector<Case> cases = {
        {"blank name before nothing chosen",
         [](TSyncJobForm& f) {
             // A name of blanks only counts as empty.
             f.jobname = "  ";
             f.selection.items.clear();
         },
         mtext::kJobNameRequired},
        {"empty filter before the servers",
         [](TSyncJobForm& f) {
             f.selection.tree_mode = false;
             f.filters.clear();
             // With no target server as well, the empty-filter message still comes first.
             f.selection.target.reset();
         },
         mtext::kSpecifyFilter},
        {"filter mode on one server",
         [](TSyncJobForm& f) {
             f.selection.tree_mode = false;
             // Filter mode is refused when source and target are the same server.
             f.selection.target = "s1";
         },
         mtext::kSyncSameServer},
        {"nothing chosen before the backup path",
         [](TSyncJobForm& f) {
             f.selection.items.clear();
             // A kept copy would also need a backup path, but the nothing-selected message comes
             // first.
             f.on_the_fly = false;
         },
         mtext::kSyncNothingSelected},
        {"kept copy: path before charset",
         [](TSyncJobForm& f) {
             f.on_the_fly = false;
             f.backuppath = " ";
             // The charset is blank too, but the path check runs before it.
             f.charset_text = " ";
         },
         mtext::kSpecifyBackupPath},
        {"kept copy: a relative path before charset",
         [](TSyncJobForm& f) {
             f.on_the_fly = false;
             f.backuppath = "rel/dir";
             f.charset_text = " ";
         },
         mtext::kFullBackupPath},
        {"kept copy: a path typed after a blank is relative too",
         [](TSyncJobForm& f) {
             f.on_the_fly = false;
             // The leading blank is not trimmed before the check, so the path does not start at
             // the root and counts as relative.
             f.backuppath = " /srv/b";
         },
         mtext::kFullBackupPath},
        {"kept copy: charset before password",
         [](TSyncJobForm& f) {
             f.on_the_fly = false;
             f.backuppath = "/b";
             // Encryption is on with the default empty password, yet the charset message comes
             // first.
             f.charset_text = "";
             f.encryptbackup = true;
         },
         mtext::kSelectCharset},
        {"kept copy: empty password when encrypting",
         [](TSyncJobForm& f) {
             f.on_the_fly = false;
             f.backuppath = "/b";
             f.encryptbackup = true;
             // The password is empty and confirm is "x": an empty password is reported before the
             // mismatch.
             f.confirm = "x";
         },
         mtext::kEnterPassword},
        {"kept copy: passwords differ also without encryption",
         [](TSyncJobForm& f) {
             f.on_the_fly = false;
             f.backuppath = "/b";
             f.password = "a";
             // Without encryption, a kept copy still needs password and confirm to match.
             f.confirm = "b";
         },
         mtext::kPasswordsNotIdentical},
        {"schedule before the name",
         [](TSyncJobForm& f) {
             f.use_schedule = true;
             // With use_schedule on, schedule_error is returned as is, ahead of the taken name.
             f.schedule_error = "bad schedule";
             f.jobname = "taken";
         },
         "bad schedule"},
        {"name taken by a backup job, before the mail server",
         [](TSyncJobForm& f) {
             f.jobname = "taken";
             // Mail is wanted but no mail server is chosen; the taken name is reported first.
             f.useemail = kNotifyAlways;
         },
         kTaken},
        {"mail server before recipient",
         [](TSyncJobForm& f) {
             f.useemail = kNotifyOnFailure;
             // Notification on failure, with neither a mail server nor a recipient: the mail
             // server is reported first.
             f.mailto.clear();
         },
         mtext::kSelectMailServer},
        {"recipient",
         [](TSyncJobForm& f) {
             f.useemail = kNotifyAlways;
             // The mail server is chosen, but valid_form gives no recipient.
             f.mail_server_chosen = true;
         },
         mtext::kSendToEmpty},
    };
    for (const Case& c : cases) {
        TSyncJobForm form = valid_form();
        c.breaks(form);
        // {} is the identity of a new job, so the name is checked against every row.
        EXPECT_EQ(validate_sync_job(form, {}), c.expected) << c.what;
    }
    // No case wrote anything to the catalogue error sink.
    EXPECT_TRUE(errors.empty());
}

TEST_F(SyncJobFormTest, OnTheFlyNeedsNoPathCharsetOrMatchingPasswords)
{
    TSyncJobForm form = valid_form();
    form.backuppath = "";
    form.charset_text = "";
    form.defcharset = "";
    form.encryptbackup = true;
    form.password = "a";
    form.confirm = "b";
    form.mailsubject = "";
    EXPECT_EQ(validate_sync_job(form, {}), std::nullopt);
    // Validation changes the form itself: an empty mail subject becomes "<default>".
    EXPECT_EQ(form.mailsubject, "<default>");  // also with notification "Never"

    // The same server is fine when every database gets another name.
    form.selection.target = "s1";
    // On one server, every item must get a target database name different from its own.
    form.selection.items[0].target_dbname = "shop_copy";
    EXPECT_EQ(validate_sync_job(form, {}), std::nullopt);
}

TEST_F(SyncJobFormTest, SavesEveryColumnOfTheJob)
{
    TSyncJobForm form = valid_form();
    // The padded name and description show that saving trims them.
    form.jobname = "  mirror  ";
    form.description = " nightly copy ";
    form.selection.include = false;
    // The copied item becomes the table "orders" of shop at level 1, giving one database item and
    // one table item.
    form.selection.items.push_back(form.selection.items[0]);
    form.selection.items[1].backuplevel = 1;
    form.selection.items[1].tablename = "orders";
    form.overwrite = true;
    // The filters, including their CRLF, are saved and loaded verbatim.
    form.filters = "a*\r\nb.*";
    form.contenttype = 1;
    // Entry 22 is the UTF-8 entry; it is stored with its padding blanks.
    form.defcharset = sync_charset_items()[22];
    form.on_the_fly = false;
    form.backuppath = "/srv/sync";
    form.backup_format = TBackupFormat::Gzip;
    form.iscompress = true;
    form.compresslevel = 2;
    form.encryptbackup = true;
    // A quote and a percent sign in the key check that it is saved and loaded unchanged.
    form.password = form.confirm = "k'ey%s";
    form.use_schedule = false;
    form.purebackup = true;
    form.expiredperiod = 7;
    form.periodunit = 3;
    form.extra_options = "--single-transaction";
    form.useemail = kNotifyOnFailure;
    form.mail_server_chosen = true;
    form.mailserverid = 1234;
    form.mailto = "ops@example.test";
    form.mailcc = "cc@example.test";
    form.mailsubject = "sync";
    form.mailattachlog = true;
    ASSERT_EQ(validate_sync_job(form, {}), std::nullopt);
    ASSERT_EQ(save_sync_job(form, {}), std::nullopt);
    ASSERT_EQ(job_count(), 1);
    const int id = last_job_id();
    auto values = job_row(id);

    // Built separately, so that sync_xml_text gives the expected resbackups text. overwrite 1
    // comes from form.overwrite.
    TSyncSettings settings;
    settings.version = 1;
    settings.source_server = "s1";
    settings.target_server = "s2";
    settings.overwrite = 1;
    settings.items = form.selection.items;
    // Every column as text. For example, include false is saved as isexclude 1, tree mode as
    // usefilter 0, a kept copy as syncmode 0, Gzip as backup_format 2, and notification on failure
    // as useemail 2.
    const std::map<std::string, std::string> expected = {
        {"jobtype", "2"},
        {"jobname", "mirror"},
        {"description", "nightly copy"},
        {"isexclude", "1"},
        {"usefilter", "0"},
        {"filters", "a*\r\nb.*"},
        {"resbackups", sync_xml_text(settings)},
        {"servername", "s1"},
        {"databases", "[s1->shop],[s1->shop->orders]"},
        {"contenttype", "1"},
        {"defcharset", "UTF-8 Unicode              "},
        {"syncmode", "0"},
        {"backuppath", "/srv/sync"},
        {"backup_format", "2"},
        {"namerule", "0[server]_[database]_[table]_[datetime]"},
        {"backupoptions", "17412 8 4096"},
        {"iscompress", "1"},
        {"compresslevel", "2"},
        {"encryptbackup", "1"},
        {"encrytionkey", "k'ey%s"},
        {"use_schedule", "0"},
        {"schedule", "<schedule/>"},
        {"nextruntime", ""},
        {"purebackup", "1"},
        {"expiredperiod", "7"},
        {"periodunit", "3"},
        {"extra_options", "--single-transaction"},
        {"useemail", "2"},
        {"mailto", "ops@example.test"},
        {"mailcc", "cc@example.test"},
        {"mailsubject", "sync"},
        {"mailattachlog", "1"},
        {"mailserverid", "1234"},
        // Run columns stay empty for a new job.
        {"lastruntime", ""},
        {"lastrunstate", ""},
    };
    // The map runs in key order, and each failure names its column.
    for (const auto& [column, value] : expected) EXPECT_EQ(values[column], value) << column;
    // The save writes the schedule notice even though the schedule is off.
    EXPECT_TRUE(fileExists(notice()));

    // The row loads back into the same form.
    TSyncJobForm loaded;
    ASSERT_EQ(load_sync_job(id, loaded), TJobLoad::Loaded);
    EXPECT_EQ(loaded.jobname, "mirror");
    EXPECT_EQ(loaded.description, "nightly copy");
    EXPECT_FALSE(loaded.selection.include);
    // usefilter 0 loads back as tree mode.
    EXPECT_TRUE(loaded.selection.tree_mode);
    EXPECT_EQ(loaded.filters, form.filters);
    EXPECT_EQ(loaded.resbackups, sync_xml_text(settings));
    EXPECT_EQ(loaded.contenttype, 1);
    EXPECT_EQ(loaded.defcharset, form.defcharset);
    // The charset control text follows the stored defcharset.
    EXPECT_EQ(loaded.charset_text, form.defcharset);
    EXPECT_FALSE(loaded.on_the_fly);
    EXPECT_EQ(loaded.backuppath, "/srv/sync");
    EXPECT_EQ(loaded.backup_format, TBackupFormat::Gzip);
    EXPECT_TRUE(loaded.iscompress);
    EXPECT_EQ(loaded.compresslevel, 2);
    EXPECT_TRUE(loaded.encryptbackup);
    EXPECT_EQ(loaded.password, "k'ey%s");
    // Both password and confirm come from the single stored key.
    EXPECT_EQ(loaded.confirm, "k'ey%s");
    EXPECT_TRUE(loaded.purebackup);
    EXPECT_EQ(loaded.expiredperiod, 7);
    EXPECT_EQ(loaded.periodunit, 3);
    EXPECT_EQ(loaded.useemail, kNotifyOnFailure);
    EXPECT_EQ(loaded.mailserverid, 1234);
    EXPECT_TRUE(loaded.mailattachlog);
}

// Out-of-range stored values load as values the controls can show. For example, contenttype 7
// becomes 2, useemail 4 becomes Never, and the non-zero flags isexclude 3 and usefilter 2 load as
// include and tree mode.
TEST_F(SyncJobFormTest, LoadMapsStrayValuesAsTheControlsWould)
{
    const int id = add_job("odd");
    ASSERT_TRUE(dm->exec_sql("update tbljob set contenttype=7, defcharset='no such', syncmode=5, backup_format=0, "
                             "compresslevel=9, useemail=4, isexclude=3, usefilter=2 where id=?",
                             {id}));
    TSyncJobForm form;
    ASSERT_EQ(load_sync_job(id, form), TJobLoad::Loaded);
    EXPECT_EQ(form.contenttype, 2);
    EXPECT_EQ(form.defcharset, "");  // no entry chosen: saved empty
    EXPECT_TRUE(form.on_the_fly);
    EXPECT_EQ(form.backup_format, TBackupFormat::SevenZip);
    EXPECT_EQ(form.compresslevel, 1);
    EXPECT_EQ(form.useemail, kNotifyNever);
    EXPECT_TRUE(form.selection.include);
    EXPECT_TRUE(form.selection.tree_mode);

    TSyncJobForm untouched;
    // A missing id leaves the form as constructed, so jobname keeps its default.
    EXPECT_EQ(load_sync_job(id + 100, untouched), TJobLoad::Missing);
    EXPECT_EQ(untouched.jobname, mtext::kDefaultSyncJobName);
}

TEST_F(SyncJobFormTest, EditCopyAndScheduleColumn)
{
    TSyncJobForm form = valid_form();
    ASSERT_EQ(save_sync_job(form, {}), std::nullopt);
    const int id = last_job_id();
    // The run columns are set by hand, so the later edit can show it keeps them.
    ASSERT_TRUE(dm->exec_sql("update tbljob set lastruntime='2024-01-02 03:04:05', lastrunstate=1 where id=?", {id}));

    // Editing without renaming skips the name check; a copy under the same name is refused.
    TJobIdentity edit{id, false, "mirror"};
    // The identity holds the id, whether the job is a copy, and the name it had. An edit under its
    // old name skips the name check.
    EXPECT_EQ(validate_sync_job(form, edit), std::nullopt);
    TJobIdentity copy{id, true, "mirror"};
    // A copy under its source's name is refused with the taken-name message.
    EXPECT_EQ(validate_sync_job(form, copy), "Job name : mirror has been taken.");
    form.jobname = "Copy_of_mirror";
    EXPECT_EQ(validate_sync_job(form, copy), std::nullopt);
    // Saving as a copy inserts a new row rather than updating id.
    ASSERT_EQ(save_sync_job(form, copy), std::nullopt);
    EXPECT_EQ(job_count(), 2);

    // A schedule that is off leaves nextruntime empty; on, it holds the service's next run.
    form.jobname = "mirror";
    form.use_schedule = false;
    // The schedule XML is stored verbatim even while the schedule is off.
    form.schedule = "<?xml version=\"1.0\"?><schedule><type>1</type><startdate>2030/01/01</startdate>"
                    "<starttime>10:00:00</starttime></schedule>";
    ASSERT_EQ(save_sync_job(form, edit), std::nullopt);
    EXPECT_EQ(job_row(id)["nextruntime"], "");
    EXPECT_EQ(job_row(id)["schedule"], form.schedule);
    EXPECT_EQ(job_row(id)["lastruntime"], "2024-01-02 03:04:05");  // an edit keeps the run columns
    EXPECT_EQ(job_row(id)["lastrunstate"], "1");

    // An edited job deleted meanwhile is not re-created.
    ASSERT_TRUE(dm->exec_sql("delete from tbljob where id=?", {id}));
    // Saving an edit of a deleted id returns kJobDeleted and inserts nothing; the count stays at
    // 1, the copy.
    EXPECT_EQ(save_sync_job(form, edit), std::string(mtext::kJobDeleted));
    EXPECT_EQ(job_count(), 1);
}

}  // namespace
