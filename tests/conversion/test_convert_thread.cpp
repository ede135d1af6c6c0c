// The conversion on its Qt thread: the messages reach the receiver's thread as
// queued signals carrying values and the run's number, and a thread destroyed while
// it converts stops at the next block instead of aborting the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <filesystem>

#include "conversion/qt/convert_thread.h"
#include "conversion_test_support.h"

using namespace halvora::test;

namespace {

// A single QCoreApplication made on the first call and kept for the rest of the test binary; argc
// and argv are static because Qt requires them to stay valid as long as the application object
// lives.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "test_convert_thread";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Collects what the thread's two signals deliver, in arrival order, so a test can compare them
// with a direct engine run; offThread turns true if any progress handler runs outside the
// application's thread.
struct Received {
    std::vector<std::string> messages;
    std::vector<int> runs;
    bool offThread = false;
    bool done = false;

    void listen(TConvertThread& thread)
    {
        // The application object is the context of both connections, so each handler runs in the
        // application's thread; the signal's fields are turned back into the engine's own message
        // text, making the received list comparable line by line.
        QObject::connect(&thread, &TConvertThread::convertProgress, &application(),
                         [this](int run, int code, qint64 value, const QString& text) {
                             offThread |= QThread::currentThread() != application().thread();
                             runs.push_back(run);
                             messages.push_back(message_text({WM_CONVERT_PROGRESS, code, value, text.toStdString()}));
                         });
        // The end signal also adds a run number and a "DONE" entry, so runs and messages keep the
        // same length.
        QObject::connect(&thread, &TConvertThread::convertDone, &application(), [this](int run) {
            runs.push_back(run);
            messages.push_back("DONE");
            done = true;
        });
    }
    // Waits in the event loop, up to 50 ms per turn, so queued signals are delivered; after 60 s
    // it gives up, leaving done false for the assertion instead of hanging.
    void waitForDone()
    {
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
};

TEST(ConvertThread, MessagesArriveQueuedWithValuesAndTheRunNumber)
{
    application();
    TempDir in, out;
    // The same dump goes in plain and as gzip, both converted to gzip in one run numbered 7.
    const std::string dump = sample_dump(200000);
    writeFile(in.file("a.sql"), dump);
    write_gzip(in.file("b.sql.gz"), dump);
    const std::vector<TConvertFile> files = {{in.file("a.sql"), TBackupFormat::Plain},
                                             {in.file("b.sql.gz"), TBackupFormat::Gzip}};
    Received got;
    {
        // The thread is destroyed at the closing brace, only after DONE arrived or the wait timed
        // out.
        TConvertThread thread(7, out.path(), kConvertToGzip, {}, files);
        got.listen(thread);
        thread.start();
        got.waitForDone();
    }
    ASSERT_TRUE(got.done);
    EXPECT_FALSE(got.offThread);
    EXPECT_EQ(got.runs, std::vector<int>(got.messages.size(), 7));
    // The same messages in the same order as the engine posts them on its own.
    TempDir again;
    // A direct engine run on the same files in another folder gives the expected messages; only
    // the first occurrence of either output folder in each line is replaced by "OUT" before
    // comparing.
    std::vector<std::string> engine = convert(again.path(), kConvertToGzip, files).messages;
    ASSERT_EQ(got.messages.size(), engine.size());
    for (size_t i = 0; i < engine.size(); ++i) {
        std::string expected = engine[i], actual = got.messages[i];
        for (std::string* s : {&expected, &actual}) {
            const size_t folder = s->find(again.path());
            if (folder != std::string::npos) s->replace(folder, again.path().size(), "OUT");
            const size_t other = s->find(out.path());
            if (other != std::string::npos) s->replace(other, out.path().size(), "OUT");
        }
        EXPECT_EQ(actual, expected);
    }
    EXPECT_TRUE(gunzip(out.file("a.gz")) == dump);
}

TEST(ConvertThread, DestroyingARunningThreadStopsItWithinTheBlock)
{
    application();
    TempDir in, out;
    // 20 MB of dump; next.sql, its first 1000 bytes, is the file that must never be begun.
    const std::string big = sample_dump(20000000);
    writeFile(in.file("big.sql"), big);
    writeFile(in.file("next.sql"), big.substr(0, 1000));
    // What the destruction would wait for if the stop were not heard: the big file
    // converted whole.
    TempDir whole;
    QElapsedTimer clock;
    clock.start();
    // Converting the big file whole, unstopped, gives the bound: the destruction must take under
    // half this time.
    convert(whole.path(), kConvertToGzip, {{in.file("big.sql"), TBackupFormat::Plain}});
    const qint64 unstopped_ms = clock.elapsed();
    Received got;
    {
        auto thread = std::make_unique<TConvertThread>(
            3, out.path(), kConvertToGzip, std::vector<std::string>{},
            std::vector<TConvertFile>{{in.file("big.sql"), TBackupFormat::Plain},
                                      {in.file("next.sql"), TBackupFormat::Plain}});
        got.listen(*thread);
        thread->start();
        while (thread->Engine().bytes_done() < 65536 && thread->isRunning()) QThread::msleep(5);
        // The wait above lets at least 64 KiB through, so the reset below hits a conversion in
        // progress; the clock is restarted to time the destruction alone.
        clock.start();
        thread.reset();
    }
    EXPECT_LT(clock.elapsed(), unstopped_ms / 2) << "converting it whole took " << unstopped_ms << " ms";
    EXPECT_TRUE(std::filesystem::is_empty(out.path())) << "the stopped file is not left, nor the next begun";
    // Delivers the signals the thread queued before it was destroyed, so the run numbers checked
    // next include them.
    QCoreApplication::processEvents();
    for (int run : got.runs) EXPECT_EQ(run, 3);
    // The big file was not converted to its end.
    for (const std::string& m : got.messages) EXPECT_EQ(m.find("OK , bytes written"), std::string::npos) << m;
}

}  // namespace
