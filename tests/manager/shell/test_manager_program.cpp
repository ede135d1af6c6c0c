// The real Halvora program on the offscreen platform: one instance per user,
// also while an agent started by the first instance lives on, the first
// start's move of old files from beside the program into the data folder, and
// the end of the program when its main window closes while a conversion window
// is open (the windows worked by a driver loaded into the program).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../../converter/paced_source.h"
#include "catalog/catalog_schema.h"
#include "platform/ini_file.h"
#include "platform/single_instance.h"
#include "scheduler/clock_program_support.h"
#include "support/test_support.h"

extern char** environ;

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

// Locks live in a runtime folder of the test's own, never the user's.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest()
    {
        chmod(runtime.path().c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        // A message box would block forever offscreen; leaks are the unit tests' business.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    ~ProgramTest() override { unsetenv("XDG_RUNTIME_DIR"); }

    pid_t start(const std::string& program)
    {
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        return pid;
    }

    // True when some process holds the manager's lock.
    bool lock_taken() const
    {
        const int fd = ::open(TSingleInstance::LockPath("Halvora").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return taken;
    }

    static bool running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

    // True once the process has ended, with its wait status.
    static bool ended(ChildGuard& guard, int& status)
    {
        if (waitpid(guard.pid, &status, WNOHANG) != guard.pid) return false;
        guard.pid = 0;
        return true;
    }

    static void stop(ChildGuard& guard)
    {
        kill(guard.pid, SIGTERM);
        waitpid(guard.pid, nullptr, 0);
        guard.pid = 0;
    }

    TempDir runtime;
    ScopedDataFolder data;
    const std::string program = binDir() + "/Halvora";
};

TEST_F(ProgramTest, ASecondStartEndsAtOnceEvenWhileAnAgentOfTheFirstRuns)
{
    std::optional<TSingleInstance> first(std::in_place, "Halvora");
    ASSERT_EQ(first->state(), TSingleInstance::State::Held);
    EXPECT_EQ(first->path(), runtime.file("Halvora.lock"));

    // While the lock is held, a start returns 0 at once, silently.
    const RunResult second = run({program});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out + second.err, "");
    EXPECT_FALSE(fileExists(data.dataFolder() + "catalog.dat"));  // never got as far as its window

    // The holder starts an agent and ends; the agent must not keep the lock.
    pid_t agent = 0;
    char sleep_path[] = "/bin/sleep", sixty[] = "60";
    char* agent_argv[] = {sleep_path, sixty, nullptr};
    ASSERT_EQ(posix_spawn(&agent, agent_argv[0], nullptr, nullptr, agent_argv, environ), 0);
    ChildGuard agent_guard{agent};
    first.reset();
    EXPECT_FALSE(lock_taken());

    ChildGuard manager{start(program)};
    ASSERT_TRUE(eventually([&] { return lock_taken(); }, 30000));
    ASSERT_TRUE(eventually([&] { return fileExists(data.dataFolder() + "catalog.dat"); }, 30000));
    const RunResult third = run({program});
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_EQ(third.out + third.err, "");
    EXPECT_TRUE(running(manager.pid));
    stop(manager);
}

TEST_F(ProgramTest, TheFirstStartMovesOldFilesIntoTheDataFolderOnce)
{
    // An older installation: everything beside the program.
    TempDir old;
    const std::string copy = old.file("Halvora");
    fs::copy_file(program, copy);
    chmod(copy.c_str(), 0755);
    {
        TSqliteConnection conn;
        CatalogOpenError error;
        ASSERT_TRUE(open_catalog_file(conn, old.file("catalog.dat"), error)) << error.text();
        conn.Execute("insert into tbljob (jobname) values ('kept from before')");
    }
    TIniFile(old.file("Halvora.ini")).WriteInteger("Skin", "hue", 80);
    writeFile(old.file("dirs.txt"), "/old/dirs\r\n");
    fs::create_directories(old.file("Reports/sub"));
    fs::create_directories(old.file("Log"));
    writeFile(old.file("Reports/r1.txt"), "report");
    writeFile(old.file("Reports/sub/deep.txt"), "deep");
    writeFile(old.file("Log/a.log"), "log");
    // The data folder already has a history of its own: both stay.
    fs::create_directories(data.dataFolder());
    writeFile(data.dataFolder() + "dirs.txt", "/new/dirs\r\n");

    ChildGuard manager{start(copy)};
    const std::string d = data.dataFolder();
    ASSERT_TRUE(eventually([&] { return fileExists(d + "Log/a.log") && lock_taken(); }, 30000));
    stop(manager);

    struct Expect {
        std::string path;
        bool exists;
        std::string content;  // checked when not empty
    };
    const Expect table[] = {
        {d + "catalog.dat", true, ""},
        {old.file("catalog.dat"), false, ""},
        {d + "Halvora.ini", true, ""},
        {old.file("Halvora.ini"), false, ""},
        {d + "dirs.txt", true, "/new/dirs\r\n"},
        {old.file("dirs.txt"), true, "/old/dirs\r\n"},
        {d + "Reports/r1.txt", true, "report"},
        {old.file("Reports/r1.txt"), false, ""},
        {old.file("Reports/sub/deep.txt"), true, "deep"},
        {d + "Reports/sub", false, ""},
        {d + "Log/a.log", true, "log"},
        {old.file("Log/a.log"), false, ""},
    };
    for (const Expect& e : table) {
        EXPECT_EQ(fileExists(e.path), e.exists) << e.path;
        if (e.exists && !e.content.empty()) {
            EXPECT_EQ(readFile(e.path), e.content) << e.path;
        }
    }
    EXPECT_EQ(TIniFile(d + "Halvora.ini").ReadInteger("Skin", "hue", -1), 80);
    TSqliteConnection conn;
    conn.Open(d + "catalog.dat");
    EXPECT_EQ(conn.Query("select jobname from tbljob")->Field(0).AsString(), "kept from before");
}

// The driver goes after the sanitizer runtime this test runs with, which must
// be the first library of a sanitized program.
std::string preload_driver()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t at = line.find('/');
        if (at != std::string::npos && line.find("/libasan.so", at) != std::string::npos)
            return line.substr(at) + ":" + HALVORA_MANAGER_DRIVER;
    }
    return HALVORA_MANAGER_DRIVER;
}

