/*
 * Opens a backup in one of its formats and hands out the dump's bytes, passing every byte through
 * a TDumpProof before the caller gets it. The constructor picks an opener by format, Read
 * dispatches on the same format, and the end of data drives the proof's final checks. The first
 * fault is recorded and makes every later Read return -1, so callers test Fault() instead of
 * catching.
 */
#include "backupset/dump_reader.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "backupset/backup_set.h"
#include "backupset/gz_stream.h"
#include "backupset/stream.h"
#include "platform/data_folder.h"

namespace {

// Largest read passed down at once, which keeps counts within the int that set and gzip reads
// take; a count of 1,000,000 becomes 65,536.
constexpr int64_t kProofBlock = 65536;

}  // namespace

TDumpReader::TDumpReader(const std::string& file, TBackupFormat format, const std::string& candidatePasswords)
    : format_(format), name_(file_part(file))
{
    try {
        switch (format) {
        case TBackupFormat::Set: open_set(file, candidatePasswords); return;
        case TBackupFormat::Plain: open_plain(file); return;
        case TBackupFormat::Gzip: open_gzip(file); return;
        case TBackupFormat::SevenZip:
        case TBackupFormat::Zip: fail(TDumpFault::kNotOpened, "an archive is read by the archive library"); return;
        }
        fail(TDumpFault::kNotOpened, "unknown backup format");
    } catch (const std::exception& e) {
        // Raised before the file was open, it did not open; after, it is damaged.
        fail(!set_ && !file_ ? TDumpFault::kNotOpened : TDumpFault::kDamaged, e.what());
    }
}

TDumpReader::~TDumpReader()
{
    // Closed here, before the members are destroyed, because the gzip stream reads through file_.
    if (gz_) gz_stream_close(std::exchange(gz_, nullptr));
}

int64_t TDumpReader::fail(TDumpFault fault, std::string text)
{
    // Only the first fault is kept; returning -1 lets Read and its helpers return fail(...)
    // directly.
    if (fault_ == TDumpFault::kNone) {
        fault_ = fault;
        faultText_ = std::move(text);
    }
    return -1;
}

void TDumpReader::open_set(const std::string& file, const std::string& candidatePasswords)
{
    auto set = std::make_unique<TBackupSet>();
    std::string error;
    if (!set->Open(file, candidatePasswords, error)) {
        fail(TDumpFault::kNotOpened, error);
        return;
    }
    // set_ is taken only once Open succeeded, so an exception before this counts as not opened.
    set_ = std::move(set);
    if (!set_->BeginRead()) {
        fail(TDumpFault::kNoDump, "No dump found in backup");
        return;
    }
    // A dump member was begun, but a bad header or member elsewhere still marks the set damaged.
    if (!set_->HeaderFault().empty()) fail(TDumpFault::kDamaged, set_->HeaderFault());
}

void TDumpReader::open_plain(const std::string& file) { file_ = std::make_unique<TFileStream>(file, fmOpenRead); }

void TDumpReader::open_gzip(const std::string& file)
{
    file_ = std::make_unique<TFileStream>(file, fmOpenRead);
    gz_ = gz_stream_open(file_.get(), name_.c_str(), "rb");
    if (gz_ == nullptr) {
        fail(TDumpFault::kNotOpened, "insufficient memory");
        return;
    }
    if (gz_stream_is_gzip(gz_)) return;
    // An empty file and a file that is not gzip differ only in the text; both are damaged.
    fail(TDumpFault::kDamaged, name_ + (file_->Size() == 0 ? ": the backup is empty" : ": not in gzip format"));
}

int64_t TDumpReader::Read(void* buffer, int64_t count)
{
    if (fault_ != TDumpFault::kNone) return -1;
    // A zero or negative count returns 0 without feeding the proof, so it does not end it.
    if (count <= 0) return 0;
    try {
        int64_t n = -1;
        switch (format_) {
        case TBackupFormat::Set: n = read_set(buffer, count); break;
        case TBackupFormat::Plain: n = read_plain(buffer, count); break;
        case TBackupFormat::Gzip: n = read_gzip(buffer, count); break;
        case TBackupFormat::SevenZip:
        case TBackupFormat::Zip: break;
        }
        if (n > 0 && !proof_.Feed(buffer, static_cast<size_t>(n)))
            return fail(TDumpFault::kDamaged, name_ + ": " + proof_.Fault());
        // End of data runs the proof's final checks, so an end that fails them returns -1 instead
        // of 0.
        if (n == 0 && !proof_.Finish()) return fail(TDumpFault::kDamaged, name_ + ": " + proof_.Fault());
        return n;
    } catch (const std::exception& e) {
        return fail(TDumpFault::kDamaged, e.what());
    }
}

int64_t TDumpReader::GzipLength() const { return gz_ ? gz_stream_members_end(gz_) : -1; }

int64_t TDumpReader::read_set(void* buffer, int64_t count)
{
    const int n = set_->ReadEntry(buffer, static_cast<int>(std::min<int64_t>(count, kProofBlock)));
    return n < 0 ? fail(TDumpFault::kDamaged, "Damaged data in backup") : n;
}

int64_t TDumpReader::read_plain(void* buffer, int64_t count) { return file_->Read(buffer, count); }

int64_t TDumpReader::read_gzip(void* buffer, int64_t count)
{
    const int n = gz_stream_read(gz_, buffer, static_cast<unsigned>(std::min<int64_t>(count, kProofBlock)));
    if (n >= 0) return n;
    int code = 0;
    return fail(TDumpFault::kDamaged, gz_stream_error(gz_, &code));
}

bool prove_dump_whole(TDumpReader& reader, const std::function<bool()>& stop)
{
    std::unique_ptr<char[]> buffer(new char[kProofBlock]);
    // Each pass reads one block and drops it; Read's own proof does the checking, and `stop` is
    // tested before every block.
    for (;;) {
        if (stop && stop()) return false;
        const int64_t n = reader.Read(buffer.get(), kProofBlock);
        if (n < 0) return false;
        if (n == 0) return true;
    }
}
