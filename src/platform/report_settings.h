#pragma once
// How long job reports are kept: section `report` of "Halvora.ini" beside the
// programs. The manager's report settings dialog writes it and every agent reads
// it at the end of a run, so both go through these two functions.
#include <string>

struct TReportSettings {
    bool pure = true;  // false: old reports are kept
    int period = 60;
    int unit = 2;  // 0 minutes, 1 hours, 2 days, 3 weeks, 4 months
};

inline constexpr const char* kReportSettingsFile = "Halvora.ini";

// A missing file or key gives the default.
TReportSettings read_report_settings(const std::string& ini_path);
// False when the file cannot be written.
bool write_report_settings(const std::string& ini_path, const TReportSettings& settings);
