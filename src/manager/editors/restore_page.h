#pragma once
// The restore page "Restore" (page 1): the restore jobs, their newest reports and
// the commands New Restore, Edit, Copy, Delete, Refresh and Run Now. New opens
// the editor at once: restoring needs no configured MySQL server to begin with.
#include "manager/editors/job_list_page.h"

TJobListSetup restore_page_setup();

class Tfrestoreman : public TJobListPage {
    Q_OBJECT

public:
    explicit Tfrestoreman(QWidget* parent = nullptr);
};
