#pragma once
// The "Schedule" tab of the job editors: "Use Schedule" and the schedule panel,
// a view of TJobSchedule (job_schedule).
#include <QWidget>

#include "manager/base/job_schedule.h"

class QCheckBox;
class TWidgetScheduler;

class TJobScheduleTab : public QWidget {
    Q_OBJECT

public:
    // `notes`, when given, stand beside "Use Schedule" (each editor words them
    // its own way). Starts unused, with the panel's schedule for a new job.
    explicit TJobScheduleTab(QWidget* notes = nullptr, QWidget* parent = nullptr);

    // False when the stored schedule cannot be read (the panel has said why):
    // saving would put the panel's defaults over it.
    bool ShowSchedule(const TJobSchedule& schedule);
    void ReadSchedule(TJobSchedule& schedule) const;

private:
    QCheckBox* ckbuseschedule_ = nullptr;
    TWidgetScheduler* scheduler_ = nullptr;
};
