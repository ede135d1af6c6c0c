#pragma once
// The "Other" tab of the backup and synchronisation editors: the extra mysqldump
// options with a link to their documentation, and the expiry of old backups. A
// view of TJobOtherSettings (job_other_settings).
#include <QWidget>

#include "manager/base/job_other_settings.h"
#include "manager/editors/job_section.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QSpinBox;

class TJobOtherTab : public QWidget, public TJobSection<TJobOtherSettings> {
    Q_OBJECT

public:
    // `link`: the name of the documentation link, which differs by editor. With
    // `expiry_group` the expiry stands in its group "Expiration Settings" with
    // the notes below it. Starts with no options and the expiry off at 60 days.
    TJobOtherTab(const char* link, bool expiry_group, QWidget* parent = nullptr);

    bool ShowSection(const TJobOtherSettings& other) override;
    void ReadSection(TJobOtherSettings& other) const override;

private:
    QPlainTextEdit* mmextra_ = nullptr;
    QCheckBox* ckbdeleteold_ = nullptr;
    QSpinBox* udexpiredperiod_ = nullptr;
    QComboBox* cmbexpireunit_ = nullptr;
};
