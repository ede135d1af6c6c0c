/*
 * Describes the synchronisation job list for the shared job list page: job type, title, columns
 * and six commands with their hints. The page's New, Edit and Copy open the modal sync editor.
 */
#include "manager/editors/sync_page.h"

#include "manager/base/manager_texts.h"
#include "manager/editors/sync_editor.h"

TJobListSetup sync_page_setup()
{
    TJobListSetup setup;
    setup.jobtype = TJobType::Sync;
    setup.title = mtext::kPageTitles[kSyncPage];
    setup.columns = kSyncJobColumns;
    setup.commands = {{
        {mtext::kSyncNewJob, mtext::kSyncHintNew},
        {mtext::kJobCommandEdit, mtext::kSyncHintEdit},
        {mtext::kJobCommandCopy, mtext::kSyncHintCopy},
        {mtext::kJobCommandDelete, mtext::kJobHintDelete},
        {mtext::kJobCommandRefresh, mtext::kJobHintRefresh},
        {mtext::kJobCommandRun, mtext::kJobHintRun},
    }};
    setup.new_image = 8;
    return setup;
}

Tfsyncman::Tfsyncman(QWidget* parent) : TJobListPage(sync_page_setup(), parent)
{
    setObjectName("fsyncman");
    setWindowTitle(mtext::kSyncPageCaption);
    // The editor opens over this page, and its result goes back to the list page.
    edit_job = [this](int32_t id, bool copy) { return show_sync_editor(id, copy, this); };
}
