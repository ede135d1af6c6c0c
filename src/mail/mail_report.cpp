/*
 * Sends a TMailReport through the postrider library. send_mail_report loads the library and
 * resolves every export into an Exports table. converse then builds the message and drives the
 * sender through connect, send and disconnect, and send_mail_report frees whatever converse
 * created. The first failing step stops the send, leaving a fixed text in error, followed by the
 * library's own text where a call returns one. TPrivateAttachment writes lines to a file in a new
 * private temporary folder and removes both on Remove, on the next Create, or on destruction.
 */
#include "mail/mail_report.h"

#include "mail/postrider_api.h"
#include "platform/data_folder.h"
#include "platform/fd_io.h"
#include "platform/file_names.h"
#include "platform/file_status.h"
#include "platform/temporary_file.h"
#include "platform/text_utils.h"

#include <cerrno>
#include <cstring>

namespace {

// The exports the report drives, in the order they are resolved.
#define POSTRIDER_EXPORTS(X)        \
    X(create_mail_sender)           \
    X(free_mail_sender)             \
    X(set_mail_sender_account_info) \
    X(set_mail_sender_server)       \
    X(mail_sender_connect)          \
    X(mail_sender_disconnect)       \
    X(mail_sender_send)             \
    X(create_mail_message)          \
    X(free_mail_message)            \
    X(set_mail_message_header)      \
    X(set_mail_message_body)        \
    X(set_mail_message_attachment)

// One function-pointer field per export, each null until resolve fills it. Both are generated from
// the same list, so the table and the lookups stay in step.
struct Exports {
#define POSTRIDER_MEMBER(name) name##_t name = nullptr;
    POSTRIDER_EXPORTS(POSTRIDER_MEMBER)
#undef POSTRIDER_MEMBER
};

// The first missing export names the failure.
bool resolve(const TPostriderLibrary& lib, Exports& x, std::string& error)
{
// #name turns the identifier into the symbol looked up, so each field and its symbol share one
// name.
#define POSTRIDER_RESOLVE(name)                     \
    if (!(x.name = lib.Resolve<name##_t>(#name))) { \
        error = "No " #name " interface";           \
        return false;                               \
    }
    POSTRIDER_EXPORTS(POSTRIDER_RESOLVE)
#undef POSTRIDER_RESOLVE
    return true;
}

bool converse(const Exports& x, const TMailReport& report, postrider_message*& message, postrider_sender*& sender,
              std::string& error)
{
    // One zeroed buffer serves every call, and each failure's text is copied out before the next
    // call can overwrite it.
    char buffer[POSTRIDER_ERROR_SIZE] = {};
    message = x.create_mail_message();
    if (!message) {
        error = "Failed to create mail message";
        return false;
    }
    x.set_mail_message_header(message, report.from.c_str(), report.to.c_str(), report.cc.c_str(),
                              report.subject.c_str());
    x.set_mail_message_body(message, report.body.c_str());
    // With attach_log unset or the file absent, the message is sent without an attachment and with
    // no error.
    if (report.attach_log && file_exists(report.attachment_path) &&
        !x.set_mail_message_attachment(message, report.attachment_path.c_str(), buffer)) {
        error = std::string("Failed to set attachment , error=") + buffer;
        return false;
    }
    sender = x.create_mail_sender();
    if (!sender) {
        error = "Failed to create mail sender";
        return false;
    }
    x.set_mail_sender_server(sender, report.server.c_str(), report.port);
    x.set_mail_sender_account_info(sender, report.authentication ? 1 : 0, report.ssl ? 1 : 0, report.account.c_str(),
                                   report.password.c_str());
    if (!x.mail_sender_connect(sender, buffer)) {
        error = std::string("Failed to connect mail server , error=") + buffer;
        return false;
    }
    if (!x.mail_sender_send(sender, message, buffer)) {
        std::string text = buffer;
        std::string low = lower_text(text);
        // The reply is searched without regard to case. Only when both phrases occur is a hint
        // about the recipient matching the sending address put in front of the text.
        if (low.find("user not local") != std::string::npos &&
            low.find("please try <forward-path>") != std::string::npos)
            text = "Recipients same as outgoing eamil address : " + report.to + " or " + text;
        error = "Failed to send mail , error=" + text;
        return false;
    }
    if (!x.mail_sender_disconnect(sender, buffer)) {
        error = std::string("Failed to disconnect from mail server , error=") + buffer;
        return false;
    }
    return true;
}

}  // namespace

TMailReport::~TMailReport()
{
    // The password bytes are zeroed before the string releases them. explicit_bzero is used
    // because, unlike a plain memset, it is not removed by the optimiser.
    if (!password.empty()) explicit_bzero(password.data(), password.size());
}

bool send_mail_report(const TMailReport& report, std::string& error, const std::string& library_path)
{
    TPostriderLibrary lib(library_path);
    if (!lib.Loaded()) {
        error = std::string("Failed to load ") + TPostriderLibrary::FileName;
        return false;
    }
    Exports x;
    if (!resolve(lib, x, error)) return false;
    postrider_message* message = nullptr;
    postrider_sender* sender = nullptr;
    // message and sender are out parameters, so the frees below release whatever converse created,
    // even when it stopped partway.
    bool ok = converse(x, report, message, sender, error);
    if (message) x.free_mail_message(message);
    if (sender) x.free_mail_sender(sender);
    return ok;
}

TPrivateAttachment::~TPrivateAttachment() { Remove(); }

bool TPrivateAttachment::Create(const std::string& file_name, const std::vector<std::string>& lines, std::string& error)
{
    // Any earlier file and folder are removed first, so calling Create twice leaves only the
    // second file.
    Remove();
    folder_ = create_private_temporary_folder("halvora-mail-");
    if (folder_.empty()) {
        error = std::string("Cannot create a private folder : ") + strerror(errno);
        return false;
    }
    std::string name = file_part(file_name);
    // Only the last path component is kept, so a name with folder parts stays inside the private
    // folder. Empty, "." and ".." become report.txt.
    if (name.empty() || name == "." || name == "..") name = "report.txt";
    path_ = folder_ + "/" + name;
    const int fd = open_for_writing(path_, true, 0600);
    if (fd < 0) {
        error = std::string("Cannot create ") + path_ + " : " + strerror(errno);
        return false;
    }
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    const bool written = write_all(fd, text.data(), text.size());
    // errno is saved before close_fd can change it. A failed write reports the saved value; a
    // failed close reports errno as left by the close.
    int saved = errno;
    bool ok = close_fd(fd) && written;
    if (!ok) error = std::string("Cannot write ") + path_ + " : " + strerror(written ? errno : saved);
    return ok;
}

void TPrivateAttachment::Remove()
{
    // The file goes first, so the folder is empty when its removal is tried.
    if (!path_.empty()) remove_name(path_);
    if (!folder_.empty()) remove_folder_name(folder_);
    path_.clear();
    folder_.clear();
}
