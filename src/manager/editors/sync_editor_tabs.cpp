// The controls of the synchronisation editor's nine tabs, in the order, with the
// captions and defaults of a new job.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "manager/editors/backup_format_group.h"
#include "manager/editors/backup_path_edit.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/selection_area.h"
#include "manager/editors/sync_editor.h"
#include "manager/editors/widget_backupoptions.h"
#include "manager/editors/widget_namerule.h"
#include "platform/qt/combo_box_names.h"

namespace {

// Wraps a tab's layout in a named widget, which takes ownership of the layout.
QWidget* page(QLayout* layout, const char* name)
{
    auto* widget = named(new QWidget, name);
    widget->setLayout(layout);
    return widget;
}

}  // namespace

QWidget* Tfsyncedit::BuildGeneralTab()
{
    // A new job starts with the default name; for an existing job LoadJob replaces it.
    edtjobname_ = named(new QLineEdit(mtext::kDefaultSyncJobName), "edtjobname");
    edtdesc_ = make_memo("edtdesc");
    auto* form = new QFormLayout;
    form->addRow(mtext::kJobNameLabel, edtjobname_);
    form->addRow(mtext::kDescriptionLabel, edtdesc_);
    return page(form, "tsgeneral");
}

QWidget* Tfsyncedit::BuildSourceTab()
{
    cmbsource_ = named(new QComboBox, "cmbsource");
    // Two entries with the first chosen; ShowForm maps include to index 0.
    cmbselection_ = make_list_combo("cmbselection", {mtext::kSyncSelectionItems[0], mtext::kSyncSelectionItems[1]}, 0);
    // The tooltip repeats the chosen entry's text; ShowForm and cmbselectionCloseUp refresh it
    // whenever the entry changes.
    cmbselection_->setToolTip(cmbselection_->currentText());
    tv_ = named(new TCheckTreeView, "tv");
    tv_->setHeaderHidden(true);
    tv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Three icons in the order server, database, table.
    tv_->SetImages({style()->standardIcon(QStyle::SP_ComputerIcon), style()->standardIcon(QStyle::SP_DriveHDIcon),
                    style()->standardIcon(QStyle::SP_FileIcon)});
    // The area takes the tree and a filter caption and switches between picking by tree and
    // picking by filter; its button row is placed separately below.
    selection_ = new TSelectionArea(tv_, new QLabel(mtext::kSyncFilterCaption), mtext::kSyncDefaultFilters,
                                    mtext::kSyncSelectByTree, mtext::kSyncSelectByFilter, this);
    cmbtarget_ = named(new QComboBox, "cmbtarget");
    ckboverwrite_ = named(new QCheckBox(mtext::kSyncOverwrite), "ckboverwrite");

    gbtargetdb_ = named(new QGroupBox(mtext::kSyncTargetDbGroup), "gbtargetdb");
    Label29_ = named(new QLabel(mtext::kSyncSourceDbLabel), "Label29");
    lbdbname_ = named(new QLabel, "lbdbname");
    Label30_ = named(new QLabel(mtext::kSyncTargetDbLabel), "Label30");
    edtdb_ = named(new QLineEdit, "edtdb");
    // Made without a parent; the grid below adopts it.
    btnreset_ = make_dialog_button(nullptr, "btnreset", mtext::kSyncResetDbName);
    auto* target_db = new QGridLayout(gbtargetdb_);
    target_db->addWidget(Label29_, 0, 0);
    target_db->addWidget(lbdbname_, 0, 1, 1, 2);
    target_db->addWidget(Label30_, 1, 0);
    target_db->addWidget(edtdb_, 1, 1);
    target_db->addWidget(btnreset_, 1, 2);
    // Column 1 stretches, so the edit takes the spare width while the reset button keeps its size.
    target_db->setColumnStretch(1, 1);

    auto* source_row = new QHBoxLayout;
    QLabel* source_caption = make_caption(nullptr, mtext::kSyncSourceLabel, cmbsource_);
    // No caption of its own stands beside it: it chooses among the source's databases.
    set_combo_box_label(cmbselection_, source_caption);
    source_row->addWidget(source_caption);
    source_row->addWidget(cmbsource_, 1);
    // Both combo boxes share the spare width equally.
    source_row->addWidget(cmbselection_, 1);
    auto* target_row = new QHBoxLayout;
    target_row->addWidget(make_caption(nullptr, mtext::kSyncTargetLabel, cmbtarget_));
    target_row->addWidget(cmbtarget_, 1);
    target_row->addWidget(ckboverwrite_);
    auto* layout = new QVBoxLayout;
    layout->addLayout(source_row);
    layout->addWidget(selection_->Area(), 1);
    // The area's button row is taken out and put directly under the area.
    layout->addLayout(selection_->TakeButtonRow());
    layout->addLayout(target_row);
    layout->addWidget(gbtargetdb_);

    // Both a mode switch and a chosen entry recompute the target database controls.
    connect(selection_, &TSelectionArea::ModeChanged, this, &Tfsyncedit::UpdateTargetDbControls);
    // activated fires only on a user's choice, not on ShowForm's setCurrentIndex, which is why
    // ShowForm calls UpdateTargetDbControls itself.
    connect(cmbselection_, &QComboBox::activated, this, &Tfsyncedit::cmbselectionCloseUp);
    // The node's own name beside its target name.
    connect(tv_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { lbdbname_->setText(node && node->parent() ? node->text(0) : QString()); });
    return page(layout, "tssource");
}

