#include "manager/editors/sync_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "manager/editors/backup_format_group.h"
#include "manager/editors/backup_path_edit.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/compress_encrypt_tab.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/editor_load_gate.h"
#include "manager/editors/job_notify_tab.h"
#include "manager/editors/job_other_tab.h"
#include "manager/editors/job_schedule_tab.h"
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
    compress_ = new TCompressEncryptTab;
    schedule_ = new TJobScheduleTab;
    notify_ = new TJobNotifyTab;
    other_ = new TJobOtherTab("Label12", false);
    SetPages({BuildGeneralTab(), BuildSourceTab(), BuildSyncSettingsTab(), BuildBackupTab(), BuildOptionsTab(),
              compress_, schedule_, notify_, other_},
             mtext::kSyncEditTabs, [this] { return sync_->Busy(); });
    ResizeWithinScreen(QSize(720, 600));
    SetUpEditor();
    connect(sync_, &TWidgetSync::BusyChanged, this, [this] { load_->UpdateOk(); });
    // The job loads once the dialog shows, so it is on screen while the source server is read.
    ReadJobLater(edtjobname_, kLoadDelayMs);
}

void Tfsyncedit::SetUpEditor()
{
    sync_ = new TWidgetSync(tv_, cmbsource_, cmbtarget_, edtdb_, ckboverwrite_, btnreset_, cmbselection_, rbtree_, this);
    UpdateTargetDbControls();
}

bool Tfsyncedit::LoadJob()
{
    TSyncJobForm form;
    if (!RowFound(load_sync_job(identity_.id, form))) return false;
    bool read = ShowForm(form);
    identity_.loaded_name = edtjobname_->text().toStdString();
    std::string error;
    if (!sync_->LoadSyncSelection(form.resbackups, error)) {
        read = false;
        show_message(QString::fromStdString(mtext::kSyncUnreadableSelection + error), this);
    }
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
    compress_->ShowCompressEncrypt(form);
    const bool schedule_read = schedule_->ShowSchedule(form);
    other_->ShowOtherSettings(form);
    notify_->ShowNotify(form);
    cmbselection_->setCurrentIndex(form.selection.include ? 0 : 1);
    cmbselection_->setToolTip(cmbselection_->currentText());
    (form.selection.tree_mode ? rbtree_ : rbfilter_)->setChecked(true);
    rbtreeClick();
    set_memo_text(mmfilter_, form.filters);
    edtjobname_->setText(QString::fromStdString(form.jobname));
    set_memo_text(edtdesc_, form.description);
    return schedule_read;
}

TSyncJobForm Tfsyncedit::ReadForm()
{
    TSyncJobForm form;
    form.jobname = edtjobname_->text().toStdString();
    form.description = memo_text(edtdesc_);
    form.selection = sync_->Choice();
    form.overwrite = ckboverwrite_->isChecked();
    form.filters = memo_text(mmfilter_);
    form.contenttype = cmbbackuptype_->currentIndex();
    form.charset_text = cmbcharset_->currentText().toStdString();
    form.defcharset = sync_charset_entry(form.charset_text);
    form.on_the_fly = syncmode1_->isChecked();
    form.backuppath = path_->Path();
    form.backup_format = formats_->Format();
    form.namerule = namerule_->SaveNameRule();
    std::string error;
    if (!options_->SaveBackupOptions(form.backupoptions, error)) form.backupoptions_error = error;
    compress_->ReadCompressEncrypt(form);
    schedule_->ReadSchedule(form);
    notify_->ReadNotify(form);
    other_->ReadOtherSettings(form);
    return form;
}

std::optional<std::string> Tfsyncedit::SaveJob()
{
    TSyncJobForm form = ReadForm();
    if (auto message = validate_sync_job(form, identity_)) return message;
    notify_->ShowNotify(form);   // an empty subject has become "<default>"
    return save_sync_job(form, identity_);
}

void Tfsyncedit::rbtreeClick()
{
    selection_area_->setCurrentWidget(rbtree_->isChecked() ? static_cast<QWidget*>(tv_) : plfilter_);
    UpdateTargetDbControls();
}

void Tfsyncedit::cmbselectionCloseUp()
{
    cmbselection_->setToolTip(cmbselection_->currentText());
    UpdateTargetDbControls();
}

void Tfsyncedit::UpdateTargetDbControls()
{
    const bool on = rbtree_->isChecked() && cmbselection_->currentIndex() == 0;
    for (QWidget* control : std::initializer_list<QWidget*>{lbdbname_, gbtargetdb_, Label29_, Label30_, edtdb_, btnreset_})
        control->setEnabled(on);
}

bool show_sync_editor(int32_t jobid, bool copy, QWidget* parent)
{
    Tfsyncedit editor(jobid, copy, parent);
    return editor.exec() == QDialog::Accepted;
}
