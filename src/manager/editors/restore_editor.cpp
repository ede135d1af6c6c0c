/*
 * The restore job editor moves one job between its five tabs and a TRestoreJobForm. The
 * constructor builds the tabs, registers the schedule and notify tabs in sections_ so that their
 * parts of the form are shown and read with the rest, and then reads the job. LoadJob fills the
 * controls through ShowForm. SaveJob gathers them again through ReadForm and hands the form to
 * SaveForm with the restore job checks and save. A password lives as a list item whose text is
 * only for display, while the whole password rides in kPasswordRole, so the list itself is the
 * store that GetPasswords reads back.
 */
#include "manager/editors/restore_editor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "manager/base/manager_texts.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/job_notify_tab.h"
#include "manager/editors/job_schedule_tab.h"
#include "manager/editors/widget_resbackup.h"
#include "platform/qt/button_return_keys.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/item_view_keys.h"

namespace {

// Each password item keeps its whole password, bytes as stored.
constexpr int kPasswordRole = Qt::UserRole;

// The item's text comes from password_item_text, but GetPasswords reads only the role data. What
// is shown therefore never has to equal what is saved. Passing the list to the item's constructor
// appends the item and makes the list its owner.
void add_password_item(QListWidget* list, const std::string& password)
{
    auto* item = new QListWidgetItem(QString::fromStdString(password_item_text(password)), list);
    item->setData(kPasswordRole, QByteArray::fromStdString(password));
}

// The password to add: Return adds what is typed, as "Add" does, where it would
// otherwise press OK and leave the password behind. With nothing typed it
// presses OK, as in every other field; a held Return adds once.
class TPasswordEntry : public QLineEdit {
public:
    // BuildPasswordTab sets this to btnaddClick. keyPressEvent calls it without checking, so it
    // must be set before the entry receives keys.
    std::function<void()> OnAdd;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const TPressKey key = press_key(event);
        // A repeat is swallowed even when the field is empty. After the first press adds the text
        // and clears the field, the rest of a held Return then neither adds again nor reaches OK.
        // Example: type "abc" and hold Return. The first Press adds "abc"; every Repeat after it
        // is accepted and does nothing.
        if (key == TPressKey::Repeat || (key == TPressKey::Press && !text().isEmpty())) {
            event->accept();
            if (key == TPressKey::Press) OnAdd();
            return;
        }
        // All other keys, and a press on an empty field, take the line edit's normal path.
        QLineEdit::keyPressEvent(event);
    }
};

