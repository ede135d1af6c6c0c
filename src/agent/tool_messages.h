#pragma once
// What the mysql tool writes to its error output, kept in bounded memory for the
// job log. The tool echoes the whole statement it failed on before its own message,
// a megabyte for a large extended INSERT: the start of the output and its closing
// message are kept, not what lies between.
#include <cstddef>
#include <cstdint>
#include <string>

class TToolMessages {
public:
    // How much of the output's start is shown, and of its end is searched for the
    // closing message.
    static constexpr size_t kShowMax = 1024;

    void Add(const char* data, size_t size);
    // All of it when it fits in kShowMax bytes; otherwise its start and, after a
    // line "..." for what was left out, its closing message: from its last line
    // that begins with "ERROR " (the tool's message may run over several lines), or
    // its last line when none does.
    std::string Text() const;

private:
    std::string head_;
    std::string tail_;  // the output's last bytes, at least kShowMax of them (all when fewer)
    uint64_t total_ = 0;
};
