#pragma once
// Every text the manager shows or writes that is the system's own, word for word
// (typos included). One section per part of the manager; add new texts at the
// end of your own section, or add a section at the end of the file.

namespace mtext {

// --- Start-up, main window, catalogue module ---------------------------------
inline constexpr const char* kAppTitle = "Halvora";
inline constexpr const char* kReady = "Ready";
inline constexpr const char* kNoServerConfigured =
    "No MySQL Server is configured, please add MySQL Server information here.";
inline constexpr const char* kNoHelpFile = "Cann't find the help file!";
inline constexpr const char* kCheckLatestVersionQuestion =
    "If the product has a new build number, please upgrade your copy to latest version. \r\n"
    "Do you really want to connect the web site now?";
inline constexpr const char* kScheduleChangedOn = "Schedule changed on: ";
inline constexpr const char* kClockFormat = "dddd, mmmm d, yyyy hh:mm AM/PM";

// Page titles by page index (0 backup .. 6 MySQL servers).
inline constexpr const char* kPageTitles[7] = {"Backup",        "Restore",       "Synchronize", "Job Report",
                                               "Manage Backup", "Import Backup", "MySQL Server"};

inline constexpr const char* kImportInstructions[4] = {
    "To use backup created by another Halvora or other utility,  please :",
    "1 . Import backup here.   ",
    "2 . Create a restore job to use imported backup.",
    "( It just read backup information and save them to the software's backup catalog file, not a database "
    "restore operation. )",
};

// Job states of the list pages.
inline constexpr const char* kJobStates[4] = {"Succeeded", "Partial Succeeded", "Failed", "Canceled"};

}  // namespace mtext
