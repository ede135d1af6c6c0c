#pragma once
// The small connection / query / command layer over SQLite that the catalogue
// code uses where the other platform had its data-access components. Values from
// outside always travel as bound parameters; "?" in the statement marks them.
#include "platform/datetime.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
class TStopEvent;

// A failed statement or connection; what() carries SQLite's own message.
class TSqliteError : public std::runtime_error {
public:
    explicit TSqliteError(const std::string& message, int code = 0) : std::runtime_error(message), code_(code) {}
    // SQLite's (extended) result code; 0 for a failure of this layer's own.
    int code() const { return code_; }
    // Another connection held the lock past the busy wait: the same step may
    // succeed later.
    bool busy() const;

private:
    int code_;
};

// One bound value. A date-time is made with SqlValue::DateTime so that a plain
// double can never be taken for one by accident.
class SqlValue {
public:
    enum class Kind { Null, Integer, Text };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(int value) : kind_(Kind::Integer), integer_(value) {}
    SqlValue(int64_t value) : kind_(Kind::Integer), integer_(value) {}
    SqlValue(bool value) : kind_(Kind::Integer), integer_(value ? 1 : 0) {}
    SqlValue(std::string value) : kind_(Kind::Text), text_(std::move(value)) {}
    SqlValue(const char* value) : kind_(Kind::Text), text_(value ? value : "") {}
    static SqlValue DateTime(TDateTime value);

    Kind kind() const { return kind_; }
    int64_t integer() const { return integer_; }
    const std::string& text() const { return text_; }

private:
    Kind kind_ = Kind::Null;
    int64_t integer_ = 0;
    std::string text_;
};

using SqlValues = std::vector<SqlValue>;

// One field of a row that has already been read. NULL reads as 0 or "".
class TSqlField {
public:
    TSqlField() = default;
    TSqlField(const SqlValue* value) : value_(value) {}
    bool IsNull() const { return !value_ || value_->kind() == SqlValue::Kind::Null; }
    int64_t AsInt64() const;
    int32_t AsInteger() const { return static_cast<int32_t>(AsInt64()); }
    std::string AsString() const;
    // "YYYY-MM-DD HH:MM:SS" text; 0 for NULL or any other text.
    TDateTime AsDateTime() const;

private:
    const SqlValue* value_ = nullptr;
};

// The result of a SELECT: every row is read when the query opens, so the
// statement and its locks are gone before the caller looks at the first row.
class TSqliteQuery {
public:
    TSqliteQuery(std::vector<std::string> names, std::vector<std::vector<SqlValue>> rows);

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    bool Eof() const { return row_ >= rows_.size(); }
    void First() { row_ = 0; }
    void Next()
    {
        if (row_ < rows_.size()) ++row_;
    }
    int FieldCount() const { return static_cast<int>(names_.size()); }
    const std::string& FieldName(int index) const { return names_.at(index); }
    // Case-insensitive; -1 when the result has no such column.
    int FieldIndex(const std::string& name) const;
    // A missing column or a read past the last row throws TSqliteError.
    TSqlField FieldByName(const std::string& name) const;
    TSqlField Field(int index) const;

private:
    std::vector<std::string> names_;
    std::vector<std::vector<SqlValue>> rows_;
    size_t row_ = 0;
};

class TSqliteConnection {
public:
    TSqliteConnection() = default;
    ~TSqliteConnection();
    TSqliteConnection(const TSqliteConnection&) = delete;
    TSqliteConnection& operator=(const TSqliteConnection&) = delete;

    // Opens an existing file (or creates it when `create`), in WAL mode with a
    // busy timeout. A file that another program holds in another journal mode is read
    // in that mode, and switched to WAL before this connection's first write. A file
    // that is not a database fails here and is left alone.
    void Open(const std::string& path, bool create = false);
    // Every wait for another connection's lock ends soon after `stop` is set (after
    // its grace), not at the busy timeout. Null: only the timeout ends it.
    void SetStop(const TStopEvent* stop) { stop_ = stop; }
    // How long a wait for another connection's lock may last (kBusyTimeoutMs unless set).
    void SetBusyLimit(std::chrono::milliseconds limit) { busy_limit_ = limit; }
    void Close();
    bool Connected() const { return db_ != nullptr; }

    // Any statement that returns no rows worth keeping.
    void Execute(const std::string& sql, const SqlValues& values = {});
    std::unique_ptr<TSqliteQuery> Query(const std::string& sql, const SqlValues& values = {});
    int64_t LastInsertId() const;
    int Changes() const;
    // Why the file this connection opened may no longer be written: empty while its
    // path still names it with content, else "emptied", "replaced" or "removed". A
    // write or commit after that fails, and closing leaves an emptied file empty.
    std::string FileLoss();

    sqlite3* handle() const { return db_; }

    static constexpr int kBusyTimeoutMs = 30000;

private:
    std::unique_ptr<TSqliteQuery> SwitchToWal();
    void UseWal();
    // Refuses a write to a file that is gone from under the connection, and switches
    // a file read in another mode to WAL while no transaction is open.
    void BeforeWrite();
    std::string LossText(const std::string& how) const;
    static int OnCommit(void* self);
    // SQLite's busy handler: waits a little more unless the lock was waited for long
    // enough or the stop came.
    static int OnBusy(void* self, int count);
    bool MayWaitSince(std::chrono::steady_clock::time_point since) const;

    sqlite3* db_ = nullptr;
    std::string path_;
    uint64_t device_ = 0, inode_ = 0;
    std::string loss_;  // once lost, the file stays lost to this connection
    bool seen_content_ = false;
    bool wal_pending_ = false;
    bool may_wait_ = true;
    const TStopEvent* stop_ = nullptr;
    std::chrono::milliseconds busy_limit_{kBusyTimeoutMs};
    std::chrono::steady_clock::time_point busy_since_{};
};

// Runs a transaction that rolls back unless Commit is reached.
class TSqliteTransaction {
public:
    // "BEGIN IMMEDIATE": the write lock is taken at once, so a reader of the
    // state inside sees what no other writer can change before the commit.
    explicit TSqliteTransaction(TSqliteConnection& conn);
    ~TSqliteTransaction();
    void Commit();

private:
    TSqliteConnection& conn_;
    bool open_ = true;
};
