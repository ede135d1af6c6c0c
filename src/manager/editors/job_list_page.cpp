/*
 * Builds a manager page that lists the jobs of one type in a table. Below the table, behind a
 * vertical splitter, a read-only pane holds the selected job's newest report. The rows come from
 * load_job_rows into TJobListModel. Each change of the current row, and each click on a job, loads
 * that job's newest report unless it is the file already shown. New, edit, copy and refresh reload
 * the list through LoadJobList, which selects the first row again. A delete removes its row in
 * place, with keep_pane_ set so the pane does not follow the selection meanwhile.
 */
#include "manager/editors/job_list_page.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "manager/base/job_list.h"
#include "manager/base/job_list_model.h"
#include "manager/base/manager_texts.h"
#include "manager/editors/column_fit.h"
#include "platform/process_spawn.h"
#include "platform/program_path.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/item_view_keys.h"
#include "platform/qt/job_log_view.h"

namespace {

// The list's height above the splitter.
constexpr int kListHeight = 167;
// A column that gives no width of its own.
constexpr int kDefaultColumnWidth = 50;

}  // namespace

// Maps a toolbar slot to a standard style icon; an index outside the table gives an empty icon.
// AttachToolbar passes setup_.new_image for slot 0 and each other slot's own index.
QIcon job_tool_image(int index)
{
    static constexpr QStyle::StandardPixmap kImages[] = {
        QStyle::SP_FileIcon,           QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogNewFolder,
        QStyle::SP_TrashIcon,          QStyle::SP_BrowserReload,          QStyle::SP_MediaPlay,
        QStyle::SP_FileDialogInfoView, QStyle::SP_DialogOpenButton,       QStyle::SP_ArrowRight,
    };
    if (index < 0 || index >= static_cast<int>(std::size(kImages))) return {};
    return QApplication::style()->standardIcon(kImages[index]);
}

TJobListPage::TJobListPage(TJobListSetup setup, QWidget* parent)
    : TManagerPage(parent), agent_folder(program_folder()), setup_(std::move(setup))
{
    model_ = new TJobListModel(setup_.columns, this);
    lv_ = new QTableView;
    lv_->setObjectName("lv");
    lv_->setModel(model_);
    lv_->setShowGrid(true);
    lv_->setWordWrap(false);
    lv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A list finds no name in a label; it takes the page's title, as the ribbon shows it.
    lv_->setAccessibleName(PageTitle());
    set_item_view_keys(lv_);
    lv_->verticalHeader()->hide();
    lv_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height, six pixels more than the font's line height: a 16-pixel font gives
    // 22-pixel rows.
    lv_->verticalHeader()->setDefaultSectionSize(lv_->fontMetrics().height() + 6);
    lv_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lv_->horizontalHeader()->setSectionsClickable(true);
    lv_->horizontalHeader()->setHighlightSections(false);
    // Only the name, server, database, stored-databases and path columns go to fit_columns as free
    // text.
    std::vector<int> free_text;  // the columns that give way in a narrow window
    for (size_t i = 0; i < setup_.columns.size(); ++i) {
        lv_->setColumnWidth(static_cast<int>(i), ColumnWidth(setup_.columns[i]));
        const TJobField field = setup_.columns[i].field;
        if (field == TJobField::JobName || field == TJobField::Server || field == TJobField::Database ||
            field == TJobField::StoredDatabases || field == TJobField::BackupPath)
            free_text.push_back(static_cast<int>(i));
    }
    // Every column already has its font-based width when fit_columns runs.
    fit_columns(lv_, lv_->horizontalHeader(), free_text);

    auto* panel1 = new QWidget;
    panel1->setObjectName("Panel1");
    auto* header = new QLabel(mtext::kJobMessageHeader);
    header->setObjectName("Panel3");
    header->setAlignment(Qt::AlignCenter);
    header->setFrameShape(QFrame::StyledPanel);
    // Six pixels are added to the header's natural height.
    header->setMinimumHeight(header->sizeHint().height() + 6);
    mmmsg_ = new QTextEdit;
    mmmsg_->setObjectName("mmmsg");
    mmmsg_->setReadOnly(true);
    mmmsg_->setAcceptRichText(false);
    mmmsg_->setLineWrapMode(QTextEdit::NoWrap);
    mmmsg_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* panel_layout = new QVBoxLayout(panel1);
    panel_layout->setContentsMargins(0, 0, 0, 0);
    panel_layout->setSpacing(0);
    panel_layout->addWidget(header);
    panel_layout->addWidget(mmmsg_);
    // The buddy lets a mnemonic in the header's text move the focus to the report pane.
    header->setBuddy(mmmsg_);

    // The list and the pane both take the setup's background as their base colour.
    for (QWidget* w : {static_cast<QWidget*>(lv_), static_cast<QWidget*>(mmmsg_)}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, setup_.background);
        w->setPalette(palette);
    }

    pmmsg_ = new QMenu(this);
    pmmsg_->setObjectName("pmmsg");
    select_all_ = pmmsg_->addAction(mtext::kJobSelectAll, mmmsg_, &QTextEdit::selectAll);
    select_all_->setObjectName("SelectAll1");
    // Copy acts only on a selection; with none, the clipboard is left as it was.
    copy_ = pmmsg_->addAction(mtext::kJobCopyText, mmmsg_, [this] {
        if (mmmsg_->textCursor().hasSelection()) mmmsg_->copy();
    });
    copy_->setObjectName("mmCopy1");
    connect(mmmsg_, &QTextEdit::customContextMenuRequested, this, [this](const QPoint& at) {
        // Copy is enabled or disabled from the selection of that moment, before each popup.
        pmmsgPopup();
        pmmsg_->popup(mmmsg_->viewport()->mapToGlobal(at));
    });

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName("Splitter1");
    splitter->addWidget(lv_);
    splitter->addWidget(panel1);
    // Only the pane stretches as the page grows. The splitter scales the starting sizes,
    // kListHeight for the list and 400 for the pane, to the real height.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kListHeight, 400});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(lv_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TJobListPage::lvColumnClick);
    // A double-click runs the Edit command, including its message when nothing is selected.
    connect(lv_, &QTableView::doubleClicked, this, [this] { btneditClick(); });
    // A click on the selected job again shows a report written since.
    connect(lv_, &QTableView::clicked, this, [this] {
        // A click that leaves no row selected gives id 0 and shows nothing.
        if (const int32_t id = SelectedJobId()) ShowLastJobReport(id);
    });
    connect(lv_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { CurrentRowChanged(current); });

    // The list is loaded last, after the model, view and connections exist, so selecting the first
    // row reaches CurrentRowChanged.
    LoadJobList();
}

