/*
 * Builds the mail server editor: eight rows of fields including an SSL box, three authentication
 * radio buttons, and Test Settings, OK and Cancel buttons. LoadRecord fills the controls from a
 * record, decoding its password. Form collects the controls into a TMailForm that CheckForm,
 * StoreRecord and the test mail all read. OK accepts only after check_mail_form passes.
 * edit_mail_server then copies the form into the record through StoreRecord. Test Settings asks
 * for a recipient through ask_recipient and sends the mail in the background, keeping OK disabled
 * until the result has been shown and TestFinished is emitted.
 */
#include "manager/shell/mail_setting_dialog.h"

#include "backupset/mail_password.h"
#include "mail/postrider_loader.h"
#include "manager/base/manager_texts.h"
#include "manager/editors/busy_button_focus.h"
#include "manager/editors/dialog_controls.h"
#include "manager/shell/mail_recipient_dialog.h"
#include "manager/shell/mail_test.h"
#include "platform/qt/background_call.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/radio_tab_stop.h"
#include "platform/text_utils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Puts the caption in column 0 and the edit in column 1 of the given row. Both are parented to
// grid->parentWidget(), so the grid must already be installed on a widget.
QLineEdit* add_edit(QGridLayout* grid, int row, const char* name, const char* label, bool masked = false)
{
    QLineEdit* edit = make_line_edit(grid->parentWidget(), name, {}, masked);
    grid->addWidget(make_caption(grid->parentWidget(), label, edit), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

Tfmailsetting::Tfmailsetting(QWidget* parent)
    : QDialog(parent), ask_recipient(ask_mail_recipient), library_path(TPostriderLibrary::DefaultPath())
{
    setObjectName("fmailsetting");
    setWindowTitle(mtext::kMailEditorCaption);
    auto* grid = new QGridLayout;
    auto* fields = new QWidget(this);
    // The grid is set on fields before any add_edit call, because add_edit parents its controls to
    // the grid's widget.
    fields->setLayout(grid);
    grid->setContentsMargins(0, 0, 0, 0);
    edtname_ = add_edit(grid, 0, "edtname", mtext::kMailAliasLabel);
    edtmailserver_ = add_edit(grid, 1, "edtmailserver", mtext::kMailServerLabel);
    edtport_ = add_edit(grid, 2, "edtport", mtext::kMailPortLabel);
    // This default text is replaced when the constructor ends with LoadRecord, which writes the
    // empty record's mailport.
    edtport_->setText(mtext::kMailDefaultPort);
    ckbssl_ = new QCheckBox(mtext::kMailSslBox, fields);
    ckbssl_->setObjectName("ckbssl");
    grid->addWidget(ckbssl_, 3, 1);
    edtaddress_ = add_edit(grid, 4, "edtaddress", mtext::kMailAddressLabel);
    edtuser_ = add_edit(grid, 5, "edtuser", mtext::kMailUserLabel);
    edtpassword_ = add_edit(grid, 6, "edtpassword", mtext::kMailPasswordLabel, true);
    edtconfirm_ = add_edit(grid, 7, "edtconfirm", mtext::kMailConfirmLabel, true);
    grid->setColumnStretch(1, 1);

    auto* authtype = new QGroupBox(mtext::kMailAuthGroup, this);
    authtype->setObjectName("authtype");
    auto* auth_layout = new QVBoxLayout(authtype);
    for (int i = 0; i < 3; ++i) {
        authtype_[i] = new QRadioButton(mtext::kMailAuthTypes[i], authtype);
        authtype_[i]->setObjectName(QString("authtype%1").arg(i));
        auth_layout->addWidget(authtype_[i]);
    }

    // In the row's order, as Tab goes: Test Settings at the left, then OK and Cancel.
    btntest_ = make_dialog_button(this, "btntest", mtext::kMailTestSettings);
    btnok_ = make_dialog_button(this, "btnok", mtext::kMailOk);
    btnok_->setDefault(true);
    btncancel_ = make_dialog_button(this, "btncancel", mtext::kMailCancel);
    test_focus_ = std::make_unique<TBusyButtonFocus>(btntest_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btntest_);
    buttons->addStretch(1);
    buttons->addWidget(btnok_);
    buttons->addWidget(btncancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields);
    layout->addWidget(authtype);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    // clicked, not toggled: loading a stored record must not change its port.
    connect(ckbssl_, &QCheckBox::clicked, this, &Tfmailsetting::ckbsslClick);
    connect(btnok_, &QPushButton::clicked, this, &Tfmailsetting::btnokClick);
    connect(btncancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btntest_, &QPushButton::clicked, this, &Tfmailsetting::btntestClick);
    tab_to_ticked(authtype);
    // Loading a default-constructed record starts the controls from mailsever_setting's defaults;
    // edit_mail_server loads the real record afterwards.
    LoadRecord(mailsever_setting{});
}

Tfmailsetting::~Tfmailsetting() = default;

void Tfmailsetting::LoadRecord(const mailsever_setting& record)
{
    edtname_->setText(qt(record.setting_alias));
    edtmailserver_->setText(qt(record.mailserver));
    ckbssl_->setChecked(record.usessl);
    edtport_->setText(QString::number(record.mailport));
    edtaddress_->setText(qt(record.postrider));
    edtuser_->setText(qt(record.mailaccount));
    QString password;
    // A password that cannot be decoded is reported, and both password fields stay empty while the
    // rest of the record is still shown.
    try {
        password = qt(decode_password(record.mailpassword));
    } catch (const std::exception& e) {
        show_message(e.what(), this);
    }
    edtpassword_->setText(password);
    edtconfirm_->setText(password);
    // An auth value outside 0..2 leaves the radio buttons as they are; if none is ticked, Form
    // reports auth 0.
    if (record.mailauth >= 0 && record.mailauth < 3) authtype_[record.mailauth]->setChecked(true);
}

bool Tfmailsetting::StoreRecord(mailsever_setting& record)
{
    // The password is encoded before any field is assigned, so an encoding failure leaves the
    // record unchanged.
    const TMailForm form = Form();
    std::string stored;
    try {
        stored = encode_password(form.password);
    } catch (const std::exception& e) {
        show_message(e.what(), this);
        return false;
    }
    // Only the alias is trimmed; the other texts are stored exactly as typed.
    record.setting_alias = trim_text(form.alias);
    record.mailserver = form.server;
    text_to_int(form.port, record.mailport);
    record.postrider = form.address;
    record.mailaccount = form.user;
    record.mailpassword = stored;
    record.mailauth = form.auth;
    record.usessl = form.ssl;
    return true;
}

TMailForm Tfmailsetting::Form() const
{
    TMailForm form;
    form.alias = edtname_->text().toStdString();
    form.server = edtmailserver_->text().toStdString();
    form.port = edtport_->text().toStdString();
    form.address = edtaddress_->text().toStdString();
    form.user = edtuser_->text().toStdString();
    form.password = edtpassword_->text().toStdString();
    form.confirm = edtconfirm_->text().toStdString();
    form.ssl = ckbssl_->isChecked();
    form.auth = 0;
    // When no button is ticked, auth stays 0.
    for (int i = 0; i < 3; ++i)
        if (authtype_[i]->isChecked()) form.auth = i;
    return form;
}

bool Tfmailsetting::CheckForm(bool for_test)
{
    // for_test selects which checks check_mail_form applies. Its message, if there is one, is
    // shown and the action stops.
    if (const auto message = check_mail_form(Form(), for_test)) {
        show_message(qt(*message), this);
        return false;
    }
    return true;
}

void Tfmailsetting::btnokClick()
{
    if (CheckForm(false)) accept();
}

void Tfmailsetting::ckbsslClick(bool checked)
{
    // The port follows a click on the box: kMailSslPort when ticked, kMailDefaultPort when
    // cleared, replacing any port that was typed.
    edtport_->setText(checked ? mtext::kMailSslPort : mtext::kMailDefaultPort);
}

void Tfmailsetting::btntestClick()
{
    if (!CheckForm(true)) return;
    // A cancelled or empty recipient ends the test before anything is sent.
    const std::string to = ask_recipient(this);
    if (to.empty()) return;
    const TMailForm form = Form();
    TMailTest test;
    test.server = form.server;
    text_to_int(form.port, test.port);
    test.auth = form.auth;
    test.ssl = form.ssl;
    test.user = form.user;
    // The test carries the password as typed, not the encoded form StoreRecord keeps.
    test.password = form.password;
    test.to = to;
    test.from = form.address;
    SetTestRunning(true);
    // The worker captures library_path and the test by value, so it reads none of the dialog's
    // controls off the UI thread. The second callable receives the result message, and the third
    // builds a message from an error text by prefixing kMailTestFailed.
    run_in_background<std::string>(
        this, [path = library_path, test] { return send_test_mail(path, test); },
        [this](const std::string& message) {
            // The running state is cleared before the message is shown, so OK is enabled again.
            // TestFinished is emitted only after show_message returns.
            SetTestRunning(false);
            show_message(qt(message), this);
            emit TestFinished();
        },
        [](const std::string& error) { return mtext::kMailTestFailed + error; });
}

void Tfmailsetting::SetTestRunning(bool running)
{
    // OK stays disabled while a test runs, so the editor cannot be accepted with a send still
    // pending; Cancel stays enabled.
    test_running_ = running;
    btnok_->setEnabled(!running);
    test_focus_->SetBusy(running);
}

bool edit_mail_server(mailsever_setting& record, QWidget* parent)
{
    Tfmailsetting editor(parent);
    editor.LoadRecord(record);
    // OK only closes after the checks passed; the record takes the values only then.
    while (editor.exec() == QDialog::Accepted)
        if (editor.StoreRecord(record)) return true;
    // Reached when the editor is cancelled, with the record left as it was. A failed StoreRecord
    // instead shows the editor again with the entries kept.
    return false;
}
