// The spill file of a 7z or zip backup, seen from outside the agent program: what it
// holds while the archive lags behind the dump is no text of the dump, only its
// owner may read it, and a run killed with it is cleared by the next run of any job
// in its folder, while a living run's is left alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "agent_test_support.h"
#include "scheduler/clock_program_support.h"
#include "support/program_fixture.h"
#include "support/table_lock.h"

extern char** environ;

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

// The longest run of lower-case hex digits: every row of the test's dump holds 128.
size_t longestHexRun(const std::string& bytes)
{
    size_t longest = 0, run = 0;
    for (char c : bytes) {
        run = ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class AgentSpill : public ProgramCatalogTest {
protected:
    std::vector<std::string> spills()
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(backups.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".spill.") != std::string::npos && name.ends_with(".part"))
                found.push_back(entry.path().string());
        }
        return found;
    }

    std::string lastReport(int id)
    {
        const std::string names = jobColumn("filename", "tbljobreport", id);
        return data.dataFolder() + "Reports/" + names.substr(names.rfind(',') + 1);
    }
};

TEST_F(AgentSpill, ASpillShowsNoDumpAndAKilledRunsSpillGoesWithTheNextRunOfAnyJob)
{
    // About 125 MB of hex digests, more than the spill keeps in memory and the
    // archive library reads ahead; then a table the dump waits at while the test looks.
    const std::string database = dropAtEnd(uniqueName("agent_spill"));
    RunResult made = mysqlExec("CREATE DATABASE " + halvora::test::quoted(database) + "; USE " +
                               halvora::test::quoted(database) +
                               "; CREATE TABLE a_big (n int primary key, h varchar(128));"
                               " INSERT INTO a_big SELECT seq, SHA2(seq, 512) FROM seq_1_to_900000;"
                               " CREATE TABLE b_small (n int); INSERT INTO b_small VALUES (7);"
                               " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (1);");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const int other = addBackupJob({.name = "small", .format = 1, .databases = database + "[b_small]"});
    TableLock held(halvora::test::quoted(database) + ".z_waits");

    struct Case {
        int format;
        const char* key;
    } cases[] = {{4, ""}, {3, "spill-test-key"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const int id = addBackupJob(
            {.name = "archive " + std::to_string(c.format), .format = c.format, .databases = database, .key = c.key});
        // On one core the 7z coder takes one thread, which reads the least ahead.
        std::string program = "taskset", core = "-c", zero = "0", runner = binDir() + "/HalvoraRunner",
                    argument = "jobid=" + std::to_string(id);
        char* argv[] = {program.data(), core.data(), zero.data(), runner.data(), argument.data(), nullptr};
        ChildGuard guard;
        ASSERT_EQ(posix_spawnp(&guard.pid, argv[0], nullptr, nullptr, argv, environ), 0);
        const std::string spill = backups.file("dump.spill." + std::to_string(id) + ".part");
        ASSERT_TRUE(eventually([&] { return fileExists(spill) && fs::file_size(spill) > (1 << 20); }, 120000))
            << ::testing::PrintToString(spills());

        // Another job's run while it lives leaves it alone.
        RunResult alongside = run({binDir() + "/HalvoraRunner", "jobid=" + std::to_string(other)});
        EXPECT_EQ(alongside.exitCode, 0) << alongside.err;
        EXPECT_TRUE(contains(lastReport(other), "Job Status : [Succeeded]")) << readFile(lastReport(other));
        EXPECT_TRUE(fileExists(spill));
        EXPECT_FALSE(contains(lastReport(other), "Removed unfinished backup")) << readFile(lastReport(other));

        ASSERT_EQ(kill(guard.pid, SIGKILL), 0);
        ASSERT_EQ(waitpid(guard.pid, nullptr, 0), guard.pid);
        guard.pid = 0;
        ASSERT_TRUE(fileExists(spill));
        struct stat st {};
        ASSERT_EQ(stat(spill.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const std::string left = readFile(spill);
        EXPECT_GT(left.size(), 1u << 20);
        EXPECT_EQ(left.find("INSERT INTO"), std::string::npos);
        EXPECT_LT(longestHexRun(left), 32u) << "a row of the dump in clear";

        // The next run of any job in the folder clears what the killed run left.
        RunResult next = run({binDir() + "/HalvoraRunner", "jobid=" + std::to_string(other)});
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_FALSE(fileExists(spill));
        EXPECT_TRUE(contains(lastReport(other), "Removed unfinished backup : " + spill)) << readFile(lastReport(other));
        EXPECT_TRUE(contains(lastReport(other), "Job Status : [Succeeded]")) << readFile(lastReport(other));
    }
}

}  // namespace
