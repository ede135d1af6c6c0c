#pragma once
// Header-only, so the separately loaded libpostrider.so can share it without
// linking the mail library.
#include <algorithm>
#include <cctype>
#include <string>

// Lowered byte by byte as the C locale does, for matching server replies and addresses.
inline std::string lower_text(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
