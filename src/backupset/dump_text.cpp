#include "backupset/dump_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/text_utils.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Long enough for the longest opening judged ("-- MariaDB dump").
constexpr size_t kLineProbe = 16;
constexpr size_t kTailSize = 256;  // holds the last line and what follows it

bool starts_with(std::string_view text, std::string_view prefix, bool anyCase = false)
{
    if (text.size() < prefix.size()) return false;
    const std::string_view start = text.substr(0, prefix.size());
    return anyCase ? same_text_nocase(std::string(start), std::string(prefix)) : start == prefix;
}

bool is_blank(char c) { return kBlanks.find(c) != std::string_view::npos; }

// Lines the dump tool or our writer may put before the header comment: the sandbox
// line of newer dump tools, and a warning, which the restore makes a comment of
// when it begins the dump as the tool writes it ("Warning", in that case).
bool is_lead_line(std::string_view line)
{
    return starts_with(line, "/*M!999999") || starts_with(line, "-- Warning", true) || starts_with(line, "Warning");
}

TDumpKind kind_of_line(std::string_view line)
{
    if (starts_with(line, "<?xml") || starts_with(line, "<mysqldump")) return TDumpKind::kXml;
    if (starts_with(line, "-- MariaDB dump") || starts_with(line, "-- MySQL dump")) return TDumpKind::kSqlWithHeader;
    return TDumpKind::kSqlWithoutHeader;
}

bool dump_is_blank(std::string_view text) { return text.find_first_not_of(kBlanks) == std::string_view::npos; }

// "" when a dump of the kind may end with these last bytes, else why it is not whole.
std::string dump_end_fault(TDumpKind kind, std::string_view text)
{
    const size_t last = text.find_last_not_of(kBlanks);
    const std::string_view body = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    switch (kind) {
    case TDumpKind::kSqlWithoutHeader: return "";
    case TDumpKind::kXml:
        if (body.size() >= 12 && body.substr(body.size() - 12) == "</mysqldump>") return "";
        return "the XML dump ends without its closing </mysqldump>";
    case TDumpKind::kSqlWithHeader: {
        const size_t lineStart = body.rfind('\n');
        const std::string_view line = lineStart == std::string_view::npos ? body : body.substr(lineStart + 1);
        if (starts_with(line, "-- Dump completed")) return "";
        return "the dump ends without its \"-- Dump completed\" line";
    }
    }
    return "";
}

}  // namespace

bool TDumpProof::fail(std::string text)
{
    if (fault_.empty()) fault_ = std::move(text);
    return false;
}

bool TDumpProof::Feed(const void* data, size_t length)
{
    if (!fault_.empty() || finished_) return fault_.empty();
    const char* bytes = static_cast<const char*>(data);
    if (!started_) {
        const size_t n = std::min(length, kByteOrderMark.size() - start_.size());
        start_.append(bytes, n);
        bytes += n;
        length -= n;
        if (start_.size() < kByteOrderMark.size()) return true;
        started_ = true;
        if (start_ == kByteOrderMark)
            offset_ += static_cast<int64_t>(start_.size());
        else
            take(start_.data(), start_.size());
    }
    take(bytes, length);
    return fault_.empty();
}

void TDumpProof::take(const char* data, size_t length)
{
    if (length == 0 || !fault_.empty()) return;
    const std::string_view piece(data, length);
    blank_ = blank_ && dump_is_blank(piece);
    tail_.append(piece.substr(piece.size() > kTailSize ? piece.size() - kTailSize : 0));
    if (tail_.size() > 2 * kTailSize) tail_.erase(0, tail_.size() - kTailSize);
    // A zero byte before the dump's first line is damage whatever the kind; past it,
    // in SQL only.
    const size_t lead = inLead_ ? take_lead(data, length) : 0;
    const size_t checked = kind_ == TDumpKind::kXml ? lead : length;
    const void* zero = checked > 0 ? std::memchr(data, 0, checked) : nullptr;
    if (zero != nullptr)
        fail("a zero byte at offset " + std::to_string(offset_ + (static_cast<const char*>(zero) - data)) +
             ", which no SQL dump holds");
    offset_ += static_cast<int64_t>(length);
}

// Reads lead lines until the first line of the dump itself, which tells the kind.
// Returns how many of the bytes were read before the kind was known.
size_t TDumpProof::take_lead(const char* data, size_t length)
{
    size_t at = 0;
    while (at < length) {
        if (skipLine_) {
            const void* end = std::memchr(data + at, '\n', length - at);
            if (end == nullptr) return length;
            at = static_cast<size_t>(static_cast<const char*>(end) - data) + 1;
            skipLine_ = false;
            continue;
        }
        if (line_.empty()) {
            while (at < length && is_blank(data[at])) ++at;
            if (at == length) return length;
        }
        const size_t probe = std::min(kLineProbe - line_.size(), length - at);
        const void* end = std::memchr(data + at, '\n', probe);
        const size_t upto = end ? static_cast<size_t>(static_cast<const char*>(end) - data) : at + probe;
        line_.append(data + at, upto - at);
        at = upto;
        if (end == nullptr && line_.size() < kLineProbe) return length;  // the line goes on
        if (is_lead_line(line_)) {
            line_.clear();
            if (end != nullptr)
                ++at;
            else
                skipLine_ = true;
            continue;
        }
        kind_ = kind_of_line(line_);
        inLead_ = false;
        return at;
    }
    return length;
}

bool TDumpProof::Finish()
{
    if (finished_) return fault_.empty();
    finished_ = true;
    if (!started_) {
        started_ = true;
        take(start_.data(), start_.size());
    }
    if (!fault_.empty()) return false;
    if (blank_) return fail("the backup is empty");
    if (inLead_) {
        if (line_.empty() || is_lead_line(line_)) return fail("the backup holds no dump, only the lines before one");
        kind_ = kind_of_line(line_);
        inLead_ = false;
    }
    const std::string end = dump_end_fault(kind_, tail_);
    return end.empty() || fail(end);
}
