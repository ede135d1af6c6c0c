/*
 * Fills a TSqlMaker with a dump job's columns: the job type code, the form's own fields, and then
 * each shared section through its own writer. Only the name and description are trimmed; the other
 * texts are passed on as the editor holds them.
 */
#include "manager/base/dump_job_form.h"

#include "catalog/sqlmaker.h"
#include "platform/text_utils.h"

void add_dump_job_columns(TJobType jobtype, const TDumpJobForm& form, TDateTime now, TSqlMaker& maker)
{
    maker.AddValue("jobtype", job_type_code(jobtype));
    maker.AddValue("jobname", trim_text(form.jobname));
    maker.AddValue("description", trim_text(form.description));
    maker.AddValue("namerule", form.namerule);
    maker.AddValue("filters", form.filters);
    maker.AddValue("backuppath", form.backuppath);
    maker.AddValue("contenttype", form.contenttype);
    maker.AddValue("defcharset", form.defcharset);
    maker.AddValue("backup_format", backup_format_code(form.backup_format));
    maker.AddValue("backupoptions", form.backupoptions);
    add_job_compress_encrypt_columns(form, maker);
    add_job_schedule_columns(form, now, maker);
    add_job_other_settings_columns(form, maker);
    add_job_notify_columns(form, maker);
}
