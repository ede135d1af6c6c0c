#include "platform/sqlite_db.h"

#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/fd_io.h"
#include "platform/stop_event.h"

bool TSqliteError::busy() const
{
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

SqlValue SqlValue::DateTime(TDateTime value) { return SqlValue(DateTimeText(value)); }

int64_t TSqlField::AsInt64() const
{
    if (IsNull()) return 0;
    if (value_->kind() == SqlValue::Kind::Integer) return value_->integer();
    try {
        return std::stoll(value_->text());
    } catch (const std::exception&) {
        return 0;
    }
}

std::string TSqlField::AsString() const
{
    if (IsNull()) return "";
    if (value_->kind() == SqlValue::Kind::Integer) return std::to_string(value_->integer());
    return value_->text();
}

TDateTime TSqlField::AsDateTime() const
{
    TDateTime t = 0;
    if (IsNull() || !ParseDateTimeText(AsString(), t)) return 0;
    return t;
}

TSqliteQuery::TSqliteQuery(std::vector<std::string> names, std::vector<std::vector<SqlValue>> rows)
    : names_(std::move(names)), rows_(std::move(rows))
{
}

int TSqliteQuery::FieldIndex(const std::string& name) const
{
    for (size_t i = 0; i < names_.size(); ++i)
        if (strcasecmp(names_[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

TSqlField TSqliteQuery::FieldByName(const std::string& name) const
{
    const int index = FieldIndex(name);
    if (index < 0) throw TSqliteError("Field '" + name + "' not found");
    return Field(index);
}

TSqlField TSqliteQuery::Field(int index) const
{
    if (Eof()) throw TSqliteError("No current record");
    return TSqlField(&rows_[row_].at(static_cast<size_t>(index)));
}

namespace {

bool is_wal(const TSqliteQuery& mode)
{
    return !mode.Eof() && strcasecmp(mode.Field(0).AsString().c_str(), "wal") == 0;
}

std::string error_of(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

TSqliteError failure_of(sqlite3* db)
{
    return TSqliteError(error_of(db), db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

// Owns one prepared statement with its values bound.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql, const SqlValues& values) : db_(db)
    {
        if (!db_) throw TSqliteError("Not connected");
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, &tail) != SQLITE_OK)
            throw failure_of(db_);
        if (!stmt_) throw TSqliteError("Empty statement");
        // Only one statement per call: the rest would be ignored without a word.
        for (; tail && *tail; ++tail)
            if (!isspace(static_cast<unsigned char>(*tail)) && *tail != ';') {
                sqlite3_finalize(stmt_);
                throw TSqliteError("More than one statement in one command");
            }
        if (static_cast<size_t>(sqlite3_bind_parameter_count(stmt_)) != values.size()) {
            sqlite3_finalize(stmt_);
            throw TSqliteError("Statement expects " + std::to_string(sqlite3_bind_parameter_count(stmt_)) +
                               " values, " + std::to_string(values.size()) + " given");
        }
        for (size_t i = 0; i < values.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            int rc = SQLITE_OK;
            switch (values[i].kind()) {
            case SqlValue::Kind::Null: rc = sqlite3_bind_null(stmt_, n); break;
            case SqlValue::Kind::Integer: rc = sqlite3_bind_int64(stmt_, n, values[i].integer()); break;
            case SqlValue::Kind::Text:
                rc = sqlite3_bind_text(stmt_, n, values[i].text().data(), static_cast<int>(values[i].text().size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            if (rc != SQLITE_OK) {
                sqlite3_finalize(stmt_);
                throw failure_of(db_);
            }
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // true while a row is ready.
    bool Step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw failure_of(db_);
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

TSqliteConnection::~TSqliteConnection() { Close(); }

void TSqliteConnection::Open(const std::string& path, bool create)
{
    Close();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (create) {
        flags |= SQLITE_OPEN_CREATE;
        // SQLite would make the file 0644 less the umask, which keeps the group from
        // writing a file all programs share. Made here, it gets the mode of every
        // other file of theirs, and SQLite gives its WAL files the database's mode.
        // An empty file is an empty database; one already there is left alone.
        const int fd = open_file(path, TFileOpen::kCreateExclusive, 0666);
        if (fd >= 0) close_fd(fd);
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw TSqliteError(message, code);
    }
    db_ = db;
    path_ = path;
    loss_.clear();
    seen_content_ = false;
    wal_pending_ = false;
    device_ = inode_ = 0;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    try {
        sqlite3_busy_handler(db_, &TSqliteConnection::OnBusy, this);
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_commit_hook(db_, &TSqliteConnection::OnCommit, this);
        Execute("PRAGMA foreign_keys=OFF");
        // Reading the journal mode touches the header, so a file that is not a
        // database is refused here, before anything could write to it.
        if (!is_wal(*Query("PRAGMA journal_mode"))) {
            // Another program's write lock on a file in another mode lets this one
            // read beside it, but not switch it: the switch waits for the first write.
            may_wait_ = false;
            try {
                UseWal();
            } catch (const TSqliteError& e) {
                if (!e.busy()) throw;
                wal_pending_ = true;
            }
            may_wait_ = true;
        } else {
            UseWal();
        }
        FileLoss();
    } catch (...) {
        may_wait_ = true;
        Close();
        throw;
    }
}

void TSqliteConnection::UseWal()
{
    if (!is_wal(*SwitchToWal())) throw TSqliteError("Cannot switch the catalogue to WAL mode");
    wal_pending_ = false;
    // In WAL mode a commit stays whole without a sync of its own; only the last
    // commits before a power cut may be lost, never the file's consistency.
    Execute("PRAGMA synchronous=NORMAL");
}

std::unique_ptr<TSqliteQuery> TSqliteConnection::SwitchToWal()
{
    // Switching a new file writes its header inside a read. Another program doing
    // the same holds the write lock, and SQLite fails the read's upgrade at once
    // rather than wait in it (the two could wait on each other): the switch, which
    // changed nothing then, is tried again for as long as any lock is waited for.
    constexpr auto kPause = std::chrono::milliseconds(20);
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        try {
            return Query("PRAGMA journal_mode=WAL");
        } catch (const TSqliteError& e) {
            if (!e.busy() || !MayWaitSince(since)) throw;
        }
        std::this_thread::sleep_for(kPause);
    }
}

bool TSqliteConnection::MayWaitSince(std::chrono::steady_clock::time_point since) const
{
    if (!may_wait_) return false;
    if (stop_ != nullptr && stop_->grace_over()) return false;
    return std::chrono::steady_clock::now() - since < busy_limit_;
}

int TSqliteConnection::OnBusy(void* self, int count)
{
    // Short steps, so that a stop is heard within one of them.
    constexpr auto kStep = std::chrono::milliseconds(10);
    auto* conn = static_cast<TSqliteConnection*>(self);
    if (count == 0) conn->busy_since_ = std::chrono::steady_clock::now();
    if (!conn->MayWaitSince(conn->busy_since_)) return 0;
    std::this_thread::sleep_for(kStep);
    return 1;
}

void TSqliteConnection::Close()
{
    if (!db_) return;
    // The last connection's close copies the WAL into the file: into an emptied one
    // that makes a corrupt database, where an empty file is taken for a new one.
    if (FileLoss() == "emptied") sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::string TSqliteConnection::FileLoss()
{
    if (!loss_.empty() || !db_) return loss_;
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT) loss_ = "removed";
    } else if (st.st_dev != device_ || st.st_ino != inode_) {
        loss_ = "replaced";
    } else if (st.st_size > 0) {
        seen_content_ = true;
    } else if (seen_content_) {
        // A new file is empty until its first write; one that had content was emptied.
        loss_ = "emptied";
    }
    return loss_;
}

std::string TSqliteConnection::LossText(const std::string& how) const
{
    return "the catalog " + path_ + " was " + how + " while this program used it; nothing more is written to it";
}

void TSqliteConnection::BeforeWrite()
{
    const std::string loss = FileLoss();
    if (!loss.empty()) throw TSqliteError(LossText(loss));
    if (wal_pending_ && sqlite3_get_autocommit(db_)) UseWal();
}

int TSqliteConnection::OnCommit(void* self)
{
    // Non-zero turns the commit into a rollback.
    return static_cast<TSqliteConnection*>(self)->FileLoss().empty() ? 0 : 1;
}

void TSqliteConnection::Execute(const std::string& sql, const SqlValues& values)
{
    Statement st(db_, sql, values);
    if (!sqlite3_stmt_readonly(st.get())) BeforeWrite();
    try {
        while (st.Step()) {
        }
    } catch (const TSqliteError& e) {
        if (e.code() == SQLITE_CONSTRAINT_COMMITHOOK && !loss_.empty()) throw TSqliteError(LossText(loss_), e.code());
        throw;
    }
}

std::unique_ptr<TSqliteQuery> TSqliteConnection::Query(const std::string& sql, const SqlValues& values)
{
    Statement st(db_, sql, values);
    const int columns = sqlite3_column_count(st.get());
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i) names.emplace_back(sqlite3_column_name(st.get(), i));
    std::vector<std::vector<SqlValue>> rows;
    while (st.Step()) {
        std::vector<SqlValue> row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(st.get(), i)) {
            case SQLITE_NULL: row.emplace_back(); break;
            case SQLITE_INTEGER: row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(st.get(), i))); break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), i));
                const int size = sqlite3_column_bytes(st.get(), i);
                row.emplace_back(std::string(text ? text : "", text ? size : 0));
            }
            }
        }
        rows.push_back(std::move(row));
    }
    return std::make_unique<TSqliteQuery>(std::move(names), std::move(rows));
}

int64_t TSqliteConnection::LastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

int TSqliteConnection::Changes() const { return db_ ? sqlite3_changes(db_) : 0; }

TSqliteTransaction::TSqliteTransaction(TSqliteConnection& conn) : conn_(conn) { conn_.Execute("BEGIN IMMEDIATE"); }

TSqliteTransaction::~TSqliteTransaction()
{
    if (!open_) return;
    try {
        conn_.Execute("ROLLBACK");
    } catch (const TSqliteError&) {
        // A failed statement may already have ended the transaction.
    }
}

void TSqliteTransaction::Commit()
{
    conn_.Execute("COMMIT");
    open_ = false;
}
