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
// Kept of a line that begins with "USE": the statement and a database name.
constexpr size_t kUseLineMax = 256;
// Lines past the lead in which a dump tool's header is still looked for: enough for
// what people and scripts put on top of a dump, few enough that a file without
// comments is not searched through.
constexpr int kOpeningLines = 16;

bool starts_with(std::string_view text, std::string_view prefix, bool anyCase = false)
{
    if (text.size() < prefix.size()) return false;
    const std::string_view start = text.substr(0, prefix.size());
    return anyCase ? same_text_nocase(std::string(start), std::string(prefix)) : start == prefix;
}

bool is_blank(char c) { return kBlanks.find(c) != std::string_view::npos; }

// What the dump tools write to their error output, which a dump made with "2>&1"
// holds before its first line: their name, or a warning ("Warning" as the restore
// has always taken it, "warning:" in any case as the tools write it).
bool is_tool_message(std::string_view line)
{
    return starts_with(line, "mysqldump:", true) || starts_with(line, "mariadb-dump:", true) ||
           starts_with(line, "Warning") || starts_with(line, "warning:", true);
}

// Lines the tool reads as they stand: the sandbox line of newer dump tools, and a
// warning our writer made a comment of.
bool is_lead_comment(std::string_view line)
{
    return starts_with(line, "/*M!999999") || starts_with(line, "-- Warning", true);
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

TDumpLead::TLine TDumpLead::Read(const char* data, size_t length, size_t& at)
{
    if (judged_) {
        line_.clear();
        judged_ = false;
    }
    heldFrom_ = at;
    while (inLead_ && at < length) {
        if (skipLine_) {
            const void* end = std::memchr(data + at, '\n', length - at);
            if (end == nullptr) {
                at = length;
                return TLine::kNone;
            }
            at = static_cast<size_t>(static_cast<const char*>(end) - data) + 1;
            skipLine_ = false;
            continue;
        }
        if (atStart_) {
            // Only the very first bytes can be a byte-order mark; they wait until it is told.
            while (at < length && line_.size() < kByteOrderMark.size() && data[at] == kByteOrderMark[line_.size()])
                line_.push_back(data[at++]);
            if (line_.size() == kByteOrderMark.size()) {
                atStart_ = false;
                judged_ = true;
                return TLine::kLead;
            }
            if (at == length) return TLine::kNone;
            atStart_ = false;  // what was kept begins the first line
        }
        if (line_.empty()) {
            while (at < length && is_blank(data[at])) ++at;
            if (at == length) return TLine::kNone;
            heldFrom_ = at;
        }
        const size_t probe = std::min(kLineProbe - std::min(kLineProbe, line_.size()), length - at);
        const void* end = std::memchr(data + at, '\n', probe);
        const size_t upto = end ? static_cast<size_t>(static_cast<const char*>(end) - data) : at + probe;
        line_.append(data + at, upto - at);
        at = upto;
        if (end == nullptr && line_.size() < kLineProbe) return TLine::kNone;  // the line goes on
        return judge();
    }
    return TLine::kNone;
}

TDumpLead::TLine TDumpLead::End()
{
    if (!inLead_ || !Holding()) return TLine::kNone;
    atStart_ = false;
    return judge();
}

void TDumpLead::ReadOn()
{
    if (inLead_ || !judged_) return;
    inLead_ = true;
    skipLine_ = true;
}

TDumpLead::TLine TDumpLead::judge()
{
    judged_ = true;
    const bool message = is_tool_message(line_);
    if (message || is_lead_comment(line_)) {
        skipLine_ = true;
        return message ? TLine::kMessage : TLine::kLead;
    }
    inLead_ = false;
    return TLine::kFirst;
}

void TDumpUse::Feed(const char* data, size_t length)
{
    size_t at = 0;
    while (!found_ && at < length) {
        if (lineStart_) {
            lineStart_ = false;
            keeping_ = true;
            line_.clear();
        }
        const void* end = std::memchr(data + at, '\n', length - at);
        const size_t upto = end ? static_cast<size_t>(static_cast<const char*>(end) - data) : length;
        if (keeping_) {
            if (line_.empty())
                while (at < upto && (data[at] == ' ' || data[at] == '\t')) ++at;
            line_.append(data + at, std::min(upto - at, kUseLineMax - line_.size()));
            // Only a line that begins with the statement is kept to its end.
            if (line_.size() >= 4 && !starts_with(line_, "use", true)) keeping_ = false;
            if (line_.size() >= 4 && !is_blank(line_[3]) && line_[3] != '`') keeping_ = false;
            if (keeping_ && (end != nullptr || line_.size() == kUseLineMax)) judge();
            if (end != nullptr) keeping_ = false;
        }
        if (end == nullptr) return;
        at = upto + 1;
        lineStart_ = true;
    }
}

void TDumpUse::Finish()
{
    if (keeping_ && !found_) judge();
    keeping_ = false;
}

void TDumpUse::judge()
{
    keeping_ = false;
    if (line_.size() < 4 || !starts_with(line_, "use", true)) return;
    size_t at = 3;
    while (at < line_.size() && is_blank(line_[at])) ++at;
    std::string name;
    if (at < line_.size() && line_[at] == '`') {
        // A quoted name doubles the quotes it holds.
        for (++at; at < line_.size(); ++at) {
            if (line_[at] == '`' && (at + 1 >= line_.size() || line_[at + 1] != '`')) break;
            if (line_[at] == '`') ++at;
            name += line_[at];
        }
    } else {
        while (at < line_.size() && !is_blank(line_[at]) && line_[at] != ';') name += line_[at++];
    }
    if (name.empty()) return;
    found_ = true;
    database_ = std::move(name);
}

bool TDumpProof::fail(std::string text)
{
    if (fault_.empty()) fault_ = std::move(text);
    return false;
}

bool TDumpProof::Feed(const void* data, size_t length)
{
    if (!fault_.empty() || finished_) return fault_.empty();
    if (length == 0) return true;
    const char* bytes = static_cast<const char*>(data);
    const std::string_view piece(bytes, length);
    blank_ = blank_ && dump_is_blank(piece);
    tail_.append(piece.substr(piece.size() > kTailSize ? piece.size() - kTailSize : 0));
    if (tail_.size() > 2 * kTailSize) tail_.erase(0, tail_.size() - kTailSize);
    // A zero byte before the dump's first line is damage whatever the kind; past it,
    // in SQL only.
    use_.Feed(bytes, length);
    const size_t lead = lead_.InLead() ? take_lead(bytes, length) : 0;
    const size_t checked = kind_ == TDumpKind::kXml ? lead : length;
    const void* zero = checked > 0 ? std::memchr(bytes, 0, checked) : nullptr;
    if (zero != nullptr)
        fail("a zero byte at offset " + std::to_string(offset_ + (static_cast<const char*>(zero) - bytes)) +
             ", which no SQL dump holds");
    offset_ += static_cast<int64_t>(length);
    return fault_.empty();
}

// Reads the opening lines until one tells the kind: a header, or the last line
// looked at. Returns how many of the bytes were read before the kind was known.
size_t TDumpProof::take_lead(const char* data, size_t length)
{
    size_t at = 0;
    while (at < length) {
        if (lead_.Read(data, length, at) != TDumpLead::TLine::kFirst) continue;
        ++firstLines_;
        kind_ = kind_of_line(lead_.Line());
        if (kind_ != TDumpKind::kSqlWithoutHeader || firstLines_ >= kOpeningLines) return at;
        lead_.ReadOn();
    }
    return length;
}

bool TDumpProof::Finish()
{
    if (finished_) return fault_.empty();
    finished_ = true;
    use_.Finish();
    if (!fault_.empty()) return false;
    if (blank_) return fail("the backup is empty");
    if (lead_.InLead()) {
        if (lead_.End() == TDumpLead::TLine::kFirst) {
            ++firstLines_;
            kind_ = kind_of_line(lead_.Line());
        }
        if (firstLines_ == 0) return fail("the backup holds no dump, only the lines before one");
    }
    const std::string end = dump_end_fault(kind_, tail_);
    return end.empty() || fail(end);
}

bool TDumpLeadComments::put_line(TDumpLead::TLine line, const TPut& put) const
{
    if (line == TDumpLead::TLine::kNone) return true;
    if (line == TDumpLead::TLine::kMessage && !put("-- ", 3)) return false;
    return put(lead_.Line().data(), lead_.Line().size());
}

bool TDumpLeadComments::Pass(const void* data, size_t length, const TPut& put)
{
    const char* bytes = static_cast<const char*>(data);
    size_t at = 0;
    while (lead_.InLead() && at < length) {
        const size_t from = at;
        const TDumpLead::TLine line = lead_.Read(bytes, length, at);
        // What was read before the kept bytes goes on as it stands.
        const size_t upto = line != TDumpLead::TLine::kNone || lead_.Holding() ? lead_.HeldFrom() : at;
        if (upto > from && !put(bytes + from, upto - from)) return false;
        if (!put_line(line, put)) return false;
    }
    return at == length || put(bytes + at, length - at);
}

bool TDumpLeadComments::Finish(const TPut& put) { return put_line(lead_.End(), put); }
