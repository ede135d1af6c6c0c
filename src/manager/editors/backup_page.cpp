/*
 * Builds the "Backup" job page: backup_page_setup fills a TJobListSetup with the backup job type,
 * the page title, the backup columns and six commands paired with their hints, and the page's
 * constructor hands that setup to TJobListPage and sends each edit request, with its job id and
 * copy flag, to the backup editor.
 */
#include "manager/editors/backup_page.h"

#include "manager/base/manager_texts.h"
#include "manager/editors/backup_editor.h"

TJobListSetup backup_page_setup()
{
    TJobListSetup setup;
    setup.jobtype = TJobType::Backup;
    setup.title = mtext::kPageTitles[kBackupPage];
    setup.columns = kBackupJobColumns;
    setup.commands = {{
        {mtext::kBackupNewJob, mtext::kBackupHintNew},
        {mtext::kJobCommandEdit, mtext::kBackupHintEdit},
        {mtext::kJobCommandCopy, mtext::kBackupHintCopy},
        {mtext::kJobCommandDelete, mtext::kJobHintDelete},
        {mtext::kJobCommandRefresh, mtext::kJobHintRefresh},
        {mtext::kJobCommandRun, mtext::kJobHintRun},
    }};
    setup.new_image = 0;
    return setup;
}

Tfbackupman::Tfbackupman(QWidget* parent) : TJobListPage(backup_page_setup(), parent)
{
    setObjectName("fbackupman");
    edit_job = [this](int32_t jobid, bool copy) { return show_backup_editor(jobid, copy, this); };
}
