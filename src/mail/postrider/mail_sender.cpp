/*
 * Sends MailMessage objects over SMTP through one libcurl easy handle. prepare builds the handle
 * once from the server and account settings. connect runs a NOOP so that greeting, TLS and login
 * happen up front. send sets the envelope and recipients and uploads the message, which curl pulls
 * through read_callback into readMessage and MailMessage::read. Server replies arrive at
 * noteServerReply through the verbose debug callback, which records the last reply and whether a
 * 235 answer has come since the last 220. disconnect drops the handle, so the next call prepares a
 * new one.
 */
#include "mail/postrider/mail_sender.h"

#include "mail/postrider/mail_message.h"

#include <curl/curl.h>

#include <cstring>

namespace postrider {
namespace {

// With ssl, port 465 uses smtps, which is TLS from the first byte; any other port with ssl
// requires STARTTLS.
const long kSmtpsPort = 465;

int debug_callback(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    // curl passes SMTP server responses as incoming header data; every other kind of verbose
    // output is ignored.
    if (type == CURLINFO_HEADER_IN) static_cast<MailSender*>(self)->noteServerReply(data, size);
    return 0;
}

size_t read_callback(char* buffer, size_t size, size_t count, void* self)
{
    // size * count is the room curl offers in buffer.
    return static_cast<MailSender*>(self)->readMessage(buffer, size * count);
}

// Claims every byte, since returning a short count would make curl abort the transfer.
size_t discard_callback(char*, size_t size, size_t count, void*) { return size * count; }

void wipe(std::string& secret)
{
    // clear keeps the buffer, so the bytes are overwritten first to avoid leaving the old password
    // in memory.
    if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace

MailSender::~MailSender()
{
    if (curl_) curl_easy_cleanup(curl_);
    wipe(password_);
}

void MailSender::setServer(const std::string& server, int port)
{
    server_ = strip_line_breaks(server);
    port_ = port;
}

void MailSender::setAccount(bool authentication, bool ssl, const std::string& account, const std::string& password)
{
    authentication_ = authentication;
    ssl_ = ssl;
    account_ = account;
    // A handle that is already prepared keeps the login it was given until disconnect.
    wipe(password_);
    password_ = password;
}

void MailSender::noteServerReply(const char* data, size_t size)
{
    partialReply_.append(data, size);
    size_t end;
    // Pieces can end mid-line, so text waits in partialReply_ until a LF arrives. For example
    // "250-SIZE\r\n250 OK\r\n" leaves lastReply_ as "250 OK".
    while ((end = partialReply_.find('\n')) != std::string::npos) {
        std::string line = partialReply_.substr(0, end);
        partialReply_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        lastReply_ = line;
        // A greeting or a STARTTLS go-ahead starts a session that has not logged in.
        if (line.compare(0, 3, "220") == 0) loggedIn_ = false;
        // 235: the server accepted the login.
        if (line.compare(0, 4, "235 ") == 0 || line == "235") loggedIn_ = true;
    }
}

size_t MailSender::readMessage(char* buffer, size_t size)
{
    // curl sends without logging in when the server offers no AUTH; no byte of
    // the message leaves before the login is confirmed.
    if (!uploading_ || loginMissing()) {
        uploadError_ = "The mail server did not accept a login (it offers no AUTH)";
        return CURL_READFUNC_ABORT;
    }
    size_t produced = 0;
    // A failed attachment read aborts the upload, and the message's own error text is what perform
    // reports.
    if (!uploading_->read(buffer, size, produced)) {
        uploadError_ = uploading_->readError();
        return CURL_READFUNC_ABORT;
    }
    return produced;
}

bool MailSender::prepare(std::string& error)
{
    // Runs only once per handle, so settings changed later apply only after disconnect.
    if (curl_) return true;
    curl_ = curl_easy_init();
    if (!curl_) {
        error = "Cannot start the mail client";
        return false;
    }
    CURLU* url = curl_url();
    bool tlsFromStart = ssl_ && port_ == kSmtpsPort;
    std::string port = std::to_string(port_);
    // The server text goes in as a host only, so it cannot change the scheme or path.
    bool ok = url && curl_url_set(url, CURLUPART_SCHEME, tlsFromStart ? "smtps" : "smtp", 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_HOST, server_.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK;
    char* text = nullptr;
    // curl assembles the URL text from the parts it accepted.
    if (ok) ok = curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK;
    if (ok) curl_easy_setopt(curl_, CURLOPT_URL, text);
    curl_free(text);
    curl_url_cleanup(url);
    // Rejects an empty host or a port outside 1 to 65535, and shows the port as text in the
    // message.
    if (!ok || server_.empty() || port_ <= 0 || port_ > 65535) {
        error = "Invalid mail server address : " + server_ + ":" + port;
        return false;
    }
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    // curl writes its detailed message into this 256-byte buffer, which is the size curl requires.
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, curlError_);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that stays below 1 byte per second for 120 seconds is aborted.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, 120L);
    // Verbose mode is what makes curl call the debug callback, which is the only source of server
    // replies here.
    curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, debug_callback);
    curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, discard_callback);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, read_callback);
    curl_easy_setopt(curl_, CURLOPT_READDATA, this);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    // CURLUSESSL_ALL makes STARTTLS mandatory, so the transfer fails rather than continue in plain
    // text.
    if (ssl_ && !tlsFromStart) curl_easy_setopt(curl_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (authentication_) {
        curl_easy_setopt(curl_, CURLOPT_USERNAME, account_.c_str());
        curl_easy_setopt(curl_, CURLOPT_PASSWORD, password_.c_str());
    }
    return true;
}

