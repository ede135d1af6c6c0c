#pragma once
// Another program's write transaction on the catalogue, as "BEGIN EXCLUSIVE" in the
// sqlite3 shell holds it: every program that writes the catalogue waits for it, and
// reads go on beside it. With `readersToo` the shell's "PRAGMA locking_mode=EXCLUSIVE"
// comes first, and then even a program that only reads waits.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace halvora::test {

class CatalogWriteLock {
public:
    explicit CatalogWriteLock(const std::string& path, bool readersToo = false)
    {
        char* error = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db_);
        // A program's own short write may be under way: it is waited for, as the shell
        // would be given a moment.
        else if (sqlite3_busy_timeout(db_, 10000) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db_);
        else if (readersToo &&
                 sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << (error ? error : "PRAGMA locking_mode failed");
        else if (sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << (error ? error : "BEGIN EXCLUSIVE failed");
        sqlite3_free(error);
    }
    ~CatalogWriteLock() { release(); }
    CatalogWriteLock(const CatalogWriteLock&) = delete;
    CatalogWriteLock& operator=(const CatalogWriteLock&) = delete;
    void release()
    {
        if (db_) sqlite3_close_v2(db_);  // ends the transaction and with it the lock
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace halvora::test
