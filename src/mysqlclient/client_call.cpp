#include "mysqlclient/client_call.h"

#include <mysqld_error.h>

#include <memory>

#include "mysqlclient/client_timeouts.h"
#include "mysqlclient/mysql_client.h"
#include "platform/stop_event.h"

namespace {

const char kLinkKey[] = "halvora.link";

// What a connection's calls need beyond the library's handle.
struct TLink {
    MYSQL_CONNECT_PARAM param;  // to reach the server again; its stop stops every call
    bool given_up = false;      // a stop or a time limit cut a call short
    TStoppedStatement stopped = TStoppedStatement::kNone;
    std::string stopped_detail;
};

TLink* link_of(MYSQL* mysql)
{
    void* link = nullptr;
    if (mysql == nullptr || mysql_get_optionv(mysql, MARIADB_OPT_USERDATA, const_cast<char*>(kLinkKey), &link) != 0)
        return nullptr;
    return static_cast<TLink*>(link);
}

enum class TWaitEnd { kAnswered, kStopped, kTimedOut };

std::string wait_end_text(TWaitEnd end, unsigned limit_s)
{
    if (end == TWaitEnd::kStopped) return "Stopped";
    return "Lost connection to server, no answer within " + std::to_string(limit_s) + " s";
}

// Drives one non-blocking call from `status` to its end. `limit_ms` bounds each
// wait for the server (0: no bound); `next` continues the call with what the
// socket showed and returns the library's new status.
template <typename Next>
TWaitEnd drive(MYSQL* mysql, int status, const TStopEvent* stop, unsigned limit_ms, Next next)
{
    while (status != 0) {
        unsigned events = 0;
        if (status & MYSQL_WAIT_READ) events |= kFdReadable;
        if (status & MYSQL_WAIT_WRITE) events |= kFdWritable;
        if (status & MYSQL_WAIT_EXCEPT) events |= kFdUrgent;
        int timeout = -1;
        bool library_timer = false;
        if (status & MYSQL_WAIT_TIMEOUT) {
            timeout = static_cast<int>(mysql_get_timeout_value_ms(mysql));
            library_timer = true;
        }
        if (limit_ms > 0 && (timeout < 0 || static_cast<unsigned>(timeout) >= limit_ms)) {
            timeout = static_cast<int>(limit_ms);
            library_timer = false;
        }
        const TFdWait wait = wait_fd(mysql_get_socket(mysql), events, timeout, stop);
        if (wait.stopped) return TWaitEnd::kStopped;
        int ready = 0;
        if (wait.timed_out) {
            if (!library_timer) return TWaitEnd::kTimedOut;
            ready = MYSQL_WAIT_TIMEOUT;
        }
        if (wait.ready & kFdReadable) ready |= MYSQL_WAIT_READ;
        if (wait.ready & kFdWritable) ready |= MYSQL_WAIT_WRITE;
        if (wait.ready & kFdUrgent) ready |= MYSQL_WAIT_EXCEPT;
        status = next(ready);
    }
    return TWaitEnd::kAnswered;
}

// False with the reason when no call may go out on the connection any more.
bool usable(TLink* link, std::string& why)
{
    if (link == nullptr) {
        why = "Not a connection of this program";
        return false;
    }
    if (link->given_up) {
        why = "The connection was given up";
        return false;
    }
    if (link->param.stop != nullptr && link->param.stop->is_set()) {
        why = "Stopped";
        return false;
    }
    return true;
}

// A second connection ends the session `id`, as the `mysql` client does on Ctrl-C.
// True when the server took the kill; `why` says otherwise why not.
bool kill_session(MYSQL_CONNECT_PARAM param, unsigned long id, std::string& why)
{
    param.stop = nullptr;
    param.connect_timeout = kStopConnectTimeout;
    param.read_timeout = kStopReadTimeout;
    MYSQL* second = open_client_connection(param);
    if (second == nullptr) {
        why = param.error;
        while (!why.empty() && why.back() == '\n') why.pop_back();
        return false;
    }
    const bool killed = run_client_statement(second, "KILL CONNECTION " + std::to_string(id), TStatementKind::kReads,
                                             why) ||
                        mysql_errno(second) == ER_NO_SUCH_THREAD;
    close_client_connection(second);
    return killed;
}

// A stop came while the server had the statement: it is ended there, and the
// connection's own answer then tells whether the statement ran before the kill.
void end_statement(MYSQL* mysql, TLink& link, int& rc, int status)
{
    std::string why;
    if (!kill_session(link.param, mysql_thread_id(mysql), why)) {
        link.stopped = TStoppedStatement::kMayStillRun;
        link.stopped_detail = "could not end it: " + why;
        return;
    }
    const TWaitEnd end = drive(mysql, status, nullptr, kStopWatchMs,
                               [&](int ready) { return mysql_real_query_cont(&rc, mysql, ready); });
    if (end != TWaitEnd::kAnswered) {
        link.stopped = TStoppedStatement::kMayStillRun;
        link.stopped_detail = "the server did not confirm the end within " + std::to_string(kStopWatchMs) + " ms";
    } else if (rc == 0) {
        link.stopped = TStoppedStatement::kRan;
    } else {
        link.stopped = TStoppedStatement::kEnded;
        link.stopped_detail = mysql_error(mysql);
    }
}

// After a stop or a time limit nothing more goes out on the connection.
void give_up(MYSQL* mysql, TLink& link)
{
    link.given_up = true;
    mariadb_cancel(mysql);
}

// Drives a call that only reads, within the connection's read timeout; false with
// the reason, the connection given up, when it was stopped or timed out.
template <typename Next>
bool drive_read(MYSQL* mysql, TLink& link, int status, std::string& why, Next next)
{
    const TWaitEnd end = drive(mysql, status, link.param.stop, link.param.read_timeout * 1000, next);
    if (end == TWaitEnd::kAnswered) return true;
    why = wait_end_text(end, link.param.read_timeout);
    give_up(mysql, link);
    return false;
}

std::string stopped_text(const TLink& link)
{
    switch (link.stopped) {
    case TStoppedStatement::kEnded: return "Stopped; the server ended the statement";
    case TStoppedStatement::kRan: return "Stopped; the server had run the statement before it could be ended";
    case TStoppedStatement::kMayStillRun:
        return "Stopped; the statement may still run on the server, " + link.stopped_detail;
    case TStoppedStatement::kNone: break;
    }
    return "Stopped";
}

}  // namespace

