/*
 * Wraps a byte stream in the set's chunk cipher. Write gathers bytes into one 65,536-byte chunk
 * and enciphers that chunk in place only once more data follows it, then hands it to OnWrite;
 * Close or FlushChunk hands over the last, shorter chunk, which encipher may lengthen by padding.
 * Read pulls whole chunks through OnRead, deciphers them in place and serves them from cursor_.
 * With mode emNone each call goes straight to the events. OnBegin fires before the first Read or
 * Write, OnEnd once at Close, and counter_ counts the bytes handed over either way.
 */
#include "backupset/encrypt_stream.h"

#include "backupset/byte_order.h"
#include "backupset/tea.h"

#include <algorithm>
#include <cstring>
#include <openssl/crypto.h>

namespace {

// Room past a full chunk for what the cipher's padding adds to the last one.
constexpr int64_t kChunkBufferSize = TEncryptStream::kChunkSize + 1024;

}  // namespace

TEncryptStream::TEncryptStream(int32_t mode, const std::string& password, int32_t keyLenCode)
    : ciphering_(mode != emNone), mode_(mode), keyLenCode_(keyLenCode), password_(password)
{
    if (mode_ == emAes) {
        // Stored sets use code 256 (AES-128 with the first 16 password bytes).
        const size_t keyBytes = keyLenCode_ == 1 ? 24 : keyLenCode_ == 2 ? 32 : 16;
        std::memcpy(key_, password_.data(), std::min(keyBytes, password_.size()));
        aes_set_key(aes_, key_, static_cast<int>(keyBytes * 8));
    } else if (mode_ == emTea) {
        std::memcpy(key_, password_.data(), std::min<size_t>(16, password_.size()));
        // TEA reads the first 16 key bytes as four little-endian 32-bit words.
        for (int i = 0; i < 4; ++i) teaKey_[i] = load_le32(key_ + 4 * i);
    }
}

TEncryptStream::~TEncryptStream()
{
    try {
        Close();
    } catch (...) {
        // Writers call Close themselves to hear of a failed last chunk.
    }
    if (chunk_) OPENSSL_cleanse(chunk_.get(), kChunkBufferSize);
    OPENSSL_cleanse(key_, sizeof key_);
    OPENSSL_cleanse(teaKey_, sizeof teaKey_);
    if (!password_.empty()) OPENSSL_cleanse(password_.data(), password_.size());
}

void TEncryptStream::Close()
{
    if (closed_) return;
    // closed_ is set before flushing so that a Close that throws is not repeated by the
    // destructor; OnEnd still runs before the throw.
    closed_ = true;
    const bool flushed = SkipFlush || FlushChunk();
    if (OnEnd) OnEnd(Tag);
    if (!flushed) throw EWriteError("Stream write error");
}

void TEncryptStream::begin()
{
    if (started_) return;
    started_ = true;
    if (OnBegin) OnBegin(Tag);
}

void TEncryptStream::ensure_buffer()
{
    if (chunk_) return;
    chunk_ = std::make_unique<uint8_t[]>(kChunkBufferSize);
    cursor_ = chunk_.get();
    buffered_ = 0;
}

int64_t TEncryptStream::encipher(int64_t length)
{
    switch (mode_) {
    case emAes: return aes_encrypt_buffer(aes_, chunk_.get(), length, chunk_.get());
    case emTea: return tea_encrypt_buffer(chunk_.get(), length, teaKey_);
    default: return length;
    }
}

void TEncryptStream::decipher(int64_t length)
{
    if (mode_ == emAes)
        aes_decrypt_buffer(aes_, chunk_.get(), length, chunk_.get());
    else if (mode_ == emTea)
        tea_decrypt_buffer(chunk_.get(), length, teaKey_);
}

