#pragma once
// The "OK" (btnok, default) and "Cancel" (btncancel) row of the manager's small
// dialogs. OK runs `confirm`, which accepts the dialog once its checks pass;
// Cancel rejects it.
#include <QDialogButtonBox>
#include <functional>

class QDialog;

QDialogButtonBox* ok_cancel_buttons(QDialog* dialog, std::function<void()> confirm);