MYSQL* open_client_connection(MYSQL_CONNECT_PARAM& param)
{
    param.error.clear();
    param.no_answer = false;
    if (param.stop != nullptr && param.stop->is_set()) {
        param.error = "MySQL error: Stopped\n";
        return nullptr;
    }
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) {
        param.error = "MySQL error: Out of memory\n";
        return nullptr;
    }
    auto link = std::make_unique<TLink>();
    link->param = param;
    mysql_optionsv(mysql, MYSQL_OPT_NONBLOCK, 0);
    mysql_optionsv(mysql, MARIADB_OPT_USERDATA, const_cast<char*>(kLinkKey), link.get());
    if (param.ssl) {
        const auto optional_text = [](const std::string& text) { return text.empty() ? nullptr : text.c_str(); };
        if (mysql_ssl_set(mysql, optional_text(param.key_path), optional_text(param.cert_path),
                          optional_text(param.ca_path), optional_text(param.pem_path),
                          optional_text(param.cipher)) != 0) {
            param.error = std::string("MySQL error: ") + mysql_error(mysql) + "\n";
            mysql_close(mysql);
            return nullptr;
        }
        // Without this the library talks to any certificate, or falls back to
        // plain text, and "SSL" would promise what it does not deliver.
        my_bool verify = 1;
        mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    }
    MYSQL* connected = nullptr;
    const int status = mysql_real_connect_start(&connected, mysql, param.host.c_str(), param.user.c_str(),
                                                param.password.c_str(), nullptr, static_cast<unsigned>(param.port),
                                                nullptr, 0);
    const TWaitEnd end = drive(mysql, status, param.stop, param.connect_timeout * 1000,
                               [&](int ready) { return mysql_real_connect_cont(&connected, mysql, ready); });
    if (end != TWaitEnd::kAnswered) {
        // The one timer of the connection is ours, so that a silent server always
        // shows as one.
        param.no_answer = end == TWaitEnd::kTimedOut;
        param.error = "MySQL error: " + wait_end_text(end, param.connect_timeout) + "\n";
        mariadb_cancel(mysql);
        mysql_close(mysql);
        return nullptr;
    }
    if (!connected) {
        param.error = std::string("MySQL error: ") + mysql_error(mysql) + "\n";
        mysql_close(mysql);
        return nullptr;
    }
    if (param.ssl && !mysql_get_ssl_cipher(mysql)) {
        param.error = "MySQL error: The server did not accept an encrypted connection\n";
        mysql_close(mysql);
        return nullptr;
    }
    link.release();
    return mysql;
}

