#pragma once
// "Please enter a email adress": asks for the recipient of a test mail, offering
// the addresses used before (emailto.txt).
#include <QDialog>
#include <string>

class QComboBox;

class Tfget_email_address : public QDialog {
    Q_OBJECT

public:
    explicit Tfget_email_address(QWidget* parent = nullptr);
    // The text joins the history after OK and Cancel alike.
    ~Tfget_email_address() override;

    std::string Recipient() const;

private:
    QComboBox* edtmailto_;
};

// The recipient entered, or "" when cancelled.
std::string ask_mail_recipient(QWidget* parent = nullptr);
