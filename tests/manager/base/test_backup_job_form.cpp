// The backup job editor without its window, over a real catalogue: loading a row
// into the form, the duplicate-name rule across job types, the row it saves and
// the schedule notice after each save.
#include <gtest/gtest.h>

#include <map>

#include "catalog/sqlmaker.h"
#include "manager/base/backup_job_form.h"
#include "manager/base/tdm.h"
#include "support/job_rows.h"

namespace {

using namespace halvora::test;

// Tests the backup job editor's form functions over a real catalogue from ManagerCatalogTest,
// whose dm, errors, job_count, job_row and notice helpers the cases use. Rows go into tbljob with
// add_job and are altered directly through dm->exec_sql. load_backup_job fills a TBackupJobForm,
// validate_backup_job checks it, save_backup_job writes it, and add_backup_job_columns builds its
// column list. A TJobIdentity of id, copy flag and loaded name tells the name check and the save
// whether the form edits a row, copies it or is new, written as {}. Catalogue errors collect in
// errors, so several cases check how many were reported.
class BackupJobFormTest : public ManagerCatalogTest {
protected:
    // Forwards to the base helper with job type 0 as the default; the name check passes 1 and 2 to
    // add jobs of other types.
    int add_job(const std::string& name, int jobtype = 0) { return ManagerCatalogTest::add_job(name, jobtype); }

