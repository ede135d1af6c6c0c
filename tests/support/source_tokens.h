#pragma once
// A C++ source text as tokens, for the tests that read src/ as the compiler
// reads it: comments dropped, string literals of every form (prefixes, raw
// strings, suffixes) read to their value, a preprocessor line closed by a break.
#include <string>
#include <vector>

struct TToken {
    enum TKind { kLiteral, kWord, kPunct, kBreak } kind;
    std::string text;  // a literal's value, escapes read
    size_t offset;
};

std::vector<TToken> source_tokens(const std::string& text);
