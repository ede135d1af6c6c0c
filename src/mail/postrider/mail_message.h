#pragma once
// One outgoing message: header values, a plain-text body and at most one file
// attachment, produced as an RFC 5322 / MIME text in bounded pieces.
#include <cstddef>
#include <string>
#include <vector>

namespace postrider {

// The addresses of a "," or ";" separated list, each once (compared without case),
// with a "Name <address>" item reduced to its address.
std::vector<std::string> parse_address_list(const std::string& list);
std::string strip_line_breaks(const std::string& value);

class MailMessage {
public:
    MailMessage() = default;
    ~MailMessage();
    MailMessage(const MailMessage&) = delete;
    MailMessage& operator=(const MailMessage&) = delete;

    void setHeader(const std::string& from, const std::string& to, const std::string& cc, const std::string& subject);
    void setBody(const std::string& body) { body_ = body; }
    bool setAttachment(const std::string& path, std::string& error);

    std::string envelopeFrom() const;
    // To, then Cc: every address once.
    std::vector<std::string> recipients() const;

    // Streaming the message text: rewind, then read until 0; a read error of the
    // attachment makes read return false.
    bool rewind(std::string& error);
    bool read(char* buffer, size_t size, size_t& produced);
    const std::string& readError() const { return readError_; }

private:
    enum class Stage { Head, Attachment, Tail, Done };
    std::string headText() const;
    bool refill();

    std::string from_, to_, cc_, subject_, body_;
    std::string attachmentName_;
    int attachmentFd_ = -1;
    std::string boundary_;

    Stage stage_ = Stage::Done;
    std::string pending_;
    size_t pendingPos_ = 0;
    std::string readError_;
};

}  // namespace postrider
