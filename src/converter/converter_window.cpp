/*
 * Builds and drives the converter window. build lays out the button row, the backup list, the
 * password lines, the two progress bars and the log, and connects each button to its handler.
 * Added files stay in the list with their format stored under Qt::UserRole. StartConversion copies
 * the list and the passwords into a new TConvertThread numbered by an incremented run_. That
 * thread's signals arrive queued on the window's thread, where run_ screens out those of a stopped
 * run. A timer has TConvertBars redraw, and set_converting switches the buttons and cancelTag_
 * together.
 */
#include "converter/converter_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <vector>

#include "conversion/conversion_thread.h"
#include "conversion/qt/convert_bars.h"
#include "conversion/qt/convert_thread.h"
#include "converter/backup_tools.h"
#include "converter/converter_texts.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/item_view_keys.h"
#include "platform/qt/job_log_view.h"
#include "platform/qt/main_window_role.h"
#include "platform/qt/password_lines.h"
#include "platform/qt/progress_bar.h"
#include "platform/text_utils.h"

namespace {

constexpr int kRefreshInterval = 400;
// Each list item carries its TBackupFormat under this role; AddBackupFile sets it and
// StartConversion reads it back.
constexpr int kKindRole = Qt::UserRole;

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

Tfmain::Tfmain(QWidget* parent) : QWidget(parent)
{
    setObjectName("fmain");
    setWindowTitle(ctext::kAppTitle);
    offer_as_main_window(this);
    build();
    resize(755, 493);
    // The bars are refreshed every 400 ms from the start. OnConvertDone stops the timer and
    // StartConversion starts it again.
    refreshtimer->start();
}

// Any running conversion is stopped and waited for before the widgets its signals reach are
// destroyed.
Tfmain::~Tfmain() { StopConversion(); }

void Tfmain::build()
{
    sSplitter1 = new QSplitter(Qt::Vertical, this);
    sSplitter1->setObjectName("sSplitter1");
    sSplitter1->setChildrenCollapsible(false);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(sSplitter1);

    sPanel1 = new QWidget(sSplitter1);
    sPanel1->setObjectName("sPanel1");
    auto* top = new QVBoxLayout(sPanel1);
    top->setContentsMargins(0, 0, 0, 0);

    sPanel3 = new QWidget(sPanel1);
    sPanel3->setObjectName("sPanel3");
    auto* row = new QHBoxLayout(sPanel3);
    row->setContentsMargins(0, 0, 0, 0);
    btnadd = button(sPanel3, "btnadd", ctext::kAdd);
    btnremove = button(sPanel3, "btnremove", ctext::kRemove);
    btntest = button(sPanel3, "btntest", ctext::kTestBackup);
    btncopy = button(sPanel3, "btncopy", ctext::kCopyHeader);
    btncancel = button(sPanel3, "btncancel", ctext::kCancel);
    sButton3 = button(sPanel3, "sButton3", ctext::kConvertToRaw);
    sButton4 = button(sPanel3, "sButton4", ctext::kConvertToGz);
    btncancel->setEnabled(false);
    row->addWidget(btnadd);
    row->addWidget(btnremove);
    row->addStretch();
    for (QPushButton* b : {btntest, btncopy, btncancel, sButton3, sButton4}) row->addWidget(b);
    top->addWidget(sPanel3);

    lstbackups = new QListWidget(sPanel1);
    lstbackups->setObjectName("lstbackups");
    lstbackups->setAccessibleName(ctext::kBackupListName);
    lstbackups->setSelectionMode(QAbstractItemView::ExtendedSelection);
    set_item_view_keys(lstbackups);
    top->addWidget(lstbackups, 3);

    auto* label = new QLabel(ctext::kPasswordsLabel, sPanel1);
    label->setObjectName("lbpwd");
    top->addWidget(label);
    mmpwd = new TPasswordLines(sPanel1);
    mmpwd->setObjectName("mmpwd");
    // The label's buddy is the first password line, so LineEdits must hold at least one edit.
    label->setBuddy(mmpwd->LineEdits().front());
    mmpwd->SetLineName(ctext::kPasswordsLabel);
    top->addWidget(mmpwd, 2);

    auto* sPanel2 = new QWidget(sPanel1);
    sPanel2->setObjectName("sPanel2");
    auto* bars = new QVBoxLayout(sPanel2);
    bars->setContentsMargins(0, 0, 0, 0);
    pbcurrent = new QProgressBar(sPanel2);
    pbcurrent->setObjectName("pbcurrent");
    pbtotal = new QProgressBar(sPanel2);
    pbtotal->setObjectName("pbtotal");
    for (QProgressBar* bar : {pbcurrent, pbtotal}) {
        set_progress(bar, 0, 0);
        bars->addWidget(bar);
    }
    top->addWidget(sPanel2);
    // Created only after both bars exist, because it is given their pointers.
    bars_ = std::make_unique<TConvertBars>(pbtotal, pbcurrent);

    mmmsg = new QTextEdit(sSplitter1);
    mmmsg->setObjectName("mmmsg");
    mmmsg->setAccessibleName(ctext::kLogName);
    mmmsg->setReadOnly(true);
    mmmsg->setLineWrapMode(QTextEdit::NoWrap);
    mmmsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmmsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sSplitter1->setStretchFactor(0, 3);
    sSplitter1->setStretchFactor(1, 2);

    refreshtimer = new QTimer(this);
    refreshtimer->setObjectName("refreshtimer");
    refreshtimer->setInterval(kRefreshInterval);

    connect(btnadd, &QPushButton::clicked, this, &Tfmain::btnaddClick);
    connect(btnremove, &QPushButton::clicked, this, &Tfmain::btnremoveClick);
    connect(btncancel, &QPushButton::clicked, this, &Tfmain::btncancelClick);
    connect(btntest, &QPushButton::clicked, this, &Tfmain::btntestClick);
    connect(btncopy, &QPushButton::clicked, this, &Tfmain::btncopyClick);
    connect(sButton3, &QPushButton::clicked, this, [this] { StartConversion(kConvertToPlain); });
    connect(sButton4, &QPushButton::clicked, this, [this] { StartConversion(kConvertToGzip); });
    connect(refreshtimer, &QTimer::timeout, this, &Tfmain::refreshtimerTimer);
}

void Tfmain::btnaddClick()
{
    for (const QString& file : choose_open_files(this, {}, {}, ctext::kOpenFilter)) AddBackupFile(file.toStdString());
}

void Tfmain::AddBackupFile(const std::string& path)
{
    std::string extension;
    const std::optional<TBackupFormat> format = recast_file_kind(path, extension);
    if (!format) {
        show_message(QString::fromUtf8(ctext::kUnsupportedType) + QString::fromStdString(extension), this);
        return;
    }
    auto* item = new QListWidgetItem(QString::fromStdString(path), lstbackups);
    item->setData(kKindRole, QVariant::fromValue(*format));
}

void Tfmain::btnremoveClick()
{
    // selectedItems returns a list separate from the widget, so deleting items, which takes them
    // out of the list, does not disturb the loop.
    for (QListWidgetItem* item : lstbackups->selectedItems()) delete item;
}

void Tfmain::StartConversion(int targetKind)
{
    if (lstbackups->count() == 0) {
        show_message(ctext::kNoBackupAdded, this);
        return;
    }
    std::string folder;
    if (!browse_for_folder(this, ctext::kSelectOutput, folder)) return;
    // The thread gets copies: the list may change while it runs.
    std::vector<TConvertFile> files;
    for (int i = 0; i < lstbackups->count(); ++i) {
        const QListWidgetItem* item = lstbackups->item(i);
        files.push_back({item->text().toStdString(), item->data(kKindRole).value<TBackupFormat>()});
    }
    std::string text;
    for (const std::string& line : mmpwd->Lines()) text += line + "\n";
    // The password lines are joined with newlines, passed through trim_text, then split again into
    // the list the thread receives.
    const std::vector<std::string> passwords = split_lines(trim_text(text));

    // The previous thread is stopped before thread_ is replaced. cancelling_ is cleared afterwards
    // because StopConversion sets it.
    StopConversion();
    cancelling_ = false;
    // After two earlier runs, ++run_ gives 3. This is the number OnConvertProgress and
    // OnConvertDone compare against run_.
    thread_ = std::make_unique<TConvertThread>(++run_, folder, targetKind, passwords, files);
    bars_->Follow(thread_.get());
    // Queued, so the slots run on the window's thread rather than the worker's, where widgets may
    // be touched.
    connect(thread_.get(), &TConvertThread::convertProgress, this, &Tfmain::OnConvertProgress, Qt::QueuedConnection);
    connect(thread_.get(), &TConvertThread::convertDone, this, &Tfmain::OnConvertDone, Qt::QueuedConnection);
    set_converting(true);
    refreshtimer->start();
    // Both connections exist before the thread starts, so its first signals have a receiver.
    thread_->start();
}

void Tfmain::StopConversion()
{
    if (!thread_) return;
    // cancelling_ tells OnConvertDone that this method resets thread_ itself. A stopped run's done
    // message then only updates the bars and buttons.
    cancelling_ = true;
    thread_->StopAndWait();
    thread_.reset();
}

void Tfmain::set_converting(bool converting)
{
    // Converting, btncancelClick and closeEvent read cancelTag_. It is 1 from StartConversion
    // until the matching OnConvertDone, including after a cancel whose done message has not yet
    // arrived.
    cancelTag_ = converting ? 1 : 0;
    btncancel->setEnabled(converting);
    // The list is the thread's no longer once it started, but a change of it mid-run
    // would leave the user guessing what is being converted.
    for (QPushButton* b : {btnadd, btnremove, sButton3, sButton4}) b->setEnabled(!converting);
}

void Tfmain::refreshtimerTimer() { bars_->Refresh(); }

void Tfmain::OnConvertProgress(int run, int code, qint64 value, const QString& text)
{
    // Log lines are shown whichever run sent them. The window's own lines arrive here too,
    // carrying the current run_.
    if (code == kConvertLogLine) {
        show_convert_line(text.toStdString());
        return;
    }
    if (run == run_) bars_->OnProgress(code, value);  // not the counts of a conversion stopped meanwhile
}

void Tfmain::OnConvertDone(int run)
{
    // A stopped conversion's end, arriving after a newer one started, must not end that one.
    if (run != run_) return;
    refreshtimer->stop();
    bars_->Fill();
    set_converting(false);
    if (!cancelling_) thread_.reset();  // its last act was this message: the wait is short
}

void Tfmain::show_convert_line(const std::string& line)
{
    // A failure to show one line is swallowed, so the lines after it still appear.
    try {
        show_job_line(mmmsg, line, kAgentLineColors, false);
        // The latest line in view, as a log that is being written is read.
        mmmsg->verticalScrollBar()->setValue(mmmsg->verticalScrollBar()->maximum());
    } catch (const std::exception&) {
    }
}

void Tfmain::post_line(const std::string& line)
{
    if (line.empty()) return;
    // The line takes the same path as a thread's log line and is shown after the current handler
    // returns, in posting order.
    QMetaObject::invokeMethod(
        this, [this, line] { OnConvertProgress(run_, kConvertLogLine, 0, QString::fromStdString(line)); },
        Qt::QueuedConnection);
}

void Tfmain::btncancelClick()
{
    // A click while no conversion runs does nothing.
    if (cancelTag_ != 1) return;
    if (ask_question(this, ctext::kCancelQuestion) == DialogButton::Yes) StopConversion();
}

void Tfmain::closeEvent(QCloseEvent* event)
{
    // Only a running conversion prompts. Any answer but Yes keeps the window open and the
    // conversion going.
    if (cancelTag_ == 1 && ask_question(this, ctext::kCloseQuestion) != DialogButton::Yes) {
        event->ignore();
        return;
    }
    StopConversion();
    event->accept();
}

bool Tfmain::chosen_backup(std::string& path)
{
    QList<QListWidgetItem*> selected = lstbackups->selectedItems();
    // With nothing selected and exactly one entry, that entry is selected for the user. With two
    // or more entries, nothing is picked.
    if (selected.isEmpty() && lstbackups->count() == 1) {
        lstbackups->item(0)->setSelected(true);
        selected = lstbackups->selectedItems();
    }
    if (selected.isEmpty()) {
        show_message(ctext::kSelectBackup, this);
        return false;
    }
    // The first selected in list order, as the list box reports its selection.
    int first = lstbackups->count();
    // The lowest row is searched for because selectedItems need not be in row order: with rows 4
    // and 1 selected, row 1 is used.
    for (QListWidgetItem* item : selected) first = std::min(first, lstbackups->row(item));
    path = lstbackups->item(first)->text().toStdString();
    return true;
}

void Tfmain::btntestClick()
{
    std::string path;
    if (!chosen_backup(path)) return;
    try {
        // Each line is queued on its own and appears once this handler returns. A file that cannot
        // be opened is reported in the error dialog instead.
        for (const std::string& line : backup_structure_lines(path)) post_line(line);
    } catch (const std::exception& e) {
        show_error(this, QString::fromStdString(e.what()));
    }
}

void Tfmain::btncopyClick()
{
    std::string path;
    if (!chosen_backup(path)) return;
    const QString target = choose_save_file(this, {}, ctext::kHeaderFileName, ctext::kHeaderFilter);
    if (target.isEmpty()) return;
    try {
        // A failure of either file is reported in the error dialog, and the window carries on.
        copy_backup_header(path, target.toStdString());
    } catch (const std::exception& e) {
        show_error(this, QString::fromStdString(e.what()));
    }
}
