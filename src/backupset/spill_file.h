#pragma once
// The spill file of a TSpillBuffer. Bytes go in as frames, each deflated at the
// fastest level (kept as they are where that would not shrink them) and enciphered
// under a key that lives only in this process, so the file never shows a byte of
// what passed through it, a file a killed process left behind is noise, and it
// takes a fraction of the bytes' room. Where the frames lie is known to the caller
// alone, in memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "backupset/ephemeral_cipher.h"

struct TSpillFrame {
    int64_t offset = 0;     // in the file
    int64_t stored = 0;     // its bytes there
    int64_t raw = 0;        // the bytes it stands for
    uint64_t position = 0;  // of the keystream
    bool deflated = false;
};

class TSpillFile {
public:
    // Opens the file, which exists, for reading and writing; raises EFOpenError.
    explicit TSpillFile(const std::string& path);
    ~TSpillFile();
    TSpillFile(const TSpillFile&) = delete;
    TSpillFile& operator=(const TSpillFile&) = delete;

    const std::string& Path() const { return path_; }
    int Handle() const { return fd_; }
    const TEphemeralCipher& Key() const { return key_; }

private:
    const std::string path_;
    int fd_ = -1;
    TEphemeralCipher key_;
};

// Packs frames into a spill file and takes them back; one coder serves one thread,
// and many may share the file.
class TSpillCoder {
public:
    // Raises when zlib or the cipher cannot start.
    explicit TSpillCoder(TSpillFile& file);
    ~TSpillCoder();
    TSpillCoder(const TSpillCoder&) = delete;
    TSpillCoder& operator=(const TSpillCoder&) = delete;

    // Packs `size` bytes, deflated when `deflate` says so and that shrinks them, into
    // the frame at keystream `position`, which must lie at least `size` bytes from
    // every other frame's: a frame never takes more room than its bytes. The caller
    // chooses its offset.
    TSpillFrame Pack(const char* data, int64_t size, uint64_t position, bool deflate = true);
    // Writes the frame Pack made last; false with the reason in `error`.
    bool Put(const TSpillFrame& frame, std::string& error);
    // Reads a frame back into `raw`; false with the reason in `error`.
    bool Take(const TSpillFrame& frame, std::vector<char>& raw, std::string& error);

private:
    TSpillFile& file_;
    std::unique_ptr<TEphemeralCipher> cipher_;
    z_stream deflater_{};
    z_stream inflater_{};
    std::vector<uint8_t> packed_;  // the last frame packed
    std::vector<uint8_t> taken_;   // the last deflated frame read
};
