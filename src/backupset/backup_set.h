#pragma once
// The system's own backup file: a TAR archive holding "backup.conf" (settings records)
// and the dump, which passes through gzip when compressing and always through the
// cipher stream. Written in one pass, read back with a password checked against the
// digest kept in "backup.conf".
#include "backupset/config_stream.h"
#include "backupset/encrypt_stream.h"
#include "backupset/gz_stream.h"
#include "backupset/tar_archive.h"
#include "backupset/tar_writer.h"
#include "platform/datetime.h"

#include <memory>
#include <string>
#include <vector>

struct stru_backup_file_info {
    std::string name;
    int64_t size = 0;
    TDateTime dateTime = 0;
};

class TBackupSet {
public:
    TBackupSet() = default;
    // Closes quietly; writers call Close themselves to hear of failures.
    ~TBackupSet();
    TBackupSet(const TBackupSet&) = delete;
    TBackupSet& operator=(const TBackupSet&) = delete;

    // Writing. Every failure raises: a set that lost bytes must never look written.
    void CreateForWrite(const std::string& fileName, bool compress, int32_t level, const std::string& password,
                        int32_t encryptMode, int32_t keyLenCode);
    void BeginEntry(const std::string& name, TDateTime dateTime);
    int WriteEntry(const void* data, int length);
    void EndEntry();
    // Ends an open member, writes the end record and closes the file.
    void Close();

    // Reading. candidatePasswords holds one password a line. A member whose header
    // fails its checksum is left out of Members(); HeaderFault() tells of it.
    bool Open(const std::string& fileName, const std::string& candidatePasswords, std::string& errorText);
    // After Open: "" when every header passed its checksum, every member's data lies
    // within the file and "backup.conf" holds the settings a writer makes, else what
    // is wrong. Such a set is not whole.
    const std::string& HeaderFault() const { return headerFault_; }
    // Begins the first member other than "backup.conf" whose header is sound; false
    // when there is none before the end or a damaged header.
    bool BeginRead();
    // Bytes read, 0 at the end, -1 for damaged gzip data (also a compressed member
    // that is not gzip data at all).
    int ReadEntry(void* buffer, int length);
    void EndRead();

    const std::vector<stru_backup_file_info>& Members() const { return members_; }
    bool Compressed() const { return compress_; }
    int32_t CompressLevel() const { return level_; }
    int32_t EncryptMode() const { return encryptMode_; }
    int32_t KeyLenCode() const { return keyLenCode_; }

private:
    void raise_write_error(const char* what);
    int read_unpadded(void* buffer, int length);

    std::vector<stru_backup_file_info> members_;
    std::unique_ptr<TMyTarArchive> reader_;
    std::unique_ptr<TMyTarWriter> writer_;
    bool compress_ = false;
    int32_t level_ = 6;
    std::string password_;
    int32_t encryptMode_ = 0;
    int32_t keyLenCode_ = 0;
    std::unique_ptr<TEncryptStream> cipher_;
    GZ_STREAM* gz_ = nullptr;
    std::string entryName_;
    std::string headerFault_;

    // Reading an enciphered, uncompressed member: the last block's zero padding is held
    // back here and dropped at the end.
    std::vector<char> pending_;
    size_t pendingPos_ = 0;
    bool pendingEnd_ = false;
};
