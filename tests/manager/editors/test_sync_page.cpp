// The synchronisation page on the job list page pattern: its columns and the
// Database column's texts, its commands opening the synchronisation editor's
// modes, and its tool buttons.
#include <gtest/gtest.h>

#include <QFrame>
#include <QTableView>
#include <QToolButton>

#include "manager/editors/sync_page.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// Fixture that writes job rows straight into tbljob and reads the page's list back as text, so
// each test stores its jobs before it constructs the page.
class SyncPage : public WindowTest {
protected:
    // Inserts one job with nextruntime 'Paused' and lastrunstate 1, and returns its new id so a
    // test can match it against the ID column. The default jobtype of 2 is the kind this page
    // lists.
    int add_job(const std::string& name, int isexclude, int usefilter, const std::string& filters,
                const std::string& databases, int jobtype = 2)
    {
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT.
        EXPECT_TRUE(dm->exec_sql("insert into tbljob (jobtype, jobname, isexclude, usefilter, filters, databases, "
                                 "nextruntime, lastrunstate) values (?, ?, ?, ?, ?, ?, 'Paused', 1)",
                                 {jobtype, name, isexclude, usefilter, filters, databases}));
        return static_cast<int>(dm->LastInsertId());
    }
    // Returns the display text of every column of one row, in column order, so a whole row can be
    // compared with one list.
    static QStringList row_texts(Tfsyncman& page, int row)
    {
        QTableView* lv = child<QTableView>(&page, "lv");
        QStringList texts;
        for (int c = 0; c < lv->model()->columnCount(); ++c) texts << lv->model()->index(row, c).data().toString();
        return texts;
    }
};

TEST_F(SyncPage, ListsSynchronisationJobsWithTheirSelections)
{
    // Rows come back by descending ID: exclude, then filter, then include. The "a backup" job has
    // jobtype 0 and does not appear, which leaves three rows.
    const int include = add_job("include", 0, 0, "", "[s->a],[s->b->t1]");
    // usefilter 1 shows the filters in place of the databases. Its CRLF-separated lines are joined
    // with commas and the trailing empty line is dropped, so "*shop\r\nx.y*\r\n" becomes
    // "*shop,x.y*".
    const int filter = add_job("filter", 0, 1, "*shop\r\nx.y*\r\n", "[s->ignored]");
    // An exclude job with no databases shows "Exclude : None".
    const int exclude = add_job("exclude", 1, 0, "", "");
    add_job("a backup", 0, 0, "", "shop\r\n", 0);
    Tfsyncman page;
    EXPECT_EQ(page.objectName(), "fsyncman");
    EXPECT_EQ(page.PageTitle(), "Synchronize");
    EXPECT_EQ(page.windowTitle(), "Sychronize");

    QTableView* lv = child<QTableView>(&page, "lv");
    QStringList captions;
    for (int c = 0; c < lv->model()->columnCount(); ++c)
        captions << lv->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"ID", "Job Name", "Database", "Last Run Time", "Next Run Time", "Status"}));
    EXPECT_EQ(lv->columnWidth(1), 150);
    EXPECT_EQ(lv->columnWidth(2), 350);
    // ASSERT, so the row_texts calls below never index past the three rows.
    ASSERT_EQ(lv->model()->rowCount(), 3);
    EXPECT_EQ(row_texts(page, 0),
              (QStringList{QString::number(exclude), "exclude", "Exclude : None", "", "Paused", "Partial Succeeded"}));
    EXPECT_EQ(row_texts(page, 1)[2], "*shop,x.y*");
    EXPECT_EQ(row_texts(page, 2)[2], "[s->a],[s->b->t1]");
    EXPECT_EQ(row_texts(page, 2)[0], QString::number(include));
    EXPECT_NE(filter, 0);
}

TEST_F(SyncPage, CommandsOpenTheEditorInItsModes)
{
    const int job = add_job("j", 0, 0, "", "[s->a]");
    QWidget host;
    // The buttons and dividers are children of host, which deletes them.
    std::array<QToolButton*, TToolbarSlots::kButtons> buttons;
    std::array<QWidget*, TToolbarSlots::kDividers> dividers;
    for (auto& b : buttons) b = new QToolButton(&host);
    for (auto& d : dividers) d = new QFrame(&host);
    TToolbarSlots toolbar(buttons, dividers);
    Tfsyncman page;
    page.AttachToolbar(toolbar);
    QStringList captions;
    for (int i = 0; i < 6; ++i) captions << toolbar.button(i)->text();
    EXPECT_EQ(captions, (QStringList{"New Job", "Edit", "Copy", "Delete", "Refresh", "Run Now"}));
    EXPECT_EQ(toolbar.button(0)->toolTip(), "New sync job");
    EXPECT_EQ(toolbar.button(1)->toolTip(), "Edit select job");
    EXPECT_EQ(toolbar.button(2)->toolTip(), "Create new job from existing");
    // The icons are compared pixel by pixel at 16 px.
    EXPECT_EQ(toolbar.button(0)->icon().pixmap(16).toImage(), job_tool_image(8).pixmap(16).toImage());

    std::vector<std::pair<int32_t, bool>> opened;
    // Records each (id, copy) request instead of opening the editor.
    page.edit_job = [&](int32_t id, bool copy) {
        opened.push_back({id, copy});
        return false;
    };
    int checks = 0;
    // The comma expression counts the call and then reports the server as configured.
    page.check_server_configured = [&] { return ++checks, true; };
    page.btnnewClick();
    page.btneditClick();
    page.btncopyClick();
    // Only New consults the server check: three clicks give one check.
    EXPECT_EQ(checks, 1);
    // New asks for id 0, Edit asks for the listed job, and Copy asks for the same job with copy
    // set.
    EXPECT_EQ(opened, (std::vector<std::pair<int32_t, bool>>{{0, false}, {job, false}, {job, true}}));
}

}  // namespace
