#pragma once
// The mail servers of the catalogue (table mailsettings) without a window: the
// manager's record of one row, the editor's checks, and the statements, every
// value bound. A row's id is text_crc32 of its lower-cased alias, made once when
// the server is created; a rename keeps it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "manager/base/manager_texts.h"

// One mailsettings row as the list and the editor hold it ("__mailsever_setting":
// a leading "__" is reserved in C++).
struct mailsever_setting {
    int32_t id = 0;
    std::string setting_alias = mtext::kMailNewAlias;
    std::string mailserver;
    int32_t mailport = 25;
    std::string postrider;  // the sender address
    std::string mailaccount;
    std::string mailpassword;  // stored form
    int32_t mailauth = 1;      // 0 none, 1 user name and password, 2 simple
    bool usessl = false;
};

// The editor's inputs as typed.
struct TMailForm {
    std::string alias, server, port, address, user, password, confirm;
    bool ssl = false;
    int32_t auth = 1;
};

// The first failing check's message, or nothing. The test of the settings uses
// the same checks with one text that lacks its "!".
std::optional<std::string> check_mail_form(const TMailForm& form, bool for_test);

// Every row in the table's order; false (after the catalogue module has shown
// the error) when the query failed.
bool load_mail_servers(std::vector<mailsever_setting>& servers);
// Whether another entry (not the one at `except`) has the alias, compared without case.
bool mail_alias_used(const std::vector<mailsever_setting>& servers, const std::string& alias, int except = -1);
// text_crc32 of the lower-cased alias, or the next id after it that no row holds,
// so that an alias re-created after a rename never shares its old id.
std::optional<int32_t> free_mail_server_id(const std::string& alias);
// Gives the record its id and inserts it.
bool insert_mail_server(mailsever_setting& setting);
bool update_mail_server(const mailsever_setting& setting);
bool delete_mail_server(int32_t id);
