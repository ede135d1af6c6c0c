#pragma once
// The pattern of the backup, restore and synchronisation pages: the jobs of one
// type in a list (three-click sort by any column), the newest report of the
// selected job in a coloured message pane below it, and the commands New, Edit,
// Copy, Delete, Refresh and Run Now on the main window's tool buttons.
//
//   class Tfrestoreman : public TJobListPage {
//   public:
//       explicit Tfrestoreman(QWidget* parent) : TJobListPage(restore_setup(), parent)
//       {
//           setObjectName("frestoreman");
//           edit_job = [this](int32_t id, bool copy) { return show_restore_editor(id, copy, this); };
//       }
//   };
//
// The page loads its list when it is made. The shell's page table sets
// `check_server_configured` where New needs a MySQL server first.
#include <QColor>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "manager/base/job_list.h"
#include "manager/editors/manager_page.h"

class QMenu;
class QAction;
class QModelIndex;
class QTableView;
class QTextEdit;
class TJobListModel;

// The pictures of the tool buttons by image index: 0 New Backup, 1 Edit, 2 Copy,
// 3 Delete, 4 Refresh, 5 Run Now, 7 New Restore, 8 New Job (synchronisation).
QIcon job_tool_image(int index);

struct TJobListSetup {
    struct Command {
        const char* caption;
        const char* hint;
    };
    enum { kNew, kEdit, kCopy, kDelete, kRefresh, kRun, kCommandCount };

    TJobType jobtype = TJobType::Backup;
    const char* title = "";
    std::vector<TJobColumn> columns;
    std::array<Command, kCommandCount> commands{};  // captions and hints, in tool button order
    int new_image = 0;                              // image index of the first tool button
    QColor background = Qt::white;                  // of the list and the message pane
};

class TJobListPage : public TManagerPage {
    Q_OBJECT

public:
    TJobListPage(TJobListSetup setup, QWidget* parent = nullptr);
    ~TJobListPage() override;

    QString PageTitle() const override;
    void AttachToolbar(TToolbarSlots& toolbar) override;

    // Refills the list (newest id first; the sort state stays) and selects the
    // first job, whose report then shows.
    void LoadJobList();
    // The job's newest report in the pane; the report already shown is not read again.
    void ShowLastJobReport(int32_t jobid);
    // One job log line in the colour of its level digit (a line without one keeps
    // the colour of the line before), from its third character on.
    void AddReportLine(const std::string& line);
    void SelectJobById(int32_t jobid);
    // The selected job; 0 when none is selected.
    int32_t SelectedJobId() const;
    // The file name of the report in the pane; empty when none.
    const std::string& LastShownReport() const { return last_report_; }
    const TJobListSort& SortState() const { return sort_; }

    void btnnewClick();
    void btneditClick();
    void btncopyClick();
    void btndeleteClick();
    void btnrefreshClick();
    void btnrunClick();
    // The header click: sorts by that column (direction 1, -1, then id order).
    void lvColumnClick(int column);
    // Enables "Copy" of the pane's menu while text is selected.
    void pmmsgPopup();

    // Opens the page's editor for a job (0 for a new one), or a copy of it; true
    // when it saved. Each page sets its editor; tests put a scripted one here.
    std::function<bool(int32_t jobid, bool copy)> edit_job;
    // Asked before New opens the editor; empty: no check. The shell hands in the
    // main window's check for the pages whose jobs need a server first.
    std::function<bool()> check_server_configured;
    // Where Run Now finds the agent: the manager's own folder, with a final "/".
    std::string agent_folder;
    // The process id of the agent Run Now started last; 0 before.
    qint64 LastAgentPid() const { return last_agent_pid_; }

private:
    int ColumnWidth(const TJobColumn& column) const;
    void OpenEditor(int32_t jobid, bool copy);
    void SelectRow(int row);
    void CurrentRowChanged(const QModelIndex& current);

    TJobListSetup setup_;
    TJobListModel* model_;
    QTableView* lv_;
    QTextEdit* mmmsg_;
    QMenu* pmmsg_;
    QAction* select_all_;
    QAction* copy_;
    std::string last_report_;
    TJobListSort sort_;
    qint64 last_agent_pid_ = 0;
    bool keep_pane_ = false;  // while a deleted job's row goes
};