void close_client_connection(MYSQL* mysql)
{
    if (mysql == nullptr) return;
    std::unique_ptr<TLink> link(link_of(mysql));
    // A connection given up is closed without a word to the server.
    if (link && link->given_up) mariadb_cancel(mysql);
    mysql_close(mysql);
}

bool run_client_statement(MYSQL* mysql, const std::string& sql, TStatementKind kind, std::string& why)
{
    TLink* link = link_of(mysql);
    if (!usable(link, why)) return false;
    const unsigned limit_s = kind == TStatementKind::kReads ? link->param.read_timeout : 0;
    int rc = 0;
    int status = mysql_real_query_start(&rc, mysql, sql.data(), sql.size());
    int last = status;
    const TWaitEnd end = drive(mysql, status, link->param.stop, limit_s * 1000, [&](int ready) {
        last = mysql_real_query_cont(&rc, mysql, ready);
        return last;
    });
    if (end == TWaitEnd::kAnswered) {
        if (rc == 0) return true;
        why = mysql_error(mysql);
        return false;
    }
    // A reading statement changes nothing, so it is only left; one that changes the
    // server must never take effect after the stop.
    if (end == TWaitEnd::kStopped && kind == TStatementKind::kChanges) end_statement(mysql, *link, rc, last);
    why = end == TWaitEnd::kStopped ? stopped_text(*link) : wait_end_text(end, limit_s);
    give_up(mysql, *link);
    return false;
}

MYSQL_RES* run_client_query(MYSQL* mysql, const std::string& sql, std::string& why)
{
    if (!run_client_statement(mysql, sql, TStatementKind::kReads, why)) return nullptr;
    MYSQL_RES* result = nullptr;
    const int status = mysql_store_result_start(&result, mysql);
    if (!drive_read(mysql, *link_of(mysql), status, why,
                    [&](int ready) { return mysql_store_result_cont(&result, mysql, ready); }))
        return nullptr;
    if (result == nullptr) why = mysql_error(mysql);
    return result;
}

bool select_client_database(MYSQL* mysql, const std::string& database, std::string& why)
{
    TLink* link = link_of(mysql);
    if (!usable(link, why)) return false;
    int rc = 0;
    const int status = mysql_select_db_start(&rc, mysql, database.c_str());
    if (!drive_read(mysql, *link, status, why, [&](int ready) { return mysql_select_db_cont(&rc, mysql, ready); }))
        return false;
    if (rc == 0) return true;
    why = mysql_error(mysql);
    return false;
}

TStoppedStatement stopped_statement(MYSQL* mysql)
{
    const TLink* link = link_of(mysql);
    return link != nullptr ? link->stopped : TStoppedStatement::kNone;
}
