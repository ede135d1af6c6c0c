// bakset_tool write FILE [-z] [-p PASSWORD] [-n MEMBER]   dump from stdin into a new set
// bakset_tool read FILE [-p PASSWORDS]                    the dump member to stdout
// bakset_tool list FILE [-p PASSWORDS]                    settings and members
// PASSWORDS holds candidate lines separated by "\n". Exit 1 with the error on stderr.
#include "backupset/backup_set.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

// Returns 2, which keeps a usage mistake apart from exit 1, the code every failed open, read or
// write uses.
int usage()
{
    std::fprintf(stderr, "usage: bakset_tool write|read|list FILE [-z] [-p PASSWORD] [-n MEMBER]\n");
    return 2;
}

int write_set(const std::string& file, bool compress, const std::string& password, const std::string& member)
{
    TBackupSet set;
    const bool encrypt = !password.empty();
    // Level 6 is fixed. An empty password turns encryption off with mode and key length 0; any
    // other password gives mode 1 with key length 256.
    set.CreateForWrite(file, compress, 6, encrypt ? password : "", encrypt ? 1 : 0, encrypt ? 256 : 0);
    // A fixed member time, so "list" output can be matched exactly.
    set.BeginEntry(member, EncodeDate(2020, 4, 4) + EncodeTime(10, 20, 30));
    char buf[65536];
    ssize_t n;
    while ((n = ::read(0, buf, sizeof buf)) > 0) set.WriteEntry(buf, static_cast<int>(n));
    set.EndEntry();
    set.Close();
    return 0;
}

int read_set(const std::string& file, const std::string& passwords, bool list)
{
    TBackupSet set;
    std::string error;
    // Open tries each candidate line in turn; on failure `error` holds the text printed as-is.
    if (!set.Open(file, passwords, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (list) {
        std::printf("Compress=%d\nCompresslevel=%d\nEncryptMode=%d\nKeyLen=%d\n", set.Compressed() ? 1 : 0,
                    set.CompressLevel(), set.EncryptMode(), set.KeyLenCode());
        for (const auto& m : set.Members())
            std::printf("%s\t%lld\t%s\n", m.name.c_str(), static_cast<long long>(m.size),
                        DateTimeText(m.dateTime).c_str());
        return 0;
    }
    // BeginRead fails when the set holds no dump member.
    if (!set.BeginRead()) {
        std::fprintf(stderr, "no data member\n");
        return 1;
    }
    char buf[65536];
    int n;
    // ReadEntry returns the bytes read, 0 at the end and a negative value on a data error; a short
    // fwrite ends the command with 1.
    while ((n = set.ReadEntry(buf, sizeof buf)) > 0)
        if (std::fwrite(buf, 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n)) return 1;
    set.EndRead();
    // The check comes after EndRead, so the read is closed on both paths.
    if (n < 0) {
        std::fprintf(stderr, "data error\n");
        return 1;
    }
    // Buffered output is flushed here, so a late write error still sets the exit code.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const std::string file = argv[2];
    bool compress = false;
    std::string password, member = "dump.sql";
    // Options start at argv[3]; -p and -n need a following argument, and anything else prints
    // usage.
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-z"))
            compress = true;
        else if (!std::strcmp(argv[i], "-p") && i + 1 < argc)
            password = argv[++i];
        else if (!std::strcmp(argv[i], "-n") && i + 1 < argc)
            member = argv[++i];
        else
            return usage();
    }
    // Errors the set raises become exit 1 with their message on stderr.
    try {
        if (command == "write") return write_set(file, compress, password, member);
        if (command == "read") return read_set(file, password, false);
        if (command == "list") return read_set(file, password, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return usage();
}
