#pragma once
// What a dump's text must look like to be whole, wherever the dump lies: a plain
// file, a gzip stream, a set's member after its cipher and gzip, an archive's member.
// The dump tool opens an SQL dump with its header comment ("-- MariaDB dump ..." or
// "-- MySQL dump ...") and ends it with "-- Dump completed"; an XML dump opens with
// "<?xml" and ends with "</mysqldump>". Before the header may stand a byte-order
// mark, blanks (our writer's lead), the sandbox line of newer dump tools and any
// number of warning lines. A dump made without comments has neither end to check.
// The tool never writes a zero byte into SQL text, while an XML dump holds a blob's
// bytes raw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TDumpKind { kSqlWithHeader, kSqlWithoutHeader, kXml };

// The one proof of a dump's text, fed its bytes in order. It keeps only the line it
// is judging and the last bytes, so it adds next to nothing to a read of gigabytes.
class TDumpProof {
public:
    // False once the text showed a fault (Fault() says which); later bytes change nothing.
    bool Feed(const void* data, size_t length);
    // After the last byte: false when the text is not a whole dump.
    bool Finish();
    // Known once the first line past the lead was read, and after Finish.
    TDumpKind Kind() const { return kind_; }
    const std::string& Fault() const { return fault_; }

private:
    void take(const char* data, size_t length);
    size_t take_lead(const char* data, size_t length);
    bool fail(std::string text);

    int64_t offset_ = 0;  // bytes taken so far, the byte-order mark too
    std::string start_;   // the first bytes, until a byte-order mark can be told
    bool started_ = false;
    bool inLead_ = true;
    bool skipLine_ = false;  // the lead line being read is known: skip to its end
    std::string line_;       // the first bytes of the line being judged
    bool blank_ = true;
    std::string tail_;
    TDumpKind kind_ = TDumpKind::kSqlWithoutHeader;
    bool finished_ = false;
    std::string fault_;
};
