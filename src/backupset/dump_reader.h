#pragma once
// A backup set, plain or gzip backup read back as the dump it holds, proven whole
// on the way. A restore reads a backup through it before it drops anything, and a
// conversion before its output takes a dump's name, so both hold a backup to the
// same rules:
// - a set: every TAR header passes its checksum, every member lies within the file,
//   "backup.conf" holds the records a writer makes, a sound dump member is there,
//   and a compressed one is gzip data read to its end;
// - gzip: the file begins with a gzip member, and every member's trailer (CRC and
//   length) matches; an empty or foreign file is never read as it stands;
// - and in every form the dump's own text, as dump_text.h tells.
// 7z and zip archives carry their own checksums, which the archive library tests;
// their member's text goes through the same TDumpProof.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backupset/backup_format.h"
#include "backupset/dump_text.h"

class TBackupSet;
class TFileStream;
struct GZ_STREAM;

enum class TDumpFault {
    kNone,
    kNotOpened,  // the file, or the set with the passwords, did not open
    kNoDump,     // a set without a sound dump member
    kDamaged,    // not whole: FaultText() says how
};

class TDumpReader {
public:
    // Opens the backup and checks all that needs no read through it: a set's headers,
    // settings and dump member, a gzip file's first member header. Never raises:
    // Fault() tells. candidatePasswords: one a line, for a set.
    TDumpReader(const std::string& file, TBackupFormat format, const std::string& candidatePasswords);
    ~TDumpReader();
    TDumpReader(const TDumpReader&) = delete;
    TDumpReader& operator=(const TDumpReader&) = delete;

    TDumpFault Fault() const { return fault_; }
    const std::string& FaultText() const { return faultText_; }
    // The dump's kind, known once a header was read, and at the end.
    TDumpKind Kind() const { return proof_.Kind(); }
    // A gzip file read to its end: the length of its gzip members, which bytes after
    // them (passed over by the read) make shorter than the file; -1 otherwise.
    int64_t GzipLength() const;
    // The database the dump's own "USE" names, known at the end; empty for none.
    const std::string& NamedDatabase() const { return proof_.NamedDatabase(); }

    // The dump's next bytes; 0 only at the end of a whole backup, -1 once a fault
    // shows (and after every fault).
    int64_t Read(void* buffer, int64_t count);

private:
    void open_set(const std::string& file, const std::string& candidatePasswords);
    void open_plain(const std::string& file);
    void open_gzip(const std::string& file);
    int64_t read_set(void* buffer, int64_t count);
    int64_t read_plain(void* buffer, int64_t count);
    int64_t read_gzip(void* buffer, int64_t count);
    int64_t fail(TDumpFault fault, std::string text);

    TBackupFormat format_;
    std::string name_;  // the file's name without its folder, for the texts
    TDumpFault fault_ = TDumpFault::kNone;
    std::string faultText_;
    std::unique_ptr<TBackupSet> set_;
    std::unique_ptr<TFileStream> file_;
    GZ_STREAM* gz_ = nullptr;
    TDumpProof proof_;
};

// Reads the rest of the backup and passes nothing on, so that damage shows before
// anything depends on the backup. False after a fault, and when `stop` ended the
// read (the backup is then not known to be whole; Fault() stays kNone).
bool prove_dump_whole(TDumpReader& reader, const std::function<bool()>& stop);
