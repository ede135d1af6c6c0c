/*
 * A function-local static holds the single installed dialog. Installing again replaces it, and
 * showing with none installed does nothing.
 */
#include "manager/editors/mail_server_hook.h"

namespace {

std::function<void(QWidget*)>& installed()
{
    static std::function<void(QWidget*)> show;
    return show;
}

}  // namespace

void set_mail_server_dialog(std::function<void(QWidget* parent)> show) { installed() = std::move(show); }

void show_mail_server_dialog(QWidget* parent)
{
    if (installed()) installed()(parent);
}
