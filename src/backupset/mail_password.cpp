#include "backupset/mail_password.h"

#include "backupset/aes.h"
#include "backupset/byte_order.h"
#include "backupset/stream.h"
#include "platform/data_folder.h"
#include "platform/fd_io.h"
#include "platform/temporary_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace {

// The sixth and seventh numbers carry the seventh and sixth words.
constexpr int kWordOfNumber[8] = {0, 1, 2, 3, 4, 6, 5, 7};

struct KeyGuard {
    std::array<uint8_t, 32>& key;
    ~KeyGuard() { OPENSSL_cleanse(key.data(), key.size()); }
};

std::string key_path(const std::string& folder)
{
    if (!folder.empty() && folder.back() == '/') return folder + kMailKeyFileName;
    return folder + "/" + kMailKeyFileName;
}

bool read_key(const std::string& path, std::array<uint8_t, 32>& key)
{
    const int fd = open_file(path, TFileOpen::kReadNoLink);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw EMailKeyError("Cannot open the mail key \"" + path + "\". " + system_error_text(errno));
    }
    uint8_t buf[33];
    const int64_t got = read_fully(fd, reinterpret_cast<char*>(buf), sizeof buf);
    if (got < 0) {
        const int error = errno;
        close_fd(fd);
        OPENSSL_cleanse(buf, sizeof buf);
        // A folder in its place holds no key to read back: the way out is a new key.
        const std::string remedy = error == EISDIR ? ". Remove it, then enter the mail password again." : "";
        throw EMailKeyError("Cannot read the mail key \"" + path + "\". " + system_error_text(error) + remedy);
    }
    close_fd(fd);
    const bool ok = static_cast<size_t>(got) == key.size();
    std::memcpy(key.data(), buf, key.size());
    OPENSSL_cleanse(buf, sizeof buf);
    if (!ok)
        throw EMailKeyError("The mail key \"" + path +
                            "\" is damaged: it must hold 32 bytes. Remove it, then enter the mail password again.");
    return true;
}

// Written under a private name and linked into place, so another process never
// sees a partial key and two first uses agree on one key.
void create_key(const std::string& path)
{
    std::array<uint8_t, 32> key;
    KeyGuard guard{key};
    const int error = RAND_bytes(key.data(), static_cast<int>(key.size())) != 1
                          ? EIO
                          : publish_whole_file(path, reinterpret_cast<const char*>(key.data()), key.size(), 0660);
    if (error) throw EMailKeyError("Cannot create the mail key \"" + path + "\". " + system_error_text(error));
}

// A stored password needs the key it was made with: a new key in its place would
// decode it to bytes that no mail server takes, with nothing to say why.
std::array<uint8_t, 32> existing_mail_key(const std::string& dataFolder)
{
    const std::string path = key_path(dataFolder);
    std::array<uint8_t, 32> key;
    if (!read_key(path, key))
        throw EMailKeyError("The mail key \"" + path +
                            "\" is missing, so the stored mail password cannot be read: enter the mail password "
                            "again.");
    return key;
}

// Well-formed UTF-8 without control characters, as the editors store every password.
bool is_typed_text(const uint8_t* text, size_t size)
{
    for (size_t i = 0; i < size;) {
        const uint8_t lead = text[i];
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7f) return false;
            ++i;
            continue;
        }
        size_t tail = 0;
        uint32_t value = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            tail = 1;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            tail = 2;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            tail = 3;
            value = lead & 0x07;
        }
        if (tail == 0 || i + tail >= size) return false;
        for (size_t k = 1; k <= tail; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) return false;
            value = (value << 6) | (text[i + k] & 0x3F);
        }
        static constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (value < kLeast[tail] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += tail + 1;
    }
    return true;
}

// The block holds the typed password and zero bytes after it. Under another key it
// decodes to noise, which next to never has that form: a zero byte and a non-zero one
// after it, or bytes that are no text, give it away.
bool is_password_block(const uint8_t (&block)[32])
{
    const size_t length = strnlen(reinterpret_cast<const char*>(block), sizeof block);
    return std::all_of(block + length, block + sizeof block, [](uint8_t b) { return b == 0; }) &&
           is_typed_text(block, length);
}

// Strict: digits only, no sign, no overflow, nothing after the eighth number.
bool parse_numbers(const std::string& text, uint32_t (&numbers)[8])
{
    size_t i = 0, count = 0;
    const auto blank = [&](size_t k) { return k < text.size() && std::strchr(" \t\r\n\v\f", text[k]) && text[k]; };
    for (;;) {
        while (blank(i)) ++i;
        if (i == text.size()) break;
        if (count == 8) return false;
        uint64_t value = 0;
        const size_t start = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + static_cast<uint64_t>(text[i] - '0');
            if (value > UINT32_MAX) return false;
        }
        if (i == start || (i < text.size() && !blank(i))) return false;
        numbers[count++] = static_cast<uint32_t>(value);
    }
    return count == 8;
}

}  // namespace

std::array<uint8_t, 32> load_mail_key(const std::string& dataFolder)
{
    const std::string path = key_path(dataFolder);
    std::array<uint8_t, 32> key;
    if (read_key(path, key)) return key;
    create_key(path);
    if (!read_key(path, key)) throw EMailKeyError("Cannot create the mail key \"" + path + "\".");
    return key;
}

std::string encode_password(const std::string& password, const std::string& dataFolder)
{
    if (password.empty()) return "";
    if (password.size() > kMaxMailPasswordBytes)
        throw std::length_error("The password is longer than " + std::to_string(kMaxMailPasswordBytes) + " bytes.");
    uint8_t block[kMaxMailPasswordBytes] = {};
    std::memcpy(block, password.data(), password.size());
    std::array<uint8_t, 32> key = load_mail_key(dataFolder);
    KeyGuard guard{key};
    aes_context ctx;
    aes_set_key(ctx, key.data(), 256);
    aes_encrypt_buffer(ctx, block, sizeof block, block);
    uint32_t words[8];
    for (int i = 0; i < 8; ++i) words[i] = load_le32(block + 4 * i);
    OPENSSL_cleanse(block, sizeof block);
    std::string text;
    for (int i = 0; i < 8; ++i) text += (i ? " " : "") + std::to_string(words[kWordOfNumber[i]]);
    return text;
}

std::string decode_password(const std::string& text, const std::string& dataFolder)
{
    uint32_t numbers[8];
    if (text.empty() || !parse_numbers(text, numbers)) return "";
    uint8_t block[32];
    for (int i = 0; i < 8; ++i) store_le32(block + 4 * kWordOfNumber[i], numbers[i]);
    std::array<uint8_t, 32> key = existing_mail_key(dataFolder);
    KeyGuard guard{key};
    aes_context ctx;
    aes_set_key(ctx, key.data(), 256);
    aes_decrypt_buffer(ctx, block, sizeof block, block);
    if (!is_password_block(block)) {
        OPENSSL_cleanse(block, sizeof block);
        throw EMailKeyError("The stored mail password was made with another mail key than \"" + key_path(dataFolder) +
                            "\": enter the mail password again.");
    }
    const size_t length = strnlen(reinterpret_cast<const char*>(block), sizeof block);
    std::string password(reinterpret_cast<const char*>(block), length);
    OPENSSL_cleanse(block, sizeof block);
    return password;
}

std::string encode_password(const std::string& password)
{
    return password.empty() ? std::string() : encode_password(password, get_shared_data_path(kDataSubPath));
}

std::string decode_password(const std::string& text)
{
    return text.empty() ? std::string() : decode_password(text, get_shared_data_path(kDataSubPath));
}
