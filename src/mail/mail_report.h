#pragma once
// Sending one job's e-mail report through libpostrider.so: the library is loaded
// for the send, its exports are driven in a fixed order and it is unloaded again.
#include "mail/postrider_loader.h"

#include <string>
#include <vector>

struct TMailReport {
    std::string server;
    int port = 25;
    bool authentication = false;
    bool ssl = false;
    std::string account;
    std::string password;  // plain; never logged
    std::string from;
    std::string to;
    std::string cc;
    std::string subject;
    std::string body;
    bool attach_log = false;
    std::string attachment_path;  // attached when attach_log is set and the file exists

    ~TMailReport();
};

// On false `error` holds one of the fixed failure texts of the send.
bool send_mail_report(const TMailReport& report, std::string& error,
                      const std::string& library_path = TPostriderLibrary::DefaultPath());

// The job lines copied for attaching: a file named `file_name` in a fresh folder
// only this user can enter, created exclusively, so nobody can swap or read it;
// removed with its folder when the object dies.
class TPrivateAttachment {
public:
    TPrivateAttachment() = default;
    ~TPrivateAttachment();
    TPrivateAttachment(const TPrivateAttachment&) = delete;
    TPrivateAttachment& operator=(const TPrivateAttachment&) = delete;

    // Each line is written followed by CR LF.
    bool Create(const std::string& file_name, const std::vector<std::string>& lines, std::string& error);
    void Remove();
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};
