/*
 * Builds the agent window, starts the job thread as it is constructed, and follows the thread only
 * through queued signals. Job lines go to the read-only log, and the job's id and name go to the
 * title and the first status panel. The start and end of a transfer drive a three-second progress
 * timer. Cancel, a stop signal and a close only ask the thread to stop. When the thread's finished
 * signal arrives, the window frees it and then either ends the agent at once, if a close or signal
 * asked for that, or writes closing notices and starts the close timer.
 */
#include "agent/window/agent_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "agent/job_log.h"
#include "agent/job_thread.h"
#include "backupset/trace_log.h"
#include "platform/data_folder.h"
#include "platform/ini_file.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/job_log_view.h"
#include "platform/qt/main_window_role.h"
#include "platform/text_utils.h"

namespace {

// How long a hidden agent lingers after its job thread is freed; StartJob swaps in
// kCloseAfterShownJobMs for a shown window.
constexpr int kCloseAfterJobMs = 2000;
// Must agree with the "30 seconds" written by write_closing_notices.
constexpr int kCloseAfterShownJobMs = 30000;
// infortimerTimer adds a fixed 3 seconds per tick, so that step must change along with this
// interval.
constexpr int kProgressIntervalMs = 3000;
// The log has no label beside it: its name for assistive tools.
constexpr const char* kLogName = "Job Log";

}  // namespace

std::string elapsed_text(int64_t seconds)
{
    char buffer[96];
    // Hours are not wrapped at 24, and minutes are left-justified in two columns: 3725 seconds
    // gives "Time elapse [1 :2 :5]".
    std::snprintf(buffer, sizeof buffer, "Time elapse [%lld :%-2lld:%lld]", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds % 3600) / 60), static_cast<long long>(seconds % 60));
    return buffer;
}

Tfmain::Tfmain(const TJobSelector& job, bool show_requested, const TAgentAdmission& admission, QWidget* parent)
    : QWidget(parent), show_requested_(show_requested)
{
    offer_as_main_window(this);
    build();
    QCoreApplication::setApplicationName("Halvora Agent");
    ApplySkin();
    StartJob(job, admission);
    // Queued so the window is shown only once the event loop runs, after the constructor has
    // returned and the job thread has started.
    if (show_requested_) QMetaObject::invokeMethod(this, &Tfmain::ShowAgentWindow, Qt::QueuedConnection);
}

Tfmain::~Tfmain()
{
    // Only when the application ends without the window having closed: a running
    // QThread must not be destroyed.
    if (job_thread_ == nullptr) return;
    job_thread_->request_stop();
    // Waits without a limit until the thread's run has closed after the stop request.
    job_thread_->wait();
    delete job_thread_;
    job_thread_ = nullptr;
}

void Tfmain::build()
{
    setObjectName("fmain");
    setWindowTitle("MySQL Job Agent");
    resize(673, 363);

    auto* panel1 = new QWidget(this);
    panel1->setObjectName("Panel1");
    panel1->setFixedHeight(41);
    auto* label1 = new QLabel("Bytes transfered : ", panel1);
    label1->setObjectName("Label1");
    lbtransfered_ = new QLabel("0", panel1);
    lbtransfered_->setObjectName("lbtransfered");
    auto* lbspeed = new QLabel("Average Speed : ", panel1);
    lbspeed->setObjectName("lbspeed");
    lbavspeed_ = new QLabel("0  kbytes/s", panel1);
    lbavspeed_->setObjectName("lbavspeed");
    auto* panel2 = new QWidget(panel1);
    panel2->setObjectName("Panel2");
    btncancel_ = new QPushButton("Cancel Job", panel2);
    btncancel_->setObjectName("btncancel");
    btncancel_->setEnabled(false);
    auto* panel2_layout = new QHBoxLayout(panel2);
    panel2_layout->setContentsMargins(0, 0, 0, 0);
    panel2_layout->addWidget(btncancel_);
    auto* panel1_layout = new QHBoxLayout(panel1);
    panel1_layout->addWidget(label1);
    panel1_layout->addWidget(lbtransfered_);
    panel1_layout->addSpacing(24);
    panel1_layout->addWidget(lbspeed);
    panel1_layout->addWidget(lbavspeed_);
    panel1_layout->addStretch(1);
    panel1_layout->addWidget(panel2);

    mmlog_ = new QTextEdit(this);
    mmlog_->setObjectName("mmlog");
    mmlog_->setAccessibleName(kLogName);
    mmlog_->setReadOnly(true);
    mmlog_->setLineWrapMode(QTextEdit::NoWrap);
    mmlog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmlog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmlog_->setStyleSheet("QTextEdit { background: white; }");

    sb_ = new QStatusBar(this);
    sb_->setObjectName("sb");
    sb_->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        sb_panels_[i] = new QLabel(sb_);
        sb_panels_[i]->setObjectName(QString("sbpanel%1").arg(i));
    }
    sb_panels_[0]->setMinimumWidth(250);
    sb_panels_[1]->setMinimumWidth(50);
    sb_->addWidget(sb_panels_[0]);
    sb_->addWidget(sb_panels_[1], 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel1);
    layout->addWidget(mmlog_, 1);
    layout->addWidget(sb_);

    closetimer_ = new QTimer(this);
    closetimer_->setObjectName("closetimer");
    closetimer_->setInterval(kCloseAfterJobMs);
    infortimer_ = new QTimer(this);
    infortimer_->setObjectName("infortimer");
    infortimer_->setInterval(kProgressIntervalMs);
    connect(closetimer_, &QTimer::timeout, this, &Tfmain::closetimerTimer);
    connect(infortimer_, &QTimer::timeout, this, &Tfmain::infortimerTimer);
    connect(btncancel_, &QPushButton::clicked, this, &Tfmain::btncancelClick);
}

