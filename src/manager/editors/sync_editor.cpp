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

Tfsyncedit::Tfsyncedit(int32_t jobid, bool copy, QWidget* parent) : QDialog(parent)
{
    setObjectName("fsyncedit");
    setWindowTitle(mtext::kSyncEditCaption);
    identity_.id = jobid;
    identity_.copy = copy;

    pc_ = make_page_control("pc");
    compress_ = new TCompressEncryptTab;
    schedule_ = new TJobScheduleTab;
    notify_ = new TJobNotifyTab;
    other_ = new TJobOtherTab("Label12", false);
    QWidget* const tabs[] = {BuildGeneralTab(),  BuildSourceTab(),   BuildSyncSettingsTab(),
                             BuildBackupTab(),   BuildOptionsTab(),  compress_,
                             schedule_,          notify_,            other_};
    static_assert(std::size(tabs) == std::size(mtext::kSyncEditTabs));
    for (size_t i = 0; i < std::size(tabs); ++i) pc_->addTab(tabs[i], mtext::kSyncEditTabs[i]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pc_, 1);
    layout->addWidget(BuildButtons());
    resize(720, 600);

    SetUpEditor();
    load_ = std::make_unique<TEditorLoadGate>(btnok_, pc_, [this] { return sync_->Busy(); });
    connect(sync_, &TWidgetSync::BusyChanged, this, [this] { load_->UpdateOk(); });

    loadtimer_ = new QTimer(this);
    loadtimer_->setObjectName("loadtimer");
    loadtimer_->setSingleShot(true);
    connect(loadtimer_, &QTimer::timeout, this, &Tfsyncedit::loadtimerTimer);
    if (jobid != 0) {
        // The job loads once the dialog shows, so it is on screen while the source server is read.
        edtjobname_->setText(mtext::kLoadingJobName);
        load_->Begin();
        loadtimer_->start(kLoadDelayMs);
    }
    load_->UpdateOk();
}

Tfsyncedit::~Tfsyncedit() = default;

void Tfsyncedit::SetUpEditor()
{
    sync_ = new TWidgetSync(tv_, cmbsource_, cmbtarget_, edtdb_, ckboverwrite_, btnreset_, cmbselection_, rbtree_, this);
    UpdateTargetDbControls();
}

bool Tfsyncedit::JobLoaded() const { return !load_->Loading(); }

void Tfsyncedit::loadtimerTimer()
{
    loadtimer_->stop();
    const bool read = LoadJob();
    if (identity_.copy && read) edtjobname_->setText(mtext::kCopyOfPrefix + edtjobname_->text());
    load_->Finish(read);
}

bool Tfsyncedit::LoadJob()
{
    TSyncJobForm form;
    switch (load_sync_job(identity_.id, form)) {
    case TJobLoad::Failed: return false;   // the catalogue module has shown why
    case TJobLoad::Missing: show_message(mtext::kJobDeleted, this); return false;
    case TJobLoad::Loaded: break;
    }
    bool read = ShowForm(form);
    identity_.loaded_name = edtjobname_->text().toStdString();
    std::string error;
    if (!sync_->LoadSyncSelection(form.resbackups, error)) {
        read = false;
        show_message(QString::fromStdString(mtext::kSyncUnreadableSelection + error), this);
    }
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

void Tfsyncedit::btnokClick()
{
    if (!btnok_->isEnabled()) return;
    TSyncJobForm form = ReadForm();
    std::optional<std::string> failed = validate_sync_job(form, identity_);
    if (!failed) {
        notify_->ShowNotify(form);   // an empty subject has become "<default>"
        failed = save_sync_job(form, identity_);
    }
    if (failed) {
        show_message(QString::fromStdString(*failed), this);
        return;
    }
    accept();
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
