#pragma once
// The "Compress / Encrypt" tab of the backup and synchronisation editors: a view
// of TJobCompressEncrypt (job_compress_encrypt).
#include <QWidget>

#include "manager/base/job_compress_encrypt.h"
#include "manager/editors/job_section.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class TCompressEncryptTab : public QWidget, public TJobSection<TJobCompressEncrypt> {
    Q_OBJECT

public:
    // `note`, when given, heads the tab. Starts with compression off at the
    // medium level, encryption off and no key.
    explicit TCompressEncryptTab(const char* note = nullptr, QWidget* parent = nullptr);

    bool ShowSection(const TJobCompressEncrypt& keys) override;
    void ReadSection(TJobCompressEncrypt& keys) const override;

private:
    QCheckBox* ckbcompress_ = nullptr;
    QRadioButton* rblow_ = nullptr;
    QRadioButton* rbmedium_ = nullptr;
    QRadioButton* rbhigh_ = nullptr;
    QCheckBox* ckbencrypt_ = nullptr;
    QLineEdit* edtpwd_ = nullptr;
    QLineEdit* edtconfirm_ = nullptr;
};
