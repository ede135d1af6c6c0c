/*
 * Builds the compression and encryption tab and copies a TJobCompressEncrypt into its controls and
 * back out again. The compression level is stored as 0, 1 or 2 and maps to the low, medium and
 * high buttons in that order. The password and its confirmation go into and come out of masked
 * edits, with no check here that the two match.
 */
#include "manager/editors/compress_encrypt_tab.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "manager/editors/dialog_controls.h"

TCompressEncryptTab::TCompressEncryptTab(const char* note, QWidget* parent) : QWidget(parent)
{
    setObjectName("TabSheet5");
    ckbcompress_ = named(new QCheckBox(mtext::kCompressBackup), "ckbcompress");
    rblow_ = named(new QRadioButton(mtext::kCompressLevels[0]), "rblow");
    rbmedium_ = named(new QRadioButton(mtext::kCompressLevels[1]), "rbmedium");
    rbhigh_ = named(new QRadioButton(mtext::kCompressLevels[2]), "rbhigh");
    // Medium is checked from the start, so some level is always checked until ShowSection sets
    // one.
    rbmedium_->setChecked(true);
    auto* levels = new QHBoxLayout;
    for (QRadioButton* b : {rblow_, rbmedium_, rbhigh_}) levels->addWidget(b);
    levels->addStretch();
    ckbencrypt_ = named(new QCheckBox(mtext::kEncryptBackup), "ckbencrypt");
    // Both key edits are masked, so the typed key is not shown.
    edtpwd_ = make_line_edit(nullptr, "edtpwd", {}, true);
    edtconfirm_ = make_line_edit(nullptr, "edtconfirm", {}, true);
    auto* keys = new QFormLayout;
    keys->addRow(mtext::kPasswordLabel, edtpwd_);
    keys->addRow(mtext::kConfirmLabel, edtconfirm_);

    auto* layout = new QVBoxLayout(this);
    // The optional note is placed above every other control on the tab.
    if (note) layout->addWidget(make_note(note, "lblcompressnote"));
    layout->addWidget(ckbcompress_);
    layout->addLayout(levels);
    layout->addSpacing(12);
    layout->addWidget(ckbencrypt_);
    layout->addLayout(keys);
    layout->addStretch();
}

bool TCompressEncryptTab::ShowSection(const TJobCompressEncrypt& keys)
{
    ckbcompress_->setChecked(keys.iscompress);
    QRadioButton* const levels[] = {rblow_, rbmedium_, rbhigh_};
    // The level picks its button by position: 0 is low, 1 is medium, 2 is high.
    levels[keys.compresslevel]->setChecked(true);
    ckbencrypt_->setChecked(keys.encryptbackup);
    edtpwd_->setText(QString::fromStdString(keys.password));
    edtconfirm_->setText(QString::fromStdString(keys.confirm));
    // The result is always true; every field of the section has a control to show it in.
    return true;
}

void TCompressEncryptTab::ReadSection(TJobCompressEncrypt& keys) const
{
    keys.iscompress = ckbcompress_->isChecked();
    // Low reads as 0 and high as 2. Anything else reads as 1, so if no button is checked the level
    // reads as medium.
    keys.compresslevel = rblow_->isChecked() ? 0 : rbhigh_->isChecked() ? 2 : 1;
    keys.encryptbackup = ckbencrypt_->isChecked();
    keys.password = edtpwd_->text().toStdString();
    // The confirmation is returned as typed, and any comparison with the password is left to the
    // caller.
    keys.confirm = edtconfirm_->text().toStdString();
}
