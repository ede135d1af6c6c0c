/*
 * Tests the text forms kept for job settings: database selection lines, the three dump option
 * numbers, the name rule with its leading flag character, extra option lines turned into one
 * switch string, password lists, and filter masks matched against database and table names. Each
 * writer is paired with its reader, and the tests check that written text reads back the same,
 * with CR LF or LF line ends where both apply. The mask matcher is also timed against a one-star
 * control to show that many stars do not slow it down.
 */
#include "catalog/filter_mask.h"
#include "catalog/settings_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>

using Tables = std::vector<std::string>;

TEST(SettingsTexts, DatabaseSelectionWritesAndReadsEachLineForm)
{
    // A database without tables is written bare; one with tables gets them comma-separated in
    // brackets; each line ends with CR LF.
    const std::vector<TDatabaseSelection> items = {{"db1", {}}, {"db2", {"a", "b"}}};
    EXPECT_EQ(database_selection_text(items), "db1\r\ndb2[a,b]\r\n");

    struct Case {
        const char* line;
        const char* database;
        Tables tables;
    } cases[] = {
        {"db1", "db1", {}},
        {"db2[a,b]", "db2", {"a", "b"}},
        {"db[]", "db", {""}},
        {"db[a,,b,]", "db", {"a", "", "b", ""}},
        {"db[a", "db", {}},       // no "]": the whole database
        {"db]x[a]", "db]x", {}},  // "]" before "[": no tables
        {"q'uote[sp ace,-dash]", "q'uote", {"sp ace", "-dash"}},
        {"caf\xc3\xa9[men\xc3\xbc]", "caf\xc3\xa9", {"men\xc3\xbc"}},
    };
    // db[] gives one empty table name rather than none, empty entries between commas are kept, and
    // the two malformed lines keep only a database.
    for (const auto& c : cases) {
        const TDatabaseSelection item = parse_selection_line(c.line);
        EXPECT_EQ(item.database, c.database) << c.line;
        EXPECT_EQ(item.tables, c.tables) << c.line;
    }
    // Every line form that can be written reads back as written, with LF or CR LF.
    std::vector<TDatabaseSelection> all;
    // The two malformed lines are left out, since writing their parse would not give back the same
    // text.
    for (const auto& c : cases)
        if (std::string(c.line) != "db[a" && std::string(c.line) != "db]x[a]")
            all.push_back(parse_selection_line(c.line));
    const std::string text = database_selection_text(all);
    // Both the written text and an LF-only text must read back with db1 first.
    for (const std::string& variant : {text, std::string("db1\ndb2[a,b]\n")}) {
        const auto back = parse_database_selection(variant);
        ASSERT_FALSE(back.empty());
        EXPECT_EQ(back[0].database, "db1");
    }
    // A full round trip over the written text keeps every database and table list, empty table
    // names included.
    const auto back = parse_database_selection(text);
    ASSERT_EQ(back.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(back[i].database, all[i].database);
        EXPECT_EQ(back[i].tables, all[i].tables);
    }
}

// Up to three blank-separated numbers: option bits, packet size, net buffer length. A missing
// number takes 0, 8 or 200, and reading stops at the first unreadable one, so 'x 1 2' gives all
// defaults and '1 x 2' keeps only the 1.
TEST(SettingsTexts, DumpOptionsFillMissingNumbersWithTheAgentsDefaults)
{
    struct Case {
        const char* text;
        int bits, packet, buffer;
    } cases[] = {
        {"17412 8 4096", 17412, 8, 4096},
        {"5", 5, 8, 200},
        {"", 0, 8, 200},
        {"0 8 4096", 0, 8, 4096},
        {"3 16", 3, 16, 200},
        {"  7   9  11 ", 7, 9, 11},
        {"x 1 2", 0, 8, 200},
        {"1 x 2", 1, 8, 200},
    };
    for (const auto& c : cases) {
        const TDumpOptions o = parse_dump_options(c.text);
        EXPECT_EQ(o.option_bits, c.bits) << c.text;
        EXPECT_EQ(o.packet_size, c.packet) << c.text;
        EXPECT_EQ(o.net_buffer_length, c.buffer) << c.text;
    }
    // The editor's constants write out as 17412, 8 and 4096, so its text always carries the buffer
    // length instead of relying on the reader's 200.
    EXPECT_EQ(dump_options_text(kDefaultOptionBits, kPanelPacketSize, kPanelNetBufferLength), "17412 8 4096");
    EXPECT_EQ(dump_options_text(0, kPanelPacketSize, kPanelNetBufferLength), "0 8 4096");
}

