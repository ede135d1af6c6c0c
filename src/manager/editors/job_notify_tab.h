#pragma once
// The "Notify" tab of a job editor: when to send the job's report by mail, the
// mail server and the mail's settings. A view of TJobNotify (job_notify); the
// recipients' recent entries are kept in "emailto.txt" and "emailcc.txt" when
// the tab goes, whether the editor was confirmed or cancelled.
#include <QWidget>
#include <cstdint>

#include "manager/base/job_notify.h"
#include "manager/editors/job_section.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TJobNotifyTab : public QWidget, public TJobSection<TJobNotify> {
    Q_OBJECT

public:
    // Starts with "Never", the recipients' histories and the mail servers loaded.
    explicit TJobNotifyTab(QWidget* parent = nullptr);
    ~TJobNotifyTab() override;

    bool ShowSection(const TJobNotify& notify) override;
    void ReadSection(TJobNotify& notify) const override;

    // The placeholder item, then every mail server; the placeholder is selected.
    void LoadMailServers();
    // The server of that id, else the placeholder.
    void SelectMailServer(int32_t id);
    // 0 for the placeholder or no selection.
    int32_t GetMailServerId() const;

    // The mail settings can be changed exactly when the mode is not "Never".
    void rbemailnotifyneverClick();
    // The shell's mail server list, then the servers again (the choice is lost).
    void btnmailserverClick();

private:
    QRadioButton* never_ = nullptr;   // rbemailnotifynever
    QRadioButton* always_ = nullptr;  // rbemailnotifyalways
    QRadioButton* fails_ = nullptr;   // rbemailnotifyfails
    QLabel* lbmailserver_ = nullptr;
    QComboBox* cmbmail_ = nullptr;
    QPushButton* btnmailserver_ = nullptr;
    QGroupBox* gbmailsettings_ = nullptr;
    QComboBox* edtmailto_ = nullptr;
    QComboBox* edtmailcc_ = nullptr;
    QLineEdit* edtmailsubject_ = nullptr;
    QCheckBox* ckbattachedlog_ = nullptr;
};
