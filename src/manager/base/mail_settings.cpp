/*
 * Checks the mail-server editor's input, then reads and writes mailsettings rows through the
 * catalogue module dm with bound values. A new row's id comes from free_mail_server_id, which
 * starts at the CRC of the lower-cased alias and counts up past ids already stored.
 * insert_mail_server then writes the row and only afterwards copies the id into the record.
 * update_mail_server matches on that stored id, so a rename never changes it. mail_alias_used lets
 * the editor reject a duplicate alias before any statement runs.
 */
#include "manager/base/mail_settings.h"

#include "backupset/mail_password.h"
#include "manager/base/tdm.h"
#include "manager/base/text_crc.h"
#include "platform/text_utils.h"

#include <QByteArray>

namespace {

// ASCII letters only, byte by byte, as the ids have always been made.
std::string lower_alias(const std::string& alias) { return QByteArray::fromStdString(alias).toLower().toStdString(); }

}  // namespace

// Checks run in this order and the first failure wins: alias, port, server, sender, password
// match, password length. The user, SSL and auth inputs are not checked here. An alias, server or
// address of only whitespace counts as empty.
std::optional<std::string> check_mail_form(const TMailForm& form, bool for_test)
{
    int32_t port = 0;
    if (trim_text(form.alias).empty()) return mtext::kMailAliasEmpty;
    // This only checks that the text converts to a 32-bit integer; a number such as 0 or 70000
    // passes.
    if (!text_to_int(form.port, port)) return mtext::kMailInvalidPort;
    if (trim_text(form.server).empty()) return for_test ? mtext::kMailServerEmptyTest : mtext::kMailServerEmpty;
    if (trim_text(form.address).empty()) return mtext::kMailSenderEmpty;
    // Compared byte for byte before the length check, so two differing over-long passwords report
    // the mismatch, not the length.
    if (form.password != form.confirm) return mtext::kMailPasswordsDiffer;
    // Cut short, a stored password would no longer log in and nobody would know why.
    if (form.password.size() > kMaxMailPasswordBytes) return mtext::kMailPasswordTooLong;
    return std::nullopt;
}

bool load_mail_servers(std::vector<mailsever_setting>& servers)
{
    servers.clear();
    // Ordered by rowid rather than by id, because ids are alias hashes with no useful order.
    auto q = dm->open_query("select * from mailsettings order by rowid");
    // The vector was cleared first, so on failure the caller holds no stale rows.
    if (!q) return false;
    for (; !q->Eof(); q->Next()) {
        mailsever_setting s;
        s.id = Tdm::field_as_int(*q, "id");
        s.setting_alias = Tdm::field_as_string(*q, "setting_alias");
        s.mailserver = Tdm::field_as_string(*q, "mailserver");
        s.mailport = Tdm::field_as_int(*q, "mailport");
        s.postrider = Tdm::field_as_string(*q, "postrider");
        s.mailaccount = Tdm::field_as_string(*q, "mailaccount");
        s.mailpassword = Tdm::field_as_string(*q, "mailpassword");
        s.mailauth = Tdm::field_as_int(*q, "mailauth");
        // Any nonzero stored value means SSL.
        s.usessl = Tdm::field_as_int(*q, "usessl") != 0;
        servers.push_back(std::move(s));
    }
    return true;
}

bool mail_alias_used(const std::vector<mailsever_setting>& servers, const std::string& alias, int except)
{
    // `except` is a position in `servers`, not a row id; the default -1 matches no position, so
    // every entry is compared.
    const std::string wanted = lower_alias(alias);
    for (size_t i = 0; i < servers.size(); ++i)
        if (static_cast<int>(i) != except && lower_alias(servers[i].setting_alias) == wanted) return true;
    return false;
}

std::optional<int32_t> free_mail_server_id(const std::string& alias)
{
    // Kept unsigned so that counting up wraps from 0xFFFFFFFF to 0 instead of overflowing a signed
    // value.
    uint32_t id = static_cast<uint32_t>(text_crc32(lower_alias(alias)));
    // Every id taken would need four thousand million rows; the loop ends long before.
    for (;;) {
        // Bound as int32 with the same bits as the counter, so a CRC above 0x7FFFFFFF is stored as
        // a negative id.
        auto q = dm->open_query("select count(*) as n from mailsettings where id=?", {static_cast<int32_t>(id)});
        // A failed query, or one that returned no row, yields nothing, and insert_mail_server then
        // gives up.
        if (!q || q->Eof()) return std::nullopt;
        if (Tdm::field_as_int(*q, "n") == 0) return static_cast<int32_t>(id);
        ++id;
    }
}

bool insert_mail_server(mailsever_setting& setting)
{
    const std::optional<int32_t> id = free_mail_server_id(setting.setting_alias);
    if (!id) return false;
    if (!dm->exec_sql("insert into mailsettings (id, setting_alias, mailserver, mailport, mailauth, mailaccount, "
                      "mailpassword, postrider, usessl) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {*id, setting.setting_alias, setting.mailserver, setting.mailport, setting.mailauth,
                       setting.mailaccount, setting.mailpassword, setting.postrider, setting.usessl}))
        return false;
    // Set only after the insert succeeded, so a failed insert leaves the record's previous id
    // untouched.
    setting.id = *id;
    return true;
}

bool update_mail_server(const mailsever_setting& setting)
{
    return dm->exec_sql("update mailsettings set setting_alias=?, mailserver=?, mailport=?, mailauth=?, "
                        "mailaccount=?, mailpassword=?, postrider=?, usessl=? where id=?",
                        {setting.setting_alias, setting.mailserver, setting.mailport, setting.mailauth,
                         setting.mailaccount, setting.mailpassword, setting.postrider, setting.usessl, setting.id}) &&
           dm->Changes() > 0;
}

// True whenever the statement ran, even when no row had that id.
bool delete_mail_server(int32_t id) { return dm->exec_sql("delete from mailsettings where id=?", {id}); }