QWidget* Tfsyncedit::BuildSyncSettingsTab()
{
    // Index 2 of the three content types is a new job's default.
    cmbbackuptype_ = make_list_combo("cmbbackuptype",
                                     {mtext::kBackupTypes[0], mtext::kBackupTypes[1], mtext::kBackupTypes[2]}, 2);
    cmbcharset_ = make_typing_combo("cmbcharset");
    // Entry 0 is chosen at first; typing is still allowed, and ReadForm turns the text back into
    // the stored charset.
    for (const std::string& item : sync_charset_items()) cmbcharset_->addItem(QString::fromStdString(item));
    cmbcharset_->setCurrentIndex(0);
    syncmode1_ = named(new QRadioButton(mtext::kSyncOnTheFly), "syncmode1");
    syncmode2_ = named(new QRadioButton(mtext::kSyncKeepBackup), "syncmode2");
    // On the fly is the default; both buttons sit in one group box, so Qt keeps them mutually
    // exclusive.
    syncmode1_->setChecked(true);
    auto* modes = named(new QGroupBox(mtext::kSyncModeGroup), "gbsyncmode");
    auto* mode_layout = new QVBoxLayout(modes);
    mode_layout->addWidget(syncmode1_);
    mode_layout->addWidget(syncmode2_);
    auto* form = new QFormLayout;
    form->addRow(mtext::kSyncContentLabel, cmbbackuptype_);
    form->addRow(mtext::kCharsetLabel, cmbcharset_);
    form->addRow(modes);
    return page(form, "tssyncsettings");
}

QWidget* Tfsyncedit::BuildBackupTab()
{
    path_ = new TBackupPathEdit(mtext::kSyncBackupPathLabel);
    auto* path_row = new QHBoxLayout;
    path_row->addWidget(make_caption(nullptr, mtext::kSyncBackupPathLabel, path_));
    path_row->addWidget(path_, 1);
    formats_ = new TBackupFormatGroup(TBackupFormatGroup::kByCode);
    namerule_ = new TWidgetNameRule(this);
    auto* layout = new QVBoxLayout;
    layout->addLayout(path_row);
    layout->addWidget(formats_);
    layout->addWidget(namerule_);
    // The stretch keeps the three groups at the top when the tab is taller.
    layout->addStretch();
    return page(layout, "tsbackup");
}

QWidget* Tfsyncedit::BuildOptionsTab()
{
    options_ = new TWdigetBackupOptions(this);
    // The options panel can be taller than the tab, so it sits in a scroller with no margins
    // around it.
    QScrollArea* scoptions = make_scroller(options_, "scoptions");
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scoptions);
    return page(layout, "tsoptions");
}
