#pragma once
// The synchronisation page "Synchronize" (page 2): the synchronisation jobs,
// their newest reports and the commands New Job, Edit, Copy, Delete, Refresh and
// Run Now.
#include "manager/editors/job_list_page.h"

TJobListSetup sync_page_setup();

class Tfsyncman : public TJobListPage {
    Q_OBJECT

public:
    explicit Tfsyncman(QWidget* parent = nullptr);
};
