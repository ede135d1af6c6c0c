#pragma once
// The "Compress / Encrypt" section of the backup and synchronisation editors
// without its window: compression and its level, encryption and its key, the
// checks of the key and the columns it writes.
#include <cstdint>
#include <optional>
#include <string>

class TSqlMaker;
class TSqliteQuery;

struct TJobCompressEncrypt {
    bool iscompress = false;
    int32_t compresslevel = 1;  // 0 low, 1 medium, 2 high
    bool encryptbackup = false;
    std::string password;  // as typed
    std::string confirm;
};

// When a confirmation that differs from the password is refused: only with
// encryption on (backup jobs), or also with it off (synchronisation jobs).
enum class TConfirmCheck { WhenEncrypting, Always };

// The row's columns; a `compresslevel` outside 0-2 leaves the level as it was.
// Both edits show the stored key.
void load_job_compress_encrypt(const TSqliteQuery& row, TJobCompressEncrypt& keys);
// The key's checks in their order: a key when encrypting, then the confirmation.
std::optional<std::string> check_job_compress_encrypt(const TJobCompressEncrypt& keys, TConfirmCheck confirm);
// `iscompress`, `compresslevel`, `encryptbackup`, `encrytionkey`.
void add_job_compress_encrypt_columns(const TJobCompressEncrypt& keys, TSqlMaker& maker);
