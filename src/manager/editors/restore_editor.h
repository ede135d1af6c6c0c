#pragma once
// The restore job editor "Restore Job Edit": creates, edits or copies one
// restore job on five tabs. Its controls are read into a TRestoreJobForm; the
// checks, the row and the statement are restore_job_form's.
#include <cstdint>
#include <string>
#include <vector>

#include "manager/base/restore_job_form.h"
#include "manager/editors/job_editor.h"
#include "manager/editors/job_section.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class TWidgetResBackup;

class Tfrestoreedit : public TJobEditor {
    Q_OBJECT

public:
    // Job id 0: a new job. Otherwise the job is loaded at once and saved over its
    // row, or as a new row named "Copy_of_" + its name when `copy`. When the job
    // cannot be loaded as stored, OK stays disabled so nothing is saved over it.
    Tfrestoreedit(int32_t jobid, bool copy, QWidget* parent = nullptr);

    void btnaddClick();
    void btndeleteClick();

private:
    QWidget* BuildGeneralTab();
    QWidget* BuildBackupsTab();
    QWidget* BuildPasswordTab();
    QWidget* BuildScheduleNotes();

    // False when the job's row, its selection or its schedule could not be read.
    bool LoadJob() override;
    bool ShowForm(const TRestoreJobForm& form);
    TRestoreJobForm ReadForm();
    std::optional<std::string> SaveJob() override;
    void LoadPasswords(const std::vector<std::string>& passwords);
    std::vector<std::string> GetPasswords() const;

    QLineEdit* edtjobname_ = nullptr;
    QPlainTextEdit* edtdesc_ = nullptr;
    TWidgetResBackup* selection_ = nullptr;
    QLineEdit* edtpwd_ = nullptr;
    QListWidget* pwdlist_ = nullptr;
    TJobSections<TRestoreJobForm> sections_;
};

// Shows the editor modally; true when it closed with OK (the job is saved).
bool show_restore_editor(int32_t jobid, bool copy, QWidget* parent = nullptr);
