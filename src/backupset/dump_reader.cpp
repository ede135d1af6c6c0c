#include "backupset/dump_reader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "backupset/backup_set.h"
#include "backupset/gz_stream.h"
#include "backupset/stream.h"
#include "platform/data_folder.h"

namespace {

constexpr int64_t kHeadSize = 4096;  // holds the lines before a header comment
constexpr size_t kTailSize = 256;    // holds the last line and what follows it
constexpr int64_t kProofBlock = 65536;

// Up to count bytes from the stream's position, fewer only at its end.
std::string read_up_to(TStream& stream, int64_t count)
{
    std::string bytes(static_cast<size_t>(count), '\0');
    int64_t got = 0;
    while (got < count) {
        const int64_t n = stream.Read(bytes.data() + got, count - got);
        if (n <= 0) break;
        got += n;
    }
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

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
    if (gz_) gz_stream_close(std::exchange(gz_, nullptr));
}

int64_t TDumpReader::fail(TDumpFault fault, std::string text)
{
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
    set_ = std::move(set);
    if (!set_->BeginRead()) {
        fail(TDumpFault::kNoDump, "No dump found in backup");
        return;
    }
    if (!set_->HeaderFault().empty()) fail(TDumpFault::kDamaged, set_->HeaderFault());
}

void TDumpReader::open_plain(const std::string& file)
{
    file_ = std::make_unique<TFileStream>(file, fmOpenRead);
    head_ = read_up_to(*file_, kHeadSize);
    kind_ = dump_kind_of(head_);
    // A file shows its end at once, before anything relies on it; a pipe only once
    // it has been read (read_plain).
    const int64_t size = file_->Seek(0, TSeekOrigin::soEnd);
    if (size < 0) return;
    endChecked_ = true;
    std::string tail = head_;
    if (size > static_cast<int64_t>(head_.size())) {
        file_->SetPosition(std::max<int64_t>(0, size - static_cast<int64_t>(kTailSize)));
        tail = read_up_to(*file_, static_cast<int64_t>(kTailSize));
    }
    file_->SetPosition(static_cast<int64_t>(head_.size()));
    plain_end_fault(size <= static_cast<int64_t>(head_.size()) && dump_is_blank(head_), tail);
}

void TDumpReader::plain_end_fault(bool blank, const std::string& tail)
{
    if (blank) {
        fail(TDumpFault::kDamaged, name_ + ": the backup is empty");
        return;
    }
    const std::string fault = dump_end_fault(kind_, tail);
    if (!fault.empty()) fail(TDumpFault::kDamaged, name_ + ": " + fault);
}

void TDumpReader::open_gzip(const std::string& file)
{
    file_ = std::make_unique<TFileStream>(file, fmOpenRead);
    gz_ = gz_stream_open(file_.get(), name_.c_str(), "rb");
    if (gz_ == nullptr) {
        fail(TDumpFault::kNotOpened, "insufficient memory");
        return;
    }
    if (gz_stream_is_gzip(gz_)) return;
    fail(TDumpFault::kDamaged, name_ + (file_->Size() == 0 ? ": the backup is empty" : ": not in gzip format"));
}

int64_t TDumpReader::Read(void* buffer, int64_t count)
{
    if (fault_ != TDumpFault::kNone) return -1;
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
        if (n > 0) offset_ += n;
        return n;
    } catch (const std::exception& e) {
        return fail(TDumpFault::kDamaged, e.what());
    }
}

int64_t TDumpReader::read_set(void* buffer, int64_t count)
{
    const int n = set_->ReadEntry(buffer, static_cast<int>(std::min<int64_t>(count, kProofBlock)));
    return n < 0 ? fail(TDumpFault::kDamaged, "Damaged data in backup") : n;
}

int64_t TDumpReader::read_plain(void* buffer, int64_t count)
{
    int64_t n = 0;
    if (headAt_ < head_.size()) {
        n = std::min<int64_t>(count, static_cast<int64_t>(head_.size() - headAt_));
        std::memcpy(buffer, head_.data() + headAt_, static_cast<size_t>(n));
        headAt_ += static_cast<size_t>(n);
    } else {
        n = file_->Read(buffer, count);
    }
    if (n == 0) {
        if (!endChecked_) plain_end_fault(blank_, tail_);
        return fault_ == TDumpFault::kNone ? 0 : -1;
    }
    const size_t zero = dump_zero_byte(kind_, buffer, static_cast<size_t>(n));
    if (zero != std::string::npos)
        return fail(TDumpFault::kDamaged, name_ + ": a zero byte at offset " +
                                              std::to_string(offset_ + static_cast<int64_t>(zero)) +
                                              ", which no SQL dump holds");
    if (!endChecked_) {
        const std::string_view piece(static_cast<const char*>(buffer), static_cast<size_t>(n));
        blank_ = blank_ && dump_is_blank(piece);
        tail_ += piece.substr(piece.size() > kTailSize ? piece.size() - kTailSize : 0);
        if (tail_.size() > 2 * kTailSize) tail_.erase(0, tail_.size() - kTailSize);
    }
    return n;
}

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
    for (;;) {
        if (stop && stop()) return false;
        const int64_t n = reader.Read(buffer.get(), kProofBlock);
        if (n < 0) return false;
        if (n == 0) return true;
    }
}
