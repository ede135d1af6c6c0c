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

// --- Job reports and their settings ------------------------------------------
inline constexpr const char* kReportAllJobs = "All Jobs";
inline constexpr const char* kReportJobTypes[3] = {"Backup", "Restore", "Synchronization"};
inline constexpr const char* kReportStates[4] = {"Succeeded.", "Partial Succeeded", "Failed.", "Canceled by user"};
inline constexpr const char* kReportColumns[4] = {"Job Datetime", "Job Name", "Job Status", "Job Type"};
inline constexpr const char* kReportLevelColors[3] = {"#408080", "#0000ff", "#ff0000"};
inline constexpr const char* kReportMessage = "Message";
inline constexpr const char* kSelectAll = "Select All";
inline constexpr const char* kCopy = "Copy";
inline constexpr const char* kReportRefresh = "Refresh";
inline constexpr const char* kReportRefreshHint = "Reload job report";
inline constexpr const char* kReportDelete = "Delete";
inline constexpr const char* kReportDeleteHint = "Delete selected report";
inline constexpr const char* kReportClear = "Clear";
inline constexpr const char* kReportClearHint = "Delete all report";
inline constexpr const char* kReportSettings = "Settings";
inline constexpr const char* kReportSettingsHint = "Configure job report expired peroid.";
inline constexpr const char* kSelectLogItem = "Please select a log item!";
inline constexpr const char* kDeleteLogQuestion = "Do you really want to delete selected job log?";
inline constexpr const char* kDeleteLogFailed = "Failed to delete log";
inline constexpr const char* kClearReportsQuestion = "Do you really want to clear all reports?";
inline constexpr const char* kClearReportsFailed = "Failed to clean logs!";
inline constexpr const char* kReportSettingsCaption = "Job Report Settings";
inline constexpr const char* kExpirationSettings = "Expiration Settings";
inline constexpr const char* kAgedReportNote = "Aged report will be delete at the end of the job.";
inline constexpr const char* kAutoDeleteOlder = "Auto delete report older than";
inline constexpr const char* kExpireUnits[5] = {"Minute(s)", "Hour(s)", "Day(s)", "Week(s)", "Month(s)"};
// Our own: the settings file cannot be written (%1 its path).
inline constexpr const char* kReportSettingsNotSaved = "The report settings could not be saved to %1.";
inline constexpr const char* kOkButton = "OK";
inline constexpr const char* kCancelButton = "Cancel";

// --- Import backups ----------------------------------------------------------
inline constexpr const char* kImportStep1 = "1 . Add and select backups to be imported.";
inline constexpr const char* kImportAdd = "Add Backup";
inline constexpr const char* kImportAddHint = "Add backup to be imported";
inline constexpr const char* kImportRemove = "Remove";
inline constexpr const char* kImportRemoveHint = "Remove selected backup";
inline constexpr const char* kImportToggle = "Toggle";
inline constexpr const char* kImportToggleHint = "Toggle selection";
inline constexpr const char* kImportCorrect = "Correct Backup Information";
inline constexpr const char* kImportCorrectHint = "Reload existing backup.";
inline constexpr const char* kImportColumns[8] = {"Backup",       "Backup Level", "Source Server",      "Source Database",
                                                  "Source Table", "Size",         "Already in catalog", "Message"};
inline constexpr const char* kImportDirectory = "Directory : ";
inline constexpr const char* kImportError = "Error : ";
inline constexpr const char* kImportNoSelection = "No selection";
inline constexpr const char* kImportStep2 = "2 . Above selected backup belong to ";
inline constexpr const char* kImportOriginal = "Original Server and database";
inline constexpr const char* kImportSpecified = "Following specified server and database.";
inline constexpr const char* kImportServer = "MySQL Server";
inline constexpr const char* kImportDatabase = "Database";
inline constexpr const char* kImportKeepNote = "Leave it empty if you don't want to change origial database name.";
inline constexpr const char* kImportButton = "Import";
inline constexpr const char* kImportButtonHint = "Import backup information to catalog";
inline constexpr const char* kPleaseSelect = "Please select ...";
inline constexpr const char* kEnterDatabase = "Enter a new dbname or select existing one ...";
inline constexpr const char* kImportLevels[2] = {"Database", "Table"};
inline constexpr const char* kImportLevelUnknown = "Unknow";
inline constexpr const char* kYes = "Yes";
inline constexpr const char* kNo = "No";
inline constexpr const char* kImported = "Imported";
inline constexpr const char* kImportNoNameRule =
    "Failed to get database information from file name, it dosen't use default backup name rule ,  please correct it "
    "manually.";
