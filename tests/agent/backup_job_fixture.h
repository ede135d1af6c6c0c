#pragma once
// The backup engine's tests share this: a temporary data folder and catalogue with
// the fixture server as "db01", a backup folder, a job of the usual settings, and
// the rows and lines a run leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agent_test_support.h"

namespace halvora::test {

struct Row {
    int64_t jobid, backuplevel, jobtype, isok, outputfiletype, backup_format;
    std::string jobname, servername, dbname, tablename, backupname, creationtime;
};

class BackupJob : public AgentJobTest {
protected:
    void SetUp() override
    {
        AgentJobTest::SetUp();
        addServer("db01", services().mysqlUser, services().mysqlPassword);
    }

    void setUpJob(TtblJob& job, const std::string& databases, int format)
    {
        job.id = 77;
        job.jobname = "nightly";
        job.servername = "db01";
        job.backuppath = backups.path();
        job.namerule = "0[server]_[database]_[table]_[datetime]";
        job.databases = databases;
        job.backup_format = backup_format_from_code(format);
        job.contenttype = 2;
        job.defcharset = "<Default>";
        job.option_bits = 17412;  // --add-drop-table --quote-names --routines
        job.compresslevel = 6;
        job.start_time = Now();
    }

    std::vector<Row> rows(int64_t jobid = 77)
    {
        std::vector<Row> result;
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select * from tblbackups where jobid=? order by id", {jobid});
        for (; q && !q->Eof(); q->Next()) {
            auto i = [&](const char* n) { return q->FieldByName(n).AsInt64(); };
            auto s = [&](const char* n) { return q->FieldByName(n).AsString(); };
            result.push_back({i("jobid"), i("backuplevel"), i("jobtype"), i("isok"), i("outputfiletype"),
                              i("backup_format"), s("jobname"), s("servername"), s("dbname"), s("tablename"),
                              s("backupname"), s("creationtime")});
        }
        close_and_unlock_catalog();
        return result;
    }
};

}  // namespace halvora::test
