/*
 * Checks how a job selector text is read, how the runner's command is built, and how the agent
 * reads that command back. The vector from agent_command is passed straight to
 * read_agent_arguments as argv, so both sides must agree on the order of the arguments.
 */
#include "platform/agent_command.h"

#include <gtest/gtest.h>

namespace {

TEST(AgentCommand, TheSelectorChoosesByIdOnlyWhenItReadsAsOneFromItsStart)
{
    // id is set only when the text starts with "jobid=" and a number follows. key is then that
    // number's decimal text, so "0012" becomes "12"; otherwise key is the whole text.
    struct Case {
        const char* text;
        std::optional<int32_t> id;
        const char* key;
    } cases[] = {
        {"jobid=12", 12, "12"},
        {"jobid=0012", 12, "12"},
        {"jobid=7abc", 7, "7"},
        {"jobid=-3", -3, "-3"},
        {"jobid=x", {}, "jobid=x"},
        {"nightly", {}, "nightly"},
        {"night jobid=5", {}, "night jobid=5"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TJobSelector selector(c.text);
        EXPECT_EQ(selector.text(), c.text);
        EXPECT_EQ(selector.id(), c.id);
        EXPECT_EQ(selector.key(), c.key);
    }
}

TEST(AgentCommand, TheManagerAndTheServiceBuildWhatTheAgentReads)
{
    const std::vector<std::string> service = agent_command("/opt/hal vora/", 42);
    EXPECT_EQ(service, (std::vector<std::string>{"/opt/hal vora/HalvoraRunner", "jobid=42"}));
    EXPECT_EQ(agent_command_line(service), "/opt/hal vora/HalvoraRunner \"jobid=42\"");
    const std::vector<std::string> manager = agent_command("/opt/", 7, true);
    EXPECT_EQ(manager, (std::vector<std::string>{"/opt/HalvoraRunner", "jobid=7", "show"}));

    // argc sets how much of the built vector the agent sees: 1 is the program alone and is
    // refused, 2 adds the job, and 3 adds "show".
    std::vector<const char*> argv;
    for (const std::string& a : manager) argv.push_back(a.c_str());
    EXPECT_FALSE(read_agent_arguments(1, argv.data()));
    const std::optional<TAgentArguments> hidden = read_agent_arguments(2, argv.data());
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->job.id(), 7);
    EXPECT_FALSE(hidden->show);
    const std::optional<TAgentArguments> shown = read_agent_arguments(3, argv.data());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->job.key(), "7");
    EXPECT_TRUE(shown->show);
}

}  // namespace
