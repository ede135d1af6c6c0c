/*
 * Turns a C++ source text into tokens in one pass. Tokens walks the characters, skipping blanks,
 * line continuations and comments, and hands everything else to Token, which splits numbers,
 * words, literals and single punctuation characters. Quoted and Raw read a literal to its value,
 * with Escape decoding backslash sequences and Suffix dropping a user-defined suffix. A
 * preprocessor line is bracketed by break tokens, one before its '#' and one at the newline that
 * ends it.
 */
#include "support/source_tokens.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class TLexer {
public:
    explicit TLexer(const std::string& text) : s_(text) {}

    std::vector<TToken> Tokens()
    {
        // True while only blanks and comments have followed the last newline, so a '#' after a
        // comment still opens a directive but a '#' after a token is punctuation.
        bool line_start = true;
        bool directive = false;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '\n') {
                // Breaks come only from open directives, so ordinary lines add no tokens at their
                // end.
                if (directive) Add(TToken::kBreak, "", i_);
                directive = false;
                line_start = true;
                ++i_;
            } else if (c == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') {
                // A backslash-newline is skipped without touching directive or line_start, so a
                // directive continued over several lines is closed by one break only.
                i_ += 2;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++i_;
            } else if (s_.compare(i_, 2, "//") == 0) {
                // Stops at the newline rather than past it, so that newline still closes a
                // directive; std::min turns npos (no newline) into the end.
                i_ = std::min(s_.find('\n', i_), s_.size());
            } else if (s_.compare(i_, 2, "/*") == 0) {
                const size_t end = s_.find("*/", i_ + 2);
                // An unclosed block comment swallows the rest of the text.
                i_ = end == std::string::npos ? s_.size() : end + 2;
            } else {
                if (c == '#' && line_start) {
                    Add(TToken::kBreak, "", i_);
                    directive = true;
                }
                line_start = false;
                Token();
            }
        }
        return tokens_;
    }

private:
    void Add(TToken::TKind kind, std::string text, size_t offset)
    {
        tokens_.push_back({kind, std::move(text), offset});
    }

    void Token()
    {
        const size_t start = i_;
        const char c = s_[i_];
        if (std::isdigit(static_cast<unsigned char>(c))) {  // digit separators are no char literals
            while (i_ < s_.size() && (is_word_char(s_[i_]) || s_[i_] == '.' || s_[i_] == '\'')) ++i_;
            // "1'000" and "0x1F" stay one word; in "1e+5" the sign splits it into "1e", "+" and
            // "5".
            return Add(TToken::kWord, s_.substr(start, i_ - start), start);
        }
        if (is_word_char(c)) {
            while (i_ < s_.size() && is_word_char(s_[i_])) ++i_;
            const std::string word = s_.substr(start, i_ - start);
            const char next = i_ < s_.size() ? s_[i_] : '\0';
            // A prefix directly before the quote belongs to the literal, and the token's offset is
            // that of the prefix.
            if (next == '"' && (word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R"))
                return Raw(start);
            if ((next == '"' || next == '\'') && (word == "L" || word == "u" || word == "U" || word == "u8"))
                return Quoted(start);
            return Add(TToken::kWord, word, start);
        }
        if (c == '"' || c == '\'') return Quoted(start);
        ++i_;
        // Each other character is its own token, so "::" gives two.
        Add(TToken::kPunct, std::string(1, c), start);
    }

    // From the opening quote at i_; a character literal is an operand, not text.
    void Quoted(size_t start)
    {
        const char quote = s_[i_++];
        std::string value;
        // An unclosed literal ends at its line's end.
        while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
            if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
                ++i_;
                // Escape is called with i_ on the character after the backslash and leaves it past
                // the escape.
                value += Escape();
            } else {
                value += s_[i_++];
            }
        }
        ++i_;
        Suffix();
        Add(quote == '"' ? TToken::kLiteral : TToken::kWord, value, start);
    }

    // The character an escape stands for, from the character after its
    // backslash at i_: "\x64elete" is "delete". A control character reads as a
    // blank, and so does a character beyond one byte, which no statement's
    // words hold.
    char Escape()
    {
        const char e = s_[i_];
        unsigned long code = 0;
        if (e == 'x' || e == 'u' || e == 'U') {
            const size_t most = e == 'x' ? std::string::npos : e == 'u' ? 4 : 8;
            const size_t start = ++i_;
            while (i_ < s_.size() && i_ - start < most && std::isxdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            // Only the first eight digits are read, so stoul cannot overflow; "\x" with no digits
            // reads code 0, a blank.
            code = i_ > start ? std::stoul(s_.substr(start, i_ - start).substr(0, 8), nullptr, 16) : 0;
        } else if (e >= '0' && e <= '7') {
            const size_t start = i_;
            while (i_ < s_.size() && i_ - start < 3 && s_[i_] >= '0' && s_[i_] <= '7') ++i_;
            // Up to three octal digits: "\101" is 65, 'A'.
            code = std::stoul(s_.substr(start, i_ - start), nullptr, 8);
        } else {
            ++i_;
            if (std::string_view("abfnrtv").find(e) != std::string_view::npos) return ' ';
            // Named escapes such as \n read as a blank; any other, like \" or \\, stands for its
            // character.
            return e;
        }
        return code < 0x20 || code > 0x7e ? ' ' : static_cast<char>(code);
    }

    // R"delim( ... )delim", from the opening quote at i_.
    void Raw(size_t start)
    {
        const size_t open = s_.find('(', i_);
        if (open == std::string::npos) {
            i_ = s_.size();
            return;
        }
        // R"ab(x)ab" gives the delimiter "ab", the closing sequence )ab" and the value "x".
        const std::string close = ")" + s_.substr(i_ + 1, open - i_ - 1) + "\"";
        const size_t end = s_.find(close, open);
        const size_t stop = end == std::string::npos ? s_.size() : end;
        std::string value = s_.substr(open + 1, stop - open - 1);
        // Line breaks and tabs inside become blanks, as control characters do in Escape.
        std::replace_if(
            value.begin(), value.end(), [](char ch) { return ch == '\n' || ch == '\t' || ch == '\r'; }, ' ');
        i_ = end == std::string::npos ? s_.size() : end + close.size();
        Suffix();
        Add(TToken::kLiteral, value, start);
    }

    void Suffix()  // a user-defined literal's, as in "..."_s
    {
        while (i_ < s_.size() && is_word_char(s_[i_])) ++i_;
    }

    // Holds a reference, so the text must outlive the lexer; source_tokens keeps it for one call.
    const std::string& s_;
    size_t i_ = 0;
    std::vector<TToken> tokens_;
};

}  // namespace

std::vector<TToken> source_tokens(const std::string& text) { return TLexer(text).Tokens(); }