inline constexpr const char* kImportUnknownFormat = " Unknow backup file format, please correct it manaully.";
inline constexpr const char* kTickFileToRemove = "Please click the checkbox to select a file to be removed.";
inline constexpr const char* kRemoveFilesQuestion = "Do you really want to removed selected file?";
inline constexpr const char* kClickBackupFirst = "Please click on a backup at first.";
inline constexpr const char* kCorrectBackupErrors = "Please correct backup information that has error.";
inline constexpr const char* kTickBackupToImport = "Please click on check box to select a backup to be imported.";
inline constexpr const char* kSelectServer = "Please select a server";
inline constexpr const char* kSelectTargetDatabase = "Please select a target database.";
inline constexpr const char* kImportFailed = "Failed to import backup :";
inline constexpr const char* kDone = "Done";
inline constexpr const char* kConnectFailed = "Failed to connect to mysql server , error=";
inline constexpr const char* kDatabaseListFailed = "Failed to get database list , error = ";
// The correction dialog.
inline constexpr const char* kCorrectCaption = "Correct Backup Information";
inline constexpr const char* kCorrectServer = "Server";
inline constexpr const char* kCorrectDatabase = "Database";
inline constexpr const char* kCorrectTable = "Table Name";
inline constexpr const char* kCorrectLevel = "Backup Level";
inline constexpr const char* kCorrectFormat = "Backup Format";
// By backup_format code; the 7-Zip and zip entries are ours, so an archive can
// be imported as what it is.
inline constexpr const char* kBackupFormats[5] = {"Velmar backup (*.bak)", "Raw backup (*.sql)", "Raw gz backup (*.gz)",
                                                  "7-Zip backup (*.7z)", "Zip backup (*.zip)"};
inline constexpr const char* kServerNameEmpty = "Server name cann't be empty.";
inline constexpr const char* kDatabaseNameEmpty = "Database name cann't be empty.";
inline constexpr const char* kSpecifyBackupLevel = "Please specify backup level.";
inline constexpr const char* kTableNameEmpty = "Table name cann't be empty.";
inline constexpr const char* kSpecifyBackupFormat = "Please specify backup format.";
inline constexpr const char* kCorrectedPrefix = "Corrected ! ";

// --- Manage Backup page --------------------------------------------------------
inline constexpr const char* kAllBackups = "All Backups";
inline constexpr const char* kDatabaseLevel = "Database Level";
inline constexpr const char* kTableLevel = "Table Level";
inline constexpr const char* kManageColumns[4] = {"Backup", "Size ( Bytes )", "Date", "Status"};
inline constexpr const char* kBackupOk = "OK";
inline constexpr const char* kBackupOfFailedJob = "Created by failed job";
inline constexpr const char* kToggleAll = "Toggle All";
inline constexpr const char* kToggleAllHint = "Toggle selection";
inline constexpr const char* kRenameBackup = "Rename";
inline constexpr const char* kRenameBackupHint = "Rename a backup";
inline constexpr const char* kDeleteBackup = "Delete";
inline constexpr const char* kDeleteBackupHint = "Delete selected backup(s)";
inline constexpr const char* kRefreshBackups = "Refresh";
inline constexpr const char* kRefreshBackupsHint = "Reload backups";
inline constexpr const char* kConvertToRaw = "Convert to Raw";
inline constexpr const char* kConvertToRawHint = "Convert bk file to sql format backup file";
inline constexpr const char* kConvertToGz = "Convert to GZ file";
inline constexpr const char* kConvertToGzHint = "Convert .bk or .sql file to .gz file.";
inline constexpr const char* kNoBackupSelected = "No backup is selected";
inline constexpr const char* kBackupRenamed = "Backup renamed.";
inline constexpr const char* kRenameCatalogFailed = "Failed to update catalog , sql=";
inline constexpr const char* kDeleteCatalogFailed = "Failed to delete information in catalog. sql=";
inline constexpr const char* kDeleteBackupFailed = "Failed to delete backup : ";
inline constexpr const char* kTickBackupToConvert = "Please click on checkbox to select one backup at lease.";
// The rename dialog.
inline constexpr const char* kRenameCaption = "Rename Backup";
inline constexpr const char* kOldName = "Old Name";
inline constexpr const char* kNewName = "New Name";
inline constexpr const char* kKeepExtension = "Please don't change file's extension .";
inline constexpr const char* kBrowse = "...";
inline constexpr const char* kNewNameEmpty = "New name is empty.";
inline constexpr const char* kNamesMustDiffer = "The two names must be different.";
// The delete dialog, one label line each.
inline constexpr const char* kDeleteCaption = "Delete Backup";
inline constexpr const char* kDeleteLines[7] = {
    "Following backup(s) will be deleted. ",
    "Please note that",
    "Do you really want to delete  selected backup(s) ?",
    "1 . The deletion is not necessary if your backup job has  \"Auto",
    "delete old backup ...\" option.",
    "2 . Backup file and it's information in catalog will be deleted ,",
    "and this operation is unrecoverable.",
};
inline constexpr const char* kDeleteYes = "Yes";
inline constexpr const char* kDeleteNo = "No";

}  // namespace mtext
