#pragma once
// The synchronisation job editor "Synchronization Job Edit": creates, edits or
// copies one synchronisation job on nine tabs. Its controls are read into a
// TSyncJobForm; the checks, the row and the statement are sync_job_form's, the
// selection's rules sync_selection's.
#include <cstdint>

#include "manager/base/sync_job_form.h"
#include "manager/editors/job_editor.h"
#include "manager/editors/job_section.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TCheckTreeView;
class TBackupFormatGroup;
class TBackupPathEdit;
class TSelectionArea;
class TWdigetBackupOptions;
class TWidgetNameRule;
class TWidgetSync;

class Tfsyncedit : public TJobEditor {
    Q_OBJECT

public:
    // Job id 0: a new job. Otherwise the job is loaded when `loadtimer` fires
    // (1000 ms; tests shorten it) and saved over its row, or as a new row when
    // `copy`. The tabs take no input until the job is loaded; OK stays disabled
    // until then, while the source server is read, and for good when the job,
    // its schedule or its selection could not be read.
    Tfsyncedit(int32_t jobid, bool copy, QWidget* parent = nullptr);
    TWidgetSync* SyncPanel() const { return sync_; }

private:
    // Building the tabs (sync_editor_tabs.cpp).
    QWidget* BuildGeneralTab();
    QWidget* BuildSourceTab();
    QWidget* BuildSyncSettingsTab();
    QWidget* BuildBackupTab();
    QWidget* BuildOptionsTab();

    void SetUpEditor();
    // False when the job, its schedule or its selection could not be read.
    bool LoadJob() override;
    bool ShowForm(const TSyncJobForm& form);
    TSyncJobForm ReadForm();
    std::optional<std::string> SaveJob() override;

    void cmbselectionCloseUp();
    void UpdateTargetDbControls();

    TWidgetSync* sync_ = nullptr;
    // General
    QLineEdit* edtjobname_ = nullptr;
    QPlainTextEdit* edtdesc_ = nullptr;
    // Source && Destination
    QComboBox* cmbsource_ = nullptr;
    QComboBox* cmbselection_ = nullptr;
    TCheckTreeView* tv_ = nullptr;
    TSelectionArea* selection_ = nullptr;
    QComboBox* cmbtarget_ = nullptr;
    QCheckBox* ckboverwrite_ = nullptr;
    QGroupBox* gbtargetdb_ = nullptr;
    QLabel* lbdbname_ = nullptr;
    QLabel* Label29_ = nullptr;
    QLabel* Label30_ = nullptr;
    QLineEdit* edtdb_ = nullptr;
    QPushButton* btnreset_ = nullptr;
    // Sync Settings
    QComboBox* cmbbackuptype_ = nullptr;
    QComboBox* cmbcharset_ = nullptr;
    QRadioButton* syncmode1_ = nullptr;
    QRadioButton* syncmode2_ = nullptr;
    // Backup
    TBackupPathEdit* path_ = nullptr;
    TBackupFormatGroup* formats_ = nullptr;
    TWidgetNameRule* namerule_ = nullptr;
    // Options
    TWdigetBackupOptions* options_ = nullptr;
    // The sections the backup editor, or every job editor, has too.
    TJobSections<TSyncJobForm> sections_;
};

// Shows the editor modally; true when it closed with OK (the job is saved).
bool show_sync_editor(int32_t jobid, bool copy, QWidget* parent = nullptr);
