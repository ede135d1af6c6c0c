#include "backupset/backup_set.h"

#include "backupset/byte_order.h"
#include "backupset/md5.h"
#include "platform/data_folder.h"
#include "platform/text_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <zlib.h>

namespace {

const char* const kConfName = "backup.conf";
constexpr size_t kMaxPadding = 15;

bool is_conf(const std::string& name) { return same_text_nocase(name, kConfName); }

// "" for a sound header whose member's data the file holds whole.
std::string header_fault(const TTarDirRec& rec, int64_t fileSize)
{
    if (!rec.ChecksumOK)
        return "Damaged data in backup: the header at position " + std::to_string(rec.FilePos) + " fails its checksum";
    if (rec.FilePos + kTarRecordSize + Records(rec.Size) * kTarRecordSize > fileSize)
        return "Damaged data in backup: it ends inside its member " + rec.Name;
    return "";
}

// "" when the settings tell how the dump member is read, else what is wrong. They
// are read as every reader of sets reads them: the first record of a name counts, a
// missing one takes its default, one nobody knows is passed over, and the level is
// only a record of the writer's. Refused is only what decides how the member is read
// and cannot be read so: records cut or out of order, among which a deciding one may
// be lost; a Compress or EncryptMode no reader knows; and a digest that does not fit
// the cipher: without one a writer keeps the digest of the empty text (or none), with
// one never that, so a flipped mode would read ciphertext as the dump, or the dump as
// ciphertext. Every key length code makes a key, so none is refused here; a member
// read with the wrong one fails the proof of its text.
std::string settings_fault(TConfigStream& conf)
{
    const std::string bytes = conf.ToString();
    size_t at = 0;
    auto field = [&](uint32_t kind) {
        if (bytes.size() - at < 8) return false;
        const auto* header = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        const uint32_t length = load_le32(header + 4);
        if (load_le32(header) != kind || length > bytes.size() - at - 8) return false;
        at += 8 + length;
        return true;
    };
    while (at < bytes.size())
        if (!field(0) || !field(1)) return "its settings are cut or out of order";
    const int32_t compress = conf.ReadInt("Compress", 0);
    const int32_t mode = conf.ReadInt("EncryptMode", TEncryptStream::emNone);
    const std::string digest = conf.ReadString("Password", "");
    if (compress != 0 && compress != 1) return "Compress is out of its range";
    if (mode < TEncryptStream::emNone || mode > TEncryptStream::emTea) return "EncryptMode is out of its range";
    const bool isDigest = digest.size() == 32 &&
                          digest.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    const bool emptyKey = same_text_nocase(digest, password_digest(""));
    if (mode == TEncryptStream::emNone && isDigest && !emptyKey) return "EncryptMode does not match its key";
    if (mode == TEncryptStream::emAes || mode == TEncryptStream::emTea) {
        if (!isDigest) return "Password is not a digest";
        if (emptyKey) return "EncryptMode does not match its key";
    }
    return "";
}

}  // namespace

TBackupSet::~TBackupSet()
{
    try {
        Close();
    } catch (...) {
        // A writer that cares has called Close itself.
    }
}

void TBackupSet::CreateForWrite(const std::string& fileName, bool compress, int32_t level, const std::string& password,
                                int32_t encryptMode, int32_t keyLenCode)
{
    writer_ = std::make_unique<TMyTarWriter>(fileName, fmCreate);
    TConfigStream conf;
    conf.WriteInt("Compress", compress ? 1 : 0);
    conf.WriteInt("Compresslevel", level);
    conf.WriteInt("EncryptMode", encryptMode);
    conf.WriteInt("KeyLen", keyLenCode);
    conf.WriteString("Password", password_digest(password));
    conf.SetPosition(0);
    writer_->AddStream(conf, kConfName, Now());
    compress_ = compress;
    level_ = level;
    password_ = password;
    encryptMode_ = encryptMode;
    keyLenCode_ = keyLenCode;
}

