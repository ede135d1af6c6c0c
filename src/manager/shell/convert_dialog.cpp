/*
 * Builds the dialog shown before a conversion: the chosen backups in a list, password lines, and a
 * read-only output folder set by a browse button. show_convert_dialog makes it, fills the list
 * through SetFiles and runs it modally, copying the passwords and folder out only when it is
 * accepted. The folder is read from the ini file in the constructor and written back in done,
 * which both accept and reject reach, so a folder browsed to before Cancel is still remembered.
 * OKClick accepts only a folder that is non-empty and exists.
 */
#include "manager/shell/convert_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "platform/file_status.h"
#include "platform/ini_file.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/item_view_keys.h"
#include "platform/qt/password_lines.h"

Tfconvert_backup::Tfconvert_backup(int mode, std::string iniPath, QWidget* parent)
    : QDialog(parent), iniPath_(std::move(iniPath))
{
    setObjectName("fconvert_backup");
    setWindowTitle(mode == 0 ? mtext::kConvertToRawCaption : mtext::kConvertToGzCaption);
    lb = new QLabel(mode == 0 ? mtext::kConvertToRawLabel : mtext::kConvertToGzLabel, this);
    lb->setObjectName("lb");
    lstbackups = new QListWidget(this);
    lstbackups->setObjectName("lstbackups");
    set_item_view_keys(lstbackups);
    auto* label2 = new QLabel(mtext::kConvertPasswordsLabel, this);
    label2->setObjectName("Label2");
    mmpwd = new TPasswordLines(this);
    mmpwd->setObjectName("mmpwd");
    auto* label1 = new QLabel(mtext::kConvertOutputLabel, this);
    label1->setObjectName("Label1");
    edtoutput = new QLineEdit(this);
    edtoutput->setObjectName("edtoutput");
    // Read-only: the folder comes only from the ini file or from Button3's browse, and OKClick
    // checks whatever they gave.
    edtoutput->setReadOnly(true);
    Button3 = new QPushButton("...", this);
    Button3->setObjectName("Button3");
    Button3->setAccessibleName(mtext::kConvertBrowseName);
    OK = new QPushButton("OK", this);
    OK->setObjectName("OK");
    OK->setDefault(true);
    Cancel = new QPushButton(mtext::kConvertCancel, this);
    Cancel->setObjectName("Cancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lb);
    layout->addWidget(lstbackups, 3);
    layout->addWidget(label2);
    layout->addWidget(mmpwd, 2);
    layout->addWidget(label1);
    auto* output = new QHBoxLayout;
    output->addWidget(edtoutput, 1);
    output->addWidget(Button3);
    layout->addLayout(output);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    // Assistive tools name each control by the caption above it; a list finds no
    // name in its label and takes the label's text.
    lstbackups->setAccessibleName(lb->text());
    // The label's buddy is the first password line, so TPasswordLines must hold at least one line
    // edit once it is built.
    label2->setBuddy(mmpwd->LineEdits().front());
    mmpwd->SetLineName(mtext::kConvertPasswordsLabel);
    label1->setBuddy(edtoutput);
    resize(538, 428);

    connect(OK, &QPushButton::clicked, this, &Tfconvert_backup::OKClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &Tfconvert_backup::Button3Click);

    // A missing key reads as empty, so on a first run OK refuses until a folder has been browsed
    // to.
    edtoutput->setText(
        QString::fromStdString(TIniFile(iniPath_).ReadString(mtext::kConvertIniSection, mtext::kConvertIniKey, "")));
}

void Tfconvert_backup::SetFiles(const std::vector<std::string>& files)
{
    lstbackups->clear();
    for (const std::string& file : files) lstbackups->addItem(QString::fromStdString(file));
}

std::vector<std::string> Tfconvert_backup::Passwords() const { return mmpwd->Lines(); }

std::string Tfconvert_backup::OutputFolder() const { return edtoutput->text().toStdString(); }

void Tfconvert_backup::done(int result)
{
    // Written before the base call, while the edit still holds its text, and for every result.
    TIniFile(iniPath_).WriteString(mtext::kConvertIniSection, mtext::kConvertIniKey, OutputFolder());
    QDialog::done(result);
}

void Tfconvert_backup::OKClick()
{
    const std::string folder = OutputFolder();
    // The empty case gets its own message rather than falling through to the existence check.
    if (folder.empty()) {
        show_message(mtext::kConvertNoOutput, this);
        return;
    }
    if (!folder_exists(folder)) {
        show_message(mtext::kConvertOutputMissing, this);
        return;
    }
    accept();
}

void Tfconvert_backup::Button3Click()
{
    std::string folder = OutputFolder();
    // The browse starts from the current text; only a confirmed choice replaces it.
    if (browse_for_folder(this, mtext::kConvertSelectOutput, folder))
        edtoutput->setText(QString::fromStdString(folder));
}

bool show_convert_dialog(const std::vector<std::string>& files, std::vector<std::string>& passwords,
                         std::string& outputFolder, int mode, const std::string& iniPath)
{
    Tfconvert_backup dialog(mode, iniPath);
    dialog.SetFiles(files);
    // Rejected: passwords and outputFolder are left as the caller had them.
    if (dialog.exec() != QDialog::Accepted) return false;
    passwords = dialog.Passwords();
    outputFolder = dialog.OutputFolder();
    return true;
}
