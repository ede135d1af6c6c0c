/*
 * Turns a saved report file's lines into level-coloured runs and supplies the report page's state
 * and job type texts. read_text_lines feeds report_runs, and each run's level picks its colour
 * through report_level_color.
 */
#include "manager/base/report_lines.h"

#include "manager/base/manager_helpers.h"
#include "manager/base/manager_texts.h"
#include "platform/job_line.h"

#include <fstream>

std::vector<TReportRun> report_runs(const std::vector<std::string>& lines)
{
    std::vector<TReportRun> runs;
    int level = kNoLevel;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        // A negative level means the line carries no level digit, so its run inherits the level of
        // the previous line.
        if (const int line_level = job_line_level(line); line_level >= 0) level = line_level;
        runs.push_back({level, job_line_shown_text(line)});
    }
    return runs;
}

uint32_t report_level_color(int level)
{
    // Only levels 0 to 2 have colours; kNoLevel and any other value fall back to the pane's
    // colour.
    if (level < 0 || level > 2) return kNoColor;
    return text_to_color(mtext::kReportLevelColors[level]);
}

bool read_text_lines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    lines.clear();
    std::string line;
    while (std::getline(in, line)) {
        // std::getline removes only the LF, so a CRLF file leaves a trailing CR to drop here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return true;
}

std::string report_state_text(int state) { return state >= 0 && state < 4 ? mtext::kReportStates[state] : ""; }

std::string report_type_text(TJobType type)
{
    switch (type) {
    case TJobType::Backup: return mtext::kReportBackupJobs;
    case TJobType::Restore: return mtext::kReportRestoreJobs;
    case TJobType::Sync: return mtext::kReportSyncJobs;
    }
    return "";
}
