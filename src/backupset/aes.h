#pragma once
// AES in ECB mode, one 16-byte block at a time, as the stored mail passwords and
// the backup sets use it. The block cipher is libcrypto's (AES-NI where present).
#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

class aes_context {
public:
    aes_context() = default;
    ~aes_context();
    aes_context(const aes_context&) = delete;
    aes_context& operator=(const aes_context&) = delete;

    EVP_CIPHER_CTX* encrypt = nullptr;
    EVP_CIPHER_CTX* decrypt = nullptr;
    int rounds = 0;  // 10, 12 or 14; 0 before a key is set
};

// 0 on success; 1 when bits is not 128, 192 or 256 (context unchanged).
int aes_set_key(aes_context& ctx, const uint8_t* key, int bits);
// Pads data itself with zeros up to a multiple of 16 (the caller leaves room),
// enciphers each block on its own into output; returns the padded length.
int64_t aes_encrypt_buffer(aes_context& ctx, uint8_t* data, int64_t length, uint8_t* output);
// Deciphers each whole block; a trailing partial block is left as it is. Returns length.
int64_t aes_decrypt_buffer(aes_context& ctx, const uint8_t* data, int64_t length, uint8_t* output);