int64_t TEncryptStream::Write(const void* buffer, int64_t count)
{
    begin();
    if (count <= 0) return 0;
    if (!ciphering_) {
        if (!OnWrite) return 0;
        int64_t done = 0;
        while (done < count) {  // the event takes 32-bit counts
            // For example, 5,000,000,000 bytes go out in calls of 2,147,483,647, 2,147,483,647 and
            // 705,032,706; a short take stops the loop, and only the bytes taken so far are
            // returned.
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(count - done, INT32_MAX));
            const int32_t took = OnWrite(const_cast<char*>(static_cast<const char*>(buffer)) + done, n, Tag);
            if (took > 0) {
                done += took;
                counter_ += static_cast<uint64_t>(took);
            }
            if (took != n) break;
        }
        return done;
    }
    ensure_buffer();
    const char* src = static_cast<const char*>(buffer);
    int64_t rest = count;
    int64_t handedOver = 0;
    // A full chunk waits for data beyond it, so the last chunk is always the one the end pads.
    while (rest > kChunkSize - buffered_) {
        const int32_t fill = kChunkSize - buffered_;
        std::memcpy(chunk_.get() + buffered_, src, static_cast<size_t>(fill));
        src += fill;
        rest -= fill;
        if (OnWrite) {
            encipher(kChunkSize);
            const int32_t took = OnWrite(chunk_.get(), kChunkSize, Tag);
            if (took > 0) {
                counter_ += static_cast<uint64_t>(took);
                handedOver += took;
            }
            // After a short take the chunk is emptied and the rest of the caller's data is not
            // kept; only the bytes OnWrite took are reported.
            if (took < kChunkSize) {
                buffered_ = 0;
                return handedOver;
            }
        }
        buffered_ = 0;
    }
    std::memcpy(chunk_.get() + buffered_, src, static_cast<size_t>(rest));
    buffered_ += static_cast<int32_t>(rest);
    return count;
}

bool TEncryptStream::FlushChunk()
{
    // Nothing gathered, no cipher or no sink counts as a successful flush.
    if (!ciphering_ || !chunk_ || buffered_ <= 0 || !OnWrite) return true;
    const int32_t length = static_cast<int32_t>(encipher(buffered_));
    buffered_ = 0;
    const int32_t took = OnWrite(chunk_.get(), length, Tag);
    if (took > 0) counter_ += static_cast<uint64_t>(took);
    return took == length;
}

int64_t TEncryptStream::Read(void* buffer, int64_t count)
{
    begin();
    if (count <= 0) return 0;
    if (!ciphering_) {
        if (!OnRead) return 0;
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
        const int32_t got = OnRead(buffer, n, Tag);
        if (got > 0) counter_ += static_cast<uint64_t>(got);
        return std::max(got, 0);
    }
    ensure_buffer();
    char* dst = static_cast<char*>(buffer);
    int64_t delivered = 0;
    // Worked: with nothing buffered, a Read of 100 bytes copies none, refills a chunk of 65,536,
    // leaves the loop and serves 100, keeping 65,436 for the next call. A request that exactly
    // empties the buffer also triggers a refill here.
    while (count - delivered >= buffered_) {
        std::memcpy(dst + delivered, cursor_, static_cast<size_t>(buffered_));
        delivered += buffered_;
        counter_ += static_cast<uint64_t>(buffered_);
        buffered_ = 0;
        if (!OnRead) return delivered;
        // Fill the whole chunk: a source that delivers less would cut cipher blocks apart.
        int32_t got = 0;
        while (got < kChunkSize) {
            const int32_t n = OnRead(chunk_.get() + got, kChunkSize - got, Tag);
            if (n <= 0) break;
            got += n;
        }
        // A source with nothing left ends the read with what was delivered, which may be fewer
        // than count.
        if (got == 0) return delivered;
        decipher(got);
        cursor_ = chunk_.get();
        buffered_ = got;
    }
    const int64_t rest = count - delivered;
    std::memcpy(dst + delivered, cursor_, static_cast<size_t>(rest));
    cursor_ += rest;
    buffered_ -= static_cast<int32_t>(rest);
    counter_ += static_cast<uint64_t>(rest);
    return count;
}

int64_t TEncryptStream::Seek(int64_t, TSeekOrigin) { return static_cast<int64_t>(counter_); }
