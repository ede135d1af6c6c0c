#pragma once
// The tabs the backup and synchronisation editors share, after their own, each
// a section of the editor's form (a TDumpJobForm): the widget side of that form.
#include "manager/editors/compress_encrypt_tab.h"
#include "manager/editors/job_notify_tab.h"
#include "manager/editors/job_other_tab.h"
#include "manager/editors/job_schedule_tab.h"
#include "manager/editors/job_section.h"

class QWidget;

// What sets one editor's shared tabs apart from the other's.
struct TDumpJobTabLooks {
    const char* compress_note = nullptr;  // a note under the compression choices
    QWidget* schedule_notes = nullptr;    // notes beside the schedule
    const char* other_link = "";          // the object name of the other tab's link
    bool expiry_group = false;            // the other tab's expiry of old backups
};

// In tab order.
struct TDumpJobTabs {
    TCompressEncryptTab* compress = nullptr;
    TJobScheduleTab* schedule = nullptr;
    TJobNotifyTab* notify = nullptr;
    TJobOtherTab* other = nullptr;
};

// The tabs made and added, in tab order, to the editor's sections.
template <typename Form>
TDumpJobTabs add_dump_job_tabs(TJobSections<Form>& sections, const TDumpJobTabLooks& looks)
{
    TDumpJobTabs tabs;
    tabs.compress = new TCompressEncryptTab(looks.compress_note);
    tabs.schedule = new TJobScheduleTab(looks.schedule_notes);
    tabs.notify = new TJobNotifyTab;
    tabs.other = new TJobOtherTab(looks.other_link, looks.expiry_group);
    sections.Add(tabs.compress);
    sections.Add(tabs.schedule);
    sections.Add(tabs.notify);
    sections.Add(tabs.other);
    return tabs;
}
