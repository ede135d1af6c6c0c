/*
 * Runs a top-level window that follows one conversion: the current file name, a bar for the files
 * and one for the current file, a read-only log and Cancel. Attach links a TConvertThread's
 * signals through queued connections, so the slots run on the window's thread; each progress code
 * goes to TConvertBars first, and only the codes it leaves change the label or the log. A timer
 * refreshes the bars until OnConvertDone stops it, fills them, sets tag_ to 1 and turns Cancel
 * into Close. While tag_ is 0, both Cancel and closing ask first; an accepted close emits
 * convertClosed once, and show_convert_progress forwards it, queued, to the receiver's callback.
 */
#include "manager/shell/convert_progress_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "conversion/conversion_thread.h"
#include "conversion/qt/convert_bars.h"
#include "conversion/qt/convert_thread.h"
#include "manager/base/manager_texts.h"
#include "platform/qt/button_return_keys.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/job_log_view.h"
#include "platform/qt/progress_bar.h"

namespace {

// Milliseconds between bar refreshes while the conversion runs.
constexpr int kRefreshInterval = 400;
// The bars' ranges until the conversion gives its own.
constexpr int64_t kTotalMaximum = 100000;
constexpr int64_t kCurrentMaximum = 1000000;

QWidget* panel(QWidget* parent, const char* name)
{
    auto* p = new QWidget(parent);
    p->setObjectName(name);
    return p;
}

}  // namespace

Tfconvet_msgwidnow::Tfconvet_msgwidnow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("fconvet_msgwidnow");
    setWindowTitle(mtext::kConvertProgressCaption);

    QWidget* Panel1 = panel(this, "Panel1");
    auto* top = new QVBoxLayout(Panel1);
    lb = new QLabel(Panel1);
    lb->setObjectName("lb");
    // Plain text, so a file name is shown as it is and never read as markup.
    lb->setTextFormat(Qt::PlainText);
    pbtotal = new QProgressBar(Panel1);
    pbtotal->setObjectName("pbtotal");
    pbcurrent = new QProgressBar(Panel1);
    pbcurrent->setObjectName("pbcurrent");
    set_progress(pbtotal, 0, kTotalMaximum);
    set_progress(pbcurrent, 0, kCurrentMaximum);
    bars_ = std::make_unique<TConvertBars>(pbtotal, pbcurrent);
    top->addWidget(lb);
    top->addWidget(pbtotal);
    top->addWidget(pbcurrent);

    QWidget* Panel4 = panel(this, "Panel4");
    auto* client = new QVBoxLayout(Panel4);
    auto* Panel5 = new QLabel(mtext::kConvertMessagePanel, Panel4);
    Panel5->setObjectName("Panel5");
    mmmsg = new QTextEdit(Panel4);
    mmmsg->setObjectName("mmmsg");
    mmmsg->setReadOnly(true);
    mmmsg->setLineWrapMode(QTextEdit::NoWrap);
    mmmsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmmsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Panel5->setBuddy(mmmsg);
    client->addWidget(Panel5);
    client->addWidget(mmmsg, 1);

    QWidget* Panel2 = panel(this, "Panel2");
    auto* bottom = new QHBoxLayout(Panel2);
    QWidget* Panel3 = panel(Panel2, "Panel3");
    auto* right = new QHBoxLayout(Panel3);
    btncancel = new QPushButton(mtext::kConvertCancel, Panel3);
    btncancel->setObjectName("btncancel");
    right->addStretch();
    right->addWidget(btncancel);
    bottom->addStretch();
    bottom->addWidget(Panel3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    layout->addWidget(Panel4, 1);
    layout->addWidget(Panel2);
    resize(522, 363);

    refreshtimer = new QTimer(this);
    refreshtimer->setObjectName("refreshtimer");
    refreshtimer->setInterval(kRefreshInterval);
    connect(refreshtimer, &QTimer::timeout, this, &Tfconvet_msgwidnow::refreshtimerTimer);
    connect(btncancel, &QPushButton::clicked, this, &Tfconvet_msgwidnow::btncancelClick);
    // Started here, so refreshes run from construction until OnConvertDone stops them.
    refreshtimer->start();
}

Tfconvet_msgwidnow::~Tfconvet_msgwidnow() = default;

void Tfconvet_msgwidnow::Attach(TConvertThread* thread)
{
    bars_->Follow(thread);
    // Queued: the thread emits from its own thread, and these slots touch widgets.
    connect(thread, &TConvertThread::convertProgress, this, &Tfconvet_msgwidnow::OnConvertProgress,
            Qt::QueuedConnection);
    connect(thread, &TConvertThread::convertDone, this, &Tfconvet_msgwidnow::OnConvertDone, Qt::QueuedConnection);
}

void Tfconvet_msgwidnow::OnConvertProgress(int, int code, qint64 value, const QString& text)
{
    // True means the code was a bar update, which TConvertBars has already applied.
    if (bars_->OnProgress(code, value)) return;
    switch (code) {
    case kConvertFileName: lb->setText(text); break;
    case kConvertLogLine:
        try {
            // A line that show_job_line cannot show is dropped by the catch below; otherwise the
            // log scrolls to its newest line.
            show_job_line(mmmsg, text.toStdString(), kManagerLineColors, false);
            mmmsg->verticalScrollBar()->setValue(mmmsg->verticalScrollBar()->maximum());
        } catch (const std::exception&) {
        }
        break;
    default: break;
    }
}

void Tfconvet_msgwidnow::OnConvertDone(int)
{
    // With the timer stopped first, no later Refresh runs over the filled bars.
    refreshtimer->stop();
    bars_->Fill();
    tag_ = 1;
    btncancel->setText(mtext::kConvertClose);
}

void Tfconvet_msgwidnow::refreshtimerTimer() { bars_->Refresh(); }

void Tfconvet_msgwidnow::btncancelClick()
{
    // While it runs, the close below asks its own question as well.
    if (tag_ == 0 && ask_question(this, mtext::kConvertCancelQuestion) != DialogButton::Yes) return;
    // close goes through closeEvent, which sends convertClosed.
    close();
}

void Tfconvet_msgwidnow::keyPressEvent(QKeyEvent* event)
{
    // Done, the window reads as a message: Return or Enter closes it wherever the
    // focus is (in the log, where it starts), as a dialog's default button does.
    if (tag_ == 1 && press_key(event) == TPressKey::Press) {
        // Clicking the button keeps Return on the same path as a mouse click.
        btncancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Tfconvet_msgwidnow::closeEvent(QCloseEvent* event)
{
    // Any answer but Yes keeps the window open and sends nothing.
    if (tag_ == 0 && ask_question(this, mtext::kConvertCloseQuestion) != DialogButton::Yes) {
        event->ignore();
        return;
    }
    event->accept();
    // closedSent_ keeps a second accepted close from emitting again.
    if (!closedSent_) {
        closedSent_ = true;
        emit convertClosed();
    }
}

Tfconvet_msgwidnow* show_convert_progress(QObject* receiver, std::function<void()> closed)
{
    auto* window = new Tfconvet_msgwidnow;
    // The receiver is the connection's context, so the callback is dropped if the receiver is
    // destroyed first; being queued, it runs only after closeEvent has returned.
    QObject::connect(window, &Tfconvet_msgwidnow::convertClosed, receiver, std::move(closed), Qt::QueuedConnection);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
