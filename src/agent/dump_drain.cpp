#include "agent/dump_drain.h"

#include <cerrno>
#include <memory>

#include "agent/tool_runner.h"
#include "platform/fd_io.h"

namespace {

constexpr int64_t kReadSize = 65536;
// How often a drain waiting on a silent tool looks whether it should stop.
constexpr int kStopCheckMs = 100;

}  // namespace

TDumpDrain::TDumpDrain(TCOMMAND_HANDLE* tool, std::string spillFile, int64_t memoryLimit)
    : tool_(tool), buffer_(std::move(spillFile), memoryLimit), thread_([this] { Run(); })
{
}

TDumpDrain::~TDumpDrain() { Stop(); }

void TDumpDrain::Stop()
{
    stopping_.store(true);
    buffer_.Abandon();
    if (thread_.joinable()) thread_.join();
}

void TDumpDrain::Run()
{
    std::unique_ptr<char[]> block(new char[kReadSize]);
    while (!stopping_.load()) {
        // A tool waiting on a lock writes nothing for as long as it waits; what it
        // wrote before must not wait with it.
        if (!wait_readable(tool_->output_fd, kStopCheckMs)) {
            buffer_.Flush();
            continue;
        }
        const ssize_t n = read_tool_output(tool_, block.get(), kReadSize);
        if (n < 0) readError_.store(errno);
        if (n <= 0) break;
        if (!buffer_.Write(block.get(), n)) return;
    }
    buffer_.Finish();
}
