#pragma once
// The cipher layer of a backup set: data cut into 65,536-byte chunks, each
// enciphered on its own (AES or TEA, ECB), the last one zero-padded to the
// cipher's block. No header and no record of the unpadded length.
#include "backupset/aes.h"
#include "backupset/stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TEncryptStream : public TStream {
public:
    using TTransferEvent = std::function<int32_t(void* buffer, int32_t count, int32_t tag)>;
    using TNotifyEvent = std::function<void(int32_t tag)>;

    static constexpr int32_t kChunkSize = 65536;
    enum : int32_t { emNone = 0, emAes = 1, emChunked = 2, emTea = 3 };

    // keyLenCode 1: 24-byte AES key, 2: 32 bytes, anything else (the system's 256): 16 bytes.
    TEncryptStream(int32_t mode, const std::string& password, int32_t keyLenCode);
    // Hands over the last chunk (unless SkipFlush) and calls OnEnd; failures there are
    // swallowed, so writers call Close first to hear of them.
    ~TEncryptStream() override;
    TEncryptStream(const TEncryptStream&) = delete;
    TEncryptStream& operator=(const TEncryptStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // The number of bytes passed so far, whatever the arguments.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    // Enciphers and hands over the collected bytes; false when OnWrite took fewer.
    bool FlushChunk();
    // What the destructor does, once: FlushChunk (unless SkipFlush), then OnEnd.
    // Raises EWriteError when the last chunk was not taken whole.
    void Close();

    TTransferEvent OnRead;
    TTransferEvent OnWrite;
    TNotifyEvent OnBegin;
    TNotifyEvent OnEnd;
    int32_t Tag = 0;
    bool SkipFlush = false;

    uint64_t BytesPassed() const { return counter_; }

private:
    void begin();
    void ensure_buffer();
    int64_t encipher(int64_t length);  // in place; returns the length to hand over
    void decipher(int64_t length);

    bool started_ = false;
    bool ciphering_ = false;
    bool closed_ = false;
    int32_t mode_;
    int32_t keyLenCode_;
    std::string password_;
    std::unique_ptr<uint8_t[]> chunk_;  // kChunkSize plus room for padding
    uint8_t* cursor_ = nullptr;
    int32_t buffered_ = 0;
    uint8_t key_[33] = {};
    uint32_t teaKey_[4] = {};
    aes_context aes_;
    uint64_t counter_ = 0;
};
