/*
 * Declares the SMTP sender. A caller sets the server and account, then connects, sends messages
 * and disconnects. noteServerReply and readMessage are public only so that curl's C callbacks can
 * reach them through the user pointer.
 */
#pragma once
// One SMTP conversation over libcurl: connect (greeting, TLS, login), send, quit.
#include <string>

// Matches curl's own typedef, so this header needs no curl include.
typedef void CURL;

namespace postrider {

class MailMessage;

class MailSender {
public:
    MailSender() = default;
    ~MailSender();
    MailSender(const MailSender&) = delete;
    MailSender& operator=(const MailSender&) = delete;

    void setServer(const std::string& server, int port);
    void setAccount(bool authentication, bool ssl, const std::string& account, const std::string& password);

    bool connect(std::string& error);
    bool send(MailMessage& message, std::string& error);
    bool disconnect(std::string& error);

    // Used by curl's callbacks.
    void noteServerReply(const char* data, size_t size);
    size_t readMessage(char* buffer, size_t size);

private:
    bool prepare(std::string& error);
    bool perform(std::string& error);
    // True while a login is required but no 235 reply has been seen.
    bool loginMissing() const { return authentication_ && !loggedIn_; }

    std::string server_;
    int port_ = 25;
    bool authentication_ = false;
    bool ssl_ = false;
    std::string account_, password_;

    CURL* curl_ = nullptr;
    char curlError_[256] = {};
    std::string lastReply_;
    std::string partialReply_;
    bool loggedIn_ = false;
    MailMessage* uploading_ = nullptr;
    std::string uploadError_;
};

}  // namespace postrider
