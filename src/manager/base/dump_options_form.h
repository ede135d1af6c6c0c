#pragma once
// The dump options panel without its controls: which check box carries which bit
// of `backupoptions`, and the panel's reading and writing of that text.
#include <array>
#include <cstdint>
#include <string>

inline constexpr int kDumpOptionCount = 21;
inline constexpr int kDumpOptionGroupCount = 4;
// The rows whose numbers the two edits complete.
inline constexpr int kDumpBufferRow = 19;
inline constexpr int kDumpRowsRow = 20;

struct TDumpOptionRow {
    int group;
    int bit;
    bool checked_by_default;
};

// In the panel's order, which is not bit order: rows 9 to 12 carry bits 14, 20, 9 and 10.
inline constexpr TDumpOptionRow kDumpOptionRows[kDumpOptionCount] = {
    {0, 0, false},  {0, 1, false},  {0, 2, true},   {0, 3, false},  {0, 4, false},  {0, 5, false},  {0, 6, false},
    {0, 7, false},  {0, 8, false},  {0, 14, true},  {0, 20, false}, {0, 9, false},  {0, 10, true},  {1, 11, false},
    {1, 12, false}, {2, 13, false}, {3, 15, false}, {3, 16, false}, {3, 17, false}, {3, 18, false}, {3, 19, false},
};

struct TDumpOptionsForm {
    TDumpOptionsForm();  // the panel's defaults

    std::array<bool, kDumpOptionCount> checked{};  // by row
    std::string buffer_text = "8";                 // megabytes, row 19
    std::string rows_text = "4096";                // row 20
};

// Each row is checked exactly when its bit is set; bits no row carries are lost.
void set_option_mask(TDumpOptionsForm& form, int32_t mask);
int32_t option_mask(const TDumpOptionsForm& form);

// Only a text with all three numbers changes the form.
void load_backup_options(const std::string& text, TDumpOptionsForm& form);
// "%d %d %d"; false with the platform's conversion message when an edit holds no
// integer, so the editor's save stops before anything is written.
bool save_backup_options(const TDumpOptionsForm& form, std::string& text, std::string& error);
