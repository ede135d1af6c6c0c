/*
 * Holds one AES-256-CTR context whose key comes from OpenSSL's private random generator and lives
 * only in that context. Twin copies the context for another thread, and Apply resets the counter
 * on each call, so any stream position is reached directly without enciphering what lies before
 * it.
 */
#include "backupset/ephemeral_cipher.h"

#include <algorithm>
#include <climits>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace {

constexpr int kKeyBytes = 32;
constexpr int kBlock = 16;

}  // namespace

TEphemeralCipher::TEphemeralCipher()
{
    uint8_t key[kKeyBytes];
    const bool keyed = RAND_priv_bytes(key, kKeyBytes) == 1;
    context_ = EVP_CIPHER_CTX_new();
    const bool ready = keyed && context_ && EVP_EncryptInit_ex(context_, EVP_aes_256_ctr(), nullptr, key, nullptr) == 1;
    // The stack copy is wiped whether or not set-up worked; from here the key exists only in the
    // context.
    OPENSSL_cleanse(key, sizeof key);
    if (!ready) {
        EVP_CIPHER_CTX_free(context_);
        throw std::runtime_error("The system gave no random key");
    }
}

TEphemeralCipher::~TEphemeralCipher()
{
    EVP_CIPHER_CTX_free(context_);  // frees and cleanses the key schedule
}

std::unique_ptr<TEphemeralCipher> TEphemeralCipher::Twin() const
{
    EVP_CIPHER_CTX* copy = EVP_CIPHER_CTX_new();
    // The copy carries the key schedule, so the twin produces the same keystream for the same
    // positions.
    if (!copy || EVP_CIPHER_CTX_copy(copy, context_) != 1) {
        EVP_CIPHER_CTX_free(copy);
        throw std::runtime_error("AES context copy failed");
    }
    return std::unique_ptr<TEphemeralCipher>(new TEphemeralCipher(copy));
}

void TEphemeralCipher::Apply(uint64_t position, const uint8_t* in, size_t length, uint8_t* out)
{
    // The counter block: the block index, big-endian, in its low eight bytes.
    uint8_t counter[kBlock] = {};
    // Worked: position 37 gives block 2, so counter[15] is 2, and below 37 % 16 = 5 keystream
    // bytes are discarded, so in[0] meets keystream byte 37.
    uint64_t block = position / kBlock;
    for (int i = kBlock - 1; i >= kBlock - 8; --i, block >>= 8) counter[i] = static_cast<uint8_t>(block);
    // Passing only an IV keeps the key and restarts the keystream at this counter block.
    if (EVP_EncryptInit_ex(context_, nullptr, nullptr, nullptr, counter) != 1)
        throw std::runtime_error("AES counter set-up failed");
    int produced = 0;
    // The keystream of the first block before the position is passed over.
    if (const int skip = static_cast<int>(position % kBlock); skip > 0) {
        uint8_t waste[kBlock] = {};
        if (EVP_EncryptUpdate(context_, waste, &produced, waste, skip) != 1)
            throw std::runtime_error("AES cipher failed");
    }
    for (size_t done = 0; done < length;) {
        // EVP takes int lengths, so each call handles at most INT_MAX / 2 bytes; the keystream
        // carries on across the calls.
        const int n = static_cast<int>(std::min<size_t>(length - done, INT_MAX / 2));
        if (EVP_EncryptUpdate(context_, out + done, &produced, in + done, n) != 1 || produced != n)
            throw std::runtime_error("AES cipher failed");
        done += static_cast<size_t>(n);
    }
}