// The first character is a flag: 0 means the built-in rule, anything else, including an empty
// text, means custom, and the rest of the text is the pattern. When not custom, name_rule_text
// writes the built-in pattern and ignores the one given.
TEST(SettingsTexts, NameRuleAsTheEditorAndTheAgentReadIt)
{
    EXPECT_EQ(name_rule_text(false, "ignored"), "0[server]_[database]_[table]_[datetime]");
    EXPECT_EQ(name_rule_text(true, "[database]/[datetime]"), "1[database]/[datetime]");
    struct Case {
        const char* text;
        bool custom;
        const char* pattern;
    } cases[] = {
        {"0[server]_[database]_[table]_[datetime]", false, "[server]_[database]_[table]_[datetime]"},
        {"1[database]/[datetime]", true, "[database]/[datetime]"},
        {"0abc", false, "abc"},
        {"xabc", true, "abc"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name_rule_is_custom(c.text), c.custom) << c.text;
        EXPECT_EQ(name_rule_pattern(c.text), c.pattern) << c.text;
    }
}

// LF and CR LF lines both feed one switch string that begins with a blank; a text holding only
// line ends and blanks gives the empty string.
TEST(SettingsTexts, ExtraOptionsBecomeBlankSeparatedSwitches)
{
    struct Case {
        const char* text;
        const char* switches;
    } cases[] = {
        {"--a\r\n--b", " --a --b"},
        {"--a\n--b\n", " --a --b"},
        {"  --a  \r\n\r\n  --b --c \r\n\r\n", " --a  --b --c"},
        {"\r\n  \r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(extra_options_switches(c.text), c.switches) << c.text;
}

// One password per line with CR LF after each; blanks, quotes, backslashes and percent signs are
// kept as they are, and the reader takes LF too, with or without a final line end.
TEST(SettingsTexts, PasswordListAndDisplayText)
{
    const std::vector<std::string> passwords = {"p w", "a'b\"c\\", "%s:x"};
    EXPECT_EQ(password_list_text(passwords), "p w\r\na'b\"c\\\r\n%s:x\r\n");
    EXPECT_EQ(parse_password_list(password_list_text(passwords)), passwords);
    EXPECT_EQ(parse_password_list("one\ntwo"), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(parse_password_list("").empty());

    // Entries are joined by commas; the second, with table t at level 1, gets ->t after its
    // database.
    EXPECT_EQ(display_text({{"A", "db1", "", 0}, {"B", "db2", "t", 1}}), "[A->db1],[B->db2->t]");
    EXPECT_EQ(display_text({}), "");
}

// Masks use * for any run, ? for exactly one character and brackets for a set or range, with !
// negating it, ] allowed as the first member and a trailing - taken literally. Letters compare
// without case, and in these cases a mask whose [ is never closed matches nothing.
TEST(FilterMask, PlatformMaskRulesWithoutCase)
{
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*example_db", "my_example_db", true},
        {"*example_db", "EXAMPLE_DB", true},
        {"*example_db", "example_db2", false},
        {"shop", "Shop", true},
        {"sho?", "shop", true},
        {"sho?", "sho", false},
        {"s*p", "sp", true},
        {"s*p", "shop_x", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"[abc]*", "Bx", true},
        {"[a-c]x", "dx", false},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "ax", false},
        {"a[", "a[", false},
        {"**a**b", "xaxb", true},
        {"q'uote", "q'uote", true},
        {"caf\xc3\xa9", "caf\xc3\xa9", true},
        {"*.*", "a.b", true},
        {"*a*b", "aaab", true},
        {"*a*b", "aaba", false},
        {"a*b*c", "abxbxc", true},
        {"a*b*c", "abxbxcx", false},
        {"*?", "", false},
        {"*?", "x", true},
        {"[]]x", "]x", true},
        {"[!]]x", "]x", false},
        {"[!]]x", "ax", true},
        {"[!]", "a", false},
        {"[]", "]", false},
        {"*[a-c", "b", false},
        {"x[a-]", "x-", true},
        {"[A-C]*", "beta", true},
        {"sales_*_200?", "Sales_EU_2009", true},
        {"*_200?", "x_2010", false},
    };
    for (const auto& c : cases) EXPECT_EQ(matches_mask(c.mask, c.name), c.match) << c.mask << " ~ " << c.name;
}

TEST(FilterMask, ManyStarsAgainstALongNameStayFast)
{
    using Clock = std::chrono::steady_clock;
    // 64 letters a against masks that end in b cannot match, so a backtracking matcher would try
    // every way of splitting the name among the stars.
    const std::string name(64, 'a');
    std::string many;
    // Forty *a pairs, 80 characters in all, longer than the name itself.
    for (int i = 0; i < 40; ++i) many += "*a";
    // One star before a long tail is the most a single star costs: the whole tail is
    // tried from every place in the name. Each further "*" once multiplied the
    // backtracking; now no number of stars costs more than that. Both are timed in
    // turn, best of many runs, so that a busy machine slows them alike.
    const std::string control = "*" + std::string(many.size(), 'a') + "b";
    const auto best_of_runs = [&](const std::string& mask, bool expected) {
        auto best = Clock::duration::max(), best_control = Clock::duration::max();
        for (int run = 0; run < 20; ++run) {
            auto started = Clock::now();
            EXPECT_EQ(matches_mask(mask, name), expected) << mask;
            best = std::min(best, Clock::now() - started);
            started = Clock::now();
            EXPECT_FALSE(matches_mask(control, name));
            best_control = std::min(best_control, Clock::now() - started);
        }
        return std::make_pair(best, best_control);
    };
    const struct {
        std::string mask;
        bool match;
    } cases[] = {{"*a*a*a*a*b", false}, {"*a*a*a*a*a*a*b", false}, {many + "*b", false}, {many + "*", true}};
    for (const auto& c : cases) {
        const auto [took, took_control] = best_of_runs(c.mask, c.match);
        // Ten times the control leaves room for timing noise while still catching cost that grows
        // with the number of stars.
        EXPECT_LT(took, 10 * took_control)
            << c.mask << ": " << std::chrono::nanoseconds(took).count() << " ns, one star "
            << std::chrono::nanoseconds(took_control).count() << " ns";
        // A backtracking matcher would take for ever over the cases with more stars.
        if (HasFailure()) return;
    }
}

// Blank lines are skipped; the first dot splits a line into database and table mask, so later dots
// stay in the table mask, and a line without a dot has no table mask. filters_text ends each mask
// with CR LF.
TEST(FilterMask, PatternsSplitAtTheFirstDot)
{
    const auto patterns = parse_filters("*example_db\r\n*dbname.table*\r\n\r\ndb.t.x\n");
    ASSERT_EQ(patterns.size(), 3u);
    EXPECT_EQ(patterns[0].database_mask, "*example_db");
    EXPECT_FALSE(patterns[0].has_table_mask);
    EXPECT_EQ(patterns[1].database_mask, "*dbname");
    EXPECT_TRUE(patterns[1].has_table_mask);
    EXPECT_EQ(patterns[1].table_mask, "table*");
    EXPECT_EQ(patterns[2].database_mask, "db");
    EXPECT_EQ(patterns[2].table_mask, "t.x");
    EXPECT_EQ(filters_text({"*example_db", "*dbname.table*"}), "*example_db\r\n*dbname.table*\r\n");
}
