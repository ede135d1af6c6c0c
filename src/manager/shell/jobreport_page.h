#pragma once
// The Job Report page (page 3): the job runs the agents recorded, filtered by job
// type in the tree on the left, newest first, and the chosen run's report file
// in coloured lines. Its toolbar commands reload the list, delete one report,
// clear them all and open the report settings.
#include <QTreeWidget>

#include "manager/base/report_lines.h"
#include "manager/editors/manager_page.h"

class QTextEdit;

class Tfjobreport : public TManagerPage {
    Q_OBJECT

public:
    explicit Tfjobreport(QWidget* parent = nullptr);
    ~Tfjobreport() override;

    QString PageTitle() const override;
    void AttachToolbar(TToolbarSlots& toolbar) override;

    // The list for the selected tree node; nothing without one.
    void LoadReportList();
    // The selected run's report file in the pane; a missing file leaves it as it was.
    void ShowReport();
    void DeleteReport();
    void ClearReports();
    void ShowSettings();

private:
    void TreeClick();
    void ShowMessageMenu(const QPoint& pos);

    QTreeWidget* tvlog_;
    QTreeWidget* lvdata_;
    QTextEdit* mmlog_;
    QTreeWidgetItem* last_node_ = nullptr;
};

// The page while it exists.
extern Tfjobreport* fjobreport;

// Tree node images: the node's image chooses the job type listed.
enum TReportNodeImage { kAllJobsImage = 0, kBackupImage = 33, kRestoreImage = 34, kSyncImage = 35 };

// Replaces the pane's text with the runs, each in its level's colour, as plain text.
void show_report_runs(QTextEdit* pane, const std::vector<TReportRun>& runs);
