#pragma once
// "Email Server Settings": edits one mail server record, checks it, and sends a
// test mail with the settings as typed.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "manager/base/mail_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TBusyButtonFocus;

class Tfmailsetting : public QDialog {
    Q_OBJECT

public:
    explicit Tfmailsetting(QWidget* parent = nullptr);
    ~Tfmailsetting() override;

    // Fills the controls; the stored port stands even though the SSL box is set first.
    void LoadRecord(const mailsever_setting& record);
    // The record as entered (after OK); false when the password could not be stored.
    bool StoreRecord(mailsever_setting& record);

    bool TestRunning() const { return test_running_; }

    // Where the test mail asks for its recipient, and the library it loads;
    // tests put their own here.
    std::function<std::string(QWidget* parent)> ask_recipient;
    std::string library_path;

signals:
    // After the result of a test mail was shown.
    void TestFinished();

private:
    TMailForm Form() const;
    // Shows the first failing check's message; false then.
    bool CheckForm(bool for_test);
    void btnokClick();
    void btntestClick();
    void ckbsslClick(bool checked);
    void SetTestRunning(bool running);

    QLineEdit* edtname_;
    QLineEdit* edtmailserver_;
    QLineEdit* edtport_;
    QLineEdit* edtaddress_;
    QLineEdit* edtuser_;
    QLineEdit* edtpassword_;
    QLineEdit* edtconfirm_;
    QCheckBox* ckbssl_;
    QRadioButton* authtype_[3];
    QPushButton* btnok_;
    QPushButton* btncancel_;
    QPushButton* btntest_;
    bool test_running_ = false;
    std::unique_ptr<TBusyButtonFocus> test_focus_;
};

// Shows the editor for the record; true when closed with OK, the record then
// holding the values entered.
bool edit_mail_server(mailsever_setting& record, QWidget* parent = nullptr);
