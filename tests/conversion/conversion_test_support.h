#pragma once
// What the conversion tests share: a run of the engine that records every message,
// the lines without their time stamps, and the checks of what it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backupset/backup_set.h"
#include "conversion/conversion_thread.h"
#include "support/backup_files.h"
#include "support/test_support.h"

namespace halvora::test {

// One posted message as a test compares it: "P<code> <value>", "P2 <path>", the log
// line as "<level> <text>" without its time, or "DONE".
inline std::string message_text(const TConvertMessage& m)
{
    if (m.message == WM_CONVERT_DONE) return "DONE";
    if (m.code == kConvertLogLine) {
        const size_t cut = m.text.find("] : ");
        EXPECT_EQ(m.text.substr(1, 2), " [") << m.text;
        EXPECT_NE(cut, std::string::npos) << m.text;
        return m.text.substr(0, 1) + " " + m.text.substr(cut + 4);
    }
    if (m.code == kConvertFileName) return "P2 " + m.text;
    return "P" + std::to_string(m.code) + " " + std::to_string(m.value);
}

struct ConversionRun {
    std::vector<std::string> messages;
    int64_t bytes_done = 0;  // of the last file, when the run ended

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        for (const auto& m : messages)
            if (m[0] != 'P' && m != "DONE") result.push_back(m);
        return result;
    }
    bool has(const std::string& line) const
    {
        for (const auto& m : messages)
            if (m == line) return true;
        return false;
    }
    // Lines that begin with `prefix`.
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& m : messages) n += m.rfind(prefix, 0) == 0;
        return n;
    }
    std::string all() const
    {
        std::string text;
        for (const auto& m : messages) text += m + "\n";
        return text;
    }
};

// Runs the engine on this thread. `stop` is asked as the thread's terminate request,
// with the bytes of the current file converted so far.
inline ConversionRun convert(
    const std::string& folder, int32_t targetKind, const std::vector<TConvertFile>& files,
    const std::vector<std::string>& passwords = {}, std::function<bool(int64_t)> stop = [](int64_t) { return false; })
{
    ConversionRun run;
    const THalvoraRecastThread* engine = nullptr;
    THalvoraRecastThread thread(
        folder, [&run](const TConvertMessage& m) { run.messages.push_back(message_text(m)); }, targetKind, passwords,
        files, [&engine, &stop] { return stop(engine->bytes_done()); });
    engine = &thread;
    thread.Execute();
    run.bytes_done = thread.bytes_done();
    return run;
}

// Dump-like text of about `size` bytes: many lines of values, gzip shrinks it well.
inline std::string sample_dump(size_t size)
{
    std::string text = "-- dump\nCREATE TABLE t (n int, h varchar(64));\n";
    uint32_t x = 7;
    for (int n = 0; text.size() < size; ++n) {
        x = x * 1103515245 + 12345;
        text += "INSERT INTO t VALUES (" + std::to_string(n) + ",'" + std::to_string(x) + "-" +
                std::to_string(x % 977) + "');\n";
    }
    return text;
}

// The names in a folder, sorted: what a conversion left there, temporary files too.
inline std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// What `gzip -dc` makes of a file: the independent check of every gzip target.
inline std::string gunzip(const std::string& file)
{
    RunResult r = run({"gzip", "-dc", file});
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
    return r.out;
}

}  // namespace halvora::test
