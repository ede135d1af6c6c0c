/*
 * Encrypts and decrypts buffers in place with TEA, 32 cycles per 8-byte block, reading each block
 * as two little-endian words. Encryption zero-pads to a whole block first; decryption runs the
 * cycles backward on whole blocks only.
 */
#include "backupset/tea.h"

#include "backupset/byte_order.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;

}  // namespace

int64_t tea_encrypt_buffer(uint8_t* data, int64_t length, const uint32_t key[4])
{
    // Example: length 13 pads to 16, zeroing bytes 13 to 15, so the buffer needs room up to 16;
    // length 0 does nothing.
    const int64_t padded = (length + 7) / 8 * 8;
    for (int64_t i = length; i < padded; ++i) data[i] = 0;
    for (int64_t off = 0; off < padded; off += 8) {
        uint32_t v0 = load_le32(data + off), v1 = load_le32(data + off + 4), sum = 0;
        for (int i = 0; i < 32; ++i) {
            sum += kDelta;
            v0 += ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
            v1 += ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
        }
        store_le32(data + off, v0);
        store_le32(data + off + 4, v1);
    }
    return padded;
}

int64_t tea_decrypt_buffer(uint8_t* data, int64_t length, const uint32_t key[4])
{
    for (int64_t off = 0; off + 8 <= length; off += 8) {
        // The starting sum is kDelta added 32 times modulo 2^32, the value encryption ends with.
        uint32_t v0 = load_le32(data + off), v1 = load_le32(data + off + 4), sum = 0xC6EF3720;
        for (int i = 0; i < 32; ++i) {
            v1 -= ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
            v0 -= ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
            sum -= kDelta;
        }
        store_le32(data + off, v0);
        store_le32(data + off + 4, v1);
    }
    // The length comes back unchanged, including any trailing partial block left as it was.
    return length;
}
