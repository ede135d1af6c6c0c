// The dump options, name rule and database selection panels without a display:
// the stored texts they read and write.
#include "manager/base/database_selection_form.h"
#include "manager/base/dump_options_form.h"
#include "manager/base/name_rule_form.h"

#include <gtest/gtest.h>

namespace {

// Tests the functions behind the dump options, name rule and database selection panels. Each load
// function fills a form from a stored text, and each save function turns the form back into the
// text the job row keeps. The selection functions also report names that no longer match the
// server tree. saved wraps save_backup_options and fails the test if saving reports an error.
// sample_tree builds a fixed server with five databases, two of them differing only in case, so
// the matching rules can be checked.
std::string saved(const TDumpOptionsForm& form)
{
    std::string text, error;
    EXPECT_TRUE(save_backup_options(form, text, error)) << error;
    return text;
}

}  // namespace

// The stored text is mask, buffer and rows. Only a text that starts with three integers replaces
// the defaults 17412 8 4096, which check rows 2, 9 and 12.
TEST(DumpOptionsForm, LoadsOnlyCompleteTextsAndSavesThreeNumbers)
{
    const struct {
        const char* stored;
        const char* saved;
        std::vector<int> checked_rows;
    } cases[] = {
        {"", "17412 8 4096", {2, 9, 12}},  // a new job keeps the defaults
        {"1 2 3", "1 2 3", {0}},
        {"5 6", "17412 8 4096", {2, 9, 12}},  // two numbers change nothing
        {"abc", "17412 8 4096", {2, 9, 12}},
        {"-2097148 8 4096", "4 8 4096", {2}},  // bits 21-31 set: dropped
        {"2097151 16 100", "2097151 16 100", {0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                              11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"  1048576   9 10 tail", "1048576 9 10", {10}},  // bit 20 is row 10
    };
    for (const auto& c : cases) {
        TDumpOptionsForm form;
        load_backup_options(c.stored, form);
        std::vector<int> rows;
        for (int row = 0; row < kDumpOptionCount; ++row)
            if (form.checked[row]) rows.push_back(row);
        EXPECT_EQ(rows, c.checked_rows) << c.stored;
        EXPECT_EQ(saved(form), c.saved) << c.stored;
    }
}

// Row order differs from bit order: row 9 is bit 14 and row 11 is bit 9, so option_mask must look
// up each row's own bit.
TEST(DumpOptionsForm, RowsCarryTheirOwnBits)
{
    TDumpOptionsForm form;
    form.checked[9] = false;  // stored routines
    EXPECT_EQ(option_mask(form), 17412 - (1 << 14));
    form = TDumpOptionsForm();
    form.checked[11] = true;  // sort by primary key
    EXPECT_EQ(option_mask(form), 17412 | (1 << 9));
}

// Saving reads the buffer and rows edits as integers. Leading blanks and a minus sign pass, but an
// empty edit, a trailing blank or trailing letters fail. The error names the first bad edit, and
// the output text is left untouched.
TEST(DumpOptionsForm, AnEditWithoutAnIntegerStopsTheSave)
{
    const struct {
        const char* buffer;
        const char* rows;
        const char* error;  // empty: saves
    } cases[] = {
        {"8x", "4096", "'8x' is not a valid integer value"},
        {"8", "", "'' is not a valid integer value"},
        {"8", "4096 ", "'4096 ' is not a valid integer value"},
        {"abc", "x", "'abc' is not a valid integer value"},  // the first edit's message
        {" 16", "-1", ""},
    };
    for (const auto& c : cases) {
        TDumpOptionsForm form;
        form.buffer_text = c.buffer;
        form.rows_text = c.rows;
        std::string text = "untouched", error;
        EXPECT_EQ(save_backup_options(form, text, error), std::string(c.error).empty()) << c.buffer << "|" << c.rows;
        EXPECT_EQ(error, c.error);
        if (!error.empty()) {
            EXPECT_EQ(text, "untouched");
        }
    }
}

TEST(NameRuleForm, LoadsAndSavesTheRule)
{
    const struct {
        const char* stored;
        bool custom;
        const char* pattern;
        const char* saved;
    } cases[] = {
        {"", false, "[date]\\[server]_[database]_[table]_[datetime]", "0[server]_[database]_[table]_[datetime]"},
        {"0anything", false, "[date]\\[server]_[database]_[table]_[datetime]",
         "0[server]_[database]_[table]_[datetime]"},
        {"1[server]-[date]", true, "[server]-[date]", "1[server]-[date]"},
        {"2plain", true, "plain", "1plain"},
        {"1", true, "", "1"},
    };
    for (const auto& c : cases) {
        TNameRuleForm form;
        load_name_rule(c.stored, form);
        EXPECT_EQ(form.custom, c.custom) << c.stored;
        EXPECT_EQ(form.pattern, c.pattern) << c.stored;
        EXPECT_EQ(save_name_rule(form), c.saved) << c.stored;
    }
}

// The custom pattern, blanks included, stays in the form while default is chosen, so switching
// back restores it exactly.
TEST(NameRuleForm, SwitchingToDefaultKeepsTheCustomPattern)
{
    TNameRuleForm form;
    load_name_rule("1 mine ", form);
    form.custom = false;
    EXPECT_EQ(save_name_rule(form), "0[server]_[database]_[table]_[datetime]");
    form.custom = true;
    EXPECT_EQ(save_name_rule(form), "1 mine ");
}

namespace {

// Five databases with no table checked. Sales and sales differ only in case, empty has no tables
// and db has three.
TServerTree sample_tree()
{
    TServerTree tree;
    tree.server = "local";
    const std::vector<std::pair<std::string, std::vector<std::string>>> databases = {
        {"shop", {"orders", "customers"}}, {"Sales", {"Q1"}}, {"sales", {"q1", "q2", "q3"}}, {"empty", {}},
        {"db", {"a", "b", "c"}},
    };
    for (const auto& [name, tables] : databases) {
        TDatabaseNode& database = tree.databases.emplace_back();
        database.name = name;
        for (const auto& table : tables) database.tables.push_back({table, false});
    }
    return tree;
}

}  // namespace

// Stored lines are db or db[t1,t2], split on CRLF or LF. Matching prefers exact case, then the
// first tree name equal without case, whose spelling is saved, and a database with every table
// checked saves bare. So SALES takes Sales, and q1 checks its only table Q1, which makes it save
// bare.
TEST(DatabaseSelectionForm, AppliesAndSavesSelections)
{
    const struct {
        const char* what;
        const char* stored;
        const char* saved;
        std::vector<std::string> messages;
    } cases[] = {
        {"bare database and two tables", "shop\r\nsales[q1,q3]\r\n", "shop\r\nsales[q1,q3]\r\n", {}},
        {"other letter case takes the server's", "SHOP\r\nSALES[q1]\r\n", "shop\r\nSales\r\n", {}},
        {"exact case wins over the first loose match", "sales\nSales[Q1]", "Sales\r\nsales\r\n", {}},
        {"every table checked saves the bare database", "db[a,b,c]", "db\r\n", {}},
        {"a database without tables", "empty\r\n", "empty\r\n", {}},
        {"empty table name", "db[a,,b]", "db[a,b]\r\n", {"Table :  has been dropped or renamed!"}},
        {"missing names in line order",
         "gone\r\ngone[t]\r\nshop[x\r\nshop[orders,lost]\r\n",
         "shop[orders]\r\n",
         {"Database : gone has been dropped or renamed!", "Database : gone has been deleted or renamed!",
          "Invaid selection file", "Table : lost has been dropped or renamed!"}},
        {"bracket closed before it opens", "db]x[a", "", {"Invaid selection file"}},
        {"nothing stored", "", "", {}},
    };
    // A missing bare database and a missing bracketed one give different messages, and an unclosed
    // bracket reports the file as invalid. A missing table is reported while the rest of its line
    // still applies. Messages come in line order, but saving lists databases in tree order.
    for (const auto& c : cases) {
        TServerTree tree = sample_tree();
        EXPECT_EQ(apply_database_selection(c.stored, tree), c.messages) << c.what;
        EXPECT_EQ(save_database_selection(tree), c.saved) << c.what;
    }
}

// A bare database line checks every table, which makes the database Checked; some tables checked
// give Partly and none give Unchecked.
TEST(DatabaseSelectionForm, CheckingADatabaseChecksItsTables)
{
    TServerTree tree = sample_tree();
    apply_database_selection("db\r\nshop[orders]\r\n", tree);
    for (const TTableNode& table : tree.databases[4].tables) EXPECT_TRUE(table.checked) << table.name;
    EXPECT_EQ(tree.databases[4].state, TNodeCheck::Checked);
    EXPECT_EQ(tree.databases[0].state, TNodeCheck::Partly);
    EXPECT_EQ(tree.databases[1].state, TNodeCheck::Unchecked);
}

// Validation needs at least one database with a checked table, and Partly counts; otherwise it
// returns the message.
TEST(DatabaseSelectionForm, ValidationWantsOneCheckedDatabase)
{
    TServerTree tree = sample_tree();
    std::optional<std::string> error = validate_database_selection(tree);
    EXPECT_FALSE(!error);
    EXPECT_EQ(error.value_or(""), "No database is selected!");
    apply_database_selection("shop[customers]", tree);
    error = validate_database_selection(tree);
    EXPECT_TRUE(!error);
    EXPECT_EQ(error.value_or(""), "");
}
