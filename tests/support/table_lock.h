#pragma once
// A session of the fixture server that holds a table locked, so a dump of it waits.
#include <gtest/gtest.h>
#include <mysql.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace halvora::test {

class TableLock {
public:
    explicit TableLock(const std::string& table)
    {
        const Services& s = services();
        mysql_ = mysql_init(nullptr);
        if (!mysql_real_connect(mysql_, s.mysqlHost.c_str(), s.mysqlUser.c_str(), s.mysqlPassword.c_str(), nullptr,
                                static_cast<unsigned>(s.mysqlPort), nullptr, 0))
            ADD_FAILURE() << mysql_error(mysql_);
        else if (mysql_query(mysql_, ("LOCK TABLES " + table + " WRITE").c_str()) != 0)
            ADD_FAILURE() << mysql_error(mysql_);
    }
    ~TableLock() { release(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    void release()
    {
        if (mysql_) mysql_close(mysql_);  // ends the session and with it the lock
        mysql_ = nullptr;
    }

private:
    MYSQL* mysql_ = nullptr;
};

// The id of the newest session of the fixture server that waits for a table lock in
// `database`, 0 when none waits. Ids only grow, so a later waiter shows as a larger id
// even when the server ends the wait of a session whose client was killed meanwhile.
inline int newestSessionWaitingOnLock(const std::string& database)
{
    RunResult r = mysqlExec("SELECT COALESCE(MAX(id), 0) FROM information_schema.processlist WHERE db = '" + database +
                            "' AND state LIKE 'Waiting for table%'");
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
}

// How many sessions of the fixture server run `statement` (as the processlist shows
// it), -1 when that cannot be read.
inline int sessionsRunning(const std::string& statement)
{
    std::string literal;
    for (char c : statement) literal += c == '\'' || c == '\\' ? std::string(1, '\\') + c : std::string(1, c);
    RunResult r = mysqlExec("SELECT COUNT(*) FROM information_schema.processlist WHERE info = '" + literal + "'");
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
}

}  // namespace halvora::test
