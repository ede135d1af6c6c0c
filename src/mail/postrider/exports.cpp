// The C interface of libpostrider.so over MailMessage and MailSender.
#include "mail/postrider/mail_message.h"
#include "mail/postrider/mail_sender.h"
#include "mail/postrider_api.h"

#include <cstring>
#include <new>
#include <string>

// Exports each function as an unmangled C symbol with default visibility, whatever visibility the
// library's other symbols have.
#define POSTRIDER_EXPORT extern "C" __attribute__((visibility("default")))

// Callers hold only pointers to these wrappers, never the C++ objects inside them.
struct postrider_message {
    postrider::MailMessage message;
};

struct postrider_sender {
    postrider::MailSender sender;
};

namespace {

// A null C string reads as empty, so setters pass on whatever the caller gave.
std::string text(const char* value) { return value ? value : ""; }

void put_error(char* buffer, const std::string& error)
{
    if (!buffer) return;
    // At most POSTRIDER_ERROR_SIZE - 1 bytes are copied, then a terminator, so a longer text is
    // cut short but still ends properly.
    size_t n = std::min(error.size(), static_cast<size_t>(POSTRIDER_ERROR_SIZE - 1));
    memcpy(buffer, error.data(), n);
    buffer[n] = '\0';
}

// Nothing may unwind into a caller that only knows C.
template <class F>
int guarded(char* error, F&& f)
{
    try {
        std::string message;
        bool ok = f(message);
        // On success the buffer is set to an empty string, so the caller does not read an earlier
        // error.
        put_error(error, ok ? std::string() : message);
        return ok ? 1 : 0;
    } catch (const std::exception& e) {
        put_error(error, e.what());
    } catch (...) {
        put_error(error, "Unexpected failure in the mail library");
    }
    return 0;
}

}  // namespace

// nothrow new gives null when allocation fails, and converse checks for that instead of catching.
POSTRIDER_EXPORT postrider_message* create_mail_message(void) { return new (std::nothrow) postrider_message; }

POSTRIDER_EXPORT void free_mail_message(postrider_message* message) { delete message; }

POSTRIDER_EXPORT void set_mail_message_header(postrider_message* message, const char* from, const char* to,
                                              const char* cc, const char* subject)
{
    // A null handle is ignored, because these setters have no error buffer to report through.
    if (message) message->message.setHeader(text(from), text(to), text(cc), text(subject));
}

POSTRIDER_EXPORT void set_mail_message_body(postrider_message* message, const char* body)
{
    if (message) message->message.setBody(text(body));
}

POSTRIDER_EXPORT int set_mail_message_attachment(postrider_message* message, const char* path, char* error)
{
    return guarded(error, [&](std::string& e) {
        // The comma expression stores the message and yields false, so the lambda returns bool on
        // every path.
        if (!message) return e = "No mail message", false;
        return message->message.setAttachment(text(path), e);
    });
}

POSTRIDER_EXPORT postrider_sender* create_mail_sender(void) { return new (std::nothrow) postrider_sender; }

POSTRIDER_EXPORT void free_mail_sender(postrider_sender* sender) { delete sender; }

POSTRIDER_EXPORT void set_mail_sender_server(postrider_sender* sender, const char* server, int port)
{
    if (sender) sender->sender.setServer(text(server), port);
}

POSTRIDER_EXPORT void set_mail_sender_account_info(postrider_sender* sender, int authentication, int ssl,
                                                   const char* account, const char* password)
{
    if (sender) sender->sender.setAccount(authentication != 0, ssl != 0, text(account), text(password));
}

POSTRIDER_EXPORT int mail_sender_connect(postrider_sender* sender, char* error)
{
    return guarded(error, [&](std::string& e) {
        if (!sender) return e = "No mail sender", false;
        return sender->sender.connect(e);
    });
}

POSTRIDER_EXPORT int mail_sender_send(postrider_sender* sender, postrider_message* message, char* error)
{
    return guarded(error, [&](std::string& e) {
        if (!sender || !message) return e = "No mail sender or message", false;
        return sender->sender.send(message->message, e);
    });
}

POSTRIDER_EXPORT int mail_sender_disconnect(postrider_sender* sender, char* error)
{
    return guarded(error, [&](std::string& e) {
        if (!sender) return e = "No mail sender", false;
        return sender->sender.disconnect(e);
    });
}

POSTRIDER_EXPORT int open_mail_test(const char* server, int port, int authentication, int ssl, const char* account,
                                    const char* password, const char* to, char* error, const char* from)
{
    // The test builds its own message and sender locally, so it needs no handles and leaves none
    // to free. Connect, send and disconnect stop at the first failure, and its text reaches error.
    return guarded(error, [&](std::string& e) {
        postrider::MailMessage message;
        message.setHeader(text(from), text(to), "", "Halvora mail server test");
        message.setBody("This message was sent to test the mail server settings.\r\n"
                        "Server : " +
                        text(server) + ":" + std::to_string(port) + "\r\n");
        postrider::MailSender sender;
        sender.setServer(text(server), port);
        sender.setAccount(authentication != 0, ssl != 0, text(account), text(password));
        if (!sender.connect(e)) return false;
        if (!sender.send(message, e)) return false;
        return sender.disconnect(e);
    });
}
