#include "agent/tool_messages.h"

#include <algorithm>

void TToolMessages::Add(const char* data, size_t size)
{
    const size_t to_head = std::min(size, kShowMax - head_.size());
    head_.append(data, to_head);
    total_ += size;
    tail_.append(data, size);
    // Trimmed now and then rather than on every piece.
    if (tail_.size() > 2 * kShowMax) tail_.erase(0, tail_.size() - kShowMax);
}

std::string TToolMessages::Text() const
{
    if (total_ <= head_.size()) return head_;
    const uint64_t tail_at = total_ - tail_.size();  // where the tail begins in the output
    const auto line_start = [&](size_t p) { return p > 0 ? tail_[p - 1] == '\n' : tail_at == 0; };
    size_t closing = std::string::npos;
    for (size_t p = tail_.rfind("ERROR "); p != std::string::npos && closing == std::string::npos;
         p = p > 0 ? tail_.rfind("ERROR ", p - 1) : std::string::npos)
        if (line_start(p)) closing = p;
    if (closing == std::string::npos) {
        const size_t last = tail_.find_last_not_of('\n');
        const size_t start = last == std::string::npos ? std::string::npos : tail_.rfind('\n', last);
        closing = start == std::string::npos ? 0 : start + 1;
    }
    const uint64_t closing_at = tail_at + closing;
    // A closing message that began within the start is shown whole after it.
    if (closing_at <= head_.size()) return head_ + tail_.substr(static_cast<size_t>(head_.size() - tail_at));
    std::string text = head_;
    if (text.back() != '\n') text += '\n';
    return text + "...\n" + tail_.substr(closing);
}
