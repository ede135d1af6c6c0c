#pragma once
// The backup job editor "Backup Job Edit": creates, edits or copies one backup
// job on eight tabs. Its controls are read into a TBackupJobForm; the checks, the
// row and the statement are backup_job_form's.
#include <cstdint>
#include <string>

#include "manager/base/backup_job_form.h"
#include "manager/editors/job_editor.h"
#include "manager/editors/job_section.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TBackupFormatGroup;
class TBackupPathEdit;
class TSelectionArea;
class TWdigetBackupOptions;
class TWidgetMySQLDB;
class TWidgetNameRule;

class Tfbackupedit : public TJobEditor {
    Q_OBJECT

public:
    // Job id 0: a new job. Otherwise the job is loaded when `loadtimer` fires
    // (1500 ms; tests shorten it) and saved over its row, or as a new row when
    // `copy`. The tabs take no input until the job is loaded; OK stays disabled
    // until then, while the server's databases are read, and for good when the
    // job or its schedule could not be read.
    Tfbackupedit(int32_t jobid, bool copy, QWidget* parent = nullptr);

private:
    // Building the tabs (backup_editor_tabs.cpp).
    QWidget* BuildGeneralTab();
    QWidget* BuildDatabasesTab();
    QWidget* BuildBackupSettingsTab();
    QWidget* BuildAdvancedTab();
    QWidget* BuildScheduleNotes();

    void LoadServerCombo();
    bool SelectServerByName(const std::string& name);
    // False when the job, or its schedule, could not be read.
    bool LoadJob() override;
    bool ShowForm(const TBackupJobForm& form);
    TBackupJobForm ReadForm() const;
    std::optional<std::string> SaveJob() override;

    void Button1Click();
    void cmbserverCloseUp(int index);

    // General
    QLineEdit* edtjobname_ = nullptr;
    QPlainTextEdit* edtdesc_ = nullptr;
    TWidgetNameRule* namerule_ = nullptr;
    // Databases
    QComboBox* cmbserver_ = nullptr;
    QComboBox* cmbselection_ = nullptr;
    TWidgetMySQLDB* databases_ = nullptr;
    TSelectionArea* selection_ = nullptr;
    // Backup Settings
    TBackupPathEdit* path_ = nullptr;
    QComboBox* cmbbackuptype_ = nullptr;
    QComboBox* cmbcharset_ = nullptr;
    QRadioButton* rboutput1_ = nullptr;
    QRadioButton* rboutput2_ = nullptr;
    TBackupFormatGroup* formats_ = nullptr;
    QCheckBox* ckbtablelevel_ = nullptr;
    // Advanced Options
    TWdigetBackupOptions* options_ = nullptr;
    // The sections every job editor, or the synchronisation editor too, has.
    TJobSections<TBackupJobForm> sections_;
};

// Shows the editor modally; true when it closed with OK (the job is saved).
bool show_backup_editor(int32_t jobid, bool copy, QWidget* parent = nullptr);
