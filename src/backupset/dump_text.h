#pragma once
// What a plain dump file must look like to be whole. The dump tool opens an SQL dump
// with its header comment ("-- MariaDB dump ..." or "-- MySQL dump ...", after the
// sandbox line and the writer's three blanks) and ends it with "-- Dump completed";
// an XML dump opens with "<?xml" and ends with "</mysqldump>". A dump made without
// comments has neither end to check. The tool never writes a zero byte into SQL
// text, while an XML dump holds a blob's bytes raw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TDumpKind { kSqlWithHeader, kSqlWithoutHeader, kXml };

// The kind, from the first bytes of the file (a few KiB are plenty).
TDumpKind dump_kind_of(const std::string& head);

// "" when a dump of the kind may end with these last bytes, else why it is not whole.
std::string dump_end_fault(TDumpKind kind, const std::string& tail);

// The first zero byte of the block in SQL text, or npos; XML may hold them.
size_t dump_zero_byte(TDumpKind kind, const void* data, size_t length);

// Whether the text is nothing but blanks and line ends.
bool dump_is_blank(std::string_view text);