bool MailSender::perform(std::string& error)
{
    // Per-call state is reset so that a previous transfer's errors and replies cannot enter this
    // call's message.
    curlError_[0] = '\0';
    lastReply_.clear();
    partialReply_.clear();
    uploadError_.clear();
    CURLcode rc = curl_easy_perform(curl_);
    if (rc == CURLE_OK) return true;
    // The upload's own error comes first, then curl's detailed text, and then the generic text for
    // the code.
    if (!uploadError_.empty())
        error = uploadError_;
    else
        error = curlError_[0] ? curlError_ : curl_easy_strerror(rc);
    // The server's own words carry what users and callers act on.
    if (!lastReply_.empty()) error += " : " + lastReply_;
    return false;
}

bool MailSender::connect(std::string& error)
{
    if (!prepare(error)) return false;
    // A NOOP runs the greeting, TLS and login and leaves the connection open for the send.
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    // With no upload and no recipients, curl sends the custom command as the whole request.
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
    bool ok = perform(error);
    // The custom request is cleared afterwards so that send performs a normal mail transfer.
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    // A login was required but no 235 reply came, which means curl went ahead without AUTH.
    if (ok && loginMissing()) {
        error = "The mail server offers no login (AUTH), so the account cannot be used";
        ok = false;
    }
    return ok;
}

bool MailSender::send(MailMessage& message, std::string& error)
{
    if (!prepare(error)) return false;
    std::string from = message.envelopeFrom();
    auto recipients = message.recipients();
    if (recipients.empty()) {
        error = "No recipient";
        return false;
    }
    // rewind runs before the list is built, so its failure needs no cleanup.
    if (!message.rewind(error)) return false;
    curl_slist* list = nullptr;
    for (const auto& r : recipients) {
        // Each address is wrapped in angle brackets. curl_slist_append returns null on failure and
        // leaves the list intact, so the list is freed here.
        curl_slist* next = curl_slist_append(list, ("<" + r + ">").c_str());
        if (!next) {
            curl_slist_free_all(list);
            error = "Out of memory";
            return false;
        }
        list = next;
    }
    std::string envelopeFrom = "<" + from + ">";
    curl_easy_setopt(curl_, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
    // curl keeps the list pointer rather than a copy, so the option is unset before the list is
    // freed below.
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, list);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    // uploading_ is set only around perform, so readMessage refuses to produce data at any other
    // time.
    uploading_ = &message;
    bool ok = perform(error);
    uploading_ = nullptr;
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_slist_free_all(list);
    return ok;
}

// Always returns true. The next prepare makes a fresh handle, and loggedIn_ starts out false for
// it.
bool MailSender::disconnect(std::string&)
{
    // Cleaning up the handle says QUIT on the open connection.
    if (curl_) curl_easy_cleanup(curl_);
    curl_ = nullptr;
    loggedIn_ = false;
    return true;
}

}  // namespace postrider