TEST_F(ProgramTest, ClosingTheMainWindowEndsTheProgramWhileAConversionWindowIsOpen)
{
    // The program beside its own ini file, which the conversion dialog writes.
    TempDir folder, backups;
    const std::string copy = folder.file("Halvora");
    fs::copy_file(program, copy);
    chmod(copy.c_str(), 0755);
    fs::create_directories(data.dataFolder());
    TSqliteConnection conn;
    CatalogOpenError error;
    ASSERT_TRUE(open_catalog_file(conn, data.dataFolder() + "catalog.dat", error)) << error.text();
    // A backup that arrives slowly keeps its conversion running.
    PacedSource slow(backups.file("slow.sql"), std::string(40000000, 'x'));
    writeFile(backups.file("small.sql"), "-- small\n");

    const struct {
        const char* until;
        std::string database;
        std::string file;
    } cases[] = {{"running", "slowdb", slow.path()}, {"done", "smalldb", backups.file("small.sql")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.until);
        conn.Execute("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, backupname, "
                     "creationtime, backup_format, isok) values (1, 'j', 0, 0, 'srv', '" +
                     c.database + "', '" + c.file + "', '2024-01-01 00:00:00', 1, 1)");
        TempDir out;
        const std::string log = out.file("driver.log");
        setenv("LD_PRELOAD", preload_driver().c_str(), 1);
        setenv("HALVORA_DRIVER_LOG", log.c_str(), 1);
        setenv("HALVORA_DRIVER_NODE", c.database.c_str(), 1);
        setenv("HALVORA_DRIVER_OUTPUT", out.path().c_str(), 1);
        setenv("HALVORA_DRIVER_UNTIL", c.until, 1);
        ChildGuard manager{start(copy)};
        for (const char* name : {"LD_PRELOAD", "HALVORA_DRIVER_LOG", "HALVORA_DRIVER_NODE", "HALVORA_DRIVER_OUTPUT",
                                 "HALVORA_DRIVER_UNTIL"})
            unsetenv(name);

        EXPECT_TRUE(eventually([&] { return contains(log, "main window closed") || contains(log, "error"); }, 60000))
            << (fileExists(log) ? readFile(log) : "no driver log");
        EXPECT_EQ(readFile(log), "main window shown\nmanage backup page\ndatabase node listed\nbackup ticked\n"
                                 "conversion started\nprogress window open\nconversion " +
                                     std::string(c.until) + "\nmain window closed\n");
        int status = 0;
        ASSERT_TRUE(eventually([&] { return ended(manager, status); }, 30000))
            << "the program goes on without its main window";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        EXPECT_FALSE(lock_taken());
    }
}

}  // namespace
