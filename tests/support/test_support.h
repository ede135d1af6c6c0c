#pragma once
// Shared helpers for the test suite: the fixture services, temporary folders and
// running the independent command-line checkers (tar, gzip, openssl, 7z, mysql).
#include <string>
#include <vector>

namespace halvora::test {

// Connection details of the private services that tests/fixtures/services.sh started.
struct Services {
    std::string mysqlHost;
    int mysqlPort = 0;
    std::string mysqlSocket;
    std::string mysqlUser, mysqlPassword;      // full rights
    std::string hostileUser, hostilePassword;  // password with blank, quote, backslash, $
    std::string readerUser, readerPassword;    // SELECT only
    std::string mysqlCa;                       // CA of the server's TLS certificate
    // A second server with the same data that refuses connections without TLS; its
    // certificate comes from a CA of its own (mysqlCa did not sign it).
    int tlsPort = 0;
    std::string tlsUser, tlsPassword;  // REQUIRE X509, full rights
    std::string tlsCa;                 // CA of that server and of the client certificate
    std::string tlsCert, tlsKey;       // client certificate and key of tlsUser
    std::string smtpHost;
    int smtpPort = 0;      // open listener
    int smtpAuthPort = 0;  // requires AUTH LOGIN
    std::string smtpUser, smtpPassword;
    std::string smtpSpool;  // <n>.eml and <n>.json per message
};

// Loads services.env once; fails the calling test when the fixture is not up.
const Services& services();

std::string binDir();     // the program folder of the build
std::string sourceDir();  // the source tree
std::string envDir();     // where the fixture keeps its state

// A fresh folder below /tmp, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Points ALLUSERSPROFILE at a temporary folder for the life of the object,
// so the programs' data folder lands there and nothing touches /var/lib.
class ScopedDataFolder {
public:
    ScopedDataFolder();
    ~ScopedDataFolder();
    const std::string& profile() const { return dir_.path(); }
    // The data folder the programs derive from it, with a final "/".
    std::string dataFolder() const { return dir_.path() + "/Velmar/Halvora/"; }

private:
    TempDir dir_;
    std::string saved_;
    bool hadSaved_ = false;
};

struct RunResult {
    int exitCode = -1;  // -1 when the program could not be started or was killed
    std::string out;
    std::string err;
};

// Runs a program (searched on PATH) with its arguments, no shell, feeding `input`.
RunResult run(const std::vector<std::string>& argv, const std::string& input = "");

// Runs SQL through the real `mysql` client as the fixture's admin user.
RunResult mysqlExec(const std::string& sql, const std::string& database = "");

// The same on the server that requires TLS, verifying its certificate.
RunResult mysqlTlsExec(const std::string& sql, const std::string& database = "");

// A database name that no other test uses, for tests that write.
std::string uniqueName(const std::string& prefix);

// A name as a MySQL identifier in backquotes, for any bytes it holds.
std::string quoted(const std::string& name);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);
bool fileExists(const std::string& path);
// The names of the files in `folder` that start with `prefix`, sorted; none when the
// folder is missing.
std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix);

// A zip archive of `data` as the 7z tool encrypts it ("ZipCrypto" or "AES256"), its
// one member named `member`: archives made elsewhere, not by our own writer.
void writeToolZip(const std::string& path, const std::string& data, const std::string& password,
                  const std::string& method, const std::string& member = "dump.sql");

// A loopback TCP port that was free a moment ago and has no listener: connecting is refused.
int closedPort();

// A loopback listener that accepts every connection and never says a word: a
// server that does not answer. Connections are dropped when the object dies.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return port_; }
    // Connections the kernel completed that wait, unanswered, to be taken.
    int waitingPeers() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

// The threads this process has now, to see that none was left behind.
int threadCount();

// Whether the process `pid` holds the file open.
bool holdsOpen(int pid, const std::string& path);

}  // namespace halvora::test
