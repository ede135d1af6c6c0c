/*
 * Computes MD5 digests through libcrypto's EVP interface: md5_init must run first, since it
 * creates the context's EVP object that update and final use, and the context's destructor frees
 * it.
 */
#include "backupset/md5.h"

#include <cstdio>
#include <openssl/evp.h>
#include <stdexcept>

md5_context::~md5_context() { EVP_MD_CTX_free(md); }

void md5_init(md5_context& ctx)
{
    // Init on a used context keeps its EVP object and only restarts the digest.
    if (!ctx.md) ctx.md = EVP_MD_CTX_new();
    if (!ctx.md || EVP_DigestInit_ex(ctx.md, EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 set-up failed");
}

void md5_update(md5_context& ctx, const void* data, size_t length)
{
    if (EVP_DigestUpdate(ctx.md, data, length) != 1) throw std::runtime_error("MD5 failed");
}

void md5_final(md5_context& ctx, uint8_t digest[16])
{
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx.md, digest, &n) != 1 || n != 16) throw std::runtime_error("MD5 failed");
}

char* md5_hex(char* output, const void* data, size_t length)
{
    md5_context ctx;
    uint8_t digest[16];
    md5_init(ctx);
    md5_update(ctx, data, length);
    md5_final(ctx, digest);
    // Each call writes two digits and a zero that the next call overwrites; the last zero lands at
    // output[32].
    for (int i = 0; i < 16; ++i) std::snprintf(output + 2 * i, 3, "%02x", digest[i]);
    return output;
}

std::string password_digest(const std::string& password)
{
    char text[33];
    return md5_hex(text, password.data(), password.size());
}