    // A form that passes every check.
    static TBackupJobForm valid_form()
    {
        // Starts from a default form and sets only what validation needs. namerule and
        // backupoptions hold the same texts the name rule and dump options panels save as their
        // defaults, and databases ends in CRLF as the selection panel writes it.
        TBackupJobForm form;
        form.jobname = "nightly";
        form.server_selected = true;
        form.servername = "db01";
        form.databases = "shop\r\n";
        form.backuppath = "/srv/backup";
        form.namerule = "0[server]_[database]_[table]_[datetime]";
        form.backupoptions = "17412 8 4096";
        form.schedule = "<schedule/>";
        return form;
    }
};

// Every caption except the last is padded with blanks to 27 characters, the last to 26. A saved
// job stores the padded text in defcharset exactly as listed.
TEST(BackupCharsets, PaddedAsTheAgentKnowsThem)
{
    const std::vector<std::string> items = backup_charset_items();
    ASSERT_EQ(items.size(), 36u);
    EXPECT_EQ(items.front(), "Big5 Traditional Chinese   ");
    EXPECT_EQ(items[6], "ISO 8859-2 Central European");
    EXPECT_EQ(items.back(), "UJIS for Windows Japanese ");
    for (size_t i = 0; i + 1 < items.size(); ++i) EXPECT_EQ(items[i].size(), 27u) << items[i];
    EXPECT_EQ(items.back().size(), 26u);
}

// Each case writes one stored value into a fresh row and reads back the field the editor shows.
// Codes the editor has no choice for are replaced, the rest are kept.
TEST_F(BackupJobFormTest, LoadingNormalisesCodesTheEditorCannotShow)
{
    struct Case {
        const char* column;
        SqlValue stored;
        std::function<std::string(const TBackupJobForm&)> read;
        std::string expected;
    };
    // Turns a pointer to an int member of the form into a reader that prints that member, so each
    // case can name its field.
    const auto number = [](auto member) {
        return [member](const TBackupJobForm& f) { return std::to_string(f.*member); };
    };
    // backup_format is held as a TBackupFormat, so it is read through backup_format_code to
    // compare as a number. A stored 0 or an unknown 9 loads as 3, and 1, 2 and 4 load unchanged.
    const auto format_code = [](const TBackupJobForm& f) {
        return std::to_string(backup_format_code(f.backup_format));
    };
    // Out-of-range codes fall back instead of failing the load: outputfiletype 5 reads as 1, and
    // isexclude 2, useemail 5 and usefilter 2 read as 0, while useemail 2 is kept. A 0x01 byte in
    // the stored key reads back as a quote in both password and confirm.
    const std::vector<Case> cases = {
        {"backup_format", 0, format_code, "3"},  // the backup set: offered no more
        {"backup_format", 1, format_code, "1"},
        {"backup_format", 2, format_code, "2"},
        {"backup_format", 4, format_code, "4"},
        {"backup_format", 9, format_code, "3"},
        {"outputfiletype", 5, number(&TBackupJobForm::outputfiletype), "1"},
        {"compresslevel", 0, number(&TBackupJobForm::compresslevel), "0"},
        {"compresslevel", 7, number(&TBackupJobForm::compresslevel), "1"},  // unchanged
        {"isexclude", 1, number(&TBackupJobForm::isexclude), "1"},
        {"isexclude", 2, number(&TBackupJobForm::isexclude), "0"},  // ignored
        {"useemail", 2, number(&TBackupJobForm::useemail), "2"},
        {"useemail", 5, number(&TBackupJobForm::useemail), "0"},
        {"usefilter", 2, number(&TBackupJobForm::usefilter), "0"},
        {"tablelevel", 1, number(&TBackupJobForm::tablelevel), "1"},
        {"encrytionkey", "k\x01y", [](const TBackupJobForm& f) { return f.password + "|" + f.confirm; }, "k'y|k'y"},
    };
    for (const Case& c : cases) {
        // A new row per case, so no earlier update leaks into the next load.
        const int id = add_job("job");
        ASSERT_TRUE(dm->exec_sql(std::string("update tbljob set ") + c.column + "=? where id=?", {c.stored, id}));
        TBackupJobForm form;
        ASSERT_EQ(load_backup_job(id, form), TJobLoad::Loaded);
        EXPECT_EQ(c.read(form), c.expected) << c.column << " " << c.stored.integer();
    }
    TBackupJobForm untouched;
    // A missing id returns Missing and leaves the form's defaults in place, including the name New
    // backup.
    EXPECT_EQ(load_backup_job(9999, untouched), TJobLoad::Missing);
    EXPECT_EQ(untouched.jobname, "New backup");
    // Without tbljob the query fails, which load_backup_job reports as Failed after passing
    // exactly one message to the error sink.
    ASSERT_TRUE(dm->exec_sql("drop table tbljob"));
    EXPECT_EQ(load_backup_job(1, untouched), TJobLoad::Failed);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(BackupJobFormTest, ANameIsTakenByAJobOfAnyTypeButNotByItself)
{
    // One job of each type 0, 1 and 2, so the check must look across all job types and not only at
    // backup jobs.
    const int backup = add_job("Nightly");
    add_job("Restore shop", 1);
    add_job("Sync shop", 2);
    struct Case {
        std::string name;
        TJobIdentity identity;
        bool taken;
    };
    // An edit may keep its own name in any letter case, a copy may not, and neither may take
    // another job's name.
    const std::vector<Case> cases = {
        {"Restore shop", {}, true},
        {"sync SHOP", {}, true},  // names compare without case
        {"Weekly", {}, false},
        {"Nightly", {backup, false, "Nightly"}, false},      // an edit keeping its name
        {"NIGHTLY", {backup, false, "Nightly"}, false},      // renamed in case only
        {"Restore shop", {backup, false, "Nightly"}, true},  // renamed onto a restore job
        {"Sync shop", {backup, false, "Nightly"}, true},     // or onto a sync job
        {"Nightly", {backup, true, "Nightly"}, true},        // a copy keeping the name
    };
    for (const Case& c : cases) EXPECT_EQ(job_name_taken(c.name, c.identity), c.taken) << c.name;

    TBackupJobForm form = valid_form();
    form.jobname = "  Sync shop ";
    // The name is trimmed before the lookup, so the padded text still matches Sync shop. The
    // message quotes the name as typed, with its blanks, between Job name : and has been taken.
    EXPECT_EQ(validate_backup_job(form, {}), std::optional<std::string>("Job name :   Sync shop  has been taken."));
    // A failed query counts as free, after its error was shown.
    ASSERT_TRUE(dm->exec_sql("alter table tbljob rename to gone"));
    // After the rename the lookup query fails; the function answers not taken, and the failure
    // reaches the error sink once.
    EXPECT_FALSE(job_name_taken("Nightly", {}));
    EXPECT_EQ(errors.size(), 1u);
}

// validate_backup_job fills an empty mailsubject with <default> only after every check has passed,
// so a rejected form keeps its empty subject.
TEST_F(BackupJobFormTest, TheSubjectBecomesDefaultOnlyWhenEveryCheckPasses)
{
    TBackupJobForm form = valid_form();
    form.mailsubject.clear();
    // A path of blanks only counts as missing.
    form.backuppath = " ";
    EXPECT_EQ(validate_backup_job(form, {}), std::optional<std::string>("Please specify backup path."));
    EXPECT_EQ(form.mailsubject, "");
    form.backuppath = "/b";
    EXPECT_EQ(validate_backup_job(form, {}), std::nullopt);
    EXPECT_EQ(form.mailsubject, "<default>");
}

// Saves a new job and compares every column of the resulting row, including the ones the editor
// leaves unwritten.
TEST_F(BackupJobFormTest, ANewJobWritesEveryColumnAndTheNotice)
{
    TBackupJobForm form = valid_form();
    // Values are bound, not spliced into the SQL, so quotes and semicolons reach the column as
    // plain text; only the surrounding blanks are trimmed.
    form.jobname = "  O'Neil; drop table tbljob; --  ";
    // The description is trimmed at both ends but keeps its inner line break.
    form.description = " first line\r\nsecond ";
    // Item 21 is stored with its padding, exactly as backup_charset_items lists it.
    form.defcharset = backup_charset_items()[21];
    form.encryptbackup = false;
    // Even with encryption off, the key text is saved.
    form.password = form.confirm = "kept even when off";
    // With no mail server chosen, mailserverid is written as 0 whatever the field holds.
    form.mail_server_chosen = false;
    form.mailserverid = 1234;
    ASSERT_EQ(validate_backup_job(form, {}), std::nullopt);
    ASSERT_EQ(save_backup_job(form, {}), std::nullopt);
    ASSERT_EQ(job_count(), 1);
    // Fields valid_form leaves unset come from the form's defaults, such as the filters text,
    // contenttype 2, expiredperiod 60 and periodunit 2. With use_schedule off, nextruntime is
    // written empty.
    const std::map<std::string, std::string> expected = {
        {"jobtype", "0"},
        {"jobname", "O'Neil; drop table tbljob; --"},
        {"description", "first line\r\nsecond"},
        {"namerule", "0[server]_[database]_[table]_[datetime]"},
        {"servername", "db01"},
        {"isexclude", "0"},
        {"usefilter", "0"},
        {"filters", "*example_db\r\n*dbname.table*"},
        {"databases", "shop\r\n"},
        {"backuppath", "/srv/backup"},
        {"contenttype", "2"},
        {"defcharset", "UTF-8 Unicode              "},
        {"outputfiletype", "0"},
        {"backup_format", "3"},
        {"tablelevel", "0"},
        {"backupoptions", "17412 8 4096"},
        {"iscompress", "0"},
        {"compresslevel", "1"},
        {"encryptbackup", "0"},
        {"encrytionkey", "kept even when off"},
        {"use_schedule", "0"},
        {"schedule", "<schedule/>"},
        {"nextruntime", ""},
        {"purebackup", "0"},
        {"expiredperiod", "60"},
        {"periodunit", "2"},
        {"extra_options", ""},
        {"useemail", "0"},
        {"mailto", ""},
        {"mailcc", ""},
        {"mailsubject", "<default>"},
        {"mailattachlog", "0"},
        {"mailserverid", "0"},
        // Not written: empty for a new row.
        {"lastruntime", ""},
        {"lastrunstate", ""},
        {"keepsyncbackup", ""},
        {"communicationbuffer", ""},
        {"maxrows", ""},
        {"descryptpwdlist", ""},
        {"resbackups", ""},
        {"syncmode", ""},
    };
    std::map<std::string, std::string> stored = job_row(1);
    // id is assigned by the catalogue, so it is removed and the map compares only what the save
    // wrote.
    stored.erase("id");
    EXPECT_EQ(stored, expected);
    // A successful save writes the notice file, and its text starts with this prefix.
    EXPECT_EQ(readFile(notice()).rfind("Schedule changed on: ", 0), 0u);
    EXPECT_TRUE(errors.empty());
}

// An update writes only the editor's columns; run state and other columns set outside the editor
// survive it.
TEST_F(BackupJobFormTest, AnUpdateKeepsTheColumnsTheEditorDoesNotWrite)
{
    const int id = add_job("old name");
    ASSERT_TRUE(dm->exec_sql("update tbljob set lastruntime='2024-01-02 03:04:05', lastrunstate=2, resbackups='x', "
                             "syncmode=1 where id=?",
                             {id}));
    TBackupJobForm form = valid_form();
    // kNotifyOnFailure is stored as useemail 2. With a server chosen, the id is written as is,
    // negative values included. Zip is stored as backup_format 4.
    form.useemail = kNotifyOnFailure;
    form.mail_server_chosen = true;
    form.mailserverid = -1469916384;
    form.mailto = "ops@example.org";
    form.backup_format = TBackupFormat::Zip;
    form.isexclude = 1;
    form.usefilter = true;
    // The identity names the loaded row without the copy flag, so the save updates that row and
    // the job count stays 1.
    ASSERT_EQ(save_backup_job(form, {id, false, "old name"}), std::nullopt);
    EXPECT_EQ(job_count(), 1);
    std::map<std::string, std::string> stored = job_row(id);
    EXPECT_EQ(stored["jobname"], "nightly");
    EXPECT_EQ(stored["useemail"], "2");
    EXPECT_EQ(stored["mailserverid"], "-1469916384");
    EXPECT_EQ(stored["backup_format"], "4");
    EXPECT_EQ(stored["isexclude"], "1");
    EXPECT_EQ(stored["usefilter"], "1");
    EXPECT_EQ(stored["lastruntime"], "2024-01-02 03:04:05");
    EXPECT_EQ(stored["lastrunstate"], "2");
    EXPECT_EQ(stored["resbackups"], "x");
    EXPECT_EQ(stored["syncmode"], "1");

    // A copy makes a new row and leaves the loaded one alone.
    form.jobname = "Copy_of_nightly";
    // The copy flag makes the save insert, even though the identity carries the loaded id.
    ASSERT_EQ(save_backup_job(form, {id, true, "nightly"}), std::nullopt);
    EXPECT_EQ(job_count(), 2);
    EXPECT_EQ(job_row(id)["jobname"], "nightly");
}

TEST_F(BackupJobFormTest, AnUpdateOfADeletedJobFailsAndWritesNoNotice)
{
    const int id = add_job("gone soon");
    ASSERT_TRUE(dm->exec_sql("delete from tbljob where id=?", {id}));
    // An update whose row is gone returns this message instead of inserting, and no notice file is
    // written because the save did not succeed.
    EXPECT_EQ(save_backup_job(valid_form(), {id, false, "gone soon"}),
              std::optional<std::string>("Job has been deleted."));
    EXPECT_EQ(job_count(), 0);
    EXPECT_FALSE(fileExists(notice()));
}

// When a save's statement fails, the returned text holds the SQL with its placeholders but no
// bound values, so the encryption key never appears in it.
TEST_F(BackupJobFormTest, AFailedStatementShowsItWithoutTheKey)
{
    TBackupJobForm form = valid_form();
    form.jobname = std::string(201, 'n');  // longer than the column
    form.password = form.confirm = "secret key";
    // The insert fails on the 201-character name, and the returned message is built from the SQL
    // text.
    const std::optional<std::string> message = save_backup_job(form, {});
    ASSERT_TRUE(message);
    EXPECT_EQ(message->rfind("Failed to save data , sql=insert into tbljob ([jobtype],[jobname],", 0), 0u) << *message;
    EXPECT_NE(message->find("values (?,?,?,"), std::string::npos);
    EXPECT_EQ(message->find("secret key"), std::string::npos);
    EXPECT_EQ(errors.size(), 1u) << "the catalogue's own message first";
    EXPECT_EQ(job_count(), 0);
    EXPECT_FALSE(fileExists(notice()));
    // The failed statement leaves the connection open for later queries.
    EXPECT_TRUE(dm->Connected()) << "the catalogue is not closed";
}

// add_backup_job_columns computes nextruntime from the schedule and the now it is given, so the
// planned time is fixed for the test.
TEST_F(BackupJobFormTest, NextRunTimeIsWhatTheServicePlans)
{
    const std::string daily =
        "<?xml version=\"1.0\"?><schedule><type>1</type><date>2024-01-01</date><time>10:00:00</time>"
        "<delay>1</delay><weekdays>2345671</weekdays><months>,</months><monthdays>,</monthdays><repeat>0</repeat>"
        "<every>10</every><until>23:59:59</until><pause>PAUSE</pause></schedule>";
    // Substitutes the pause flag into the daily schedule text.
    const auto paused = [&](const char* value) {
        std::string text = daily;
        return text.replace(text.find("PAUSE"), 5, value);
    };
    // Now is 11:00, past the schedule's 10:00 start, so an active daily schedule plans the
    // following day at 10:00.
    const TDateTime now = EncodeDate(2024, 6, 3) + EncodeTime(11, 0, 0);
    struct Case {
        bool use_schedule;
        std::string schedule;
        std::string nextruntime;
    };
    // A paused schedule stores Paused. Schedule off, type 3, and text that is not a schedule all
    // store an empty time.
    const std::vector<Case> cases = {
        {true, paused("0"), "2024-06-04 10:00:00"},
        {true, paused("1"), "Paused"},
        {false, paused("0"), ""},
        {true, "<schedule><type>3</type><pause>0</pause><until>23:59:59</until></schedule>", ""},  // start-up delay
        {true, "not a schedule", ""},
    };
    for (const Case& c : cases) {
        TBackupJobForm form = valid_form();
        form.use_schedule = c.use_schedule;
        form.schedule = c.schedule;
        TSqlMaker maker("tbljob");
        add_backup_job_columns(form, now, maker);
        const std::string sql = maker.GetSql();
        const SqlValues values = maker.Values();
        // The value of [nextruntime] among the bound values, in column order.
        size_t index = 0;
        // Each [ opens one column name, so counting the names before [nextruntime] gives its
        // position among the bound values. If the column were absent the count would run past the
        // values and the assert below would fail.
        for (size_t at = 0; (at = sql.find("[", at)) != std::string::npos && sql.compare(at, 13, "[nextruntime]") != 0;
             ++at)
            ++index;
        ASSERT_LT(index, values.size());
        EXPECT_EQ(values[index].text(), c.nextruntime) << c.schedule;
    }
}

}  // namespace