TJobListPage::~TJobListPage() = default;

int TJobListPage::ColumnWidth(const TJobColumn& column) const
{
    // The widths are those of the Part's font; a larger font must not clip a
    // caption or a date.
    const QFontMetrics metrics = lv_->fontMetrics();
    // A width of 0 or less falls back to kDefaultColumnWidth, and the column then widens to fit
    // its caption plus 24 pixels: a 50-wide column with a 70-pixel caption becomes 94.
    int width = std::max(column.width > 0 ? column.width : kDefaultColumnWidth,
                         metrics.horizontalAdvance(QString::fromUtf8(column.caption)) + 24);
    if (column.field == TJobField::LastRunTime || column.field == TJobField::NextRunTime)
        width = std::max(width, metrics.horizontalAdvance("0000-00-00 00:00:00") + 16);
    return width;
}

QString TJobListPage::PageTitle() const { return QString::fromUtf8(setup_.title); }

void TJobListPage::AttachToolbar(TToolbarSlots& toolbar)
{
    // The handlers are in slot order: slot i gets setup_.commands[i] and handlers[i].
    const std::array<std::function<void()>, TJobListSetup::kCommandCount> handlers = {
        [this] { btnnewClick(); },    [this] { btneditClick(); },    [this] { btncopyClick(); },
        [this] { btndeleteClick(); }, [this] { btnrefreshClick(); }, [this] { btnrunClick(); },
    };
    for (int i = 0; i < TJobListSetup::kCommandCount; ++i)
        toolbar.set_button(i, QString::fromUtf8(setup_.commands[i].caption),
                           job_tool_image(i == 0 ? setup_.new_image : i), handlers[i],
                           QString::fromUtf8(setup_.commands[i].hint));
    toolbar.set_button_visible(6, false);
    // New | Edit Copy | Delete Refresh | Run Now
    for (int i = 0; i < TToolbarSlots::kDividers; ++i) toolbar.set_divider_visible(i, true);
}

void TJobListPage::LoadJobList()
{
    // Forgetting the remembered report makes the reselected row load its report again, even when
    // the file name has not changed.
    last_report_.clear();
    std::vector<TJobListRow> rows;
    // load_job_rows fills the rows for this page's job type and columns; the model takes them over
    // by move.
    load_job_rows(setup_.jobtype, setup_.columns, rows);
    model_->SetRows(std::move(rows));
    // The first job's report shows through the change of the current row.
    if (model_->rowCount() > 0) SelectRow(0);
}

void TJobListPage::ShowLastJobReport(int32_t jobid)
{
    const std::optional<std::string> file = newest_report_file(jobid);
    // Without a value, the pane and the remembered file stay as they are. An empty file name
    // clears both.
    if (!file) return;
    if (file->empty()) {
        mmmsg_->clear();
        last_report_.clear();
        return;
    }
    // The file shown last is not read again, so a click on the selected job reloads the pane only
    // when a newer report exists.
    if (*file == last_report_) return;
    last_report_ = *file;
    mmmsg_->clear();
    const std::string path = report_file_path(*file);
    // With no path, the pane stays empty but the file stays remembered, so it is not tried again
    // until the name changes or the list reloads.
    if (path.empty()) return;
    // Repaints are held while the lines go in one by one, so the pane is drawn once at the end.
    mmmsg_->setUpdatesEnabled(false);
    for (const std::string& line : read_report_lines(path)) AddReportLine(line);
    mmmsg_->setUpdatesEnabled(true);
}

