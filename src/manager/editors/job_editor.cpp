#include "manager/editors/job_editor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSize>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "manager/base/manager_texts.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/editor_load_gate.h"
#include "manager/editors/job_notify_tab.h"
#include "platform/qt/dialog_seam.h"

TJobEditor::TJobEditor(int32_t jobid, bool copy, const char* name, const char* caption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    identity_.id = jobid;
    identity_.copy = jobid != 0 && copy;
    pc_ = make_page_control("pc");
    // The pages turn from anywhere in the dialog, OK and Cancel and the lists
    // that take Ctrl+Tab for a search included.
    const struct {
        QKeyCombination key;
        int step;
    } turns[] = {{Qt::CTRL | Qt::Key_PageDown, 1},
                 {Qt::CTRL | Qt::Key_Tab, 1},
                 {Qt::CTRL | Qt::Key_PageUp, -1},
                 {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1}};
    for (const auto& turn : turns)
        connect(new QShortcut(QKeySequence(turn.key), this), &QShortcut::activated, this,
                [this, step = turn.step] { TurnPage(step); });
}

void TJobEditor::TurnPage(int step)
{
    const int count = pc_->count();
    if (count > 0) pc_->setCurrentIndex((pc_->currentIndex() + step + count) % count);
}

TJobEditor::~TJobEditor() = default;

bool TJobEditor::JobLoaded() const { return !load_->Loading() && !load_->Failed(); }

bool TJobEditor::Loading() const { return load_->Loading(); }

void TJobEditor::AddPage(QWidget* page, const char* caption) { pc_->addTab(make_scrolling_page(page), caption); }

void TJobEditor::ResizeWithinScreen(const QSize& wanted)
{
    // Where the screen has room, the whole row of tabs shows.
    const QMargins margins = layout()->contentsMargins();
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int row = pc_->tabBar()->sizeHint().width() + margins.left() + margins.right() + frame;
    resize_within_screen(this, wanted.expandedTo(QSize(row, 0)));
}

void TJobEditor::SetUpButtons(std::function<bool()> busy)
{
    auto* plbottom = named(new QWidget, "plbottom");
    btnok_ = named(new QPushButton(mtext::kOkButton), "btnok");
    auto* btncancel = named(new QPushButton(mtext::kCancelButton), "btncancel");
    connect(btnok_, &QPushButton::clicked, this, &TJobEditor::btnokClick);
    connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout(plbottom);
    buttons->addStretch(1);
    buttons->addWidget(btnok_);
    buttons->addWidget(btncancel);
    // The pages come first, so that Tab reaches OK and Cancel after them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pc_, 1);
    layout->addWidget(plbottom);
    // Only now that OK is in the dialog does the dialog learn that OK is its
    // default; before, the first button to take the focus would become it.
    btnok_->setDefault(true);
    load_ = std::make_unique<TEditorLoadGate>(btnok_, pc_, std::move(busy));
}

void TJobEditor::ReadJobLater(QLineEdit* name, int delay_ms)
{
    loadtimer_ = new QTimer(this);
    loadtimer_->setObjectName("loadtimer");
    loadtimer_->setSingleShot(true);
    loadtimer_->setInterval(delay_ms);
    connect(loadtimer_, &QTimer::timeout, this, &TJobEditor::ReadJob);
    if (identity_.id != 0) {
        name->setText(mtext::kLoadingJobName);
        load_->Begin(name);
        loadtimer_->start();
    } else {
        focus_on_show(name);
    }
    load_->UpdateOk();
}

void TJobEditor::ReadJob()
{
    bool read = identity_.id == 0;
    if (!read) {
        try {
            read = LoadJob();
        } catch (const std::exception& e) {
            show_message(QString::fromUtf8(e.what()), this);
        }
    }
    load_->Finish(read);
}

bool TJobEditor::RowFound(TJobLoad load)
{
    if (load == TJobLoad::Missing) show_message(mtext::kJobDeleted, this);
    return load == TJobLoad::Loaded;  // a failed query: the catalogue module has shown why
}

void TJobEditor::ShowNotify(const TJobNotify& notify)
{
    notify_->ShowSection(notify);  // an empty subject has become "<default>"
}

void TJobEditor::btnokClick()
{
    if (!btnok_->isEnabled()) return;
    try {
        if (const std::optional<std::string> message = SaveJob())
            return show_message(QString::fromStdString(*message), this);
        accept();
    } catch (const std::exception& e) {
        show_message(QString::fromUtf8(e.what()), this);
    }
}
