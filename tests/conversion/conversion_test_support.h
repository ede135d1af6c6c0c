#pragma once
// What the conversion tests share: a run of the engine that records every message,
// the lines without their time stamps, and backups of every form written by the
// library's own writers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "backupset/backup_set.h"
#include "backupset/gz_stream.h"
#include "backupset/my7zip.h"
#include "backupset/stream.h"
#include "conversion/conversion_thread.h"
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

inline void write_set(const std::string& file, const std::string& dump, bool compress, const std::string& password)
{
    TBackupSet set;
    const bool encrypt = !password.empty();
    set.CreateForWrite(file, compress, 6, password, encrypt ? 1 : 0, encrypt ? 256 : 0);
    set.BeginEntry(file.substr(file.rfind('/') + 1), Now());
    for (size_t at = 0; at < dump.size(); at += 50000) {
        const int n = static_cast<int>(std::min<size_t>(50000, dump.size() - at));
        ASSERT_EQ(set.WriteEntry(dump.data() + at, n), n);
    }
    set.EndEntry();
    set.Close();
}

inline void write_gzip(const std::string& file, const std::string& data)
{
    TFileStream out(file, fmCreate);
    GZ_STREAM* gz = gz_stream_open(&out, "test", "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gz_stream_write(gz, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    ASSERT_EQ(gz_stream_close(gz), 0);
    out.Close();
}

inline void write_archive(const std::string& file, const std::string& data, bool zip, const std::string& password = "")
{
    TMemoryStream source;
    source.Write(data.data(), static_cast<int64_t>(data.size()));
    source.SetPosition(0);
    TZipStreamData item;
    item.Stream = &source;
    item.FileName = archive_wide_text("dump.sql");
    zip_resources(file, password, {item}, zip);
}

// What `gzip -dc` makes of a file: the independent check of every gzip target.
inline std::string gunzip(const std::string& file)
{
    RunResult r = run({"gzip", "-dc", file});
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
    return r.out;
}

}  // namespace halvora::test
