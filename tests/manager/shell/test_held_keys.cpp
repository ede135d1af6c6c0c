// A key held down on a command of the real main window, delivered as a desktop
// repeats it, with the real boxes and editors: the command acts once, and
// nothing of the hold acts in the window it opened, so nothing is deleted,
// stored or started that nobody confirmed.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "manager/base/manager_texts.h"
#include "manager/editors/job_list_page.h"
#include "manager/editors/server_editor.h"
#include "manager/shell/fmain.h"
#include "manager/shell/manager_pages.h"
#include "support/button_keys.h"
#include "support/test_support.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

class HeldKeysInManager : public WindowTest {
protected:
    // Every row of the table, one text a row.
    std::string rows(const std::string& table)
    {
        auto q = dm->open_query("select * from " + table + " order by id");
        std::string text;
        for (; q && !q->Eof(); q->Next()) {
            for (int i = 0; i < q->FieldCount(); ++i) text += q->Field(i).AsString() + "|";
            text += "\n";
        }
        return text;
    }
};

TEST_F(HeldKeysInManager, ACommandOpensOneWindowAndNothingOfTheHoldActsThere)
{
    register_manager_pages();
    for (const char* name : {"db01", "db02", "db03", "db04"})
        ASSERT_TRUE(dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                                 "values (?, '127.0.0.1', 3306, 'root', 'secret', 0)",
                                 {std::string(name)}));
    for (const char* name : {"nightly", "weekly"})
        ASSERT_TRUE(dm->exec_sql("insert into tbljob (jobtype, jobname, servername, databases, backuppath) "
                                 "values (0, ?, 'db01', 'shop', '/srv/backup')",
                                 {std::string(name)}));
    const std::string servers = rows("tblserver");
    const std::string jobs = rows("tbljob");
    TempDir dir;
    // A stand-in agent that leaves a file when it is started.
    const std::string agent = dir.path() + "/";
    writeFile(agent + "HalvoraRunner", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    std::filesystem::permissions(agent + "HalvoraRunner", std::filesystem::perms::owner_all);

    Tfmain window;
    window.show();
    window.ShowBackupPage();
    qobject_cast<TJobListPage*>(window.Page(kBackupPage))->agent_folder = agent;
    const struct {
        const char* command;
        int page;
        const char* button;
        QString shown;
    } commands[] = {
        {"Delete server", kServerPage, "sb2", mtext::kServerDeleteQuestion},
        {"New Server", kServerPage, "sb0", "fserveredit"},
        {"Edit server", kServerPage, "sb1", "fserveredit"},
        {"Delete job", kBackupPage, "sb3", mtext::kConfirmDeleteJob},
        {"Run Now", kBackupPage, "sb5", mtext::kConfirmRunJob},
    };
    for (const auto& c : commands)
        for (const KeyStroke& key : pressing_keys())
            for (Repeats style : repeat_styles()) {
                SCOPED_TRACE(std::string(c.command) + ", " + key.name + ", " + style_name(style));
                window.ShowPage(c.page);
                if (c.page == kServerPage) child<QTableWidget>(window.Page(kServerPage), "lv")->selectRow(0);
                const HeldKey held = hold_key(child<QToolButton>(&window, c.button), key, style);
                EXPECT_EQ(held.shown, QStringList{c.shown});
                EXPECT_EQ(held.open_after, QStringList{c.shown}) << "the hold closed it";
                EXPECT_EQ(rows("tblserver"), servers);
                EXPECT_EQ(rows("tbljob"), jobs);
            }
    QTest::qWait(200);
    EXPECT_FALSE(fileExists(agent + "started"));
}

// Typed as a typing tool or an on-screen keyboard types, with no pause between
// keys, beside other work: a key typed again comes as a release and a press of
// one time stamp, as a held key's repeat does, and still types. Every field of
// the server editor, the password too, gets every character.
TEST_F(HeldKeysInManager, QuickTypingKeepsEveryCharacter)
{
    Tfserveredit editor(0);
    editor.show();
    const QStringList texts = {"127.0.0.1", "mississippi", "hello world", "bars-sync", "aa bb  cc--dd..ee"};
    BusyLoops busy(4);
    for (int round = 0; round < 4; ++round)
        for (Repeats style : repeat_styles())
            for (const char* name : {"edthost", "edtname", "edtuser", "edtpwd"})
                for (const QString& text : texts) {
                    SCOPED_TRACE(std::string(name) + ", round " + std::to_string(round) + ", " + style_name(style));
                    auto* field = child<QLineEdit>(&editor, name);
                    field->clear();
                    type_quickly(field, text, style, round % 2 == 0);
                    EXPECT_EQ(field->text().toStdString(), text.toStdString());
                }
}

}  // namespace