// Sets only the label's WindowText colour and returns the same label, so a call can wrap
// named(...) in one expression.
QLabel* coloured(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

Tfrestoreedit::Tfrestoreedit(int32_t jobid, bool copy, QWidget* parent)
    : TJobEditor(jobid, copy, "frestoreedit", mtext::kRestoreEditCaption, parent)
{
    // Both tabs are added to sections_ before SetPages, so sections_.Show and sections_.Read cover
    // them from the first load.
    auto* schedule = new TJobScheduleTab(BuildScheduleNotes());
    notify_ = new TJobNotifyTab;
    sections_.Add(schedule);
    sections_.Add(notify_);
    SetPages({BuildGeneralTab(), BuildBackupsTab(), BuildPasswordTab(), schedule, notify_}, mtext::kRestoreEditTabs);
    ResizeWithinScreen(QSize(820, 560));
    // The job is read before the dialog shows: nothing typed can be lost to it.
    ReadJob();
    focus_on_show(edtjobname_);
}

// The name field starts with the default restore job name. That default stays when the job is new
// or its row is missing.
QWidget* Tfrestoreedit::BuildGeneralTab()
{
    auto* tab = named(new QWidget, "tsgeneral");
    edtjobname_ = named(new QLineEdit(mtext::kDefaultRestoreJobName), "edtjobname");
    edtdesc_ = make_memo("edtdesc");
    auto* form = new QFormLayout(tab);
    auto* label1 = named(new QLabel(mtext::kJobNameLabel), "Label1");
    auto* label2 = named(new QLabel(mtext::kDescriptionLabel), "Label2");
    label1->setBuddy(edtjobname_);
    label2->setBuddy(edtdesc_);
    form->addRow(label1, edtjobname_);
    form->addRow(label2, edtdesc_);
    return tab;
}

QWidget* Tfrestoreedit::BuildBackupsTab()
{
    auto* tab = named(new QWidget, "tsbackup");
    auto* layout = new QVBoxLayout(tab);
    // Zero margins let the backup selection widget fill the whole tab.
    layout->setContentsMargins(0, 0, 0, 0);
    selection_ = new TWidgetResBackup(tab);
    layout->addWidget(selection_);
    return tab;
}

QWidget* Tfrestoreedit::BuildPasswordTab()
{
    auto* tab = named(new QWidget, "TabSheet3");
    auto* entry = named(new TPasswordEntry, "edtpwd");
    // Return in the entry and the Add button take the same path, btnaddClick.
    entry->OnAdd = [this] { btnaddClick(); };
    edtpwd_ = entry;
    edtpwd_->setEchoMode(QLineEdit::Password);
    // The buttons start without a parent. The layouts installed on the tab adopt them.
    auto* add = make_dialog_button(nullptr, "btnadd", mtext::kAddPassword);
    auto* remove = make_dialog_button(nullptr, "btndelete", mtext::kDeletePassword);
    connect(add, &QPushButton::clicked, this, &Tfrestoreedit::btnaddClick);
    connect(remove, &QPushButton::clicked, this, &Tfrestoreedit::btndeleteClick);
    pwdlist_ = named(new QListWidget, "pwdlist");
    // The caption ends in blanks that a screen reader would speak.
    const QString password_name = QString(mtext::kPasswordListLabel).trimmed();
    pwdlist_->setAccessibleName(password_name);
    edtpwd_->setAccessibleName(password_name);
    set_item_view_keys(pwdlist_);
    auto* bar = new QHBoxLayout;
    auto* label = named(new QLabel(mtext::kPasswordListLabel), "Label3");
    label->setBuddy(edtpwd_);
    bar->addWidget(label);
    bar->addWidget(edtpwd_, 1);
    bar->addWidget(add);
    bar->addWidget(remove);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(bar);
    layout->addWidget(pwdlist_, 1);
    return tab;
}

QWidget* Tfrestoreedit::BuildScheduleNotes()
{
    // The note's middle words stand out in red, as if drawn over the navy line.
    QString note = QString(mtext::kRestoreScheduleNote).toHtmlEscaped();
    const QString red = QString(mtext::kRestoreScheduleNoteRed).toHtmlEscaped();
    // Both strings are escaped the same way, so the red phrase still matches inside the escaped
    // note. Every occurrence is wrapped. If the phrase does not occur, the whole note stays navy.
    note.replace(red, "<span style=\"color:#ff0000\">" + red + "</span>");
    auto* label24 = coloured(named(new QLabel("<span style=\"color:#000080\">" + note + "</span>"), "Label24"),
                             QColor(0, 0, 128));
    label24->setTextFormat(Qt::RichText);
    auto* label25 = coloured(named(new QLabel(mtext::kRestoreScheduleNoteEnd), "Label25"), QColor(0, 0, 128));
    // Plain text keeps the closing note from being parsed as markup.
    label25->setTextFormat(Qt::PlainText);
    auto* notes = new QWidget;
    auto* layout = new QVBoxLayout(notes);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label24);
    layout->addWidget(label25);
    return notes;
}

