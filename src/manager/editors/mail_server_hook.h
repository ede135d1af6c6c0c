#pragma once
// The job editors' mail server button opens the shell's mail server list. The
// shell installs that dialog at start-up, so the editors need not know the shell.
#include <functional>

class QWidget;

void set_mail_server_dialog(std::function<void(QWidget* parent)> show);
// Shows the installed dialog modally; nothing while none is installed.
void show_mail_server_dialog(QWidget* parent);
