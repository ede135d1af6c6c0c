/*
 * Implements the backup job editor. The constructor adds the shared compress, schedule, notify and
 * other tabs next to the four backup tabs, then loads the server list and schedules the job read.
 * LoadJob fetches the row and ShowForm fills the controls, picking the server before the database
 * selection. SaveJob reads every control into a form with ReadForm and hands it to SaveForm with
 * the backup checks and the save function. Selecting a server loads its databases, and OK waits
 * while that is busy.
 */
#include "manager/editors/backup_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "manager/base/manager_texts.h"
#include "manager/base/server_names.h"
#include "manager/editors/backup_format_group.h"
#include "manager/editors/backup_path_edit.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/dump_job_tabs.h"
#include "manager/editors/editor_load_gate.h"
#include "manager/editors/selection_area.h"
#include "manager/editors/server_page.h"
#include "manager/editors/widget_backupoptions.h"
#include "manager/editors/widget_mysqldbs.h"
#include "manager/editors/widget_namerule.h"
#include "platform/qt/dialog_seam.h"

namespace {

// The delay given to ReadJobLater before the job is loaded.
constexpr int kLoadDelayMs = 1500;

// Whatever escapes a handler is shown, never left to end the program.
template <typename Work>
void guarded(QWidget* parent, Work work)
{
    // Only std::exception is caught; anything else still leaves the handler.
    try {
        work();
    } catch (const std::exception& e) {
        show_message(QString::fromUtf8(e.what()), parent);
    }
}

}  // namespace

Tfbackupedit::Tfbackupedit(int32_t jobid, bool copy, QWidget* parent)
    : TJobEditor(jobid, copy, "fbackupedit", mtext::kBackupEditCaption, parent)
{
    const TDumpJobTabs shared = add_dump_job_tabs(sections_, {.compress_note = mtext::kCompressNote,
                                                              .schedule_notes = BuildScheduleNotes(),
                                                              .other_link = "Label4",
                                                              .expiry_group = true});
    notify_ = shared.notify;
    // The lambda lets the editor ask whether the database tree is still reading a server.
    SetPages({BuildGeneralTab(), BuildDatabasesTab(), BuildBackupSettingsTab(), BuildAdvancedTab(), shared.compress,
              shared.schedule, shared.notify, shared.other},
             mtext::kBackupEditTabs, [this] { return databases_->Busy(); });
    ResizeWithinScreen(QSize(780, 620));
    // Each change in the tree's busy state makes the load gate re-evaluate OK.
    connect(databases_, &TWidgetMySQLDB::BusyChanged, this, [this] { load_->UpdateOk(); });
    LoadServerCombo();
    ReadJobLater(edtjobname_, kLoadDelayMs);
}

void Tfbackupedit::LoadServerCombo()
{
    cmbserver_->clear();
    std::vector<std::string> names;
    if (load_server_names(names))
        for (const std::string& name : names) cmbserver_->addItem(QString::fromStdString(name));
    // Index -1 leaves no server chosen, so the placeholder shows. Any earlier choice is lost on
    // every reload.
    cmbserver_->setCurrentIndex(-1);
}

bool Tfbackupedit::SelectServerByName(const std::string& name)
{
    // MatchFixedString matches the whole text without regard to case, so a stored "DBSRV" finds
    // the item "dbsrv". The item's own text, not the stored name, is then passed on.
    const int index = cmbserver_->findText(QString::fromStdString(name), Qt::MatchFixedString);
    // On no match this clears the combo, so ReadForm records that no server is selected.
    cmbserver_->setCurrentIndex(index);
    if (index < 0) {
        show_message(QString(mtext::kServerRenamedBefore) + QString::fromStdString(name) + mtext::kServerRenamedAfter,
                     this);
        return false;
    }
    return databases_->LoadServerDatabases(cmbserver_->itemText(index).toStdString());
}

