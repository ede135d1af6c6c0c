/*
 * Builds the synchronisation editor around a TWidgetSync panel: the tabs are built first, then
 * SetUpEditor hands the panel the source tab's controls, and the job is read a second later.
 * LoadJob fills the controls through ShowForm and then has the panel apply the stored selection;
 * SaveJob gathers them back through ReadForm and leaves the checks and the writing to
 * validate_sync_job and save_sync_job. The target database controls are enabled only in tree mode
 * with the first selection entry chosen, and they are recomputed whenever either changes.
 */
#include "manager/editors/sync_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "manager/editors/backup_format_group.h"
#include "manager/editors/backup_path_edit.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/dump_job_tabs.h"
#include "manager/editors/editor_load_gate.h"
#include "manager/editors/selection_area.h"
#include "manager/editors/widget_backupoptions.h"
#include "manager/editors/widget_namerule.h"
#include "manager/editors/widget_sync.h"
#include "platform/qt/dialog_seam.h"

namespace {

constexpr int kLoadDelayMs = 1000;

}  // namespace

Tfsyncedit::Tfsyncedit(int32_t jobid, bool copy, QWidget* parent)
    : TJobEditor(jobid, copy, "fsyncedit", mtext::kSyncEditCaption, parent)
{
    // The shared tabs are built first because the notify page is kept, and the four shared pages
    // follow the editor's own five in the tab list.
    const TDumpJobTabs shared = add_dump_job_tabs(sections_, {.other_link = "Label12"});
    notify_ = shared.notify;
    // The last argument reports whether the sync panel is busy.
    SetPages({BuildGeneralTab(), BuildSourceTab(), BuildSyncSettingsTab(), BuildBackupTab(), BuildOptionsTab(),
              shared.compress, shared.schedule, shared.notify, shared.other},
             mtext::kSyncEditTabs, [this] { return sync_->Busy(); });
    ResizeWithinScreen(QSize(720, 600));
    SetUpEditor();
    // Each change of the panel's busy state re-evaluates OK, so OK can open once the source server
    // has been read.
    connect(sync_, &TWidgetSync::BusyChanged, this, [this] { load_->UpdateOk(); });
    // The job loads once the dialog shows, so it is on screen while the source server is read.
    ReadJobLater(edtjobname_, kLoadDelayMs);
}

void Tfsyncedit::SetUpEditor()
{
    // Must run after the tab builders, since the panel takes the controls they create.
    sync_ = new TWidgetSync(tv_, cmbsource_, cmbtarget_, edtdb_, ckboverwrite_, btnreset_, cmbselection_, selection_,
                            this);
    UpdateTargetDbControls();
}

bool Tfsyncedit::LoadJob()
{
    TSyncJobForm form;
    // A missing row ends the load with false before any control changes.
    if (!RowFound(load_sync_job(identity_.id, form))) return false;
    bool read = ShowForm(form);
    // Recorded before the copy prefix is added, so it holds the stored name.
    identity_.loaded_name = edtjobname_->text().toStdString();
    std::string error;
    // A selection that cannot be read marks the load failed but leaves the rest of the form shown.
    if (!sync_->LoadSyncSelection(form.resbackups, error)) {
        read = false;
        show_message(QString::fromStdString(mtext::kSyncUnreadableSelection + error), this);
    }
    // Only a copy that read fully gets the prefix; a job named "nightly" then shows as the prefix
    // followed by "nightly".
    if (identity_.copy && read) edtjobname_->setText(mtext::kCopyOfPrefix + edtjobname_->text());
    return read;
}

bool Tfsyncedit::ShowForm(const TSyncJobForm& form)
{
    cmbbackuptype_->setCurrentIndex(form.contenttype);
    cmbcharset_->setCurrentIndex(cmbcharset_->findText(QString::fromStdString(form.defcharset), Qt::MatchExactly));
    (form.on_the_fly ? syncmode1_ : syncmode2_)->setChecked(true);
    path_->SetPath(form.backuppath);
    formats_->SetFormat(form.backup_format);
    namerule_->LoadNameRule(form.namerule);
    options_->LoadBackupOptions(form.backupoptions);
    const bool sections_read = sections_.Show(form);
    // Entry 0 is the include choice and entry 1 the other one.
    cmbselection_->setCurrentIndex(form.selection.include ? 0 : 1);
    cmbselection_->setToolTip(cmbselection_->currentText());
    // Tree mode is set before UpdateTargetDbControls, so the enabling sees both the mode and the
    // combo index.
    selection_->SetTreeMode(form.selection.tree_mode);
    UpdateTargetDbControls();
    selection_->SetFilters(form.filters);
    edtjobname_->setText(QString::fromStdString(form.jobname));
    set_memo_text(edtdesc_, form.description);
    return sections_read;
}

TSyncJobForm Tfsyncedit::ReadForm()
{
    TSyncJobForm form;
    form.jobname = edtjobname_->text().toStdString();
    form.description = memo_text(edtdesc_);
    form.selection = sync_->Choice();
    form.overwrite = ckboverwrite_->isChecked();
    form.filters = selection_->Filters();
    form.contenttype = cmbbackuptype_->currentIndex();
    form.charset_text = cmbcharset_->currentText().toStdString();
    // The stored charset is derived from the typed text, and the form keeps both.
    form.defcharset = sync_charset_entry(form.charset_text);
    form.on_the_fly = syncmode1_->isChecked();
    form.backuppath = path_->Path();
    form.backup_format = formats_->Format();
    form.namerule = namerule_->SaveNameRule();
    std::string error;
    // A conversion failure is kept in the form instead of ending the read, so every other field is
    // still gathered.
    if (!options_->SaveBackupOptions(form.backupoptions, error)) form.backupoptions_error = error;
    sections_.Read(form);
    return form;
}

std::optional<std::string> Tfsyncedit::SaveJob() { return SaveForm(ReadForm(), validate_sync_job, save_sync_job); }

void Tfsyncedit::cmbselectionCloseUp()
{
    cmbselection_->setToolTip(cmbselection_->currentText());
    UpdateTargetDbControls();
}

void Tfsyncedit::UpdateTargetDbControls()
{
    // For example, filter mode, or entry 1 with tree mode, disables all six controls.
    const bool on = selection_->TreeMode() && cmbselection_->currentIndex() == 0;
    for (QWidget* control :
         std::initializer_list<QWidget*>{lbdbname_, gbtargetdb_, Label29_, Label30_, edtdb_, btnreset_})
        control->setEnabled(on);
}

bool show_sync_editor(int32_t jobid, bool copy, QWidget* parent)
{
    // The editor lives on the stack only for its modal run.
    Tfsyncedit editor(jobid, copy, parent);
    return editor.exec() == QDialog::Accepted;
}
