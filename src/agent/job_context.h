#pragma once
// What the engines report into during one job run: the full job log lines, the mail
// body, the bytes moved, the stop request of Cancel and the hand-over of shown lines
// to the window. The job thread is one; tests of the engines and the tool runner use
// it bare, and no engine sees more of the thread than this.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/stop_event.h"

class TJobContext {
public:
    TJobContext() = default;
    virtual ~TJobContext() = default;
    TJobContext(const TJobContext&) = delete;
    TJobContext& operator=(const TJobContext&) = delete;

    // Every job log line in full (level digit and time); becomes the report file.
    std::vector<std::string> lines;
    // Plain lines of the e-mail body.
    std::vector<std::string> mail_body;
    // The restore engine writes the target server's version notice once per run.
    bool target_version_written = false;
    // The restore engine: by archive file, the candidate password the archive passed
    // its own test with before anything was done for it; no other may feed the tool.
    std::map<std::string, std::string> archive_passwords;
    // Bytes the job moved: each engine sets it to 0 before its first item, its writers
    // and readers add to it, the agent window reads it while the job runs.
    std::atomic<int64_t> job_bytes{0};

    // Cancel: engines test this between reads and items and stop with status 3. The
    // tools the job runs are ended at once: one that waits (on a table lock, say)
    // would otherwise keep the engine waiting on its pipe for as long.
    void request_stop();
    bool stop_requested() const { return stop_event_.is_set(); }
    // What the job's server connections wait on besides their server: a stop ends
    // the call they wait in (job_connect_param).
    const TStopEvent* stop_event() const { return &stop_event_; }
    // A running tool, by its process group; a tool that comes after the stop is
    // ended as it comes. It is forgotten before it is reaped, so that a stop never
    // signals an id the system gave to another process.
    void add_tool(int process_group);
    void remove_tool(int process_group);

    // Receives each new full line after it was kept; runs on the writer's thread.
    std::function<void(const std::string&)> on_line;
    // The engines announce the transfer of their first and after their last item.
    std::function<void()> on_transfer_begin;
    std::function<void()> on_transfer_end;

private:
    TStopEvent stop_event_;
    std::mutex tools_mutex_;
    std::vector<int> tools_;
};

// Before the first item and after the last item of an engine.
void post_transfer_begin(TJobContext* context);
void post_transfer_end(TJobContext* context);
