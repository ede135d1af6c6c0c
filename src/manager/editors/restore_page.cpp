/*
 * Describes the restore page as a job list page: the restore job type, its columns, six commands
 * with their hints, image and background. The constructor hands this setup to TJobListPage and
 * points edit_job at the restore editor, parented to the page.
 */
#include "manager/editors/restore_page.h"

#include "manager/base/manager_texts.h"
#include "manager/editors/restore_editor.h"

TJobListSetup restore_page_setup()
{
    TJobListSetup setup;
    setup.jobtype = TJobType::Restore;
    setup.title = mtext::kPageTitles[kRestorePage];
    setup.columns = kRestoreJobColumns;
    setup.commands = {{
        {mtext::kRestoreNewJob, mtext::kRestoreHintNew},
        {mtext::kJobCommandEdit, mtext::kRestoreHintEdit},
        {mtext::kJobCommandCopy, mtext::kRestoreHintCopy},
        {mtext::kJobCommandDelete, mtext::kJobHintDelete},
        {mtext::kJobCommandRefresh, mtext::kJobHintRefresh},
        {mtext::kJobCommandRun, mtext::kJobHintRun},
    }};
    setup.new_image = 7;
    setup.background = QColor(237, 245, 255);
    return setup;
}

Tfrestoreman::Tfrestoreman(QWidget* parent) : TJobListPage(restore_page_setup(), parent)
{
    setObjectName("frestoreman");
    // Returns whether the editor closed with OK.
    edit_job = [this](int32_t jobid, bool copy) { return show_restore_editor(jobid, copy, this); };
}
