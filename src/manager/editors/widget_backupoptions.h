#pragma once
// The "Advanced Options" panel of the backup and synchronisation editors: one
// check box per dump option bit in four groups, and the two numbers that complete
// rows 19 and 20. The mapping to `backupoptions` lives in dump_options_form.
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "manager/base/dump_options_form.h"

class QCheckBox;
class QLineEdit;

class TWdigetBackupOptions : public QWidget {
    Q_OBJECT

public:
    explicit TWdigetBackupOptions(QWidget* owner);

    void LoadBackupOptions(const std::string& text);
    // False with the platform's conversion message when an edit holds no integer;
    // the editor then stops its save before anything is written.
    bool SaveBackupOptions(std::string& text, std::string& error) const;
    void SetOptionMask(int32_t mask);
    int32_t GetOptionMask() const;

private:
    TDumpOptionsForm ReadForm() const;
    void ShowForm(const TDumpOptionsForm& form);

    std::array<QCheckBox*, kDumpOptionCount> boxes_{};
    QLineEdit* buffer_ = nullptr;  // edtbuffer
    QLineEdit* rows_ = nullptr;    // edtrows
};
