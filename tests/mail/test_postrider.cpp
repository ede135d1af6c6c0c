// The mail library against the fixture's real SMTP listeners, loaded the way the
// agent loads it: by full path, for each use.
#include "mail/postrider_api.h"
#include "mail/postrider_loader.h"
#include "mail_spool.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

using namespace halvora::test;

namespace {

// Members are built in declaration order, so lib must come first: every Resolve call below uses
// the already-loaded library. Each Api loads the library anew.
struct Api {
    TPostriderLibrary lib{binDir() + "/" + TPostriderLibrary::FileName};
// POSTRIDER_FN(create_mail_message), for example, declares a create_mail_message_t member set to
// lib.Resolve<create_mail_message_t>("create_mail_message").
#define POSTRIDER_FN(name) name##_t name = lib.Resolve<name##_t>(#name)
    POSTRIDER_FN(create_mail_message);
    POSTRIDER_FN(free_mail_message);
    POSTRIDER_FN(set_mail_message_header);
    POSTRIDER_FN(set_mail_message_body);
    POSTRIDER_FN(set_mail_message_attachment);
    POSTRIDER_FN(create_mail_sender);
    POSTRIDER_FN(free_mail_sender);
    POSTRIDER_FN(set_mail_sender_server);
    POSTRIDER_FN(set_mail_sender_account_info);
    POSTRIDER_FN(mail_sender_connect);
    POSTRIDER_FN(mail_sender_send);
    POSTRIDER_FN(mail_sender_disconnect);
    POSTRIDER_FN(open_mail_test);
#undef POSTRIDER_FN
};

// auth and ssl are ints because they are passed straight to set_mail_sender_account_info; 0 means
// off in every case here.
struct Settings {
    int port = 0;
    int auth = 0;
    int ssl = 0;
    std::string account, password;
};

// connected and sent tell which stage failed; error holds the library's last error text.
struct Outcome {
    bool connected = false, sent = false;
    std::string error;
};

// Drives the exports in the agent's order; the message goes to `to` and `cc`.
Outcome sendMail(const Settings& s, const std::string& to, const std::string& cc, const std::string& subject,
                 const std::string& body, const std::string& attachment = "")
{
    Api api;
    // EXPECT, because gtest's ASSERT macros can only be used in functions returning void.
    EXPECT_TRUE(api.lib.Loaded()) << api.lib.LoadError();
    Outcome out;
    // One zero-filled buffer is shared by every call, so it reads empty unless a call wrote to it,
    // and a later call's text replaces an earlier one.
    char error[POSTRIDER_ERROR_SIZE] = {};
    postrider_message* m = api.create_mail_message();
    api.set_mail_message_header(m, "agent@halvora.test", to.c_str(), cc.c_str(), subject.c_str());
    api.set_mail_message_body(m, body.c_str());
    if (!attachment.empty()) {
        EXPECT_EQ(api.set_mail_message_attachment(m, attachment.c_str(), error), 1) << error;
    }
    postrider_sender* s2 = api.create_mail_sender();
    api.set_mail_sender_server(s2, services().smtpHost.c_str(), s.port);
    api.set_mail_sender_account_info(s2, s.auth, s.ssl, s.account.c_str(), s.password.c_str());
    // The agent's order: send only after a successful connect, and disconnect only after a
    // successful send.
    out.connected = api.mail_sender_connect(s2, error) == 1;
    if (out.connected) {
        out.sent = api.mail_sender_send(s2, m, error) == 1;
        if (out.sent) {
            EXPECT_EQ(api.mail_sender_disconnect(s2, error), 1) << error;
        }
    }
    out.error = error;
    // The message and the sender are freed on every path, whatever the outcome.
    api.free_mail_message(m);
    api.free_mail_sender(s2);
    return out;
}

}  // namespace

TEST(Postrider, DeliversHeadersBodyAndAttachmentToEveryRecipientOnce)
{
    // b is in both To and Cc, so the envelope check proves each recipient gets the message only
    // once.
    std::string a = uniqueName("to") + "@example.test", b = uniqueName("both") + "@example.test",
                c = uniqueName("cc") + "@example.test";
    TempDir dir;
    std::string log;
    // Appends lines until the log reaches at least 10000 bytes. The log carries non-ASCII text and
    // CRLF, and must arrive byte for byte.
    for (int i = 0; log.size() < 10000; ++i) log += "0 [2020-04-04 10:20:30] : line " + std::to_string(i) + " é\r\n";
    writeFile(dir.file("job_[2020_04_04_10_20_30].txt"), log);

    // To mixes a ';' separator with the display-name form "Bee <b>", while Cc uses ','.
    Outcome o = sendMail({services().smtpPort, 0, 0, "", ""}, a + "; Bee <" + b + ">", b + "," + c,
                         "Nightly\r\nBcc: evil@example.test Job Report",
                         "Job Name     : nightly\r\nStatus       : [Succeeded]\r\n",
                         dir.file("job_[2020_04_04_10_20_30].txt"));
    ASSERT_TRUE(o.sent) << o.error;

    auto mails = mailsTo(a);
    ASSERT_EQ(mails.size(), 1u);
    const auto& m = mails[0];
    EXPECT_EQ(m.mailFrom, "agent@halvora.test");
    EXPECT_EQ(m.rcptTos, (std::vector<std::string>{a, b, c}));
    // The CRLF inside the subject is removed, so "Bcc:" stays part of the subject text and no Bcc
    // header appears.
    EXPECT_EQ(m.headers.at("Subject"), "NightlyBcc: evil@example.test Job Report");
    EXPECT_EQ(m.headers.count("Bcc"), 0u);
    EXPECT_NE(m.headers.at("To").find(b), std::string::npos);
    EXPECT_NE(m.headers.at("Cc").find(c), std::string::npos);
    EXPECT_EQ(m.body, "Job Name     : nightly\r\nStatus       : [Succeeded]\r\n");
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments.begin()->first, "job_[2020_04_04_10_20_30].txt");
    EXPECT_EQ(m.attachments.begin()->second, log);
}

