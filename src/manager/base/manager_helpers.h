#pragma once
// Helpers only the manager has, beside the shared ones of the platform layer
// (data folder, move_file_if_missing, text helpers) and the mail-password codec
// (backupset/mail_password.h), which the manager uses as they are.
#include "backupset/mail_password.h"
#include "platform/datetime.h"

#include <cstdint>
#include <string>

// Colours are platform colour values, 0x00BBGGRR.
inline constexpr uint32_t kNoColor = 0x1FFFFFFF;

// "#rrggbb" (any case) as a colour value; any other "#..." length gives 0xFFFFFF
// and a pair that is not hexadecimal throws std::invalid_argument. Anything
// else is a colour name.
uint32_t text_to_color(const std::string& text);
// The first row of the colour table whose name equals `name` without case;
// 0xFFFFFF when none does. "White" is the first row, so it gives kNoColor.
uint32_t color_from_name(const std::string& name);

// Last-write time of a file in local time; 0 when it cannot be read.
TDateTime get_file_date(const std::string& file_name);

// Every plain file of `source` moves into `target` (both ending in "/") unless
// a file of that name is already there. Sub-folders stay; failures are silent.
void move_folder_files(const std::string& source, const std::string& target);

// The four-part file version of our programs ("1.0.0.0"); empty for a file
// that does not exist. The version is compiled in: there is no version resource.
std::string get_file_version_text(const std::string& file_name);
// The version without its last "." part ("6.0.4.5790" gives "6.0.4").
std::string short_version_text(const std::string& version);
std::string get_short_version_text(const std::string& file_name);

// 0 "Succeeded", 1 "Partial Succeeded", 2 "Failed", 3 "Canceled", else "".
std::string job_state_text(int code);
