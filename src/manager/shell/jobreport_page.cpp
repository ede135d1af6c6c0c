/*
 * Builds the job report page: a tree of job types, a list of reports for the selected type, and a
 * pane with the selected report's text coloured by level. Selecting a tree node loads that type's
 * rows, keeping each row's id and file name in item data. Selecting a row reads the report file
 * and writes its runs into the pane. The toolbar's four buttons refresh, delete one report, clear
 * all reports, or open the settings. fjobreport points at the first page built, until that page is
 * destroyed.
 */
#include "manager/shell/jobreport_page.h"

#include "manager/base/job_reports.h"
#include "manager/base/manager_helpers.h"
#include "manager/base/manager_texts.h"
#include "manager/editors/column_fit.h"
#include "manager/shell/jobreport_settings.h"
#include "manager/shell/toolbar_images.h"
#include "manager/shell/view_columns.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/item_view_keys.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

Tfjobreport* fjobreport = nullptr;

namespace {

// Tree nodes carry their image kind in kImageRole. Report rows carry the report's id and file name
// in the other two roles, all on column 0.
constexpr int kImageRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kFileRole = Qt::UserRole + 2;

// Nothing for the node of all jobs.
std::optional<TJobType> job_type_of(const QTreeWidgetItem* node)
{
    switch (node->data(0, kImageRole).toInt()) {
    case kBackupImage: return TJobType::Backup;
    case kRestoreImage: return TJobType::Restore;
    case kSyncImage: return TJobType::Sync;
    // The all-jobs node, and any other image kind, gives no type, so every type's reports are
    // loaded.
    default: return std::nullopt;
    }
}

// The low byte is red, the next green and the third blue. For example, 0x0000FF gives pure red and
// 0xFF0000 pure blue; the top byte is ignored.
QColor color_of(uint32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

QIcon state_image(int state)
{
    // State 0 gets the apply icon; any other state gets the warning icon.
    return QApplication::style()->standardIcon(state == 0 ? QStyle::SP_DialogApplyButton
                                                          : QStyle::SP_MessageBoxWarning);
}

}  // namespace

void show_report_runs(QTextEdit* pane, const std::vector<TReportRun>& runs)
{
    // Updates are off, and the inserts are grouped into one edit block, so the pane is laid out
    // once for the whole report.
    pane->setUpdatesEnabled(false);
    pane->clear();
    QTextCursor cursor(pane->document());
    cursor.beginEditBlock();
    for (size_t i = 0; i < runs.size(); ++i) {
        // A block is inserted only between runs, so each run starts its own paragraph and no empty
        // line is left at the end.
        if (i > 0) cursor.insertBlock();
        QTextCharFormat format;
        // A run at kNoLevel keeps the default text colour.
        if (runs[i].level != kNoLevel) format.setForeground(color_of(report_level_color(runs[i].level)));
        cursor.insertText(QString::fromStdString(runs[i].text), format);
    }
    cursor.endEditBlock();
    pane->setUpdatesEnabled(true);
}

Tfjobreport::Tfjobreport(QWidget* parent)
    : TManagerPage(parent), tvlog_(new QTreeWidget(this)), lvdata_(new QTreeWidget(this)), mmlog_(new QTextEdit(this))
{
    if (!fjobreport) fjobreport = this;
    setObjectName("fjobreport");

    tvlog_->setObjectName("tvlog");
    // Lists and trees find no name in a label: the tree is called by its top
    // node, the list of reports by the page's title.
    tvlog_->setAccessibleName(mtext::kReportAllJobs);
    tvlog_->setHeaderHidden(true);
    tvlog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    set_item_view_keys(tvlog_);
    // One top node holds the three type nodes. expandAll shows them at once, and the top node's
    // image kind makes job_type_of return no type for it.
    auto* all = new QTreeWidgetItem(tvlog_, {mtext::kReportAllJobs});
    all->setData(0, kImageRole, kAllJobsImage);
    all->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    const std::pair<TJobType, TReportNodeImage> types[] = {
        {TJobType::Backup, kBackupImage}, {TJobType::Restore, kRestoreImage}, {TJobType::Sync, kSyncImage}};
    for (const auto& [type, image] : types) {
        auto* node = new QTreeWidgetItem(all, {QString::fromStdString(report_type_text(type))});
        node->setData(0, kImageRole, image);
        node->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
    tvlog_->expandAll();
    connect(tvlog_, &QTreeWidget::itemSelectionChanged, this, &Tfjobreport::TreeClick);

    lvdata_->setObjectName("lvdata");
    lvdata_->setAccessibleName(PageTitle());
    lvdata_->setRootIsDecorated(false);
    lvdata_->setUniformRowHeights(true);
    lvdata_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvdata_->setSelectionBehavior(QAbstractItemView::SelectRows);
    set_item_view_keys(lvdata_);
    // The dates want more room than the 120 pixels of the original layout.
    set_columns(
        lvdata_,
        {mtext::kReportColumns[0], mtext::kReportColumns[1], mtext::kReportColumns[2], mtext::kReportColumns[3]},
        {160, 200, 120, 110});
    fit_columns(lvdata_, lvdata_->header(), {1});
    connect(lvdata_, &QTreeWidget::itemSelectionChanged, this, &Tfjobreport::ShowReport);

    auto* caption = new QLabel(mtext::kReportMessage, this);
    caption->setObjectName("lbmessage");
    caption->setFrameShape(QFrame::StyledPanel);
    // The buddy lets the caption's shortcut move focus to the report pane.
    caption->setBuddy(mmlog_);
    mmlog_->setObjectName("mmlog");
    mmlog_->setReadOnly(true);
    mmlog_->setAcceptRichText(false);
    mmlog_->setLineWrapMode(QTextEdit::NoWrap);
    // The pane's own menu is replaced by the smaller one in ShowMessageMenu.
    mmlog_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mmlog_, &QWidget::customContextMenuRequested, this, &Tfjobreport::ShowMessageMenu);

    auto* message = new QWidget(this);
    auto* message_layout = new QVBoxLayout(message);
    message_layout->setContentsMargins(0, 0, 0, 0);
    message_layout->setSpacing(0);
    message_layout->addWidget(caption);
    message_layout->addWidget(mmlog_);

    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(lvdata_);
    right->addWidget(message);
    right->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tvlog_);
    split->addWidget(right);
    // Both give way in a narrow window, so the list keeps room for its columns.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    // These are only the starting widths; the stretch factors share out later resizes.
    split->setSizes({170, 600});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

Tfjobreport::~Tfjobreport()
{
    if (fjobreport == this) fjobreport = nullptr;
}

QString Tfjobreport::PageTitle() const { return mtext::kPageTitles[kJobReportPage]; }

void Tfjobreport::AttachToolbar(TToolbarSlots& toolbar)
{
    toolbar.set_button(
        0, mtext::kReportRefresh, toolbar_image(kImageRefresh), [this] { LoadReportList(); },
        mtext::kReportRefreshHint);
    toolbar.set_button(
        1, mtext::kReportDelete, toolbar_image(kImageDelete), [this] { DeleteReport(); }, mtext::kReportDeleteHint);
    toolbar.set_button(
        2, mtext::kReportClear, toolbar_image(kImageClear), [this] { ClearReports(); }, mtext::kReportClearHint);
    toolbar.set_button(
        3, mtext::kReportSettings, toolbar_image(kImageSettings), [this] { ShowSettings(); },
        mtext::kReportSettingsHint);
    // Buttons 0 to 3 are used. Dividers 0 and 1 show and divider 2 is hidden, and every slot from
    // 4 up is hidden.
    toolbar.set_divider_visible(0, true);
    toolbar.set_divider_visible(1, true);
    toolbar.set_divider_visible(2, false);
    for (int i = 4; i < TToolbarSlots::kButtons; ++i) toolbar.set_button_visible(i, false);
}

void Tfjobreport::TreeClick()
{
    const QList<QTreeWidgetItem*> selected = tvlog_->selectedItems();
    // last_node_ skips a reload when the selection signal fires again for the node already shown.
    // The refresh button calls LoadReportList directly, so it always reloads.
    if (selected.isEmpty() || selected.first() == last_node_) return;
    last_node_ = selected.first();
    LoadReportList();
}

void Tfjobreport::LoadReportList()
{
    const QList<QTreeWidgetItem*> selected = tvlog_->selectedItems();
    if (selected.isEmpty()) return;
    // The list is cleared first, so a failed load leaves it empty rather than showing the old
    // type's rows.
    lvdata_->clear();
    const auto rows = load_job_reports(job_type_of(selected.first()));
    if (!rows) return;
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<int>(rows->size()));
    for (const TJobReportRow& row : *rows) {
        auto* item = new QTreeWidgetItem({QString::fromStdString(row.creation_time),
                                          QString::fromStdString(row.jobname),
                                          QString::fromStdString(report_state_text(row.jobstate)),
                                          QString::fromStdString(report_type_text(row.jobtype))});
        item->setIcon(0, state_image(row.jobstate));
        item->setData(0, kIdRole, row.id);
        item->setData(0, kFileRole, QString::fromStdString(row.filename));
        items.append(item);
    }
    // The rows are added in one call instead of one at a time.
    lvdata_->addTopLevelItems(items);
}

