#pragma once
// MD5 (RFC 1321) from libcrypto, and the password check value of the backup sets.
#include <cstdint>
#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;

class md5_context {
public:
    md5_context() = default;
    ~md5_context();
    md5_context(const md5_context&) = delete;
    md5_context& operator=(const md5_context&) = delete;
    EVP_MD_CTX* md = nullptr;
};

void md5_init(md5_context& ctx);
void md5_update(md5_context& ctx, const void* data, size_t length);
void md5_final(md5_context& ctx, uint8_t digest[16]);

// 32 lower-case hex digits and a terminating zero into output (33 bytes); returns output.
char* md5_hex(char* output, const void* data, size_t length);
// MD5 hex digest of the password's bytes; the empty password gives the digest of nothing.
std::string password_digest(const std::string& password);
