/*
 * Copies the four columns of the Other tab from a job row into the editor state, and from the
 * editor state into an SQL maker.
 */
#include "manager/base/job_other_settings.h"

#include "catalog/sqlmaker.h"
#include "manager/base/tdm.h"

void load_job_other_settings(const TSqliteQuery& row, TJobOtherSettings& other)
{
    other.purebackup = Tdm::field_as_int(row, "purebackup") == 1;
    // Loaded values are taken as stored, with no range check on the period or the unit.
    other.expiredperiod = Tdm::field_as_int(row, "expiredperiod");
    other.periodunit = Tdm::field_as_int(row, "periodunit");
    other.extra_options = Tdm::field_as_string(row, "extra_options");
}

void add_job_other_settings_columns(const TJobOtherSettings& other, TSqlMaker& maker)
{
    maker.AddValue("purebackup", other.purebackup);
    maker.AddValue("expiredperiod", other.expiredperiod);
    maker.AddValue("periodunit", other.periodunit);
    maker.AddValue("extra_options", other.extra_options);
}
