/*
 * Supplies the helpers the test binaries share: fixture service details read once from a key=value
 * file, temporary folders and a scoped ALLUSERSPROFILE, a pipe-driven runner for outside programs
 * with the mysql and 7z wrappers built on it, and small socket and /proc probes. The static
 * OffscreenByDefault object sets the Qt platform and ignores SIGPIPE before any test runs.
 * mysqlExec and mysqlTlsExec both go through mysqlExecAt, which reads services() and hands an argv
 * and the SQL as standard input to run(). writeToolZip also runs 7z through run() and then checks
 * the archive with a second 7z listing.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// The current environment, passed unchanged to every child that run() starts, so setenv calls such
// as ScopedDataFolder's reach the child.
extern char** environ;

// Sanitizer defaults live here so every test binary gets them without a wrapper.
extern "C" const char* __asan_default_options() { return "detect_leaks=1:strict_string_checks=0"; }
// Leaks reported from inside these system and Qt libraries are suppressed, one library pattern per
// line; the leak sanitizer runtime calls this function itself.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libQt6\nleak:libdbus\nleak:libglib\nleak:libgio\n";
}

namespace halvora::test {
namespace {

// A namespace-scope object whose constructor runs during static initialization, before main and so
// before any test.
struct OffscreenByDefault {
    OffscreenByDefault()
    {
        // The last argument 0 keeps a QT_QPA_PLATFORM already set in the environment, so a caller
        // can still pick a real display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // With SIGPIPE ignored, writing to a child's closed stdin makes write fail with EPIPE
        // instead, which run() treats as the end of input.
        signal(SIGPIPE, SIG_IGN);  // a child that exits early must not kill the test
    }
} offscreenByDefault;

// Each line splits at its first '=', so "A=b=c" gives key "A" and value "b=c". Lines without '='
// are skipped, blanks are kept, and a later duplicate key overwrites an earlier one. A missing
// file yields an empty map.
std::map<std::string, std::string> readEnvFile(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

}  // namespace

// The three folders are compile-time macros from the build; nothing is read at run time.
std::string binDir() { return HALVORA_BIN_DIR; }
std::string sourceDir() { return HALVORA_SOURCE_DIR; }
std::string envDir() { return HALVORA_TEST_ENV_DIR; }

const Services& services()
{
    // The result, the once flag and the success flag are function statics, so the file is read at
    // most once per process, even from several threads.
    static Services s;
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        auto v = readEnvFile(envDir() + "/services.env");
        // An empty or missing file leaves loaded false and every field at its default, so every
        // later call fails its test too.
        if (v.empty()) return;
        s.mysqlHost = v["MYSQL_HOST"];
        // atoi gives 0 for a missing or non-numeric port, and operator[] yields an empty string
        // for an absent key rather than throwing.
        s.mysqlPort = std::atoi(v["MYSQL_PORT"].c_str());
        s.mysqlSocket = v["MYSQL_SOCKET"];
        s.mysqlUser = v["MYSQL_USER"];
        s.mysqlPassword = v["MYSQL_PASSWORD"];
        s.hostileUser = v["MYSQL_HOSTILE_USER"];
        s.hostilePassword = v["MYSQL_HOSTILE_PASSWORD"];
        s.readerUser = v["MYSQL_READER_USER"];
        s.readerPassword = v["MYSQL_READER_PASSWORD"];
        s.mysqlCa = v["MYSQL_CA"];
        s.tlsPort = std::atoi(v["MYSQL_TLS_PORT"].c_str());
        s.tlsUser = v["MYSQL_TLS_USER"];
        s.tlsPassword = v["MYSQL_TLS_PASSWORD"];
        s.tlsCa = v["MYSQL_TLS_CA"];
        s.tlsCert = v["MYSQL_TLS_CERT"];
        s.tlsKey = v["MYSQL_TLS_KEY"];
        s.smtpHost = v["SMTP_HOST"];
        s.smtpPort = std::atoi(v["SMTP_PORT"].c_str());
        s.smtpAuthPort = std::atoi(v["SMTP_AUTH_PORT"].c_str());
        s.smtpUser = v["SMTP_USER"];
        s.smtpPassword = v["SMTP_PASSWORD"];
        s.smtpSpool = v["SMTP_SPOOL"];
        loaded = true;
    });
    // ADD_FAILURE marks the calling test failed without ending it, and the unfilled Services is
    // still returned.
    if (!loaded) ADD_FAILURE() << "fixture services are not running (" << envDir() << "/services.env)";
    return s;
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X's in place with a unique suffix and creates the folder, so the
    // template must be a writable array, not a string literal.
    char templ[] = "/tmp/halvora-test-XXXXXX";
    if (!mkdtemp(templ)) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedDataFolder::ScopedDataFolder()
{
    // Whether the variable existed is kept apart from its value, so a variable that was set to an
    // empty string is restored as set rather than unset.
    if (const char* old = getenv("ALLUSERSPROFILE")) {
        saved_ = old;
        hadSaved_ = true;
    }
    // dir_ is a member constructed before this body runs, so its folder already exists here.
    setenv("ALLUSERSPROFILE", dir_.path().c_str(), 1);
}

ScopedDataFolder::~ScopedDataFolder()
{
    if (hadSaved_)
        setenv("ALLUSERSPROFILE", saved_.c_str(), 1);
    else
        unsetenv("ALLUSERSPROFILE");
}

// Starts argv[0], searched on PATH, with one pipe for each standard stream, and drives them in one
// poll loop until both output pipes reach end of file and the input is written or abandoned; then
// it reaps the child. A pipe failure returns the default result; a spawn failure puts the reason
// in err.
RunResult run(const std::vector<std::string>& argv, const std::string& input)
{
    RunResult result;
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; only the dup2 copies on 0, 1 and 2
    // survive exec, so the child sees end of file on stdin once the parent closes in[1].
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return result;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent closes the child's ends at once; its own copies of out[1] and err[1] would
    // otherwise keep those pipes open, and read would never return 0.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        result.err = std::string("cannot start ") + argv[0] + ": " + strerror(rc);
        return result;
    }
    size_t written = 0;
    // With no input, stdin is closed at once and fd -1 makes poll ignore the third entry, so the
    // loop runs on the output pipes only.
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    } else {
        // A blocking write of a large input would deadlock against a child that
        // writes output while it reads.
        fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
    }
    // Entries 0 and 1 are read into out and err, and entry 2 is written from input. A negative fd
    // is skipped by poll and marks that stream as finished.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // Counts the output pipes still open; the loop ends when both are closed and nothing remains
    // to write.
    int open = 2;
    char buf[65536];
    while (open > 0 || fds[2].fd >= 0) {
        // An interrupted poll is retried; any other poll error ends the loop, and the function
        // goes on to reap the child.
        if (poll(fds, 3, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as readable too, so a pipe whose writer exited is drained and then
            // closed once read returns 0 or fails.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    (i == 0 ? result.out : result.err).append(buf, n);
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // The non-blocking write may accept only part of the rest, and written advances by
            // what it took: if 70000 of 200000 bytes go in, the next round writes from offset
            // 70000.
            ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
            if (n > 0) written += n;
            // The input side is closed on a hard error, such as EPIPE from a child that stopped
            // reading, or once every byte is written; closing gives the child end of file.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports -1, like one that could not be started.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

// Builds a mysql client command line for the admin user at the given port. --no-defaults keeps
// option files from changing it, and --batch with --skip-column-names gives tab-separated rows
// without a header. The SQL goes in through standard input, not as an argument.
RunResult mysqlExecAt(int port, const std::vector<std::string>& tls, const std::string& sql,
                      const std::string& database)
{
    const Services& s = services();
    std::vector<std::string> argv = {"mysql",
                                     "--no-defaults",
                                     "-h" + s.mysqlHost,
                                     "-P" + std::to_string(port),
                                     "-u" + s.mysqlUser,
                                     "-p" + s.mysqlPassword,
                                     "--default-character-set=utf8mb4",
                                     "--batch",
                                     "--skip-column-names"};
    // The extra TLS options follow the fixed ones, and an empty database name leaves the client
    // without a default schema.
    argv.insert(argv.end(), tls.begin(), tls.end());
    if (!database.empty()) argv.push_back("--database=" + database);
    return run(argv, sql);
}

}  // namespace

RunResult mysqlExec(const std::string& sql, const std::string& database)
{
    return mysqlExecAt(services().mysqlPort, {}, sql, database);
}

RunResult mysqlTlsExec(const std::string& sql, const std::string& database)
{
    const Services& s = services();
    // The TLS server takes the same admin user and host, but its own port and CA, with the server
    // certificate verified.
    return mysqlExecAt(s.tlsPort, {"--ssl-ca=" + s.tlsCa, "--ssl-verify-server-cert"}, sql, database);
}

std::string uniqueName(const std::string& prefix)
{
    // The atomic counter and the process id keep names apart within one run and across test
    // processes running side by side: the second call in process 4321 with prefix "db" gives
    // "db_4321_2".
    static std::atomic<int> n{0};
    return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++n);
}

std::string quoted(const std::string& name)
{
    // Each backquote is doubled, as a quoted MySQL identifier requires: a`b becomes `a``b`.
    std::string q = "`";
    for (char c : name) q += c == '`' ? std::string("``") : std::string(1, c);
    return q + "`";
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload turns a missing folder into an empty loop instead of an exception.
    // The sort makes the order independent of the directory's listing order.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void writeToolZip(const std::string& path, const std::string& data, const std::string& password,
                  const std::string& method, const std::string& member)
{
    // The data is written to a temporary folder under the member's name, so the archived file
    // carries that name.
    TempDir source;
    writeFile(source.file(member), data);
    RunResult made = run({"7z", "a", "-tzip", "-p" + password, "-mem=" + method, path, source.file(member)});
    // ASSERT_EQ in a void helper returns only from this function; the calling test goes on unless
    // it checks for a fatal failure.
    ASSERT_EQ(made.exitCode, 0) << made.err;
    RunResult listing = run({"7z", "l", "-slt", "-pnone", path});
    // The -slt listing shows "Encrypted = +" for an encrypted member, so finding it shows that 7z
    // really encrypted the archive.
    ASSERT_NE(listing.out.find("Encrypted = +"), std::string::npos) << listing.out;
}

int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reports.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);  // bound but never listening, then released: nobody answers there
    return ntohs(addr.sin_port);
}

// The kernel completes every handshake on a listening socket by itself, so a
// listener that never calls accept already holds its peers in silence.
SilentListener::SilentListener()
{
    // SOCK_CLOEXEC keeps this socket out of the children that run() starts.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 again lets the kernel choose the port. The backlog of 64 lets that many completed
    // connections wait without an accept, and any failing step throws with errno's text.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 64) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error(std::string("silent listener: ") + std::strerror(errno));
    port_ = ntohs(addr.sin_port);
}

SilentListener::~SilentListener()
{
    if (fd_ >= 0) close(fd_);
}

int SilentListener::waitingPeers() const
{
    // On a listening socket the kernel reports its accept queue as the unacked count.
    tcp_info info{};
    socklen_t len = sizeof info;
    // Returns -1 when getsockopt fails.
    return getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 ? static_cast<int>(info.tcpi_unacked) : -1;
}

int threadCount()
{
    int n = 0;
    // Each entry of /proc/self/task other than "." and ".." is one thread of this process; an
    // unreadable folder gives 0.
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

bool holdsOpen(int pid, const std::string& path)
{
    std::error_code error;
    // Each entry of /proc/<pid>/fd is a symlink to what that descriptor refers to, and the path
    // must equal the link target exactly. An error on opening the folder or stepping through it
    // ends the search with false.
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error))
        if (std::filesystem::read_symlink(it->path(), error) == path) return true;
    return false;
}

}  // namespace halvora::test
