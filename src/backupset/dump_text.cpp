#include "backupset/dump_text.h"

#include <cstring>
#include <string_view>

#include "platform/text_utils.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

bool starts_with(std::string_view text, std::string_view prefix, bool anyCase = false)
{
    if (text.size() < prefix.size()) return false;
    const std::string_view start = text.substr(0, prefix.size());
    return anyCase ? same_text_nocase(std::string(start), std::string(prefix)) : start == prefix;
}

// Lines the dump tool or our writer may put before the header comment: the sandbox
// line of newer dump tools, and a warning the writer made a comment of.
bool is_lead_line(std::string_view line)
{
    return starts_with(line, "/*M!999999") || starts_with(line, "-- Warning", true) ||
           starts_with(line, "Warning", true);
}

}  // namespace

TDumpKind dump_kind_of(const std::string& head)
{
    const std::string_view text(head);
    std::string_view line;
    for (size_t at = 0;;) {
        at = text.find_first_not_of(kBlanks, at);
        if (at == std::string_view::npos) return TDumpKind::kSqlWithoutHeader;
        const size_t end = text.find('\n', at);
        line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!is_lead_line(line) || end == std::string_view::npos) break;
        at = end + 1;
    }
    if (starts_with(line, "<?xml") || starts_with(line, "<mysqldump")) return TDumpKind::kXml;
    if (starts_with(line, "-- MariaDB dump") || starts_with(line, "-- MySQL dump")) return TDumpKind::kSqlWithHeader;
    return TDumpKind::kSqlWithoutHeader;
}

std::string dump_end_fault(TDumpKind kind, const std::string& tail)
{
    const std::string_view text(tail);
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

size_t dump_zero_byte(TDumpKind kind, const void* data, size_t length)
{
    if (kind == TDumpKind::kXml || length == 0) return std::string::npos;
    const void* zero = std::memchr(data, 0, length);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - static_cast<const char*>(data))
                : std::string::npos;
}

bool dump_is_blank(std::string_view text) { return text.find_first_not_of(kBlanks) == std::string::npos; }
