/*
 * Builds the OK/Cancel row, parented to the dialog. OK, the default button, runs confirm with the
 * dialog as its context, so confirm alone decides whether to accept; Cancel rejects directly.
 */
#include "manager/shell/dialog_buttons.h"

#include "manager/base/manager_texts.h"

#include <QDialog>
#include <QPushButton>

QDialogButtonBox* ok_cancel_buttons(QDialog* dialog, std::function<void()> confirm)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(mtext::kOkButton, QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnok");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(mtext::kCancelButton, QDialogButtonBox::RejectRole);
    cancel->setObjectName("btncancel");
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(confirm));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}
