/*
 * Sends one test mail by loading the library at library_path, resolving its open_mail_test export
 * and calling it with the test's fields. It returns a message text both on success and for each
 * failure it detects.
 */
#include "manager/shell/mail_test.h"

#include "mail/postrider_api.h"
#include "mail/postrider_loader.h"
#include "manager/base/manager_texts.h"

std::string send_test_mail(const std::string& library_path, const TMailTest& test)
{
    TPostriderLibrary library(library_path);
    if (!library.Loaded()) return mtext::kMailLoadFailed;
    auto open_mail_test = library.Resolve<open_mail_test_t>("open_mail_test");
    if (!open_mail_test) return mtext::kMailNoTestExport;
    // The library writes its error text into this zeroed buffer. Only a return value of 1 counts
    // as sent.
    char error[POSTRIDER_ERROR_SIZE] = {};
    if (open_mail_test(test.server.c_str(), test.port, test.auth, test.ssl ? 1 : 0, test.user.c_str(),
                       test.password.c_str(), test.to.c_str(), error, test.from.c_str()) != 1)
        return mtext::kMailTestFailed + std::string(error);
    return mtext::kMailTestSent + test.to;
}
