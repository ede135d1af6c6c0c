#pragma once
// The stored form of mail-account passwords: eight unsigned numbers, the
// little-endian words w1..w8 of the AES-256 (ECB) encryption of the zero-filled
// 32-byte password block, written in the order w1 w2 w3 w4 w5 w7 w6 w8.
// The key is a random 32-byte file in the data folder, made by the first encoding
// and shared by every program on the machine; it travels with the catalogue.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

class EMailKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kMailKeyFileName = "mailkey.dat";

// Reads the key file of the folder, creating it (mode 0660) when it does not exist.
// Raises EMailKeyError when it cannot be read or made, or does not hold 32 bytes.
std::array<uint8_t, 32> load_mail_key(const std::string& dataFolder);

// With the key of the programs' data folder; these raise EMailKeyError like load_mail_key.
std::string encode_password(const std::string& password);
std::string decode_password(const std::string& text);

// The most a stored password holds; editors refuse longer ones before saving.
inline constexpr size_t kMaxMailPasswordBytes = 32;

// "" for "". A password of more than 32 bytes throws std::length_error: cut
// short, it would no longer log in and nobody would know why.
std::string encode_password(const std::string& password, const std::string& dataFolder);
// "" for anything but exactly eight unsigned 32-bit decimal numbers. Never makes a
// key: EMailKeyError, whose text asks for the password again, when the key file is
// missing or the text was made under another key, which shows as a block that is
// not UTF-8 text padded with zero bytes (the editors store nothing else).
std::string decode_password(const std::string& text, const std::string& dataFolder);
