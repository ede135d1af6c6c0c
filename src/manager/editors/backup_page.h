#pragma once
// The backup page "Backup" (page 0): the backup jobs, their newest reports and
// the commands New Backup, Edit, Copy, Delete, Refresh and Run Now.
#include "manager/editors/job_list_page.h"

TJobListSetup backup_page_setup();

class Tfbackupman : public TJobListPage {
    Q_OBJECT

public:
    explicit Tfbackupman(QWidget* parent = nullptr);
};
