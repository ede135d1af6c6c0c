#pragma once
// The MySQL server list "Server Manager": page 6 of the main window, whose
// commands sit on the main window's tool buttons, or, opened from the backup job
// editor, a modal dialog that only shows the list.
#include <QWidget>
#include <functional>

#include "manager/editors/manager_page.h"

class QTableWidget;

class Tfserverman : public TManagerPage {
    Q_OBJECT

public:
    // In the dialog of the backup job editor the page gets no toolbar: it only shows the list.
    explicit Tfserverman(QWidget* parent = nullptr);

    QString PageTitle() const override;
    void AttachToolbar(TToolbarSlots& toolbar) override;

    // Fills the list from tblserver; nothing is selected afterwards.
    void LoadServerList();
    // The id of the selected server; 0 when none is selected.
    int32_t SelectedServerId() const;

    void btnnewClick();
    void btneditClick();
    void btndeleteClick();
    void btnrefreshClick();

    // How New and Edit show the editor; true when it saved. Tests put a scripted editor here.
    std::function<bool(int32_t server_id, QWidget* parent)> edit_server;

private:
    QTableWidget* lv_;
};

// The list alone, modal, for the backup job editor's "Add / Edit".
void show_server_list_dialog(QWidget* parent = nullptr);
