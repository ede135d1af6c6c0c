/*
 * Tests the job log writers and readers. Each log line has the form "level [yyyy-mm-dd hh:mm:ss] :
 * text". The caller's arguments are kept verbatim, even when they hold printf signs. Mail body
 * lines collect in their own list and never enter the log. Text past kJobLineTextMax is cut, and
 * control bytes are replaced so that a stored line never spans two lines.
 */
#include <gtest/gtest.h>

#include <regex>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "support/test_support.h"

TEST(JobLog, LevelsFormsAndOutsideTexts)
{
    TJobContext log;
    std::vector<std::string> shown;
    log.on_line = [&](const std::string& line) { shown.push_back(line); };
    // The argument holds printf signs; it must be copied as text and not expanded a second time.
    const char* outside = "100% done %s %n";
    write_info_line(&log, "Info %s", outside);
    write_notice_line(&log, "%d items", 3);
    write_error_line(&log, "Failed");
    write_info_line(&log, "%s", "");
    write_mail_body_line(&log, "Job : %s", outside);
    write_mail_body_line(&log, "%s", "");

    // Six calls give three lines: the empty info text writes nothing, and neither mail body call
    // adds a log line.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(shown, log.lines);
    // Group 1 is the level digit and group 2 is the text after " : ".
    const std::regex form(R"(^(\d) \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] : (.*)$)");
    const struct {
        int level;
        const char* text;
    } expected[] = {{kInfoLine, "Info 100% done %s %n"}, {kNoticeLine, "3 items"}, {kErrorLine, "Failed"}};
    for (size_t i = 0; i < 3; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(log.lines[i], m, form)) << log.lines[i];
        EXPECT_EQ(job_line_level(log.lines[i]), expected[i].level);
        EXPECT_EQ(m[2].str(), expected[i].text);
        // The shown text drops the level digit and its space, so it starts at the time's bracket.
        EXPECT_EQ(job_line_shown_text(log.lines[i])[0], '[');
    }
    EXPECT_EQ(log.mail_body, std::vector<std::string>{"Job : 100% done %s %n"});
    // A line that does not start with a level digit, or an empty line, has level -1.
    EXPECT_EQ(job_line_level("x [..."), -1);
    EXPECT_EQ(job_line_level(""), -1);
}

TEST(JobLog, LineAtAGivenTimeAndOverlongText)
{
    TDateTime when = EncodeDateTime({2020, 4, 4, 10, 0, 0, 0});
    EXPECT_EQ(job_line_text(kErrorLine, when, "Failed"), "2 [2020-04-04 10:00:00] : Failed");

    TJobContext log;
    std::string huge(kJobLineTextMax + 500, 'x');
    // The text is cut to exactly kJobLineTextMax bytes. The prefix length is taken from a sample
    // line, because the time has a fixed width.
    write_info_line(&log, "%s", huge.c_str());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].size(), std::string("0 [2020-04-04 10:00:00] : ").size() + kJobLineTextMax);
}

// A name from a server may hold any byte; a line of the log stays one line.
TEST(JobLog, ControlCharactersNeverBreakALine)
{
    TDateTime when = EncodeDateTime({2020, 4, 4, 10, 0, 0, 0});
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Backing up [shop].t\nu  ....", "Backing up [shop].t_u  ...."},
        {"Backing up [a\r\nb].c\x01"
         "d\x7f  ....",
         "Backing up [a__b].c_d_  ...."},
        {"tab\there, \xC3\xBC and \xE2\x82\xAC stay", "tab_here, \xC3\xBC and \xE2\x82\xAC stay"},
        {"a system's message ends in a line break\r\n", "a system's message ends in a line break"},
        {"\n", ""},
    };
    // Each control byte, including tab, CR and LF inside the text, becomes '_', so "\r\n" inside a
    // name gives "__". Multibyte UTF-8 is kept as is. A trailing line break is dropped instead of
    // replaced, so a lone "\n" leaves empty text.
    for (const auto& c : cases)
        EXPECT_EQ(job_line_text(kInfoLine, when, c.text), "0 [2020-04-04 10:00:00] : " + c.shown) << c.text;

    TJobContext log;
    // Control bytes that come through a format argument are cleaned as well.
    write_error_line(&log, "No backup found , table : %s->%s->%s", "db01", "shop", "t\r\nDROP");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(job_line_shown_text(log.lines[0]).find_first_of("\r\n"), std::string::npos) << log.lines[0];
}
