#pragma once
// Moves one synchronisation item: every block of the source's dump goes into the
// target's `mysql`, and in keep mode first into a copy in the job's output form,
// so that the copy holds exactly what the target received.
#include <cstdint>
#include <string>

class TtblJob;
class TCommandData;
class TJobContext;
struct TCOMMAND_HANDLE;

// One 64 KiB block at a time; the first block (prefix included) is already in
// `item.buffer` with `first_length` bytes, counted in `item_bytes`.
struct TSyncTransfer {
    static constexpr int64_t kBlockSize = 65536;
    static constexpr int64_t kFirstRead = 1024;

    TtblJob& job;
    TJobContext* context;
    TCommandData& item;
    TCOMMAND_HANDLE* dump;
    TCOMMAND_HANDLE* target;
    int64_t first_length;
    int64_t& item_bytes;
    bool stopped = false;  // ended early by Cancel
};

bool sync_without_backup(TSyncTransfer& t);
// The same with a copy in the job's output form beside the transfer: every block
// goes into the copy first and into the target second.
bool sync_and_create_velmar_backup(TSyncTransfer& t);
bool sync_and_create_raw_backup(TSyncTransfer& t);
bool sync_and_create_raw_gz_backup(TSyncTransfer& t);
bool sync_and_create_7zip_backup(TSyncTransfer& t, bool zip);

// One block into the target (not counted here); false after `function`'s error line
// and the target's own messages.
bool write_sync_block(TSyncTransfer& t, const char* function, const char* data, int64_t length);
