#pragma once
// The "Schedule" tab of the job editors: "Use Schedule" and the schedule panel,
// a view of TJobSchedule (job_schedule).
#include <QWidget>

#include "manager/base/job_schedule.h"
#include "manager/editors/job_section.h"

class QCheckBox;
class TWidgetScheduler;

class TJobScheduleTab : public QWidget, public TJobSection<TJobSchedule> {
    Q_OBJECT

public:
    // `notes`, when given, stand beside "Use Schedule" (each editor words them
    // its own way). Starts unused, with the panel's schedule for a new job.
    explicit TJobScheduleTab(QWidget* notes = nullptr, QWidget* parent = nullptr);

    // False when the stored schedule cannot be read (the panel has said why):
    // saving would put the panel's defaults over it.
    bool ShowSection(const TJobSchedule& schedule) override;
    void ReadSection(TJobSchedule& schedule) const override;

private:
    QCheckBox* ckbuseschedule_ = nullptr;
    TWidgetScheduler* scheduler_ = nullptr;
};
