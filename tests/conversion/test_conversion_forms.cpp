// Every form the agent's backup job writes, made by the real job from the fixture
// server, converts to SQL equal to the dump inside it and to gzip that `gzip -dc`
// inflates to that dump. The dump is read with independent tools.
#include <gtest/gtest.h>

#include "agent/backup_job.h"
#include "agent/backup_job_fixture.h"
#include "conversion_test_support.h"

using namespace halvora::test;

namespace {

TEST_F(BackupJob, EveryFormTheAgentWritesConvertsToItsDump)
{
    // Rows of digests make a dump of several blocks in every form.
    const std::string database = uniqueName("convert");
    RunResult made = mysqlExec("SET max_recursive_iterations = 100000; CREATE DATABASE `" + database + "`; USE `" +
                               database +
                               "`; CREATE TABLE d (n int primary key, h varchar(128)); INSERT INTO d "
                               "SELECT * FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
                               "WHERE n < 12000) SELECT n, SHA2(n, 512) FROM s) AS x;");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    struct Case {
        int format;
        bool compress;
        bool encrypt;
    } cases[] = {
        {0, false, false}, {0, true, false},  {0, false, true}, {0, true, true},
        {1, false, false}, {2, false, false}, {3, false, true}, {4, false, false},
    };
    const std::string key = "conv3rt-key-16by";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format * 100 + c.compress * 10 + c.encrypt);
        TtblJob job;
        setUpJob(job, database + "\r\n", c.format);
        job.id = 200 + c.format * 10 + c.compress * 2 + c.encrypt;
        job.iscompress = c.compress;
        job.encryptbackup = c.encrypt;
        job.encrytionkey = c.encrypt ? key : "";
        ASSERT_EQ(run_backup_job(job, &context), 0) << log();
        std::vector<Row> recorded = rows(job.id);
        ASSERT_EQ(recorded.size(), 1u);
        const std::string file = recorded[0].backupname;
        const std::string dump = dumpOf(file, c.format, c.compress, c.encrypt ? key : "");
        ASSERT_GT(dump.size(), 1000000u);
        for (int32_t target : {kConvertToPlain, kConvertToGzip}) {
            TempDir out;
            ConversionRun run = convert(out.path(), target, {{file, backup_format_from_code(c.format)}}, {key});
            ASSERT_EQ(run.count("0 Target : "), 1) << run.all();
            EXPECT_EQ(run.count("2 "), 0) << run.all();
            EXPECT_EQ(run.count("0 OK , bytes written : "), 1) << run.all();
            const std::string line = run.lines()[1];
            const std::string result = line.substr(11, line.size() - 12);
            EXPECT_TRUE((target == kConvertToPlain ? readFile(result) : gunzip(result)) == dump);
        }
    }
    mysqlExec("DROP DATABASE `" + database + "`");
}

}  // namespace
