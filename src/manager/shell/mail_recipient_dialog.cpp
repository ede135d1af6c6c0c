/*
 * Asks for the recipient of a test mail in a small modal dialog with an editable combo box, loaded
 * from the combo history under kMailRecipientHistory. OK and Cancel map directly to accept and
 * reject. The destructor hands the combo to save_combo_history under the same key.
 * ask_mail_recipient returns the combo's text only when the dialog was accepted.
 */
#include "manager/shell/mail_recipient_dialog.h"

#include "manager/base/manager_texts.h"
#include "manager/editors/combo_history.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfget_email_address::Tfget_email_address(QWidget* parent) : QDialog(parent)
{
    setObjectName("fget_email_address");
    setWindowTitle(mtext::kMailRecipientCaption);
    edtmailto_ = new QComboBox(this);
    edtmailto_->setObjectName("edtmailto");
    edtmailto_->setEditable(true);
    edtmailto_->setMinimumWidth(260);
    load_combo_history(edtmailto_, mtext::kMailRecipientHistory);
    // An empty history leaves the field blank; otherwise the first stored entry is offered.
    if (edtmailto_->count() > 0) edtmailto_->setCurrentIndex(0);
    auto* label = new QLabel(mtext::kMailRecipientLabel, this);
    // With the buddy set, the label's mnemonic moves focus to the field.
    label->setBuddy(edtmailto_);

    auto* ok = new QPushButton(mtext::kMailOk, this);
    ok->setObjectName("btnok");
    ok->setDefault(true);
    auto* cancel = new QPushButton(mtext::kMailCancel, this);
    cancel->setObjectName("btncancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtmailto_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

Tfget_email_address::~Tfget_email_address() { save_combo_history(edtmailto_, mtext::kMailRecipientHistory); }

std::string Tfget_email_address::Recipient() const { return edtmailto_->currentText().toStdString(); }

std::string ask_mail_recipient(QWidget* parent)
{
    Tfget_email_address dialog(parent);
    // Recipient is read before the dialog goes out of scope, and the history is saved only
    // afterwards. An OK with an empty field also yields "", which the test mail treats like
    // Cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.Recipient() : std::string();
}
