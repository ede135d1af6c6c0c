#pragma once
// The update check: the update page in a browser pane, the date of the last
// check, and how often the user wants to check, kept in the manager's ini file
// (section "upgrade": lastcheck, frequency, firstchecked).
#include <QDialog>
#include <QUrl>
#include <cstdint>
#include <string>

class QLabel;
class QRadioButton;
class TUpdateBrowser;
class TUpdatePageFetch;

// The address asked for: the update page with "?a=" and a tick count, so that
// no cache answers with an old page ("&a=" when the address has a query).
// Invalid for an address that is not http or https.
QUrl update_request_url(const QString& address, uint64_t ticks);

class Tfgetlatestversion : public QDialog {
    Q_OBJECT

public:
    explicit Tfgetlatestversion(const std::string& ini_path, QWidget* parent = nullptr);

    // However the dialog closes, the check is recorded.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Navigate();

    std::string ini_path_;
    TUpdateBrowser* browser_;
    TUpdatePageFetch* fetch_;
    QRadioButton* rbweekly_;
    QRadioButton* rbmonthly_;
    QUrl address_;  // as asked for, with the tick count
    bool navigated_ = false;
};

// Runs the update check as a modal dialog over `parent`. The user asked for it
// (`forced`); the manager never checks on its own, so there is no other kind.
void check_for_update(bool forced, QWidget* parent = nullptr);
