#pragma once
// The MySQL server editor "MySQL Server": creates or changes one tblserver row
// and tests the connection. The checks and statements are server_form's; this
// window reads its controls into the form and shows what comes back.
#include <QDialog>
#include <memory>

#include "manager/base/server_form.h"

class QLineEdit;
class QPushButton;
class TBusyButtonFocus;
class TEditorLoadGate;

class Tfserveredit : public QDialog {
    Q_OBJECT

public:
    // 0: a new server with the defaults; otherwise the row of that id. When the
    // row cannot be read, OK stays disabled so the defaults are never saved over it.
    explicit Tfserveredit(int32_t server_id, QWidget* parent = nullptr);
    ~Tfserveredit() override;

    // A connection test is running (Test and OK are disabled meanwhile).
    bool TestRunning() const { return test_running_; }

signals:
    // After the message of a connection test was shown.
    void TestFinished();

private:
    // False when the row could not be read.
    bool LoadServer();
    TServerForm Form() const;
    // Shows the first failing check's message; false then.
    bool ValidateServer();
    bool SaveServer();
    void btnokClick();
    void btntestClick();
    void SetTestRunning(bool running);

    QLineEdit* edtname_;
    QLineEdit* edthost_;
    QLineEdit* edtport_;
    QLineEdit* edtuser_;
    QLineEdit* edtpwd_;
    QLineEdit* edtconfirm_;
    QPushButton* btntest_;
    QPushButton* btnok_;
    QPushButton* btncancel_;
    TServerIdentity identity_;
    std::unique_ptr<TEditorLoadGate> load_;
    bool test_running_ = false;
    std::unique_ptr<TBusyButtonFocus> test_focus_;
};

// Shows the editor modally; true when it was closed with OK (the row is saved).
bool show_server_editor(int32_t server_id, QWidget* parent = nullptr);
