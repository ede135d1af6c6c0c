/*
 * Edits one MySQL server in a dialog. The fields start from TServerForm's defaults. A non-zero id
 * loads its row, and the load gate keeps OK disabled when that load fails or while a test runs. OK
 * validates and then saves, closing only when both succeed. Test validates, builds connection
 * parameters and runs test_server_connection through run_in_background, clearing the running state
 * before its message is shown.
 */
#include "manager/editors/server_editor.h"

#include "manager/base/manager_texts.h"
#include "manager/editors/busy_button_focus.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/editor_load_gate.h"
#include "platform/qt/background_call.h"
#include "platform/qt/dialog_seam.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The red mark of a required input.
QLabel* required_mark(QWidget* parent)
{
    auto* mark = new QLabel("*", parent);
    QPalette palette = mark->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    mark->setPalette(palette);
    return mark;
}

void add_row(QGridLayout* grid, int row, const char* label, QLineEdit* edit, bool required)
{
    // make_caption ties the caption to the edit. The caption goes in column 0, the edit in column
    // 1 and the red mark in column 2. The server grid has no widget yet, so its captions and marks
    // start without a parent and are adopted once the layout is installed on the dialog.
    grid->addWidget(make_caption(grid->parentWidget(), label, edit), row, 0);
    grid->addWidget(edit, row, 1);
    if (required) grid->addWidget(required_mark(grid->parentWidget()), row, 2);
}

}  // namespace

