#pragma once
// TEA (32 cycles) over 8-byte blocks in place; blocks and key are little-endian words.
#include <cstdint>

// Zero-pads up to a multiple of 8 (the caller leaves room); returns the padded length.
int64_t tea_encrypt_buffer(uint8_t* data, int64_t length, const uint32_t key[4]);
// Every caller passes a multiple of 8; a trailing partial block is left as it is.
int64_t tea_decrypt_buffer(uint8_t* data, int64_t length, const uint32_t key[4]);
