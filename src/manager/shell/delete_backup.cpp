/*
 * Builds a Yes/No confirmation: a heading line, the names to delete in a list, six more plain-text
 * lines and the buttons. No is the default button, so Return alone declines; show_delete_dialog
 * runs the dialog modally and reports whether Yes accepted it.
 */
#include "manager/shell/delete_backup.h"

#include "manager/base/manager_texts.h"
#include "platform/qt/item_view_keys.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

Tfdelete_backup::Tfdelete_backup(const std::vector<std::string>& names, QWidget* parent) : QDialog(parent)
{
    setObjectName("fdelete_backup");
    setWindowTitle(mtext::kDeleteCaption);
    auto* layout = new QVBoxLayout(this);
    auto label = [&](const char* text) {
        auto* line = new QLabel(text, this);
        // Plain text, so the fixed lines are never read as markup.
        line->setTextFormat(Qt::PlainText);
        layout->addWidget(line);
        return line;
    };
    // Entry 0 is the heading above the list.
    QLabel* heading = label(mtext::kDeleteLines[0]);
    auto* lstbackups = new QListWidget(this);
    lstbackups->setObjectName("lstbackups");
    // Lists take no name from a buddy label: the line above the list names it.
    lstbackups->setAccessibleName(heading->text().trimmed());
    set_item_view_keys(lstbackups);
    for (const std::string& name : names) lstbackups->addItem(QString::fromStdString(name));
    layout->addWidget(lstbackups, 1);
    // Entries 1 to 6 of kDeleteLines go below the list, so it needs at least seven entries.
    for (int i = 1; i < 7; ++i) label(mtext::kDeleteLines[i]);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* yes = buttons->addButton(mtext::kDeleteYes, QDialogButtonBox::AcceptRole);
    yes->setObjectName("Button1");
    QPushButton* no = buttons->addButton(mtext::kDeleteNo, QDialogButtonBox::RejectRole);
    no->setObjectName("Button2");
    no->setDefault(true);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(520);
}

bool show_delete_dialog(QWidget* parent, const std::vector<std::string>& names)
{
    Tfdelete_backup dialog(names, parent);
    return dialog.exec() == QDialog::Accepted;
}
