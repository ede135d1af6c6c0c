#pragma once
// What the report page shows of a saved report file: its job log lines as runs
// of text in the colour of their level. The text is shown as it stands (never as
// markup: a line may hold anything a server said).
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/records.h"

// A line's first character is its level "0", "1" or "2"; a line beginning with
// anything else keeps the level of the line before (kNoLevel before the first).
inline constexpr int kNoLevel = -1;

struct TReportRun {
    int level = kNoLevel;
    std::string text;  // the line from its third character on

    bool operator==(const TReportRun&) const = default;
};

// One run per line that is not empty, in order.
std::vector<TReportRun> report_runs(const std::vector<std::string>& lines);

// The page's colours, 0x00BBGGRR: "#408080", "#0000ff", "#ff0000" for the levels
// 0, 1 and 2; kNoColor (the pane's own colour) for kNoLevel.
uint32_t report_level_color(int level);

// The lines of a text file without their line ends (LF or CRLF). False when the
// file cannot be read.
bool read_text_lines(const std::string& path, std::vector<std::string>& lines);

// "Succeeded." .. "Canceled by user" for the states 0 to 3, else "".
std::string report_state_text(int state);
// "Backup", "Restore", "Synchronization"; "" for a code of no type.
std::string report_type_text(TJobType type);
