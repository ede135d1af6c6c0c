#pragma once
// The manager's 32-bit CRC: polynomial 0x04C10DB7 (not the common 0x04C11DB7),
// most significant bit first, start 0, no reflection, no final XOR. The mail
// settings use it as a row id, so the odd polynomial must stay.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t kCrcPolynomial = 0x04C10DB7;

// Fills the process-wide table; calc_crc builds it with kCrcPolynomial when
// nobody did.
void make_crc_table(uint32_t polynomial);
uint32_t calc_crc(const void* bytes, size_t count);
// calc_crc of the text's bytes, the same 32 bits read as signed.
int32_t text_crc32(const std::string& text);