// Failed returns false. Missing keeps the defaults and returns true. Loaded returns whatever
// ShowForm returns. loaded_name is taken before the copy prefix is added, so it holds the name as
// read. Example: copying "Nightly" gives loaded_name "Nightly" and the field kCopyOfPrefix +
// "Nightly".
bool Tfrestoreedit::LoadJob()
{
    TRestoreJobForm form;
    bool read = true;
    switch (load_restore_job(identity_.id, form)) {
    case TJobLoad::Failed: read = false; break;
    case TJobLoad::Missing: break;  // the defaults; saving then says the job is gone
    case TJobLoad::Loaded: read = ShowForm(form); break;
    }
    identity_.loaded_name = edtjobname_->text().toStdString();
    if (identity_.copy) edtjobname_->setText(mtext::kCopyOfPrefix + edtjobname_->text());
    return read;
}

bool Tfrestoreedit::ShowForm(const TRestoreJobForm& form)
{
    edtjobname_->setText(QString::fromStdString(form.jobname));
    set_memo_text(edtdesc_, form.description);
    // A selection or schedule that cannot be read must not be saved over.
    const bool selection_read = selection_->LoadRestoreSelection(form.resbackups);
    LoadPasswords(form.passwords);
    const bool sections_read = sections_.Show(form);
    return selection_read && sections_read;
}

// Clearing first keeps a second load from doubling the list. Duplicate passwords in the input are
// kept.
void Tfrestoreedit::LoadPasswords(const std::vector<std::string>& passwords)
{
    pwdlist_->clear();
    for (const std::string& password : passwords) add_password_item(pwdlist_, password);
}

// Returns the stored bytes in list order, not the displayed text.
std::vector<std::string> Tfrestoreedit::GetPasswords() const
{
    std::vector<std::string> passwords;
    for (int i = 0; i < pwdlist_->count(); ++i)
        passwords.push_back(pwdlist_->item(i)->data(kPasswordRole).toByteArray().toStdString());
    return passwords;
}

void Tfrestoreedit::btnaddClick()
{
    const std::string password = edtpwd_->text().toStdString();
    if (password.empty()) return show_message(mtext::kNoPasswordEntered, this);
    add_password_item(pwdlist_, password);  // as typed, not trimmed
    // Clearing the field after adding keeps ReadForm from saving the same password twice, since it
    // also saves any text still in the field.
    edtpwd_->clear();
}

void Tfrestoreedit::btndeleteClick()
{
    QListWidgetItem* item = pwdlist_->currentItem();
    // A current item that is not selected, for example one deselected with Ctrl-click, counts as
    // nothing selected.
    if (!item || !item->isSelected()) return show_message(mtext::kNoPasswordSelected, this);
    // Deleting the item also removes it from the list.
    delete item;
}

TRestoreJobForm Tfrestoreedit::ReadForm()
{
    TRestoreJobForm form;
    form.jobname = edtjobname_->text().toStdString();
    form.description = memo_text(edtdesc_);
    std::string error;
    // Only a valid selection is stored. Otherwise resbackups and databases keep their defaults and
    // the message travels in selection_error.
    if (selection_->ValidateRestoreSelection(error)) {
        form.resbackups = selection_->SaveRestoreSelection();
        form.databases = selection_->GetRestoreDisplayText();
    } else {
        form.selection_error = error;
    }
    form.passwords = GetPasswords();
    // A password typed but not yet added is kept too, never dropped unseen.
    if (!edtpwd_->text().isEmpty()) form.passwords.push_back(edtpwd_->text().toStdString());
    sections_.Read(form);
    return form;
}

std::optional<std::string> Tfrestoreedit::SaveJob()
{
    // The form is read afresh on each save, so it reflects the controls as they are at that
    // moment.
    return SaveForm(ReadForm(), validate_restore_job, save_restore_job);
}

bool show_restore_editor(int32_t jobid, bool copy, QWidget* parent)
{
    // The editor lives on the stack for the length of the modal exec.
    Tfrestoreedit editor(jobid, copy, parent);
    return editor.exec() == QDialog::Accepted;
}