TEST(Postrider, NonAsciiSubjectAndBodyArriveIntact)
{
    std::string to = uniqueName("utf") + "@example.test";
    // 88 characters with umlauts and accents, longer than a 78-character header line, which must
    // still decode back to exactly the same text.
    std::string subject = "Sicherung café_menü " + std::string(60, 'x') + " Überall";
    Outcome o = sendMail({services().smtpPort, 0, 0, "", ""}, to, "", subject, "Datenbank : café\r\n");
    ASSERT_TRUE(o.sent) << o.error;
    auto mails = mailsTo(to);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].headers.at("Subject"), subject);
    EXPECT_EQ(mails[0].body, "Datenbank : café\r\n");
    EXPECT_TRUE(mails[0].attachments.empty());
}

// A case with connected false fails at connect. "onnect" matches both "connect" and "Connect", and
// an empty errorPart always matches.
TEST(Postrider, LoginOutcomes)
{
    const auto& s = services();
    struct Case {
        const char* name;
        Settings settings;
        bool connected, sent;
        const char* errorPart;
    } cases[] = {
        {"right password", {s.smtpAuthPort, 1, 0, s.smtpUser, s.smtpPassword}, true, true, ""},
        {"wrong password", {s.smtpAuthPort, 1, 0, s.smtpUser, "not it"}, false, false, "535"},
        {"login required but not given", {s.smtpAuthPort, 0, 0, "", ""}, true, false, "530"},
        {"login asked, server offers none", {s.smtpPort, 1, 0, s.smtpUser, s.smtpPassword}, false, false, "AUTH"},
        {"SSL asked, server offers no STARTTLS", {s.smtpPort, 0, 1, "", ""}, false, false, "TLS"},
        {"closed port", {closedPort(), 0, 0, "", ""}, false, false, "onnect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh address per case, so the spool count reflects only this case.
        std::string to = uniqueName("login") + "@example.test";
        Outcome o = sendMail(c.settings, to, "", "login", "body\r\n");
        EXPECT_EQ(o.connected, c.connected) << o.error;
        EXPECT_EQ(o.sent, c.sent) << o.error;
        EXPECT_NE(o.error.find(c.errorPart), std::string::npos) << o.error;
        auto mails = mailsTo(to);
        // ASSERT inside the loop stops the remaining cases once one case delivers the wrong count.
        ASSERT_EQ(mails.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(mails[0].port, c.settings.port);  // that listener takes nothing without a login
        }
    }
}

TEST(Postrider, AttachmentMustBeAReadableFile)
{
    Api api;
    ASSERT_TRUE(api.lib.Loaded()) << api.lib.LoadError();
    TempDir dir;
    // A directory whose name looks like a text file, so only its type can make it fail.
    std::filesystem::create_directory(dir.file("folder.txt"));
    // One message is reused for both paths; each path must be refused with 0, and the error text
    // must name that path.
    postrider_message* m = api.create_mail_message();
    for (std::string path : {dir.file("missing.txt"), dir.file("folder.txt")}) {
        char error[POSTRIDER_ERROR_SIZE] = {};
        EXPECT_EQ(api.set_mail_message_attachment(m, path.c_str(), error), 0) << path;
        EXPECT_NE(std::string(error).find(path), std::string::npos) << error;
    }
    api.free_mail_message(m);
}

TEST(Postrider, MailTestSendsOneMessage)
{
    Api api;
    ASSERT_TRUE(api.lib.Loaded()) << api.lib.LoadError();
    const auto& s = services();
    std::string to = uniqueName("test") + "@example.test";
    char error[POSTRIDER_ERROR_SIZE] = {};
    // The message must arrive on the login listener, and its envelope sender must be the last
    // argument.
    EXPECT_EQ(api.open_mail_test(s.smtpHost.c_str(), s.smtpAuthPort, 2, 0, s.smtpUser.c_str(), s.smtpPassword.c_str(),
                                 to.c_str(), error, "admin@halvora.test"),
              1)
        << error;
    auto mails = mailsTo(to);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].port, s.smtpAuthPort);
    EXPECT_EQ(mails[0].mailFrom, "admin@halvora.test");
}

TEST(Postrider, LoaderWantsAFullPathAndReportsAMissingLibrary)
{
    // A bare file name is refused even though a library of that name exists; the loader takes only
    // full paths.
    EXPECT_FALSE(TPostriderLibrary("libpostrider.so").Loaded());
    TPostriderLibrary missing("/nonexistent/libpostrider.so");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_FALSE(missing.LoadError().empty());
    // After a failed load, Symbol returns null instead of looking anything up.
    EXPECT_EQ(missing.Symbol("create_mail_sender"), nullptr);
}