Tfserveredit::Tfserveredit(int32_t server_id, QWidget* parent) : QDialog(parent)
{
    setObjectName("fserveredit");
    setWindowTitle(mtext::kServerEditorCaption);
    const TServerForm defaults;
    edtname_ = make_line_edit(this, "edtname", QString::fromStdString(defaults.name));
    edthost_ = make_line_edit(this, "edthost", QString::fromStdString(defaults.host));
    edtport_ = make_line_edit(this, "edtport", QString::fromStdString(defaults.port));
    auto* account = new QGroupBox(mtext::kServerAccountGroup, this);
    account->setObjectName("gbaccount");
    edtuser_ = make_line_edit(account, "edtuser", QString::fromStdString(defaults.user));
    edtpwd_ = make_line_edit(account, "edtpwd", {}, true);
    edtconfirm_ = make_line_edit(account, "edtconfirm", {}, true);
    btntest_ = make_dialog_button(this, "btntest", mtext::kServerTest);
    btnok_ = make_dialog_button(this, "btnok", mtext::kServerOk);
    btncancel_ = make_dialog_button(this, "btncancel", mtext::kServerCancel);
    // A Return press in any field presses OK.
    btnok_->setDefault(true);
    test_focus_ = std::make_unique<TBusyButtonFocus>(btntest_);

    auto* server = new QGridLayout;
    add_row(server, 0, mtext::kServerNameLabel, edtname_, true);
    add_row(server, 1, mtext::kServerHostLabel, edthost_, true);
    auto* host_hint = new QLabel(mtext::kServerHostHint, this);
    host_hint->setObjectName("lblhosthint");
    server->addWidget(host_hint, 2, 1);
    add_row(server, 3, mtext::kServerPortLabel, edtport_, true);
    server->setColumnStretch(1, 1);

    auto* account_grid = new QGridLayout(account);
    add_row(account_grid, 0, mtext::kServerUserLabel, edtuser_, true);
    add_row(account_grid, 1, mtext::kServerPasswordLabel, edtpwd_, false);
    add_row(account_grid, 2, mtext::kServerConfirmLabel, edtconfirm_, false);
    account_grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btntest_);
    buttons->addStretch(1);
    buttons->addWidget(btnok_);
    buttons->addWidget(btncancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(server);
    layout->addWidget(account);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(btnok_, &QPushButton::clicked, this, &Tfserveredit::btnokClick);
    connect(btntest_, &QPushButton::clicked, this, &Tfserveredit::btntestClick);
    connect(btncancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The id must be set before LoadServer, which reads it.
    identity_.id = server_id;
    // The row is read before the dialog shows: nothing typed can be lost to it.
    load_ = std::make_unique<TEditorLoadGate>(btnok_, nullptr, [this] { return test_running_; });
    // The gate learns the load result once, before the dialog is shown.
    load_->Finish(LoadServer());
    focus_on_show(edtname_);
}

Tfserveredit::~Tfserveredit() = default;

bool Tfserveredit::LoadServer()
{
    // A new server keeps the defaults and always loads.
    if (identity_.id == 0) return true;
    TServerForm form;
    if (load_server(identity_.id, form) == TServerLoad::Failed) {
        // The catalogue module has shown why. A new server's defaults would pass
        // for this server's settings.
        for (QLineEdit* edit : {edtname_, edthost_, edtport_, edtuser_}) edit->clear();
        show_message(mtext::kServerLoadFailed, this);
        return false;
    }
    edtname_->setText(QString::fromStdString(form.name));
    edthost_->setText(QString::fromStdString(form.host));
    edtport_->setText(QString::fromStdString(form.port));
    edtuser_->setText(QString::fromStdString(form.user));
    edtpwd_->setText(QString::fromStdString(form.password));
    // The confirm field gets the stored password, so an unchanged row passes the match check.
    edtconfirm_->setText(edtpwd_->text());
    // validate_server receives this name through identity_. It is set only after a successful
    // load.
    identity_.loaded_name = edtname_->text().toStdString();
    return true;
}

TServerForm Tfserveredit::Form() const
{
    TServerForm form;
    // Each call reads all six fields as typed, without trimming.
    form.name = edtname_->text().toStdString();
    form.host = edthost_->text().toStdString();
    form.port = edtport_->text().toStdString();
    form.user = edtuser_->text().toStdString();
    form.password = edtpwd_->text().toStdString();
    form.confirm = edtconfirm_->text().toStdString();
    return form;
}

bool Tfserveredit::ValidateServer()
{
    // validate_server returns a message only when a check fails.
    if (const auto message = validate_server(Form(), identity_)) {
        show_message(QString::fromStdString(*message), this);
        return false;
    }
    return true;
}

bool Tfserveredit::SaveServer()
{
    // A second guard besides the disabled OK: after a failed load nothing is saved over the row.
    if (load_->Failed()) {
        show_message(mtext::kServerLoadFailed, this);
        return false;
    }
    if (const auto message = save_server(Form(), identity_.id)) {
        show_message(QString::fromStdString(*message), this);
        return false;
    }
    return true;
}

void Tfserveredit::btnokClick()
{
    // Validation runs first, so the save sees only a passing form. On any failure the dialog stays
    // open with its input.
    if (ValidateServer() && SaveServer()) accept();
}

void Tfserveredit::btntestClick()
{
    if (!ValidateServer()) return;
    std::string message;
    const std::optional<MYSQL_CONNECT_PARAM> param = server_test_param(Form(), message);
    if (!param) {
        show_message(QString::fromStdString(message), this);
        return;
    }
    // Setting the running state before the work starts disables Test and OK through the gate, so a
    // second test cannot start.
    SetTestRunning(true);
    run_in_background<std::string>(
        this, [param = *param] { return test_server_connection(param); },
        [this](const std::string& result) {
            // The running state is cleared before the message is shown, and TestFinished comes
            // only after it.
            SetTestRunning(false);
            show_message(QString::fromStdString(result), this);
            emit TestFinished();
        },
        [](const std::string& error) { return mtext::kServerConnectFailed + error; });
}

void Tfserveredit::SetTestRunning(bool running)
{
    test_running_ = running;
    // Cancel stays: closing the dialog drops the late result.
    load_->UpdateOk();
    test_focus_->SetBusy(running);
}

bool show_server_editor(int32_t server_id, QWidget* parent)
{
    // The editor lives on the stack for the length of the modal exec.
    Tfserveredit editor(server_id, parent);
    return editor.exec() == QDialog::Accepted;
}
