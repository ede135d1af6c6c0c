#pragma once
// The dump settings a job stores, turned into `mysqldump` switches, and the table
// from the character-set descriptions the editors show to the names the tools take.
#include <cstdint>
#include <string>

struct TToolCommand;
class TtblJob;

// The MySQL name for an editor's description (blanks around it ignored, case
// kept); empty when the description is not in the table.
std::string charset_name_of(const std::string& description);

// The first server version (5.5.3, as major×1000 + minor×100 + patch) that has the
// full four-byte UTF-8, "utf8mb4".
constexpr int32_t kFullUtf8Version = 5503;

// " --default-character-set=NAME", or empty for an empty, "<default>" or unknown
// description. The name goes without quotes: no shell strips them here. "UTF-8
// Unicode" is "utf8mb4" for a server of `server_version` that has it, else "utf8".
std::string charset_switch_text(const std::string& defcharset, int32_t server_version);

// The dump's switches a job's settings give, in the order the tool has always
// received them: content, character set for a server of `server_version`, "--xml"
// when `xml`, the option bits, the extra options.
void add_dump_switches(TToolCommand& command, const TtblJob& job, int32_t server_version, bool xml);

// " --no-data" for 0, " --no-create-info" for 1, nothing otherwise.
std::string content_switch_text(int32_t contenttype);

// The option bits as switches, in the fixed order the tool has always received them.
std::string dump_switch_text(int32_t bits, int32_t max_allowed_packet, int32_t net_buffer_length);