void TBackupSet::BeginEntry(const std::string& name, TDateTime dateTime)
{
    if (!writer_) throw EWriteError("The backup set is not open for writing");
    entryName_ = file_part(name);
    writer_->BeginEntry(entryName_, dateTime);
    cipher_ = std::make_unique<TEncryptStream>(encryptMode_, password_, keyLenCode_);
    TMyTarWriter* writer = writer_.get();
    cipher_->OnWrite = [writer](void* buffer, int32_t count, int32_t) {
        return static_cast<int32_t>(writer->Write(buffer, count));
    };
    cipher_->OnEnd = [writer](int32_t) { writer->EndEntry(); };
    if (compress_) {
        gz_ = gz_stream_open(cipher_.get(), entryName_.c_str(), "wb");
        if (!gz_) raise_write_error("GZip lib cannot start the backup data");
    }
}

void TBackupSet::raise_write_error(const char* what)
{
    std::string text;
    uint32_t code = 0;
    last_error_text(text, code);
    throw EWriteError(std::string(what) + ", " + text);
}

int TBackupSet::WriteEntry(const void* data, int length)
{
    if (!cipher_) throw EWriteError("No member of the backup set is open");
    if (length <= 0) return 0;
    if (compress_) {
        const int n = gz_stream_write(gz_, data, static_cast<unsigned>(length));
        // Any shortfall, not only a write that took nothing: the member would be cut.
        if (n != length) {
            int code = 0;
            std::string text = gz_stream_error(gz_, &code);
            if (code == Z_ERRNO) text = gz_file_error_with_hint(text);
            throw EWriteError(text);
        }
        return n;
    }
    const int64_t n = cipher_->Write(data, length);
    if (n != length) {
        std::string text;
        uint32_t code = 0;
        last_error_text(text, code);
        throw EWriteError(text);
    }
    return static_cast<int>(n);
}

void TBackupSet::EndEntry()
{
    if (!cipher_) return;
    if (gz_) {
        GZ_STREAM* gz = std::exchange(gz_, nullptr);
        const int rc = gz_stream_close(gz);
        const int error = errno;
        if (rc != Z_OK) {
            // Leave the member without its end: the file is not a whole backup.
            cipher_->SkipFlush = true;
            cipher_->OnEnd = nullptr;
            cipher_.reset();
            // In the form of a failed block write, so a full disk reads the same either way.
            std::string text = entryName_ + ": ";
            text += rc == Z_ERRNO ? gz_file_error_with_hint(system_error_text(error))
                                  : "the gzip trailer was not written.";
            throw EWriteError(text);
        }
    }
    std::unique_ptr<TEncryptStream> cipher = std::move(cipher_);
    cipher->Close();  // hands over the last chunk, then pads and rewrites the member header
}

void TBackupSet::Close()
{
    EndRead();
    members_.clear();
    reader_.reset();
    if (!writer_) return;
    if (cipher_) {
        // Closed in the middle of a member: end it so the file is at least readable
        // TAR, and still report the close as failed below if that does not work.
        EndEntry();
    }
    std::unique_ptr<TMyTarWriter> writer = std::move(writer_);
    writer->Finalize();
}