void Tfjobreport::ShowReport()
{
    const QList<QTreeWidgetItem*> selected = lvdata_->selectedItems();
    if (selected.isEmpty()) return;
    const std::string path = report_file_path(selected.first()->data(0, kFileRole).toString().toStdString());
    std::vector<std::string> lines;
    // An empty path or a file that cannot be read leaves the pane as it was.
    if (path.empty() || !read_text_lines(path, lines)) return;
    show_report_runs(mmlog_, report_runs(lines));
}

void Tfjobreport::DeleteReport()
{
    const QList<QTreeWidgetItem*> selected = lvdata_->selectedItems();
    if (selected.isEmpty()) {
        show_message(mtext::kSelectLogItem, this);
        return;
    }
    if (message_box(DialogKind::Information, this, mtext::kDeleteLogQuestion, DialogButton::Yes | DialogButton::No) !=
        DialogButton::Yes)
        return;
    QTreeWidgetItem* item = selected.first();
    const bool deleted = delete_job_report(item->data(0, kIdRole).toInt(),
                                           item->data(0, kFileRole).toString().toStdString());
    // The pane is cleared and the row removed even when deletion failed. The failure is only
    // reported in a message.
    mmlog_->clear();
    if (!deleted) show_message(mtext::kDeleteLogFailed, this);
    delete item;
    if (lvdata_->topLevelItemCount() > 0) {
        lvdata_->clearSelection();
        // Selecting the first remaining row fires itemSelectionChanged, so ShowReport fills the
        // pane with that report.
        lvdata_->topLevelItem(0)->setSelected(true);
        lvdata_->setCurrentItem(lvdata_->topLevelItem(0));
    }
}

void Tfjobreport::ClearReports()
{
    if (message_box(DialogKind::Information, this, mtext::kClearReportsQuestion,
                    DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
        return;
    const TClearReports result = clear_job_reports();
    // NoFolder leaves the pane and the list untouched. For the other results the pane is cleared
    // and the list reloaded, with a message when rows were kept.
    if (result == TClearReports::NoFolder) return;
    mmlog_->clear();
    if (result == TClearReports::RowsKept) show_message(mtext::kClearReportsFailed, this);
    LoadReportList();
}

void Tfjobreport::ShowSettings() { show_report_settings(this); }

void Tfjobreport::ShowMessageMenu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(mtext::kSelectAll, mmlog_, &QTextEdit::selectAll);
    QAction* copy = menu.addAction(mtext::kCopy, mmlog_, &QTextEdit::copy);
    // Copy is offered only when text is selected. Select All is always on.
    copy->setEnabled(mmlog_->textCursor().hasSelection());
    // For a scroll area, Qt gives the menu position in viewport coordinates, so it is mapped from
    // the viewport to the screen.
    menu.exec(mmlog_->viewport()->mapToGlobal(pos));
}
