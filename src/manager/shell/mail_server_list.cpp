/*
 * Shows the mail server records as a read-only, single-selection table of six columns, with New,
 * Edit, Delete, Refresh and Close links above it. servers_ mirrors the table row for row. LoadList
 * refills both from load_mail_servers. Each command first calls the store (insert, update or
 * delete) and changes servers_ and the table only when that call succeeds. New and Edit open the
 * editor through edit_server, which defaults to edit_mail_server, and repeat it until the alias is
 * not used by another record.
 */
#include "manager/shell/mail_server_list.h"

#include "manager/base/manager_texts.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/hotlink_label.h"
#include "manager/shell/mail_setting_dialog.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/item_view_keys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

Tfmailman::Tfmailman(QWidget* parent) : QDialog(parent), edit_server(edit_mail_server)
{
    setObjectName("fmailman");
    setWindowTitle(mtext::kMailListCaption);
    auto* links = new QHBoxLayout;
    // One entry per link: its object name, caption, hint and command. A null command makes the
    // link close the dialog with accept.
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        void (Tfmailman::*command)();
    } commands[] = {
        {"lblnew", mtext::kMailListNew, mtext::kMailListNewHint, &Tfmailman::NewServer},
        {"lbledit", mtext::kMailListEdit, mtext::kMailListEditHint, &Tfmailman::EditServer},
        {"lbldelete", mtext::kMailListDelete, mtext::kMailListDeleteHint, &Tfmailman::DeleteServer},
        {"lblrefresh", mtext::kMailListRefresh, mtext::kMailListRefreshHint, &Tfmailman::LoadList},
        {"lblclose", mtext::kMailListClose, mtext::kMailListCloseHint, nullptr},
    };
    for (const auto& c : commands) {
        auto* link = new THotlinkLabel(c.caption, this);
        link->setObjectName(c.name);
        link->setToolTip(c.hint);
        link->setStatusTip(c.hint);
        link->setCursor(Qt::PointingHandCursor);
        if (c.command)
            connect(link, &THotlinkLabel::clicked, this, c.command);
        else
            connect(link, &THotlinkLabel::clicked, this, &QDialog::accept);
        links->addWidget(link);
    }
    links->setSpacing(16);
    links->addStretch(1);

    lvdata_ = new QTableWidget(0, 6, this);
    lvdata_->setObjectName("lvdata");
    lvdata_->setAccessibleName(mtext::kMailListCaption);
    // Minimum column widths. A column widens to its caption's size hint when that is larger, and
    // the sum of the widths sets the dialog's wanted width.
    const int widths[6] = {150, 120, 80, 120, 110, 150};
    // The captions stay plain when a row is chosen, and every caption fits its column.
    lvdata_->horizontalHeader()->setHighlightSections(false);
    int row_width = 0;
    for (int column = 0; column < 6; ++column) {
        lvdata_->setHorizontalHeaderItem(column, new QTableWidgetItem(mtext::kMailColumns[column]));
        lvdata_->setColumnWidth(column, std::max(widths[column], lvdata_->horizontalHeader()->sectionSizeHint(column)));
        row_width += lvdata_->columnWidth(column);
    }
    lvdata_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvdata_->horizontalHeader()->setStretchLastSection(true);
    lvdata_->verticalHeader()->hide();
    lvdata_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvdata_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvdata_->setSelectionMode(QAbstractItemView::SingleSelection);
    set_item_view_keys(lvdata_);
    // Double-clicking a cell edits the selected row, which the click has just made that cell's
    // row.
    connect(lvdata_, &QTableWidget::cellDoubleClicked, this, [this] { EditServer(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(links);
    layout->addWidget(lvdata_, 1);
    const QMargins margins = layout->contentsMargins();
    // Wanted width is the columns plus the table frame on both sides plus the layout's left and
    // right margins. The dialog is asked for at least 760 by 360, passed through
    // resize_within_screen.
    const int wanted = row_width + 2 * lvdata_->frameWidth() + margins.left() + margins.right();
    resize_within_screen(this, QSize(std::max(760, wanted), 360));
    LoadList();
}

void Tfmailman::LoadList()
{
    lvdata_->setRowCount(0);
    // A failed load empties servers_, so the table gets no rows rather than stale ones.
    if (!load_mail_servers(servers_)) servers_.clear();
    lvdata_->setRowCount(static_cast<int>(servers_.size()));
    for (int row = 0; row < lvdata_->rowCount(); ++row) ShowRow(row);
}

void Tfmailman::ShowRow(int row)
{
    // at() throws for a row past the end of servers_, so a row can be shown only after servers_
    // holds its record.
    const mailsever_setting& s = servers_.at(row);
    // These texts must follow the order of mtext::kMailColumns. Authentication shows kMailYes for
    // any nonzero mailauth, such as 1 or 2, and kMailNo for 0.
    const QString texts[6] = {qt(s.setting_alias),         qt(s.mailserver),
                              QString::number(s.mailport), qt(s.postrider),
                              qt(s.mailaccount),           s.mailauth != 0 ? mtext::kMailYes : mtext::kMailNo};
    for (int column = 0; column < 6; ++column) lvdata_->setItem(row, column, new QTableWidgetItem(texts[column]));
}

int Tfmailman::SelectedRow() const
{
    const QList<QTableWidgetItem*> selected = lvdata_->selectedItems();
    // With row selection and single selection, every selected item lies in one row, so the first
    // item's row is the answer. -1 means nothing is selected.
    return selected.isEmpty() ? -1 : selected.first()->row();
}

bool Tfmailman::EditUntilAliasFree(mailsever_setting& record, int except)
{
    // Repeats until the editor is cancelled or the alias is free. With edit_mail_server, the
    // record already holds the values entered, so a rejected alias reopens the editor with the
    // user's input kept.
    for (;;) {
        if (!edit_server(record, this)) return false;
        // except is the row being edited, so a record keeping its own alias passes. New passes -1,
        // so every existing alias counts.
        if (!mail_alias_used(servers_, record.setting_alias, except)) return true;
        show_message(mtext::kMailAliasUsed, this);
    }
}

void Tfmailman::NewServer()
{
    mailsever_setting record;
    if (!EditUntilAliasFree(record, -1)) return;
    if (!insert_mail_server(record)) {
        show_message(mtext::kMailAddFailed, this);
        return;
    }
    // On success the record is appended to servers_ and the table without a reload, so the new row
    // stays at the end.
    servers_.push_back(record);
    lvdata_->setRowCount(static_cast<int>(servers_.size()));
    ShowRow(lvdata_->rowCount() - 1);
}

void Tfmailman::EditServer()
{
    const int row = SelectedRow();
    if (row < 0) return;
    // Works on a copy, so servers_ and the row keep their old values when the editor is cancelled
    // or the update fails.
    mailsever_setting copy = servers_.at(row);
    if (!EditUntilAliasFree(copy, row)) return;
    if (!update_mail_server(copy)) {
        show_message(mtext::kMailAddFailed, this);
        return;
    }
    servers_.at(row) = copy;
    ShowRow(row);
}

void Tfmailman::DeleteServer()
{
    const int row = SelectedRow();
    if (row < 0) {
        show_message(mtext::kMailSelectItem, this);
        return;
    }
    const QString question = mtext::kMailDeleteQuestion + qt(servers_.at(row).setting_alias) + "?";
    if (message_box(DialogKind::Information, this, question, DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
        return;
    // The record is deleted from the store by id first. servers_ and the table lose the row only
    // after that succeeds, which keeps them aligned.
    if (!delete_mail_server(servers_.at(row).id)) {
        show_message(mtext::kMailDeleteFailed, this);
        return;
    }
    servers_.erase(servers_.begin() + row);
    lvdata_->removeRow(row);
}

void show_mailman_dialog(QWidget* parent)
{
    Tfmailman dialog(parent);
    dialog.exec();
}
