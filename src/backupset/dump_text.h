#pragma once
// What a dump's text must look like to be whole, wherever the dump lies: a plain
// file, a gzip stream, a set's member after its cipher and gzip, an archive's member.
// The dump tool opens an SQL dump with its header comment ("-- MariaDB dump ..." or
// "-- MySQL dump ...") and ends it with "-- Dump completed"; an XML dump opens with
// "<?xml" and ends with "</mysqldump>". Before the header may stand a byte-order
// mark, blanks (our writer's lead), the sandbox line of newer dump tools, warning
// comments, and the dump tools' own messages that a dump made with "2>&1" holds
// ("mysqldump: [Warning] ...", "mariadb-dump: ...", "warning: ..."), any number of
// each, and a few lines people put on top of a dump ("SET NAMES ...;", a comment):
// a header in the opening lines makes the text a dump, whatever stands before it.
// A dump made without comments has neither end to check. The tool never writes a
// zero byte into SQL text, while an XML dump holds a blob's bytes raw.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class TDumpKind { kSqlWithHeader, kSqlWithoutHeader, kXml };

// The lines before a dump's first line, read as they come in pieces of any size: the
// blanks between them are skipped, each line is judged by its first bytes, which are
// kept until it is, and the rest of a line before the dump is skipped.
class TDumpLead {
public:
    enum class TLine {
        kNone,     // the bytes ended before a line was judged
        kLead,     // a byte-order mark, the sandbox line or a comment: the tool reads it as it stands
        kMessage,  // one of the dump tools' own messages, which the tool must read as a comment
        kFirst,    // the dump's first line: the lead ends here
    };
    // Reads `data` from `at` until a line is judged or the bytes end; `at` moves past
    // what was read. The first bytes of a judged line are Line(), kept from where
    // HeldFrom() says in this piece (0 when they began in an earlier one).
    TLine Read(const char* data, size_t length, size_t& at);
    // After the last byte: judges a line whose first bytes are still kept.
    TLine End();
    // Reads on past the first line judged last, as one more line before the dump.
    void ReadOn();
    bool InLead() const { return inLead_; }
    // Bytes of a line not judged yet are kept, not read past.
    bool Holding() const { return !judged_ && !line_.empty(); }
    const std::string& Line() const { return line_; }
    size_t HeldFrom() const { return heldFrom_; }

private:
    TLine judge();

    bool atStart_ = true;  // a byte-order mark may still come
    bool inLead_ = true;
    bool skipLine_ = false;  // the lead line judged last is read to its end unkept
    bool judged_ = false;
    std::string line_;
    size_t heldFrom_ = 0;
};

// The database a dump's first "USE" statement names, which the `mysql` tool then
// restores into whatever database it was started with. Only lines that begin with
// the statement are read, the dump tool's "USE `name`;" among them.
class TDumpUse {
public:
    void Feed(const char* data, size_t length);
    // After the last byte: a statement without its line end still counts.
    void Finish();
    // Empty when no line names a database.
    const std::string& Database() const { return database_; }

private:
    void judge();

    bool lineStart_ = true;
    bool keeping_ = false;  // the line's first bytes are kept until it is judged
    std::string line_;
    bool found_ = false;
    std::string database_;
};

// The one proof of a dump's text, fed its bytes in order. It keeps only the line it
// is judging and the last bytes, so it adds next to nothing to a read of gigabytes.
class TDumpProof {
public:
    // False once the text showed a fault (Fault() says which); later bytes change nothing.
    bool Feed(const void* data, size_t length);
    // After the last byte: false when the text is not a whole dump.
    bool Finish();
    // Known once a header was read, and after Finish.
    TDumpKind Kind() const { return kind_; }
    const std::string& Fault() const { return fault_; }
    // The database the dump's own "USE" names, known at the end; empty for none.
    const std::string& NamedDatabase() const { return use_.Database(); }

private:
    size_t take_lead(const char* data, size_t length);
    bool fail(std::string text);

    int64_t offset_ = 0;  // bytes taken so far
    TDumpLead lead_;
    int firstLines_ = 0;  // lines past the lead read without a header
    TDumpUse use_;
    bool blank_ = true;
    std::string tail_;
    TDumpKind kind_ = TDumpKind::kSqlWithoutHeader;
    bool finished_ = false;
    std::string fault_;
};

// A dump on its way into the `mysql` tool, with the dump tools' own messages before
// its first line made comments ("-- " before each), as the tool must read them. The
// first bytes of a line wait until the line is judged.
class TDumpLeadComments {
public:
    // Takes each piece to hand on, in order; false ends the passing.
    using TPut = std::function<bool(const char* data, size_t length)>;
    // False when `put` refused a piece.
    bool Pass(const void* data, size_t length, const TPut& put);
    // After the last byte: hands on what still waits.
    bool Finish(const TPut& put);

private:
    bool put_line(TDumpLead::TLine line, const TPut& put) const;

    TDumpLead lead_;
};
