/*
 * Checks a job name against the other tbljob rows, and saves an editor's statement, choosing
 * insert or update from the identity.
 */
#include "manager/base/job_editing.h"

#include "catalog/sqlmaker.h"
#include "manager/base/manager_texts.h"
#include "manager/base/tdm.h"

bool job_name_taken(const std::string& name, const TJobIdentity& identity)
{
    if (identity.Updates() && name == identity.loaded_name) return false;
    // An edited job renamed only in case must not find itself.
    auto q = dm->open_query("select count(*) as rc from tbljob where jobname=? and id<>?",
                            {name, identity.Updates() ? identity.id : 0});
    // A failed query gives no query object and an empty result has no row; both count as a free
    // name.
    return q && !q->Eof() && Tdm::field_as_int(*q, "rc") > 0;
}

std::optional<std::string> save_job(TSqlMaker& maker, const TJobIdentity& identity)
{
    if (identity.Updates())
        maker.SetUpdateMode(identity.id);
    else
        maker.SetInsertMode();
    const std::string sql = maker.GetSql();
    if (!dm->exec_sql(sql, maker.Values())) return mtext::kSaveJobFailed + sql;
    // Zero changed rows after an update means no row had that id any more.
    if (identity.Updates() && dm->Changes() == 0) return std::string(mtext::kJobDeleted);
    dm->job_saved();
    return std::nullopt;
}
