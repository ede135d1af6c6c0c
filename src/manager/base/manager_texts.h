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
// The status bar clock, "dddd, mmmm d, yyyy hh:mm AM/PM" in Qt's pattern letters.
inline constexpr const char* kClockPattern = "dddd, MMMM d, yyyy hh:mm AP";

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

// Captions of the main window: title bar, menu, ribbon and navigation bar.
inline constexpr const char* kMenuOpenDataFolder = "Open configuration directory ...";
inline constexpr const char* kMenuView = "View";
inline constexpr const char* kMenuToolbar = "Toolbar";
inline constexpr const char* kMenuNavigation = "Navigation";
inline constexpr const char* kMenuStatusBar = "Status Bar";
inline constexpr const char* kMenuActions = "Actions";
inline constexpr const char* kMenuConfigureServer = "Configure MySQL Server";
inline constexpr const char* kMenuSkin = "Skin";
inline constexpr const char* kMenuDisableSkin = "Disable Skin";
inline constexpr const char* kMenuHelp = "Help";
inline constexpr const char* kMenuContent = "Content";
inline constexpr const char* kMenuHome = "Home";
inline constexpr const char* kMenuOnlineHelp = "Online Help";
inline constexpr const char* kMenuCheckLatest = "Check latest version";
inline constexpr const char* kMenuAbout = "About Halvora... ...";
inline constexpr const char* kMenuExit = "Exit";
inline constexpr const char* kTitleMenu = "Menu";
inline constexpr const char* kResetHue = "Reset HUE";
inline constexpr const char* kChangeHue = "Change HUE";
inline constexpr const char* kSheetDefault = "Default page";
inline constexpr const char* kSheetLinks = "Links";
inline constexpr const char* kSheetHelp = "Help";
inline constexpr const char* kLinkHome = "Home page: ";
inline constexpr const char* kLinkNewVersion = "New version: ";
inline constexpr const char* kLinkContact = "Contact: ";
inline constexpr const char* kLinkOnlineHelp = "Online Helps: ";
inline constexpr const char* kHelpCheckNewVersion = "Check new version";
inline constexpr const char* kNavConfigure = "Configure";
inline constexpr const char* kNavQuickStart = "Quick Start";
inline constexpr const char* kNavUtilities = "Utilities";
inline constexpr const char* kNavManageBackup = "Manage backup";

// The maker's pages behind the "Links" sheet and the Help menu.
inline constexpr const char* kHomePageUrl = "https://velmar.example/halvora/";
inline constexpr const char* kNewVersionUrl = "https://velmar.example/halvora/download/";
inline constexpr const char* kContactUrl = "https://velmar.example/contact/";
inline constexpr const char* kOnlineHelpUrl = "https://velmar.example/halvora/help/";
inline constexpr const char* kHelpFileName = "help.chm";

// Job states of the list pages.
inline constexpr const char* kJobStates[4] = {"Succeeded", "Partial Succeeded", "Failed", "Canceled"};

// --- About box and update check ----------------------------------------------
inline constexpr const char* kAboutCaption = "About Halvora";
inline constexpr const char* kVersionOpen = " ( v";
inline constexpr const char* kVersionClose = " )";
inline constexpr const char* kMemorySuffix = " M Memory";
inline constexpr const char* kAboutNotice = "MySQL backup, restore and synchronisation.";
inline constexpr const char* kHomePageButton = "Home Page";
inline constexpr const char* kAboutOk = "OK";
inline constexpr const char* kUpdateCaption = "Get latest version ";
inline constexpr const char* kCheckLatestVersion = "Check  latest version ";
inline constexpr const char* kLastCheck = "Last check : ";
inline constexpr const char* kEveryWeek = "Every week";
inline constexpr const char* kEveryMonth = "Every Month";
inline constexpr const char* kNever = "Never";
inline constexpr const char* kUpdateClose = "Close";
// The update page when no address is set: the product with its version (%1)
// and the ini file (%2).
inline constexpr const char* kBuiltinUpdatePage =
    "<h2>%1</h2><p>This is the version installed on this computer.</p>"
    "<p>No update page is set. To check for a newer version on the web, set its address as "
    "<tt>url</tt> in the section <tt>[upgrade]</tt> of the file %2.</p>";
inline constexpr const char* kUpdatePageLoading = "Loading %1 ...";
inline constexpr const char* kUpdatePageFailed = "The update page could not be loaded from %1 :\n%2";
inline constexpr const char* kUpdatePageNotWeb = "The address is not an http or https address.";
inline constexpr const char* kUpdatePageTooLarge = "The page is larger than 1 MB.";
inline constexpr const char* kUpdatePageTimedOut = "No answer within 10 seconds.";

}  // namespace mtext
