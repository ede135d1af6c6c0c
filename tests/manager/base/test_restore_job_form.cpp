// The restore job editor without its window, over a real catalogue: the checks of
// OK in order, the row it saves, the password list and the faults of loading and
// saving that the editor must not repeat.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "manager/base/restore_job_form.h"
#include "manager/base/tdm.h"
#include "support/job_rows.h"

namespace {

using namespace halvora::test;

// Drives the restore job editor's logic against a real catalogue through free functions.
// validate_restore_job runs its checks in a fixed order and returns the first failing message, or
// nothing when all pass. save_restore_job inserts or updates the tbljob row and writes the notice
// file. load_restore_job fills a form from a row and reports Loaded, Missing or Failed. The second
// argument of validate and save is the edited job's id, a flag and its stored name, or empty for a
// new job. The fixture's errors list counts reported faults.
class RestoreJobFormTest : public ManagerCatalogTest {
protected:
    // Restore jobs default to jobtype 1, the value a saved restore row stores; passing 0 makes a
    // job of another type whose name still blocks a restore job's name.
    int add_job(const std::string& name, int jobtype = 1) { return ManagerCatalogTest::add_job(name, jobtype); }

    // A form that passes every check.
    static TRestoreJobForm valid_form()
    {
        // Every check passes because a backup list and database text are set and use_schedule
        // stays off, so the schedule text is stored but never validated.
        TRestoreJobForm form;
        form.resbackups = "<?xml version=\"1.0\"?>\r\n<restore><restore_shop/></restore>\r\n";
        form.databases = "[db01->shop]";
        form.schedule = "<schedule/>";
        return form;
    }
};

TEST_F(RestoreJobFormTest, TheChecksComeInTheirOrder)
{
    // The other job has jobtype 0, so the name-taken check compares across job types.
    add_job("Taken", 0);
    // Each case breaks two inputs; the earlier check's message is the one shown.
    struct Case {
        const char* name;
        std::function<void(TRestoreJobForm&)> change;
        std::optional<std::string> message;
    };
    // Order traced by the cases: blank name, selection error, schedule error only while
    // use_schedule is on, name taken, then, when mail notification is not never, a chosen mail
    // server and finally a Send to address.
    const std::vector<Case> cases = {
        {"name, selection",
         [](TRestoreJobForm& f) {
             f.jobname = " \t";
             f.selection_error = "No database or table is selected for restoring.";
         },
         "Job Name is required."},
        {"selection, schedule",
         [](TRestoreJobForm& f) {
             f.selection_error = "No backup selected!";
             f.use_schedule = true;
             f.schedule_error = "bad schedule";
         },
         "No backup selected!"},
        {"schedule, name taken",
         [](TRestoreJobForm& f) {
             f.use_schedule = true;
             f.schedule_error = "bad schedule";
             f.jobname = "taken";
         },
         "bad schedule"},
        {"unused schedule is not checked", [](TRestoreJobForm& f) { f.schedule_error = "bad schedule"; }, std::nullopt},
        {"name taken, mail server",
         [](TRestoreJobForm& f) {
             // Spaces at the ends and case are ignored when matching, yet the message quotes the
             // name exactly as typed, both spaces included.
             f.jobname = " TAKEN ";
             f.useemail = kNotifyAlways;
         },
         "Job name :  TAKEN  has been taken."},
        {"mail server, send to", [](TRestoreJobForm& f) { f.useemail = kNotifyOnFailure; },
         "Please select a mail server"},
        {"send to",
         [](TRestoreJobForm& f) {
             f.useemail = kNotifyAlways;
             f.mail_server_chosen = true;
         },
         "The field \"Send to\" is empty!"},
        {"never needs no mail server", [](TRestoreJobForm& f) { f.mailto.clear(); }, std::nullopt},
    };
    // Each case starts from a fresh valid form, so only its own two changes are in play.
    for (const Case& c : cases) {
        TRestoreJobForm form = valid_form();
        c.change(form);
        EXPECT_EQ(validate_restore_job(form, {}), c.message) << c.name;
    }

    // A rejected form keeps its empty subject; only after the same form passes does it get the
    // literal text <default>.
    TRestoreJobForm form = valid_form();
    form.mailsubject.clear();
    form.jobname = "";
    validate_restore_job(form, {});
    EXPECT_EQ(form.mailsubject, "") << "only a passing form gets the default subject";
    form.jobname = "ok";
    EXPECT_EQ(validate_restore_job(form, {}), std::nullopt);
    EXPECT_EQ(form.mailsubject, "<default>");
}

TEST_F(RestoreJobFormTest, RenamingOntoAnotherJobOnlyInCaseIsRefused)
{
    // With the flag false, a case-only change of the job's own name passes, while any case of
    // another job's name is refused. With it true, the Copy_of_ name passes only until a job
    // differing just in case exists.
    const int nightly = add_job("Nightly restore");
    add_job("Shop backup", 0);
    TRestoreJobForm form = valid_form();
    form.jobname = "SHOP BACKUP";
    EXPECT_EQ(validate_restore_job(form, {nightly, false, "Nightly restore"}),
              std::optional<std::string>("Job name : SHOP BACKUP has been taken."));
    form.jobname = "NIGHTLY RESTORE";
    EXPECT_EQ(validate_restore_job(form, {nightly, false, "Nightly restore"}), std::nullopt)
        << "a job may change the case of its own name";
    form.jobname = "Copy_of_Nightly restore";
    EXPECT_EQ(validate_restore_job(form, {nightly, true, "Nightly restore"}), std::nullopt);
    add_job("copy_of_nightly RESTORE");
    EXPECT_EQ(validate_restore_job(form, {nightly, true, "Nightly restore"}),
              std::optional<std::string>("Job name : Copy_of_Nightly restore has been taken."));
}

TEST_F(RestoreJobFormTest, ANewJobWritesItsColumnsAndTheNotice)
{
    TRestoreJobForm form = valid_form();
    // Name and description are trimmed at the ends only; the quote, semicolon and inner CRLF reach
    // the row unchanged.
    form.jobname = "  O'Neil; drop table tbljob; --  ";
    form.description = " one\r\ntwo ";
    // Each password is followed by CRLF, the empty one included, giving first CRLF CRLF th'ird
    // CRLF.
    form.passwords = {"first", "", "th'ird"};
    form.mailserverid = 77;  // not chosen: stored as 0
    ASSERT_EQ(validate_restore_job(form, {}), std::nullopt);
    ASSERT_EQ(save_restore_job(form, {}), std::nullopt);
    const std::map<std::string, std::string> expected = {
        {"jobtype", "1"},
        {"jobname", "O'Neil; drop table tbljob; --"},
        {"description", "one\r\ntwo"},
        {"resbackups", form.resbackups},
        {"databases", "[db01->shop]"},
        {"descryptpwdlist", "first\r\n\r\nth'ird\r\n"},
        {"use_schedule", "0"},
        {"schedule", "<schedule/>"},
        {"nextruntime", ""},
        {"useemail", "0"},
        {"mailto", ""},
        {"mailcc", ""},
        {"mailsubject", "<default>"},
        {"mailattachlog", "0"},
        {"mailserverid", "0"},
        // Not written: empty for a new row.
        {"namerule", ""},
        {"servername", ""},
        {"filters", ""},
        {"isexclude", "0"},
        {"usefilter", "0"},
        {"tablelevel", "0"},  // the table's defaults
        {"backuppath", ""},
        {"contenttype", ""},
        {"defcharset", ""},
        {"outputfiletype", ""},
        {"backup_format", ""},
        {"backupoptions", ""},
        {"iscompress", ""},
        {"compresslevel", ""},
        {"encryptbackup", ""},
        {"encrytionkey", ""},
        {"purebackup", ""},
        {"expiredperiod", ""},
        {"periodunit", ""},
        {"extra_options", ""},
        {"lastruntime", ""},
        {"lastrunstate", ""},
        {"keepsyncbackup", ""},
        {"communicationbuffer", ""},
        {"maxrows", ""},
        {"syncmode", ""},
    };
    // An unexpected stored column compares against ? and fails, and the size check catches an
    // expected column that is missing.
    std::map<std::string, std::string> stored = job_row(1);
    stored.erase("id");
    for (const auto& [column, value] : stored)
        EXPECT_EQ(value, expected.count(column) ? expected.at(column) : "?") << column;
    EXPECT_EQ(stored.size(), expected.size());
    // The notice is written even though use_schedule is off, and nextruntime stays empty.
    EXPECT_EQ(readFile(notice()).rfind("Schedule changed on: ", 0), 0u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RestoreJobFormTest, LoadingKeepsThePasswordsInOrderWithEmptyLines)
{
    const int id = add_job("r");
    // useemail 7 matches no known mode, and the password list has an empty middle line and a
    // trailing CRLF.
    ASSERT_TRUE(dm->exec_sql("update tbljob set descryptpwdlist=?, use_schedule=1, useemail=7, mailattachlog=1, "
                             "mailserverid=5, mailto='a@b', resbackups='<restore/>', databases='[s->d]' where id=?",
                             {std::string("one\r\n\r\ntwo\r\n"), id}));
    TRestoreJobForm form;
    ASSERT_EQ(load_restore_job(id, form), TJobLoad::Loaded);
    // Splitting on CRLF keeps the empty middle entry but adds none for the trailing CRLF.
    EXPECT_EQ(form.passwords, (std::vector<std::string>{"one", "", "two"}));
    EXPECT_TRUE(form.use_schedule);
    EXPECT_EQ(form.useemail, kNotifyNever) << "an unknown mode reads as never";
    EXPECT_TRUE(form.mailattachlog);
    EXPECT_EQ(form.mailserverid, 5);
    EXPECT_EQ(form.resbackups, "<restore/>");

    // mail_server_chosen is not loaded, so it is set here; otherwise the save would store server
    // id 0, as the new-job test shows.
    form.mail_server_chosen = true;
    ASSERT_EQ(save_restore_job(form, {id, false, "r"}), std::nullopt);
    EXPECT_EQ(job_row(id)["descryptpwdlist"], "one\r\n\r\ntwo\r\n");
    EXPECT_EQ(job_row(id)["mailserverid"], "5");

    // A missing id leaves the form as constructed; a failing query returns Failed and reports
    // exactly one error.
    TRestoreJobForm untouched;
    EXPECT_EQ(load_restore_job(9999, untouched), TJobLoad::Missing);
    EXPECT_EQ(untouched.jobname, "New Restore");
    ASSERT_TRUE(dm->exec_sql("drop table tbljob"));
    EXPECT_EQ(load_restore_job(id, untouched), TJobLoad::Failed);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(RestoreJobFormTest, AnUpdateKeepsOtherColumnsAndADeletedJobIsNotSavedAsSuccess)
{
    const int id = add_job("old");
    ASSERT_TRUE(dm->exec_sql("update tbljob set lastruntime='2024-01-02 03:04:05', lastrunstate=2 where id=?", {id}));
    TRestoreJobForm form = valid_form();
    form.jobname = "new";
    ASSERT_EQ(save_restore_job(form, {id, false, "old"}), std::nullopt);
    // The count staying at 1 shows an update in place, and columns the form does not own keep
    // their values.
    EXPECT_EQ(job_count(), 1);
    EXPECT_EQ(job_row(id)["jobname"], "new");
    EXPECT_EQ(job_row(id)["lastruntime"], "2024-01-02 03:04:05");
    EXPECT_EQ(job_row(id)["lastrunstate"], "2");
    // Removing the notice lets the next check tell whether a refused save writes one.
    ASSERT_TRUE(std::filesystem::remove(notice()));

    ASSERT_TRUE(dm->exec_sql("delete from tbljob where id=?", {id}));
    // Saving onto a deleted row neither recreates it nor writes a notice.
    EXPECT_EQ(save_restore_job(form, {id, false, "new"}), std::optional<std::string>("Job has been deleted."));
    EXPECT_EQ(job_count(), 0);
    EXPECT_FALSE(fileExists(notice()));

    // A failing statement is shown with its marks, never with the passwords.
    form.jobname = std::string(201, 'n');
    form.passwords = {"secret one"};
    // With an empty second argument this is an insert; the 201-character name makes it fail, and
    // the database connection must survive the failed statement.
    const std::optional<std::string> message = save_restore_job(form, {});
    ASSERT_TRUE(message);
    EXPECT_EQ(message->rfind("Failed to save data , sql=insert into tbljob ([jobtype],[jobname],", 0), 0u) << *message;
    EXPECT_EQ(message->find("secret one"), std::string::npos);
    EXPECT_TRUE(dm->Connected());
}

TEST(RestorePasswords, TheListShowsOnlyTheFirstCharacter)
{
    // The first character is kept whole even when it spans several UTF-8 bytes, as with ä or the
    // key emoji, followed by ten asterisks; an empty password shows only the asterisks.
    EXPECT_EQ(password_item_text("secret"), "s**********");
    EXPECT_EQ(password_item_text(""), "**********");
    EXPECT_EQ(password_item_text("ärger"), "ä**********");
    EXPECT_EQ(password_item_text("🔑key"), "🔑**********");
}

}  // namespace
