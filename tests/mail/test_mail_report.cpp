// The job report's mail conversation against the real SMTP listeners and the
// real library, and its failure texts against stand-in libraries.
#include "mail/mail_report.h"
#include "mail_spool.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>

using namespace halvora::test;

namespace {

// Full path to the real library in the test binaries' folder; send_mail_report is given this path
// and loads from it.
std::string realLibrary() { return binDir() + "/" + TPostriderLibrary::FileName; }

// Fixed sender, subject and CRLF body aimed at the fixture's SMTP host; each test then sets cc,
// authentication or the attachment on the copy it gets back.
TMailReport reportTo(const std::string& to, int port)
{
    TMailReport r;
    r.server = services().smtpHost;
    r.port = port;
    r.from = "agent@halvora.test";
    r.to = to;
    r.subject = "nightly Job Report (2020-04-04 10:20:30 , Succeeded)";
    r.body = "Job Name     : nightly\r\nStatus       : [Succeeded]\r\n";
    return r;
}

}  // namespace

TEST(MailReport, AttachesTheLogOnlyWhenAsked)
{
    std::vector<std::string> lines = {"0 [2020-04-04 10:20:30] : Start",
                                      "0 [2020-04-04 10:20:31] : Sending email ... ..."};
    // Both passes use a fresh unique recipient, so mailsTo sees only the message from this pass.
    for (bool attach : {true, false}) {
        SCOPED_TRACE(attach);
        TPrivateAttachment file;
        std::string error;
        // The folder part of the name is not kept: the message must carry only the base name, with
        // each line followed by CRLF.
        ASSERT_TRUE(file.Create("/data/Reports/nightly_[2020_04_04_10_20_30].txt", lines, error)) << error;
        std::string to = uniqueName("report") + "@example.test";
        TMailReport r = reportTo(to, services().smtpPort);
        r.cc = uniqueName("cc") + "@example.test";
        r.attach_log = attach;
        r.attachment_path = file.Path();
        ASSERT_TRUE(send_mail_report(r, error, realLibrary())) << error;
        auto mails = mailsTo(to);
        ASSERT_EQ(mails.size(), 1u);
        // The cc address arrives as a second envelope recipient after the to address.
        EXPECT_EQ(mails[0].rcptTos, (std::vector<std::string>{to, r.cc}));
        EXPECT_EQ(mails[0].headers.at("Subject"), r.subject);
        EXPECT_EQ(mails[0].body, r.body);
        if (attach) {
            ASSERT_EQ(mails[0].attachments.size(), 1u);
            EXPECT_EQ(mails[0].attachments.begin()->first, "nightly_[2020_04_04_10_20_30].txt");
            EXPECT_EQ(mails[0].attachments.begin()->second, lines[0] + "\r\n" + lines[1] + "\r\n");
        } else {
            EXPECT_TRUE(mails[0].attachments.empty());
        }
    }
}

// A case with an empty prefix expects success. An empty serverPart always matches, because
// find("") returns 0.
TEST(MailReport, FailureTexts)
{
    const auto& s = services();
    struct Case {
        const char* name;
        int port;
        bool auth;
        std::string password;
        std::string library;
        std::string to;
        const char* prefix;
        const char* serverPart;
    } cases[] = {
        {"logs in", s.smtpAuthPort, true, s.smtpPassword, realLibrary(), "", "", ""},
        {"wrong password", s.smtpAuthPort, true, "wrong", realLibrary(), "",
         "Failed to connect mail server , error=", "535"},
        {"no login", s.smtpAuthPort, false, "", realLibrary(), "", "Failed to send mail , error=", "530"},
        {"closed port", 1, false, "", realLibrary(), "", "Failed to connect mail server , error=", ""},
        {"no recipient", s.smtpPort, false, "", realLibrary(), " ; ", "Failed to send mail , error=", ""},
        {"no library", s.smtpPort, false, "", "/nonexistent/libpostrider.so", "", "Failed to load libpostrider.so", ""},
        {"recipient not local", s.smtpPort, false, "", std::string(HALVORA_TEST_LIB_DIR) + "/libpostrider_refusing.so",
         "", "Failed to send mail , error=Recipients same as outgoing eamil address : ", "User NOT local"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // " ; " holds no address at all. Cases with their own to address skip the spool check,
        // because that address is not unique to this run.
        std::string to = c.to.empty() ? uniqueName("fail") + "@example.test" : c.to;
        TMailReport r = reportTo(to, c.port);
        r.authentication = c.auth;
        r.account = s.smtpUser;
        r.password = c.password;
        std::string error;
        bool ok = send_mail_report(r, error, c.library);
        EXPECT_EQ(ok, std::string(c.prefix).empty()) << error;
        // rfind(prefix, 0) == 0 means the error text starts with the prefix; an empty prefix also
        // passes when the error is empty.
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
        EXPECT_NE(error.find(c.serverPart), std::string::npos) << error;
        if (c.to.empty()) {
            // With a unique address, the spool must hold one message on success and none on
            // failure.
            EXPECT_EQ(mailsTo(to).size(), ok ? 1u : 0u);
        }
    }
}

// The partial stub leaves out set_mail_message_attachment and aborts in create_mail_message, so
// this test can only pass if loading stops before any message is created.
TEST(MailReport, MissingExportStopsBeforeAnyMessageAndUnloads)
{
    std::string lib = std::string(HALVORA_TEST_LIB_DIR) + "/libpostrider_partial.so";
    std::string error;
    EXPECT_FALSE(send_mail_report(reportTo("x@example.test", 1), error, lib));
    EXPECT_EQ(error, "No set_mail_message_attachment interface");
    // With RTLD_NOLOAD, dlopen returns null only when the library is not already loaded, so this
    // proves the failed attempt unloaded it.
    EXPECT_EQ(dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(MailReport, PrivateAttachmentIsExclusiveAndRemoved)
{
    std::string path, folder;
    {
        TPrivateAttachment file;
        std::string error;
        ASSERT_TRUE(file.Create("job_[2020_04_04_10_20_30].txt", {"0 [t] : a", "2 [t] : b"}, error)) << error;
        path = file.Path();
        // The folder is the parent of the attachment; it must be owner-only (0700), and the file
        // owner read/write only (0600).
        folder = path.substr(0, path.rfind('/'));
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(readFile(path), "0 [t] : a\r\n2 [t] : b\r\n");
        EXPECT_EQ(path.substr(path.rfind('/') + 1), "job_[2020_04_04_10_20_30].txt");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(folder));
}