void Tfmain::ApplySkin()
{
    // Only read: the manager owns these settings.
    TIniFile ini(get_shared_data_path(kDataSubPath) + "Halvora.ini");
    // Deactivated first, so a "disable" setting leaves no skin active; otherwise the named skin,
    // or kDefaultSkinName, is set before activation.
    sm_.SetActive(false);
    if (ini.ReadBool("Skin", "disable", false)) return;
    sm_.SetSkinName(ini.ReadString("Skin", "skin", kDefaultSkinName));
    sm_.SetActive(true);
}

QString Tfmain::status_panel_text(int panel) const
{
    // Panel 0 holds the job name and id, and panel 1 the elapsed time; any other index gives an
    // empty string.
    return panel >= 0 && panel < 2 ? sb_panels_[panel]->text() : QString();
}

void Tfmain::StartJob(const TJobSelector& job, const TAgentAdmission& admission)
{
    // A shown window stays 30 seconds after the job so the notices can be read; a hidden one
    // closes after 2 seconds.
    if (show_requested_) closetimer_->setInterval(kCloseAfterShownJobMs);
    // running_ lets StopJob and Cancel ask for the stop only once.
    running_ = true;
    job_thread_ = new TJobThread(job, admission.waiting_since);
    // Queued: the job thread only posts values and never waits for this window.
    connect(job_thread_, &TJobThread::jobLine, this, &Tfmain::sync_job_line, Qt::QueuedConnection);
    connect(job_thread_, &TJobThread::jobIdentified, this, &Tfmain::OnJobIdentified, Qt::QueuedConnection);
    // The thread's own end, not its last message: freeing it then waits for nothing.
    connect(job_thread_, &QThread::finished, this, &Tfmain::OnJobFinished, Qt::QueuedConnection);
    connect(job_thread_, &TJobThread::transferBegin, this, &Tfmain::OnTransferBegin, Qt::QueuedConnection);
    connect(job_thread_, &TJobThread::transferEnd, this, &Tfmain::OnTransferEnd, Qt::QueuedConnection);
    // Before the thread runs, so that it never begins the job's work. Its stop event
    // stays clear: the record waits for a catalogue that other agents hold in turn.
    if (admission.stopped) {
        job_thread_->CancelBeforeWork();
        close_when_ended_ = true;
    }
    // Every connection is made before start, so nothing the thread posts from its first moment is
    // lost.
    job_thread_->start();
    btncancel_->setEnabled(true);
    TRACE_LOG("thread started.");
}

void Tfmain::StopJob()
{
    // A freed thread or a stop already asked makes a second Cancel or signal do nothing.
    if (job_thread_ == nullptr || !running_) return;
    running_ = false;
    // The thread still closes its run (status, report, row) and then ends, which
    // OnJobFinished hears.
    job_thread_->request_stop();
    btncancel_->setText("Canceled");
    btncancel_->setEnabled(false);
}

void Tfmain::close_when_job_ended()
{
    StopJob();
    // Set even when StopJob returned early because a stop was already asked, so OnJobFinished ends
    // the agent instead of starting the close timer.
    close_when_ended_ = true;
}

void Tfmain::ShowAgentWindow()
{
    QCoreApplication::processEvents();
    // A minimized window is only restored; a hidden one is shown, raised and focused; a visible
    // one is left alone.
    if (isMinimized()) {
        showNormal();
    } else if (!isVisible()) {
        show();
        raise();
        activateWindow();
    }
}

void Tfmain::write_closing_notices()
{
    write_window_line(kNoticeLine, "Backup agent will exit in 30 seconds.");
    write_window_line(kNoticeLine, "Above information is also available in job report area of Halvora Manager.");
}

