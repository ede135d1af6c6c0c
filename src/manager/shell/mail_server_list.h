#pragma once
// "EMail Servers": the list of mail servers the job reports are sent through,
// with New, Edit, Delete, Refresh and Close as links above it.
#include <QDialog>
#include <functional>
#include <vector>

#include "manager/base/mail_settings.h"

class QTableWidget;

class Tfmailman : public QDialog {
    Q_OBJECT

public:
    explicit Tfmailman(QWidget* parent = nullptr);

    // Reads the rows again; a failed query leaves the list empty.
    void LoadList();
    const std::vector<mailsever_setting>& Servers() const { return servers_; }

    void NewServer();
    void EditServer();
    void DeleteServer();

    // How New and Edit show the editor; tests put a scripted editor here.
    std::function<bool(mailsever_setting& record, QWidget* parent)> edit_server;

private:
    // Shows the editor until it is cancelled or its alias is free among the
    // other entries (not the one at `except`).
    bool EditUntilAliasFree(mailsever_setting& record, int except);
    void ShowRow(int row);
    int SelectedRow() const;

    QTableWidget* lvdata_;
    std::vector<mailsever_setting> servers_;  // one per row of the list
};

// The list, modal. The job editors reload their mail server choices afterwards.
void show_mailman_dialog(QWidget* parent = nullptr);
