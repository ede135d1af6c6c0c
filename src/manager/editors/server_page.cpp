/*
 * The MySQL server page lists the servers in a four-column, read-only, single-row-select table,
 * with each row's id kept on its first cell. AttachToolbar wires New, Edit, Delete and Refresh.
 * New and Edit go through edit_server and reload the list only when it returns true. Delete asks,
 * deletes and removes just that row. show_server_list_dialog places the same page in a modal
 * dialog of its own.
 */
#include "manager/editors/server_page.h"

#include "manager/base/manager_texts.h"
#include "manager/base/server_names.h"
#include "manager/editors/server_editor.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/item_view_keys.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The server id is stored on the column-0 item of each row.
constexpr int kIdRole = Qt::UserRole;

// The icons come from the application's current style.
QIcon tool_icon(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }

}  // namespace

// edit_server starts as show_server_editor. New and Edit both call through it.
Tfserverman::Tfserverman(QWidget* parent) : TManagerPage(parent), edit_server(show_server_editor)
{
    setObjectName("fserverman");
    lv_ = new QTableWidget(0, 4, this);
    lv_->setObjectName("lv");
    // The call is virtual, but in the constructor it resolves to this class's PageTitle.
    lv_->setAccessibleName(PageTitle());
    const int widths[4] = {150, 150, 100, 150};
    for (int column = 0; column < 4; ++column) {
        lv_->setHorizontalHeaderItem(column, new QTableWidgetItem(mtext::kServerColumns[column]));
        lv_->setColumnWidth(column, widths[column]);
    }
    lv_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The four widths are 150, 150, 100 and 150, and the last column stretches to fill the rest.
    lv_->horizontalHeader()->setStretchLastSection(true);
    lv_->verticalHeader()->hide();
    lv_->setShowGrid(true);
    lv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv_->setSelectionMode(QAbstractItemView::SingleSelection);
    set_item_view_keys(lv_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lv_);
    LoadServerList();
}

QString Tfserverman::PageTitle() const { return mtext::kPageTitles[kServerPage]; }

void Tfserverman::AttachToolbar(TToolbarSlots& toolbar)
{
    toolbar.set_button(
        0, mtext::kServerNewServer, tool_icon(QStyle::SP_FileIcon), [this] { btnnewClick(); },
        mtext::kServerNewServerHint);
    toolbar.set_button(
        1, mtext::kServerEdit, tool_icon(QStyle::SP_FileDialogDetailedView), [this] { btneditClick(); },
        mtext::kServerEditHint);
    toolbar.set_button(
        2, mtext::kServerDelete, tool_icon(QStyle::SP_TrashIcon), [this] { btndeleteClick(); },
        mtext::kServerDeleteHint);
    toolbar.set_button(
        3, mtext::kServerRefresh, tool_icon(QStyle::SP_BrowserReload), [this] { btnrefreshClick(); },
        mtext::kServerRefreshHint);
    // set_button shows each button it sets, and reset is not called here, so buttons 4 to 6 are
    // hidden one by one. Buttons 0 to 3 get new handlers that replace the previous page's.
    for (int hidden : {4, 5, 6}) toolbar.set_button_visible(hidden, false);
    // The first two dividers group New | Edit, Delete | Refresh; the third has no group.
    toolbar.set_divider_visible(0, true);
    toolbar.set_divider_visible(1, true);
    toolbar.set_divider_visible(2, false);
}

void Tfserverman::LoadServerList()
{
    // The table is emptied first, so a failed load leaves an empty list, not stale rows.
    lv_->clearContents();
    lv_->setRowCount(0);
    std::vector<TServerListRow> servers;
    if (!load_server_rows(servers)) return;
    for (const TServerListRow& server : servers) {
        // Rows are appended in the order load_server_rows returns. Three servers fill rows 0 to 2.
        const int row = lv_->rowCount();
        lv_->insertRow(row);
        const std::string* columns[4] = {&server.name, &server.host, &server.port, &server.user};
        for (int column = 0; column < 4; ++column)
            lv_->setItem(row, column, new QTableWidgetItem(QString::fromStdString(*columns[column])));
        lv_->item(row, 0)->setData(kIdRole, server.id);
    }
    // No row stays selected after a reload, so Edit and Delete need a fresh choice.
    lv_->clearSelection();
    lv_->setCurrentItem(nullptr);
}

int32_t Tfserverman::SelectedServerId() const
{
    const QList<QTableWidgetItem*> selected = lv_->selectedItems();
    // Returns 0 when nothing is selected. With whole-row selection, any selected cell gives the
    // row, and its id is read from column 0.
    if (selected.isEmpty()) return 0;
    return lv_->item(selected.first()->row(), 0)->data(kIdRole).toInt();
}

void Tfserverman::btnnewClick()
{
    if (edit_server(0, this)) LoadServerList();
}

void Tfserverman::btneditClick()
{
    const int32_t id = SelectedServerId();
    // With nothing selected, Edit does nothing and shows no message, unlike Delete.
    if (id != 0 && edit_server(id, this)) LoadServerList();
}

void Tfserverman::btndeleteClick()
{
    const QList<QTableWidgetItem*> selected = lv_->selectedItems();
    if (selected.isEmpty()) {
        show_message(mtext::kServerSelectItem, this);
        return;
    }
    if (ask_question(this, mtext::kServerDeleteQuestion) != DialogButton::Yes) return;
    const int row = selected.first()->row();
    const int32_t id = lv_->item(row, 0)->data(kIdRole).toInt();
    // delete_server returns a message only on failure. The table then stays as it was.
    if (const auto failure = delete_server(id)) {
        show_message(QString::fromStdString(*failure), this);
        return;
    }
    // On success only that row is removed, with no reload.
    lv_->removeRow(row);
}

void Tfserverman::btnrefreshClick() { LoadServerList(); }

void show_server_list_dialog(QWidget* parent)
{
    // The dialog is on the stack, and the page, its child, goes with it. Nothing here calls
    // AttachToolbar, so the page shows no toolbar commands in this dialog.
    QDialog dialog(parent);
    dialog.setObjectName("fserverlistdialog");
    dialog.setWindowTitle(mtext::kServerManagerCaption);
    dialog.resize(475, 350);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new Tfserverman(&dialog));
    dialog.exec();
}