bool Tfbackupedit::LoadJob()
{
    TBackupJobForm form;
    if (!RowFound(load_backup_job(identity_.id, form))) return false;
    const bool read = ShowForm(form);
    // The name is recorded before the copy prefix is added, so it keeps the stored job name.
    identity_.loaded_name = edtjobname_->text().toStdString();
    // The prefix is added only when the whole form was read.
    if (identity_.copy && read) edtjobname_->setText(mtext::kCopyOfPrefix + edtjobname_->text());
    return read;
}

bool Tfbackupedit::ShowForm(const TBackupJobForm& form)
{
    path_->SetPath(form.backuppath);
    cmbbackuptype_->setCurrentIndex(form.contenttype);
    cmbcharset_->setEditText(QString::fromStdString(form.defcharset));
    (form.outputfiletype == 0 ? rboutput1_ : rboutput2_)->setChecked(true);
    formats_->SetFormat(form.backup_format);
    ckbtablelevel_->setChecked(form.tablelevel);
    options_->LoadBackupOptions(form.backupoptions);
    // A schedule the panel cannot read is reported by it; the rest still shows.
    const bool sections_read = sections_.Show(form);
    // The stored databases are applied only after the server was found and its databases loaded.
    // An empty list leaves the tree as it was loaded.
    if (SelectServerByName(form.servername) && !form.databases.empty())
        databases_->LoadDatabaseSelection(form.databases);
    // The stored isexclude value is used directly as the combo index.
    cmbselection_->setCurrentIndex(form.isexclude);
    // Tree mode is the inverse of the stored usefilter flag.
    selection_->SetTreeMode(!form.usefilter);
    selection_->SetFilters(form.filters);
    edtjobname_->setText(QString::fromStdString(form.jobname));
    set_memo_text(edtdesc_, form.description);
    namerule_->LoadNameRule(form.namerule);
    return sections_read;
}

TBackupJobForm Tfbackupedit::ReadForm() const
{
    TBackupJobForm form;
    form.jobname = edtjobname_->text().toStdString();
    form.description = memo_text(edtdesc_);
    form.namerule = namerule_->SaveNameRule();
    form.server_selected = cmbserver_->currentIndex() >= 0;
    // When no server is chosen, the name is empty instead of the combo's text.
    form.servername = form.server_selected ? cmbserver_->currentText().toStdString() : std::string();
    form.isexclude = cmbselection_->currentIndex();
    form.usefilter = !selection_->TreeMode();
    form.filters = selection_->Filters();
    form.databases = databases_->SaveDatabaseSelection();
    // The selection error is carried in the form, not shown here.
    form.selection_error = databases_->ValidateDatabaseSelection();
    form.backuppath = path_->Path();
    form.contenttype = cmbbackuptype_->currentIndex();
    form.defcharset = cmbcharset_->currentText().toStdString();
    form.outputfiletype = rboutput1_->isChecked() ? 0 : 1;
    form.backup_format = formats_->Format();
    form.tablelevel = ckbtablelevel_->isChecked();
    std::string options;
    std::string error;
    // On success the options text is stored; on failure only the error is stored, and
    // backupoptions keeps its default.
    if (options_->SaveBackupOptions(options, error))
        form.backupoptions = options;
    else
        form.backupoptions_error = error;
    // Fills the form's schedule, notify, compress and other fields from the shared sections.
    sections_.Read(form);
    return form;
}

std::optional<std::string> Tfbackupedit::SaveJob()
{
    return SaveForm(ReadForm(), validate_backup_job, save_backup_job);
}

void Tfbackupedit::Button1Click()
{
    show_server_list_dialog(this);
    // Reloaded after the dialog closes, so added or renamed servers appear. The previous choice is
    // cleared.
    LoadServerCombo();
}

void Tfbackupedit::cmbserverCloseUp(int index)
{
    // The handler does nothing for -1. Any std::exception from reading the server is shown instead
    // of ending the program.
    if (index >= 0) guarded(this, [&] { databases_->LoadServerDatabases(cmbserver_->itemText(index).toStdString()); });
}

bool show_backup_editor(int32_t jobid, bool copy, QWidget* parent)
{
    // The editor lives on the stack, so it is destroyed when the modal loop ends.
    Tfbackupedit editor(jobid, copy, parent);
    return editor.exec() == QDialog::Accepted;
}
