/*
 * Packs spill frames and unpacks them. TSpillFile holds the descriptor and the process key, and
 * each TSpillCoder holds its own cipher twin, zlib streams and buffers. Pack deflates into packed_
 * and enciphers it in place. Put must follow with the same coder, since it writes packed_ at the
 * offset the caller set in the frame. Take reads a frame back, deciphers it at the same keystream
 * position and inflates it if it was deflated.
 */
#include "backupset/spill_file.h"

#include <cerrno>
#include <stdexcept>

#include "backupset/stream.h"
#include "platform/fd_io.h"

namespace {

constexpr int kLevel = 1;         // deflate at about the dump's own pace
constexpr int kWindowBits = -15;  // raw deflate: the frames carry no headers
constexpr int kMemLevel = 8;

// Prefers zlib's own message and falls back to the numeric code when msg is null.
std::string zlib_text(const z_stream& z, int code) { return z.msg ? z.msg : "zlib error " + std::to_string(code); }

}  // namespace

TSpillFile::TSpillFile(const std::string& path) : path_(path)
{
    fd_ = open_file(path, TFileOpen::kReadWrite);
    if (fd_ < 0) throw EFOpenError("Cannot open the spill file \"" + path + "\": " + system_error_text(errno));
}

TSpillFile::~TSpillFile() { close_and_clear(fd_); }

TSpillCoder::TSpillCoder(TSpillFile& file) : file_(file), cipher_(file.Key().Twin())
{
    if (deflateInit2(&deflater_, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("Cannot start the spill file's deflater");
    if (inflateInit2(&inflater_, kWindowBits) != Z_OK) {
        // The deflater already started is ended here, since the destructor does not run for a
        // constructor that throws.
        deflateEnd(&deflater_);
        throw std::runtime_error("Cannot start the spill file's inflater");
    }
}

TSpillCoder::~TSpillCoder()
{
    deflateEnd(&deflater_);
    inflateEnd(&inflater_);
}

TSpillFrame TSpillCoder::Pack(const char* data, int64_t size, uint64_t position, bool deflate)
{
    TSpillFrame frame;
    frame.raw = size;
    frame.position = position;
    if (deflate) {
        // deflateBound gives room for the worst case, so a single Z_FINISH call can end the
        // stream. deflateReset starts each frame without history from the previous one.
        packed_.resize(deflateBound(&deflater_, static_cast<uLong>(size)));
        deflateReset(&deflater_);
        deflater_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        deflater_.avail_in = static_cast<uInt>(size);
        deflater_.next_out = packed_.data();
        deflater_.avail_out = static_cast<uInt>(packed_.size());
        const int code = ::deflate(&deflater_, Z_FINISH);
        // Kept deflated only if strictly smaller: 262144 bytes that deflate to 262200, or to
        // 262144, are stored as they are.
        frame.deflated = code == Z_STREAM_END && static_cast<int64_t>(deflater_.total_out) < size;
    }
    if (frame.deflated) {
        frame.stored = static_cast<int64_t>(deflater_.total_out);
    } else {
        packed_.assign(data, data + size);
        frame.stored = size;
    }
    // Enciphered in place over exactly the stored bytes, so the frame uses no more keystream than
    // its raw size.
    cipher_->Apply(frame.position, packed_.data(), static_cast<size_t>(frame.stored), packed_.data());
    return frame;
}

bool TSpillCoder::Put(const TSpillFrame& frame, std::string& error)
{
    if (write_all_at(file_.Handle(), reinterpret_cast<const char*>(packed_.data()), static_cast<size_t>(frame.stored),
                     frame.offset))
        return true;
    error = "Cannot write the spill file \"" + file_.Path() + "\": " + system_error_text(errno);
    return false;
}

bool TSpillCoder::Take(const TSpillFrame& frame, std::vector<char>& raw, std::string& error)
{
    raw.resize(static_cast<size_t>(frame.raw));
    if (frame.deflated) taken_.resize(static_cast<size_t>(frame.stored));
    // Raw frames are read straight into raw; deflated ones go through taken_ first.
    uint8_t* stored = frame.deflated ? taken_.data() : reinterpret_cast<uint8_t*>(raw.data());
    const int64_t n = read_at(file_.Handle(), reinterpret_cast<char*>(stored), static_cast<size_t>(frame.stored),
                              frame.offset);
    if (n != frame.stored) {
        // A short read with n of 0 or more leaves no errno to report, so only a negative n adds
        // the system text.
        error = "Cannot read the spill file \"" + file_.Path() + "\"" + (n < 0 ? ": " + system_error_text(errno) : "");
        return false;
    }
    cipher_->Apply(frame.position, stored, static_cast<size_t>(frame.stored), stored);
    if (!frame.deflated) return true;
    inflateReset(&inflater_);
    inflater_.next_in = stored;
    inflater_.avail_in = static_cast<uInt>(frame.stored);
    inflater_.next_out = reinterpret_cast<Bytef*>(raw.data());
    inflater_.avail_out = static_cast<uInt>(raw.size());
    const int code = inflate(&inflater_, Z_FINISH);
    // The stream must end exactly when raw is full; a different byte count means the frame does
    // not match its record.
    if (code != Z_STREAM_END || inflater_.avail_out != 0) {
        error = "The spill file \"" + file_.Path() + "\" is damaged: " + zlib_text(inflater_, code);
        return false;
    }
    return true;
}
