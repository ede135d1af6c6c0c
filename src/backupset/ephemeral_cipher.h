#pragma once
// AES-256 in counter mode under a random key that exists only inside libcrypto's
// key schedules of this process, never as a copy of ours: what it enciphers is
// noise to anyone once the process is gone, killed or not. Byte n of a stream takes
// byte n of the keystream, so any range can be enciphered or deciphered on its own;
// a position must never serve two different texts.
#include <cstddef>
#include <cstdint>
#include <memory>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

class TEphemeralCipher {
public:
    // A new random key; raises when the system gives none.
    TEphemeralCipher();
    ~TEphemeralCipher();
    TEphemeralCipher(const TEphemeralCipher&) = delete;
    TEphemeralCipher& operator=(const TEphemeralCipher&) = delete;

    // Another cipher under the same key, for another thread: one cipher serves one
    // thread at a time.
    std::unique_ptr<TEphemeralCipher> Twin() const;

    // Enciphers or, the same in counter mode, deciphers `length` bytes at stream
    // `position`, in place or not.
    void Apply(uint64_t position, const uint8_t* in, size_t length, uint8_t* out);

private:
    explicit TEphemeralCipher(EVP_CIPHER_CTX* context) : context_(context) {}

    EVP_CIPHER_CTX* context_ = nullptr;
};
