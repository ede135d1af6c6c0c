/*
 * Builds a 256-entry lookup table once and runs a table-driven CRC over raw bytes.
 */
#include "manager/base/text_crc.h"

namespace {

// Used from the window thread only, like the rest of the manager's helpers.
uint32_t g_table[256];
bool g_table_built = false;

}  // namespace

void make_crc_table(uint32_t polynomial)
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = 0;
        // Each entry is the CRC of the single byte `i` placed in the top eight bits.
        uint32_t b = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            r = ((r ^ b) & 0x80000000u) ? (r << 1) ^ polynomial : r << 1;
            b <<= 1;
        }
        g_table[i] = r;
    }
    g_table_built = true;
}

uint32_t calc_crc(const void* bytes, size_t count)
{
    if (!g_table_built) make_crc_table(kCrcPolynomial);
    const auto* p = static_cast<const unsigned char*>(bytes);
    uint32_t crc = 0;
    // The top byte of the running CRC, XORed with the next byte, picks the entry. An empty text
    // gives 0, because the CRC starts at 0.
    for (size_t i = 0; i < count; ++i) crc = g_table[(crc >> 24) ^ p[i]] ^ (crc << 8);
    return crc;
}

int32_t text_crc32(const std::string& text) { return static_cast<int32_t>(calc_crc(text.data(), text.size())); }