bool TBackupSet::Open(const std::string& fileName, const std::string& candidatePasswords, std::string& errorText)
{
    EndRead();
    members_.clear();
    reader_ = std::make_unique<TMyTarArchive>(fileName, fmOpenRead);
    reader_->Reset();
    compress_ = false;
    level_ = 6;
    encryptMode_ = 0;
    keyLenCode_ = 0;
    password_.clear();

    headerFault_.clear();
    const int64_t fileSize = get_file_size(fileName);
    TTarDirRec rec;
    while (reader_->FindNext(rec)) {
        if (headerFault_.empty()) headerFault_ = header_fault(rec, fileSize);
        if (is_conf(rec.Name)) {
            TConfigStream conf;
            reader_->ReadFile(conf);
            if (conf.Size() == 0) {
                errorText = "Backup file header is missing";
                reader_.reset();
                return false;
            }
            const std::string fault = settings_fault(conf);
            if (!fault.empty()) {
                // Read as it says, the member would come out as something it is not.
                if (headerFault_.empty()) headerFault_ = "Damaged data in backup: backup.conf: " + fault;
                continue;
            }
            compress_ = conf.ReadInt("Compress", 0) == 1;
            level_ = conf.ReadInt("Compresslevel", 6);
            encryptMode_ = conf.ReadInt("EncryptMode", 0);
            keyLenCode_ = conf.ReadInt("KeyLen", 0);
            const std::string digest = conf.ReadString("Password", "");
            password_.clear();
            if (encryptMode_ != 0) {
                bool found = false;
                for (const std::string& line : split_lines(candidatePasswords)) {
                    if (password_digest(line) == digest) {
                        password_ = line;
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    errorText = "Incorrect password";
                    reader_.reset();
                    return false;
                }
            }
        } else if (rec.ChecksumOK) {
            members_.push_back({rec.Name, rec.Size, rec.DateTime});
        }
    }
    return true;
}

bool TBackupSet::BeginRead()
{
    if (!reader_) return false;
    EndRead();
    reader_->Reset();
    TTarDirRec rec;
    bool found = false;
    // Past a damaged header nothing is where it says: random bytes hold no dump.
    while (reader_->FindNext(rec) && rec.ChecksumOK) {
        if (!is_conf(rec.Name)) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    reader_->ComputePadding();
    entryName_ = rec.Name;
    cipher_ = std::make_unique<TEncryptStream>(encryptMode_, password_, keyLenCode_);
    TMyTarArchive* reader = reader_.get();
    cipher_->OnRead = [reader](void* buffer, int32_t count, int32_t) {
        return static_cast<int32_t>(reader->ReadData(buffer, count));
    };
    cipher_->OnEnd = [reader](int32_t) { reader->SkipPadding(); };
    pending_.clear();
    pendingPos_ = 0;
    pendingEnd_ = false;
    if (compress_) {
        gz_ = gz_stream_open(cipher_.get(), entryName_.c_str(), "rb");
        if (!gz_) {
            cipher_.reset();
            return false;
        }
    }
    return true;
}

int TBackupSet::ReadEntry(void* buffer, int length)
{
    if (!cipher_ || length <= 0) return 0;
    // The gzip layer hands data that is not gzip through as it stands.
    if (compress_) return gz_stream_is_gzip(gz_) ? gz_stream_read(gz_, buffer, static_cast<unsigned>(length)) : -1;
    if (encryptMode_ == TEncryptStream::emAes || encryptMode_ == TEncryptStream::emTea)
        return read_unpadded(buffer, length);
    return static_cast<int>(cipher_->Read(buffer, length));
}

// The cipher pads the last block with up to 15 zero bytes and records no length; a
// dump never holds raw zero bytes, so trailing zeros within that reach are padding.
int TBackupSet::read_unpadded(void* buffer, int length)
{
    for (;;) {
        const size_t available = pending_.size() - pendingPos_;
        size_t zeros = 0;
        if (!pendingEnd_)
            while (zeros < available && zeros < kMaxPadding && pending_[pending_.size() - 1 - zeros] == '\0') ++zeros;
        const size_t deliverable = available - zeros;
        if (deliverable > 0) {
            const size_t n = std::min(deliverable, static_cast<size_t>(length));
            std::memcpy(buffer, pending_.data() + pendingPos_, n);
            pendingPos_ += n;
            return static_cast<int>(n);
        }
        if (pendingEnd_) return 0;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_));
        pendingPos_ = 0;
        const size_t old = pending_.size();
        pending_.resize(old + TEncryptStream::kChunkSize);
        const int64_t n = cipher_->Read(pending_.data() + old, TEncryptStream::kChunkSize);
        pending_.resize(old + static_cast<size_t>(std::max<int64_t>(n, 0)));
        if (n <= 0) {
            pendingEnd_ = true;
            size_t strip = 0;
            while (strip < kMaxPadding && strip < pending_.size() && pending_[pending_.size() - 1 - strip] == '\0')
                ++strip;
            pending_.resize(pending_.size() - strip);
        }
    }
}

void TBackupSet::EndRead()
{
    if (!reader_) return;
    if (gz_) gz_stream_close(std::exchange(gz_, nullptr));
    cipher_.reset();  // skips the member's padding
    pending_.clear();
    pendingPos_ = 0;
}
