#pragma once
// Names compared without regard to case, byte by byte as the C locale lowers them.
#include <algorithm>
#include <cctype>
#include <string>

inline std::string lower_text(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
