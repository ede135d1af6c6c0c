#pragma once
// The backup job editor "Backup Job Edit": creates, edits or copies one backup
// job on eight tabs. Its controls are read into a TBackupJobForm; the checks, the
// row and the statement are backup_job_form's.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "manager/base/backup_job_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class TBackupFormatGroup;
class TBackupPathEdit;
class TCompressEncryptTab;
class TEditorLoadGate;
class TJobNotifyTab;
class TJobOtherTab;
class TJobScheduleTab;
class TWdigetBackupOptions;
class TWidgetMySQLDB;
class TWidgetNameRule;

class Tfbackupedit : public QDialog {
    Q_OBJECT

public:
    // Job id 0: a new job. Otherwise the job is loaded when `loadtimer` fires
    // (1500 ms; tests shorten it) and saved over its row, or as a new row when
    // `copy`. The tabs take no input until the job is loaded; OK stays disabled
    // until then, while the server's databases are read, and for good when the
    // job or its schedule could not be read.
    Tfbackupedit(int32_t jobid, bool copy, QWidget* parent = nullptr);
    // The backup path and the recipients go into their histories with their
    // sections, after OK and Cancel alike.
    ~Tfbackupedit() override;

    // The job is in the dialog (always true for a new job).
    bool JobLoaded() const;

private:
    // Building the tabs (backup_editor_tabs.cpp).
    QWidget* BuildGeneralTab();
    QWidget* BuildDatabasesTab();
    QWidget* BuildBackupSettingsTab();
    QWidget* BuildAdvancedTab();
    QWidget* BuildScheduleNotes();
    QWidget* BuildButtons();

    void LoadServerCombo();
    bool SelectServerByName(const std::string& name);
    // False when the job, or its schedule, could not be read.
    bool LoadJob();
    bool ShowForm(const TBackupJobForm& form);
    TBackupJobForm ReadForm() const;

    void loadtimerTimer();
    void btnokClick();
    void Button1Click();
    void cmbserverCloseUp(int index);
    void rbtreeClick();
    void rbfilterClick();

    TJobIdentity identity_;
    std::unique_ptr<TEditorLoadGate> load_;

    QTabWidget* pc_ = nullptr;
    QTimer* loadtimer_ = nullptr;
    // General
    QLineEdit* edtjobname_ = nullptr;
    QPlainTextEdit* edtdesc_ = nullptr;
    TWidgetNameRule* namerule_ = nullptr;
    // Databases
    QComboBox* cmbserver_ = nullptr;
    QComboBox* cmbselection_ = nullptr;
    QStackedWidget* selection_area_ = nullptr;
    TWidgetMySQLDB* databases_ = nullptr;
    QWidget* plfilter_ = nullptr;
    QPlainTextEdit* mmfilter_ = nullptr;
    QRadioButton* rbtree_ = nullptr;
    QRadioButton* rbfilter_ = nullptr;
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
    TCompressEncryptTab* compress_ = nullptr;
    TJobScheduleTab* schedule_ = nullptr;
    TJobNotifyTab* notify_ = nullptr;
    TJobOtherTab* other_ = nullptr;
    // Bottom
    QPushButton* btnok_ = nullptr;
    QPushButton* btncancel_ = nullptr;
};

// Shows the editor modally; true when it closed with OK (the job is saved).
bool show_backup_editor(int32_t jobid, bool copy, QWidget* parent = nullptr);
