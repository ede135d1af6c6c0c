/*
 * Shows the update page in a modal dialog and records each check in the manager's ini file. The
 * first time the dialog is shown it reads the page address from the ini file. It then either shows
 * a built-in page, shows an error text, or starts the page fetch with a tick-stamped address. The
 * fetch object's signals fill the browser pane. Whichever way the dialog closes, done() stops the
 * fetch and writes the date, the chosen frequency and the first-check flag.
 */
#include "manager/shell/get_latest_version.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <chrono>
#include <utility>

#include "manager/base/manager_ini.h"
#include "manager/base/manager_texts.h"
#include "manager/shell/about_box.h"
#include "manager/shell/update_browser.h"
#include "manager/shell/update_page_fetch.h"
#include "platform/datetime.h"
#include "platform/ini_file.h"
#include "platform/qt/desktop_browser.h"
#include "schedule/schefunction.h"

namespace {

constexpr const char* kSection = "upgrade";

// Milliseconds on the monotonic clock. Two requests made a few milliseconds apart therefore carry
// different "a" values, and a change of wall-clock time cannot make a value repeat.
uint64_t tick_count()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The stored date of the last check; now when it is missing or unreadable.
TDateTime last_check(const TIniFile& ini)
{
    // The default is today's date in the stored format, so a missing key parses to today.
    const std::string text = ini.ReadString(kSection, "lastcheck", FormatDateTime("yyyy-mm-dd", Now()));
    TDateTime date = 0;
    try {
        if (parse_date(text, date)) return date;
    } catch (const std::exception&) {
        // three numbers that form no date
    }
    return Now();
}

}  // namespace

QUrl update_request_url(const QString& address, uint64_t ticks)
{
    // StrictMode makes Qt reject a malformed address instead of repairing it. The address is
    // trimmed first, so blanks copied along with it from the ini file do not count against it.
    QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!is_web_address(url)) return {};
    QUrlQuery query(url);
    query.addQueryItem("a", QString::number(ticks));
    url.setQuery(query);
    return url;
}

Tfgetlatestversion::Tfgetlatestversion(const std::string& ini_path, QWidget* parent)
    : QDialog(parent), ini_path_(ini_path), browser_(new TUpdateBrowser(this)), fetch_(new TUpdatePageFetch(this))
{
    setObjectName("fgetlatestversion");
    setWindowTitle(mtext::kUpdateCaption);
    browser_->setObjectName("browser");
    // No caption stands by the page, which holds the focus when the dialog opens:
    // it is named by the window's.
    browser_->setAccessibleName(QString(mtext::kUpdateCaption).trimmed());

    auto* title = new QLabel(mtext::kCheckLatestVersion, this);
    title->setObjectName("lbcheck");
    auto* last = new QLabel(mtext::kLastCheck, this);
    last->setObjectName("lblast");
    auto* lblastcheck = new QLabel(this);
    lblastcheck->setObjectName("lblastcheck");
    // The date is read once, when the dialog is built. It therefore shows the previous check, not
    // the one that done() is about to write.
    lblastcheck->setText(QString::fromStdString(FormatDateTime("yyyy-mm-dd", last_check(TIniFile(ini_path_)))));

    // All three buttons share the dialog as parent, so Qt keeps them mutually exclusive. Weekly is
    // the starting choice.
    rbweekly_ = new QRadioButton(mtext::kEveryWeek, this);
    rbweekly_->setObjectName("rbweekly");
    rbweekly_->setChecked(true);
    rbmonthly_ = new QRadioButton(mtext::kEveryMonth, this);
    rbmonthly_->setObjectName("rbmonthly");
    auto* rbnever = new QRadioButton(mtext::kNever, this);
    rbnever->setObjectName("rbnever");
    auto* btnclose = new QPushButton(mtext::kUpdateClose, this);
    btnclose->setObjectName("btnclose");
    btnclose->setDefault(true);
    connect(btnclose, &QPushButton::clicked, this, &QDialog::accept);

    // address_ is passed as the page's address, so the pane gets the address that was actually
    // requested, tick count included.
    connect(fetch_, &TUpdatePageFetch::Loaded, this,
            [this](const QByteArray& body, const QString& type) { browser_->ShowPage(body, type, address_); });
    connect(fetch_, &TUpdatePageFetch::Failed, this, [this](const QString& reason) {
        browser_->ShowText(QString(mtext::kUpdatePageFailed).arg(address_.toString(), reason));
    });

    auto* when = new QHBoxLayout;
    when->addWidget(last);
    when->addWidget(lblastcheck);
    when->addSpacing(24);
    when->addWidget(rbweekly_);
    when->addWidget(rbmonthly_);
    when->addWidget(rbnever);
    when->addStretch();
    when->addWidget(btnclose);
    auto* bottom = new QVBoxLayout;
    bottom->addWidget(title);
    bottom->addLayout(when);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addLayout(bottom);
    resize(640, 480);
}

void Tfgetlatestversion::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // std::exchange sets the flag and returns its old value. The page is therefore fetched only on
    // the first show, and a later hide and show does not fetch it again.
    if (!std::exchange(navigated_, true)) Navigate();
}

void Tfgetlatestversion::Navigate()
{
    const QString address = QString::fromStdString(TIniFile(ini_path_).ReadString(kSection, "url", "")).trimmed();
    if (address.isEmpty()) {
        // The version and ini path are HTML-escaped because they are placed into an HTML template.
        browser_->ShowBuiltinPage(
            QString(mtext::kBuiltinUpdatePage)
                .arg(product_version_text().toHtmlEscaped(), QString::fromStdString(ini_path_).toHtmlEscaped()));
        return;
    }
    address_ = update_request_url(address, tick_count());
    if (!address_.isValid()) {
        // address_ is empty here, so the message quotes the address as it was read from the ini
        // file.
        browser_->ShowText(QString(mtext::kUpdatePageFailed).arg(address, mtext::kUpdatePageNotWeb));
        return;
    }
    browser_->ShowText(QString(mtext::kUpdatePageLoading).arg(address_.toString()));
    fetch_->Start(address_);
}

void Tfgetlatestversion::done(int result)
{
    fetch_->Abort();  // a closed dialog takes no late page
    TIniFile ini(ini_path_);
    ini.WriteString(kSection, "lastcheck", FormatDateTime("yyyy-mm-dd", Now()));
    // The frequency is stored as weekly 1, monthly 2, and 0 for never or for no choice at all.
    ini.WriteInteger(kSection, "frequency", rbweekly_->isChecked() ? 1 : rbmonthly_->isChecked() ? 2 : 0);
    ini.WriteBool(kSection, "firstchecked", true);
    // The ini file is written before the base class ends exec(), so callers see the new values
    // once the dialog returns.
    QDialog::done(result);
}

void check_for_update(bool /*forced*/, QWidget* parent)
{
    // The dialog lives on the stack: it and all its child widgets are destroyed when exec()
    // returns.
    Tfgetlatestversion dialog(manager_ini_path(), parent);
    dialog.exec();
}
