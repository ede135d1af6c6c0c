/*
 * Reads a job row's compression and encryption columns into the editor state, checks the key and
 * its confirmation, and writes the same four columns back through an SQL maker.
 */
#include "manager/base/job_compress_encrypt.h"

#include "catalog/sqlmaker.h"
#include "manager/base/manager_texts.h"
#include "manager/base/tdm.h"

void load_job_compress_encrypt(const TSqliteQuery& row, TJobCompressEncrypt& keys)
{
    keys.iscompress = Tdm::field_as_int(row, "iscompress") == 1;
    const int32_t level = Tdm::field_as_int(row, "compresslevel");
    if (level >= 0 && level <= 2) keys.compresslevel = level;
    keys.encryptbackup = Tdm::field_as_int(row, "encryptbackup") == 1;
    // The confirmation is filled with the stored key too, so a loaded job whose key is left
    // untouched passes the confirmation check.
    keys.password = keys.confirm = Tdm::field_as_string(row, "encrytionkey");
}

std::optional<std::string> check_job_compress_encrypt(const TJobCompressEncrypt& keys, TConfirmCheck confirm)
{
    if (keys.encryptbackup && keys.password.empty()) return mtext::kEnterPassword;
    // Example: with encryption off and a confirmation that differs, a backup job (WhenEncrypting)
    // passes, while a synchronisation job (Always) with the same entries is refused.
    const bool compared = keys.encryptbackup || confirm == TConfirmCheck::Always;
    if (compared && keys.password != keys.confirm) return mtext::kPasswordsNotIdentical;
    return std::nullopt;
}

void add_job_compress_encrypt_columns(const TJobCompressEncrypt& keys, TSqlMaker& maker)
{
    maker.AddValue("iscompress", keys.iscompress);
    maker.AddValue("compresslevel", keys.compresslevel);
    maker.AddValue("encryptbackup", keys.encryptbackup);
    // The agent reads the key as stored, also when encryption is off.
    maker.AddValue("encrytionkey", keys.password);
}