void Tfmain::OnJobFinished()
{
    // Nothing is left to do once the thread has been freed.
    if (job_thread_ == nullptr) return;
    job_thread_->wait();  // its run has returned: this is the thread's last instant
    // The count is copied before the thread is freed, so show_progress still has the total
    // afterwards.
    final_job_bytes_ = job_thread_->job_bytes;
    delete job_thread_;
    job_thread_ = nullptr;
    TRACE_LOG("thread free");
    btncancel_->setEnabled(false);
    // A close or stop signal asked for the agent to end with the job: no notices and no delay.
    if (close_when_ended_) {
        end_agent();
        return;
    }
    closetimer_->start();
    write_closing_notices();
}

void Tfmain::OnTransferBegin()
{
    infortimer_->start();
    transfer_start_ = Now();
}

void Tfmain::show_progress(int64_t seconds)
{
    // Clamped so the speed never divides by zero: 2,048,000 bytes over 0 seconds shows as 2000 k
    // bytes/s.
    if (seconds <= 0) seconds = 1;
    // While the thread lives, its counter is read directly (relaxed, only for display); after
    // that, the total saved by OnJobFinished is used.
    int64_t bytes = job_thread_ != nullptr ? job_thread_->job_bytes.load(std::memory_order_relaxed) : final_job_bytes_;
    lbtransfered_->setText(QString::fromStdString(format_thousands(bytes)));
    lbavspeed_->setText(QString::number(bytes / (seconds * 1024)) + " k bytes/s");
    sb_panels_[1]->setText(QString::fromStdString(elapsed_text(seconds)));
}

void Tfmain::OnTransferEnd()
{
    infortimer_->stop();
    transfer_end_ = Now();
    // The TDateTime difference is taken as days: 0.001 days times 86400 rounds to 86 seconds,
    // which replaces the tick-counted time.
    show_progress(static_cast<int64_t>(std::llround((transfer_end_ - transfer_start_) * 86400.0)));
}

void Tfmain::infortimerTimer()
{
    // Counts ticks, not clock time: a late tick still adds 3, and OnTransferEnd later shows the
    // measured time instead.
    elapsed_seconds_ += 3;
    show_progress(elapsed_seconds_);
}

void Tfmain::OnJobIdentified(int id, QByteArray name)
{
    // Appended, so each identification adds another " ---- name" to the current title.
    setWindowTitle(windowTitle() + " ---- " + QString::fromUtf8(name));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "  , Job ID : %d", id);
    sb_panels_[0]->setText("Job Name : " + QString::fromUtf8(name) + buffer);
}

void Tfmain::sync_job_line(QByteArray line)
{
    std::string text = line.toStdString();
    show_job_line(mmlog_, text, kAgentLineColors, true);
    // Empty lines are shown but not traced.
    if (!text.empty()) TRACE_LOG("%s", job_line_shown_text(text).c_str());
}

void Tfmain::write_window_line(int level, const std::string& text)
{
    // The window's own lines are stamped here with the current time; job lines arrive already
    // formatted.
    std::string line = job_line_text(level, Now(), text);
    show_job_line(mmlog_, line, kAgentLineColors, false);
    TRACE_LOG("%s", job_line_shown_text(line).c_str());
}

void Tfmain::btncancelClick()
{
    if (job_thread_ == nullptr || !running_) return;
    // Only a Yes answer stops the job.
    if (ask_question(this, "Do you really want to stop the job?", DialogButton::Yes | DialogButton::No,
                     DialogButton::NoButton, windowTitle()) != DialogButton::Yes)
        return;
    StopJob();
}

void Tfmain::OnStopSignal(int signal)
{
    TRACE_LOG("Signal %d received , stopping the job.", signal);
    // With a live thread, the agent waits for the run to close; otherwise it ends at once.
    if (job_thread_ != nullptr)
        close_when_job_ended();
    else
        end_agent();
}

void Tfmain::OnDisplayLost()
{
    TRACE_LOG("The display was lost , stopping the job.");
    // Unlike StopJob, this blocks until the thread's run returns; the thread is not freed here,
    // since OnJobFinished still does that when its queued signal arrives.
    if (job_thread_ == nullptr) return;
    running_ = false;
    job_thread_->request_stop();
    job_thread_->wait();
}

void Tfmain::closetimerTimer()
{
    // Stopped so the timer cannot fire end_agent a second time while the window closes.
    closetimer_->stop();
    end_agent();
}

void Tfmain::end_agent()
{
    // Every caller reaches this with the job thread already freed, so closeEvent accepts the
    // close.
    close();
    // Closing a window that was never shown does not end the loop by itself.
    QCoreApplication::quit();
}

void Tfmain::closeEvent(QCloseEvent* event)
{
    // Ignoring the close keeps the window; close_when_ended_ makes OnJobFinished call end_agent,
    // whose close is then accepted.
    if (job_thread_ != nullptr) {
        // The window stays until the job has closed its run.
        close_when_job_ended();
        event->ignore();
        return;
    }
    event->accept();
    // The agent lives as long as its window, shown or not.
    QCoreApplication::quit();
}
