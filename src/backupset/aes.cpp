/*
 * Wraps libcrypto's EVP AES-ECB, with padding turned off, behind aes_context. aes_set_key builds
 * one encrypting and one decrypting context from a single key, and the buffer functions push whole
 * 16-byte blocks through them. Any buffer call made before a key is set throws logic_error.
 */
#include "backupset/aes.h"

#include <algorithm>
#include <climits>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

const EVP_CIPHER* ecb_cipher(int bits)
{
    switch (bits) {
    case 128: return EVP_aes_128_ecb();
    case 192: return EVP_aes_192_ecb();
    case 256: return EVP_aes_256_ecb();
    default: return nullptr;
    }
}

EVP_CIPHER_CTX* new_context(const EVP_CIPHER* cipher, const uint8_t* key, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx || EVP_CipherInit_ex(ctx, cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        throw std::runtime_error("AES key set-up failed");
    }
    // Padding off: the callers pass only whole blocks, and EVP would otherwise add or expect a
    // padding block.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    return ctx;
}

// ECB over whole blocks; EVP takes int lengths, so long buffers go in slices.
void run_blocks(EVP_CIPHER_CTX* ctx, const uint8_t* in, int64_t length, uint8_t* out)
{
    if (!ctx) throw std::logic_error("AES key not set");
    // Slices of 1 GiB keep each EVP length within int; a 3 GiB buffer goes through in three calls.
    constexpr int64_t kSlice = int64_t{1} << 30;
    for (int64_t done = 0; done < length;) {
        const int n = static_cast<int>(std::min(kSlice, length - done));
        int produced = 0;
        // Without padding, ECB yields exactly as many bytes as it takes, so any other count is a
        // failure.
        if (EVP_CipherUpdate(ctx, out + done, &produced, in + done, n) != 1 || produced != n)
            throw std::runtime_error("AES cipher failed");
        done += n;
    }
}

}  // namespace

aes_context::~aes_context()
{
    EVP_CIPHER_CTX_free(encrypt);  // frees and cleanses the key schedule
    EVP_CIPHER_CTX_free(decrypt);
}

int aes_set_key(aes_context& ctx, const uint8_t* key, int bits)
{
    const EVP_CIPHER* cipher = ecb_cipher(bits);
    if (!cipher) return 1;
    EVP_CIPHER_CTX* enc = new_context(cipher, key, true);
    EVP_CIPHER_CTX* dec = nullptr;
    try {
        dec = new_context(cipher, key, false);
    } catch (...) {
        // Frees the already built encrypting context, so a failed set-up leaks nothing and ctx
        // keeps its old contexts.
        EVP_CIPHER_CTX_free(enc);
        throw;
    }
    // The old contexts are freed only once both new ones exist.
    EVP_CIPHER_CTX_free(ctx.encrypt);
    EVP_CIPHER_CTX_free(ctx.decrypt);
    ctx.encrypt = enc;
    ctx.decrypt = dec;
    // 128 bits gives 10 rounds, 192 gives 12, and 256 gives 14.
    ctx.rounds = bits / 32 + 6;
    return 0;
}

int64_t aes_encrypt_buffer(aes_context& ctx, uint8_t* data, int64_t length, uint8_t* output)
{
    // Rounds up to whole blocks: a length of 17 becomes 32, and bytes 17 to 31 of data are zeroed,
    // so data must hold that many bytes.
    const int64_t padded = (length + 15) / 16 * 16;
    for (int64_t i = length; i < padded; ++i) data[i] = 0;
    run_blocks(ctx.encrypt, data, padded, output);
    return padded;
}

int64_t aes_decrypt_buffer(aes_context& ctx, const uint8_t* data, int64_t length, uint8_t* output)
{
    // A length of 20 deciphers 16 bytes, yet 20 is returned, and output bytes 16 to 19 are not
    // written.
    run_blocks(ctx.decrypt, data, length / 16 * 16, output);
    return length;
}