void TJobListPage::AddReportLine(const std::string& line) { show_job_line(mmmsg_, line, kManagerLineColors, false); }

void TJobListPage::SelectJobById(int32_t jobid)
{
    const int row = model_->RowOfJob(jobid);
    // An id missing from the reloaded list leaves the selection as LoadJobList set it.
    if (row < 0) return;
    SelectRow(row);
    // The focus goes to the list, so the keys act on the job just edited.
    lv_->setFocus();
}

int32_t TJobListPage::SelectedJobId() const
{
    const QModelIndexList selected = lv_->selectionModel()->selectedRows();
    // Under single selection the first selected row is the only one. No selection gives 0, which
    // every command treats as no job.
    return selected.isEmpty() ? 0 : model_->JobId(selected.first().row());
}

void TJobListPage::SelectRow(int row)
{
    const QModelIndex index = model_->index(row, 0);
    // ClearAndSelect with Rows makes the whole row the only selection and its first cell current,
    // which fires CurrentRowChanged when the row differs.
    lv_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lv_->scrollTo(index);
}

void TJobListPage::CurrentRowChanged(const QModelIndex& current)
{
    if (current.isValid() && !keep_pane_) ShowLastJobReport(model_->JobId(current.row()));
}

void TJobListPage::OpenEditor(int32_t jobid, bool copy)
{
    // Without an edit_job callback, or when edit_job returns false, the list is not reloaded.
    if (!edit_job || !edit_job(jobid, copy)) return;
    LoadJobList();
    // After a new job or a copy, the first row stays selected; an edited job is selected again in
    // the fresh list.
    if (jobid != 0 && !copy) SelectJobById(jobid);
}

void TJobListPage::btnnewClick()
{
    // Without a check_server_configured callback, the editor opens with no check.
    if (check_server_configured && !check_server_configured()) return;
    OpenEditor(0, false);
}

void TJobListPage::btneditClick()
{
    const int32_t id = SelectedJobId();
    if (id == 0) return show_message(mtext::kSelectJob, this);
    OpenEditor(id, false);
}

void TJobListPage::btncopyClick()
{
    const int32_t id = SelectedJobId();
    if (id == 0) return show_message(mtext::kSelectJob, this);
    OpenEditor(id, true);
}

void TJobListPage::btndeleteClick()
{
    const int32_t id = SelectedJobId();
    if (id == 0) return show_message(mtext::kSelectJobToDelete, this);
    if (ask_question(this, mtext::kConfirmDeleteJob) != DialogButton::Yes) return;
    if (const auto failure = delete_job(id)) return show_message(QString::fromStdString(*failure), this);
    // The pane keeps the deleted job's report, and no other job is selected.
    keep_pane_ = true;
    model_->RemoveRow(model_->RowOfJob(id));
    lv_->selectionModel()->clear();
    keep_pane_ = false;
}

void TJobListPage::btnrefreshClick() { LoadJobList(); }

void TJobListPage::btnrunClick()
{
    const int32_t id = SelectedJobId();
    if (id == 0) return show_message(mtext::kSelectJobToRun, this);
    if (ask_question(this, mtext::kConfirmRunJob) != DialogButton::Yes) return;
    TSpawnRequest agent;
    agent.argv = run_now_command(agent_folder, id);
    // The program path is the first argument of the command that run_now_command builds, so the
    // failure message names the program that was tried.
    agent.path = agent.argv[0];
    // A session of its own and a clean signal state: the agent outlives the manager.
    agent.group = TChildGroup::kOwnSession;
    agent.clean_signals = true;
    // No shell and no waiting: the outcome shows after Refresh.
    int error = 0;
    // A negative pid means the start failed and error holds the reason; last_agent_pid_ keeps the
    // result either way.
    last_agent_pid_ = spawn_detached(agent, error);
    if (last_agent_pid_ < 0)
        show_message(QString(mtext::kRunJobFailed) + QString::fromStdString(agent.path) + ": " + qt_error_string(error),
                     this);
}

void TJobListPage::lvColumnClick(int column)
{
    // sort_ keeps the sort state across header clicks, and the model reorders its rows from it.
    sort_.ColumnClick(column);
    model_->SortRows(sort_);
}

// Runs from the context-menu handler before each popup.
void TJobListPage::pmmsgPopup() { copy_->setEnabled(mmmsg_->textCursor().hasSelection()); }
