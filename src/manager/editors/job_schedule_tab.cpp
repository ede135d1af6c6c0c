/*
 * Lays out the Use Schedule check box with optional notes beside it and the schedule panel below,
 * and passes TJobSchedule through them.
 */
#include "manager/editors/job_schedule_tab.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/widget_schedule.h"

TJobScheduleTab::TJobScheduleTab(QWidget* notes, QWidget* parent) : QWidget(parent)
{
    setObjectName("tssche");
    // Made first, so that Tab reaches it before the schedule below it.
    ckbuseschedule_ = named(new QCheckBox(mtext::kUseSchedule, this), "ckbuseschedule");
    auto* bar = new QHBoxLayout;
    bar->addWidget(ckbuseschedule_);
    // With no notes, a stretch keeps the check box at the left.
    if (notes)
        bar->addWidget(notes, 1);
    else
        bar->addStretch(1);
    scheduler_ = new TWidgetScheduler(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scheduler_, 1);
}

bool TJobScheduleTab::ShowSection(const TJobSchedule& schedule)
{
    ckbuseschedule_->setChecked(schedule.use_schedule);
    // The panel's load result becomes the section's result, so a schedule the panel cannot read
    // makes ShowSection false.
    return scheduler_->LoadSchedule(schedule.schedule);
}

void TJobScheduleTab::ReadSection(TJobSchedule& schedule) const
{
    schedule.use_schedule = ckbuseschedule_->isChecked();
    schedule.schedule = scheduler_->SaveSchedule();
    // The panel's validation error is stored beside the schedule, so the caller decides whether to
    // refuse saving.
    schedule.schedule_error = scheduler_->ValidateSchedule();
}
