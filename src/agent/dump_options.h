#pragma once
// The dump settings a job stores, turned into `mysqldump` switches, and the table
// from the character-set descriptions the editors show to the names the tools take.
#include <cstdint>
#include <string>

// The MySQL name for an editor's description (blanks around it ignored, case
// kept); empty when the description is not in the table.
std::string charset_name_of(const std::string& description);

// " --default-character-set=NAME", or empty for an empty, "<default>" or unknown
// description. The name goes without quotes: no shell strips them here.
std::string charset_switch_text(const std::string& defcharset);

// " --no-data" for 0, " --no-create-info" for 1, nothing otherwise.
std::string content_switch_text(int32_t contenttype);

// The option bits as switches, in the fixed order the tool has always received them.
std::string dump_switch_text(int32_t bits, int32_t max_allowed_packet, int32_t net_buffer_length);
