/*
 * Holds the manager's texts as compile-time constants in namespace mtext, grouped by page and
 * dialog across two blocks of that namespace. Single texts are const char* constants. Fixed lists
 * are arrays whose bound is their item count, so an index at or past the bound is out of range;
 * job_state_text guards this for kJobStates. Texts that frame a value come in Before/After or
 * Open/Close pairs, end in a separator such as " : " or "sql=", or carry %1 and %2 placeholders.
 * Line breaks inside texts are "\r\n" or "\n" exactly as written.
 */
#pragma once
// Every text the manager shows or writes that is the system's own, word for word
// (typos included). One section per part of the manager; add new texts at the
// end of your own section, or add a section at the end of the file.

namespace mtext {

// --- Start-up, main window, catalogue module ---------------------------------
inline constexpr const char* kAppTitle = "Halvora";
inline constexpr const char* kReady = "Ready";
// Ours: what assistive tools read of the boxes of the check trees and lists
// besides the checked state, which Qt tells them itself.
inline constexpr const char* kNotChecked = "not checked";
// The text for the box's third state, beside kNotChecked.
inline constexpr const char* kPartlyChecked = "partly checked";
inline constexpr const char* kNoServerConfigured =
    "No MySQL Server is configured, please add MySQL Server information here.";
inline constexpr const char* kNoHelpFile = "Cann't find the help file!";
// Two sentences joined by "\r\n", with a space kept before the break.
inline constexpr const char* kCheckLatestVersionQuestion =
    "If the product has a new build number, please upgrade your copy to latest version. \r\n"
    "Do you really want to connect the web site now?";
// Ends with ": " so that a value appended directly still reads apart from the label.
inline constexpr const char* kScheduleChangedOn = "Schedule changed on: ";
// The status bar clock, "dddd, mmmm d, yyyy hh:mm AM/PM" in Qt's pattern letters.
inline constexpr const char* kClockPattern = "dddd, MMMM d, yyyy hh:mm AP";

// Page titles by page index (0 backup .. 6 MySQL servers).
inline constexpr const char* kPageTitles[7] = {"Backup",        "Restore",       "Synchronize", "Job Report",
                                               "Manage Backup", "Import Backup", "MySQL Server"};

// Four lines in display order: a lead-in, two numbered steps and a bracketed note. The step lines
// keep their trailing spaces.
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
// Each link label ends in ": " so its link can follow on the same line. Together with
// kHomePageUrl, the four labels line up in order with the four page addresses below.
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
// A bare file name without a folder, so whatever opens it must supply the folder.
inline constexpr const char* kHelpFileName = "help.chm";

// Job states of the list pages.
inline constexpr const char* kJobStates[4] = {"Succeeded", "Partial Succeeded", "Failed", "Canceled"};

// --- About box and update check ----------------------------------------------
inline constexpr const char* kAboutCaption = "About Halvora";
inline constexpr const char* kVersionOpen = " ( v";
inline constexpr const char* kVersionClose = " )";
// Begins with a space so it can follow a number: "512" + kMemorySuffix reads "512 M Memory".
inline constexpr const char* kMemorySuffix = " M Memory";
inline constexpr const char* kAboutNotice = "MySQL backup, restore and synchronisation.";
inline constexpr const char* kHomePageButton = "Home Page";
inline constexpr const char* kAboutOk = "OK";
// Ends with a space, as does kCheckLatestVersion, whose two words are two spaces apart.
inline constexpr const char* kUpdateCaption = "Get latest version ";
inline constexpr const char* kCheckLatestVersion = "Check  latest version ";
// Ends in ": " so the date of the last check can follow.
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
// %1 takes the address. In kUpdatePageFailed, %2 comes after ":\n" and puts the reason on its own
// line.
inline constexpr const char* kUpdatePageLoading = "Loading %1 ...";
inline constexpr const char* kUpdatePageFailed = "The update page could not be loaded from %1 :\n%2";
inline constexpr const char* kUpdatePageNotWeb = "The address is not an http or https address.";
// The 1 MB here and the 10 seconds below state limits to the user; change these texts whenever
// those limits change.
inline constexpr const char* kUpdatePageTooLarge = "The page is larger than 1 MB.";
inline constexpr const char* kUpdatePageTimedOut = "No answer within 10 seconds.";

// --- Job list pages -----------------------------------------------------------
inline constexpr const char* kJobColumnId = "ID";
inline constexpr const char* kJobColumnName = "Job Name";
inline constexpr const char* kJobColumnServer = "Server";
inline constexpr const char* kJobColumnDatabase = "Database";
inline constexpr const char* kJobColumnBackupPath = "Backup Path";
inline constexpr const char* kJobColumnLastRun = "Last Run Time";
inline constexpr const char* kJobColumnNextRun = "Next Run Time";
inline constexpr const char* kJobColumnStatus = "Status";
// Ends with " : " so the excluded names can follow; kJobDatabaseNone is complete as it stands.
inline constexpr const char* kJobDatabaseExclude = "Exclude : ";
inline constexpr const char* kJobDatabaseNone = "None";
inline constexpr const char* kJobMessageHeader = "Message";
inline constexpr const char* kJobSelectAll = "Select All";
inline constexpr const char* kJobCopyText = "Copy";
inline constexpr const char* kSelectJob = "Please select a job.";
inline constexpr const char* kSelectJobToDelete = "Please select a job to delete .";
inline constexpr const char* kConfirmDeleteJob = "Are you sure to delete selected job?";
// Ends with "sql=" so the failing statement can be appended right after the equals sign.
inline constexpr const char* kDeleteJobFailed = "Failed to delete job , sql=";
inline constexpr const char* kSelectJobToRun = "Please select a job to run.";
inline constexpr const char* kConfirmRunJob = "Do you really want to run this job now?";
// Run Now could not start the agent (the path, then the system's reason).
inline constexpr const char* kRunJobFailed = "Failed to start ";
inline constexpr const char* kJobCommandEdit = "Edit";
// Same word as kJobCopyText, but a separate constant, so the command and the copy text can change
// apart.
inline constexpr const char* kJobCommandCopy = "Copy";
inline constexpr const char* kJobCommandDelete = "Delete";
inline constexpr const char* kJobCommandRefresh = "Refresh";
inline constexpr const char* kJobCommandRun = "Run Now";
inline constexpr const char* kJobHintDelete = "Delete selected job";
inline constexpr const char* kJobHintRefresh = "Reload jobs";
inline constexpr const char* kJobHintRun = "Run selected job";
// The backup page's own captions and hints.
inline constexpr const char* kBackupNewJob = "New Backup";
inline constexpr const char* kBackupHintNew = "New backup job";
inline constexpr const char* kBackupHintEdit = "Edit selected backup job";
inline constexpr const char* kBackupHintCopy = "Create a new job from existing job";

// --- Backup job editor --------------------------------------------------------
inline constexpr const char* kBackupEditCaption = "Backup Job Edit";
// Eight captions in tab order, index 0 to 7.
inline constexpr const char* kBackupEditTabs[8] = {
    "General", "Databases", "Backup Settings", "Advanced Options", "Compress / Encrypt", "Schedule", "Notify", "Other"};
inline constexpr const char* kJobNameLabel = "Job Name";
inline constexpr const char* kDefaultBackupJobName = "New backup";
inline constexpr const char* kDescriptionLabel = "Description";
inline constexpr const char* kLoadingJobName = "Loading ... ...";
// Used as a prefix, it turns "Daily" into "Copy_of_Daily"; the underscores join it to the name as
// one word.
inline constexpr const char* kCopyOfPrefix = "Copy_of_";
inline constexpr const char* kMySqlServerLabel = "MySQL Server";
inline constexpr const char* kAddEditServer = "Add / Edit";
inline constexpr const char* kPleaseSelectServer = "Please select ... ...";
inline constexpr const char* kDbSelectionLabel = "DB Selection";
// Index 0 is the include choice and index 1 the exclude choice, as their texts say.
inline constexpr const char* kDbSelectionItems[2] = {"Back up selected databases (Include)",
                                                     "Backup every database except selected databases (Exclude)"};
inline constexpr const char* kSelectByTree = "Select database from treeview";
inline constexpr const char* kSelectByFilter = "Select database by using filter string(s)";
// Ends with four spaces.
inline constexpr const char* kFilterHeader =
    "Please specify filter in following edit box , one filter per line .    (*) and (?) supports.    ";
// Two sample filters on separate lines, joined by "\r\n" to match kFilterHeader's one filter per
// line.
inline constexpr const char* kDefaultFilters = "*example_db\r\n*dbname.table*";
inline constexpr const char* kSaveBackupTo = "Save Backup To";
inline constexpr const char* kBrowseButton = "...";
// What assistive tools call the button "...", which says nothing itself.
inline constexpr const char* kBrowseButtonName = "Browse for the backup path";
inline constexpr const char* kBackupTypeLabel = "Back up";
// Index 0 is structure only, 1 data only, 2 both.
inline constexpr const char* kBackupTypes[3] = {"Structure", "Data content", "Structure and Data content"};
inline constexpr const char* kCharsetLabel = "Charset";
inline constexpr const char* kDefaultCharset = "<Default>";
// The charsets after "<Default>", before their padding (see backup_charset_items).
inline constexpr const char* kCharsetNames[36] = {
    "Big5 Traditional Chinese",
    "DEC West European",
    "DOS West European",
    "HP West European",
    "KOI8-R Relcom Russian",
    "cp1252 West European",
    "ISO 8859-2 Central European",
    "7bit Swedish",
    "US ASCII",
    "EUC-JP Japanese",
    "Shift-JIS Japanese",
    "ISO 8859-8 Hebrew",
    "TIS620 Thai",
    "EUC-KR Korean",
    "KOI8-U Ukrainian",
    "GB2312 Simplified Chinese",
    "ISO 8859-7 Greek",
    "Windows Central European",
    "GBK Simplified Chinese",
    "ISO 8859-9 Turkish",
    "ARMSCII-8 Armenian",
    "UTF-8 Unicode",
    "UCS-2 Unicode",
    "DOS Russian",
    "DOS Kamenicky Czech-Slovak",
    "Mac Central European",
    "Mac West European",
    "DOS Central European",
    "ISO 8859-13 Baltic",
    "Windows Cyrillic",
    "Windows Arabic",
    "Windows Baltic",
    "Binary pseudo charset",
    "GEOSTD8 Georgian",
    "SJIS for Windows Japanese",
    "UJIS for Windows Japanese",
};
inline constexpr const char* kOutputGroup = "Output";
// Output and format captions each have their own note text beside them, such as kOutputXml with
// kOutputXmlNote.
inline constexpr const char* kOutputSql = "SQL Script Data .";
inline constexpr const char* kOutputSqlNote = "(Recommended)";
inline constexpr const char* kOutputXml = "XML Data";
inline constexpr const char* kOutputXmlNote = "XML Data can NOT be used to restore database.";
inline constexpr const char* kBackupFormatGroup = "Backup Format";
inline constexpr const char* kFormat7z = "7Zip backup (.7z)";
inline constexpr const char* kFormat7zNote = "Data compression and encryption supports.";
inline constexpr const char* kFormatZip = "Zip Backup (.zip)";
inline constexpr const char* kFormatZipNote = "Data compression and encryption supports. (DB Max. 2G Bytes)";
inline constexpr const char* kFormatSql = "SQL raw script file . (*.sql)";
inline constexpr const char* kFormatSqlNote = "No compression and encryption.";
inline constexpr const char* kFormatGz = "GZip file . (*.gz)";
inline constexpr const char* kFormatGzNote = "Only compress the data , no encryption supports.";
// This format has no note text of its own; kCompressNote names it as the only format the
// compression options apply to.
inline constexpr const char* kFormatBak = "Velmar Backup File Format (*.bak)";
inline constexpr const char* kTableLevel = "One backup per table.";
inline constexpr const char* kCompressNote =
    "Following options will be ignored if backup format is not Velmar backup format (*.bak)";
inline constexpr const char* kCompressBackup = "Compress Backup";
// Three levels from fastest to slowest, index 0 to 2.
inline constexpr const char* kCompressLevels[3] = {"Low (Fast)", "Medium", "High (Slow)"};
inline constexpr const char* kEncryptBackup = "Encrypt Backup";
inline constexpr const char* kPasswordLabel = "Password";
inline constexpr const char* kConfirmLabel = "Confirm";
inline constexpr const char* kUseSchedule = "Use Schedule";
// Two lines in display order; kRestoreScheduleNote words a similar notice differently.
inline constexpr const char* kScheduleNotes[2] = {"Scheduled jobs run in the background.",
                                                  "Their history is shown on the Job Report page."};
inline constexpr const char* kEmailNotifyGroup = "Email Notify";
// Index 0 never sends, 1 sends after every job, 2 sends only on failure, as the texts read.
inline constexpr const char* kNotifyChoices[3] = {"Never", "Always send mail after job.", "Only when the job fails."};
inline constexpr const char* kSelectMailServerLabel = "Select a email server";
inline constexpr const char* kNewEditMailServer = "New / Edit";
inline constexpr const char* kEmailSettingsGroup = "Email settings";
inline constexpr const char* kSendToLabel = "Send To";
inline constexpr const char* kCcLabel = "CC ";
inline constexpr const char* kSubjectLabel = "Subject";
inline constexpr const char* kDefaultSubject = "<default>";
inline constexpr const char* kAttachLog = "Attached with log file .";
inline constexpr const char* kNoMailServerItem = "< Please selecte ... ... >";
inline constexpr const char* kExtraOptionsLabel = "Extra mysqldump options (one option per line , such as -uroot )";
inline constexpr const char* kMoreOptionsLink = "For more options , please click here.";
inline constexpr const char* kDumpDocumentationUrl = "https://mariadb.com/kb/en/mariadb-dump/";
inline constexpr const char* kExpirationGroup = "Expiration Settings";
inline constexpr const char* kDeleteOldBackups = "Auto delete backup older than";
// Five units from smallest to largest, index 0 minutes to index 4 months.
inline constexpr const char* kExpireUnits[5] = {"Minute(s)", "Hour(s)", "Day(s)", "Week(s)", "Month(s)"};
// One sentence split over two lines; the first line ends on "enough" with no punctuation.
inline constexpr const char* kExpirationNotes[2] = {
    "Expired backups will be deleted at the end of job . Please make sure you have enough",
    "backup for selected databases."};
inline constexpr const char* kOkButton = "OK";
inline constexpr const char* kCancelButton = "Cancel";
// The checks of OK, in their order.
inline constexpr const char* kJobNameRequired = "Job Name is required.";
inline constexpr const char* kSelectServer = "Please select a server";
inline constexpr const char* kSpecifyFilter = "Please specify a filter to select database.";
inline constexpr const char* kSpecifyBackupPath = "Please specify backup path.";
// The agent runs from "/" under the service: a relative folder would land there.
inline constexpr const char* kFullBackupPath = "Please specify the backup path as a full path, starting with \"/\".";
inline constexpr const char* kSelectCharset = "Please select a charset";
inline constexpr const char* kEnterPassword = "Plese enter a valid password.";
inline constexpr const char* kPasswordsNotIdentical = "Passwords are not identical.";
// With kJobNameTakenAfter it frames the name: "Job name : Daily has been taken."
inline constexpr const char* kJobNameTakenBefore = "Job name : ";
inline constexpr const char* kJobNameTakenAfter = " has been taken.";
inline constexpr const char* kSelectMailServer = "Please select a mail server";
inline constexpr const char* kSendToEmpty = "The field \"Send to\" is empty!";
// Like kDeleteJobFailed, it ends in "sql=" for the statement that failed.
inline constexpr const char* kSaveJobFailed = "Failed to save data , sql=";
// An update that found no row: the job was deleted while the editor was open.
inline constexpr const char* kJobDeleted = "Job has been deleted.";
// Frames a server name without quotes: "Server db1 has been renamed or deleted."
inline constexpr const char* kServerRenamedBefore = "Server ";
inline constexpr const char* kServerRenamedAfter = " has been renamed or deleted.";
inline constexpr const char* kSelectBackupPath = "Please select a backup path";
// Paragraphs are separated by "\r\n\r\n". The escaped backslashes come out as two backslashes
// before "server" and one before "shared_folder" in the shown text.
inline constexpr const char* kMappedDriveNote =
    "Please note : \r\n\r\n"
    "(1). You have selected a path on mapped drive, when you run the job manually, it works fine.\r\n\r\n"
    "(2). It will fail when it runs as scheduled task because Windows dose not allow a service access a mapped "
    "drive. \r\n\r\n"
    "Solution:\r\n\r\n"
    "    Please use full path instead, such as \\\\server\\shared_folder.";

// --- Job reports and their settings ------------------------------------------
inline constexpr const char* kReportAllJobs = "All Jobs";
inline constexpr const char* kReportBackupJobs = "Backup";
inline constexpr const char* kReportRestoreJobs = "Restore";
inline constexpr const char* kReportSyncJobs = "Synchronization";
// Four states worded differently from kJobStates, with periods and "Canceled by user", so the two
// lists do not match word for word.
inline constexpr const char* kReportStates[4] = {"Succeeded.", "Partial Succeeded", "Failed.", "Canceled by user"};
// Four column headers in column order.
inline constexpr const char* kReportColumns[4] = {"Job Datetime", "Job Name", "Job Status", "Job Type"};
// Three colours in text_to_color's "#rrggbb" form. For example, "#408080" gives r=0x40, g=0x80,
// b=0x80, so the platform value is 0x808040.
inline constexpr const char* kReportLevelColors[3] = {"#408080", "#0000ff", "#ff0000"};
inline constexpr const char* kReportMessage = "Message";
// Same words as kJobSelectAll and kJobCopyText, but kept as separate constants.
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
// Our own: the settings file cannot be written (%1 its path).
inline constexpr const char* kReportSettingsNotSaved = "The report settings could not be saved to %1.";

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
// Eight column headers, index 0 to 7.
inline constexpr const char* kImportColumns[8] = {
    "Backup",       "Backup Level", "Source Server",      "Source Database",
    "Source Table", "Size",         "Already in catalog", "Message"};
// Both end with " : " so a folder or an error text can follow.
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
// Index 0 is database and 1 is table; kImportLevelUnknown is a separate text, not a third entry.
inline constexpr const char* kImportLevels[2] = {"Database", "Table"};
inline constexpr const char* kImportLevelUnknown = "Unknow";
inline constexpr const char* kYes = "Yes";
inline constexpr const char* kNo = "No";
inline constexpr const char* kImported = "Imported";
inline constexpr const char* kImportNoNameRule =
    "Failed to get database information from file name, it dosen't use default backup name rule ,  please correct it "
    "manually.";
// Begins with a space so it can follow other text directly.
inline constexpr const char* kImportUnknownFormat = " Unknow backup file format, please correct it manaully.";
inline constexpr const char* kTickFileToRemove = "Please click the checkbox to select a file to be removed.";
inline constexpr const char* kRemoveFilesQuestion = "Do you really want to removed selected file?";
inline constexpr const char* kClickBackupFirst = "Please click on a backup at first.";
inline constexpr const char* kCorrectBackupErrors = "Please correct backup information that has error.";
inline constexpr const char* kTickBackupToImport = "Please click on check box to select a backup to be imported.";
inline constexpr const char* kSelectTargetDatabase = "Please select a target database.";
// Ends with ":" and no space.
inline constexpr const char* kImportFailed = "Failed to import backup :";
// Ours: names longer than the catalogue's columns take.
inline constexpr const char* kImportServerTooLong = "Server name is too long, at most 50 characters : ";
// The 255-character limits here and the 50 for servers must match the catalogue columns they
// describe. The offending name follows " : ".
inline constexpr const char* kImportDatabaseTooLong = "Database name is too long, at most 255 characters : ";
inline constexpr const char* kImportTableTooLong = "Table name is too long, at most 255 characters : ";
inline constexpr const char* kDone = "Done";
// The correction dialog.
inline constexpr const char* kCorrectCaption = "Correct Backup Information";
inline constexpr const char* kCorrectServer = "Server";
inline constexpr const char* kCorrectDatabase = "Database";
inline constexpr const char* kCorrectTable = "Table Name";
inline constexpr const char* kCorrectLevel = "Backup Level";
inline constexpr const char* kCorrectFormat = "Backup Format";
// By backup_format code; the 7-Zip and zip entries are ours, so an archive can
// be imported as what it is.
inline constexpr const char* kBackupFormatSet = "Velmar backup (*.bak)";
inline constexpr const char* kBackupFormatPlain = "Raw backup (*.sql)";
inline constexpr const char* kBackupFormatGzip = "Raw gz backup (*.gz)";
inline constexpr const char* kBackupFormatSevenZip = "7-Zip backup (*.7z)";
inline constexpr const char* kBackupFormatZip = "Zip backup (*.zip)";
inline constexpr const char* kServerNameEmpty = "Server name cann't be empty.";
inline constexpr const char* kDatabaseNameEmpty = "Database name cann't be empty.";
inline constexpr const char* kSpecifyBackupLevel = "Please specify backup level.";
inline constexpr const char* kTableNameEmpty = "Table name cann't be empty.";
inline constexpr const char* kSpecifyBackupFormat = "Please specify backup format.";
// Ends with a space so the text it prefixes reads apart: "Corrected ! " plus a message.
inline constexpr const char* kCorrectedPrefix = "Corrected ! ";

// --- Manage Backup page --------------------------------------------------------
inline constexpr const char* kAllBackups = "All Backups";
inline constexpr const char* kDatabaseLevel = "Database Level";
inline constexpr const char* kTableLevelNode = "Table Level";
// Four column headers in column order; the size header states its unit.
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
// Both this and kDeleteCatalogFailed end with "sql=" so the failing statement can follow.
inline constexpr const char* kRenameCatalogFailed = "Failed to update catalog , sql=";
inline constexpr const char* kDeleteCatalogFailed = "Failed to delete information in catalog. sql=";
// Ends with " : " so a name or a reason can follow.
inline constexpr const char* kDeleteBackupFailed = "Failed to delete backup : ";
inline constexpr const char* kTickBackupToConvert = "Please click on checkbox to select one backup at lease.";
// The rename dialog.
inline constexpr const char* kRenameCaption = "Rename Backup";
inline constexpr const char* kOldName = "Old Name";
inline constexpr const char* kNewName = "New Name";
inline constexpr const char* kKeepExtension = "Please don't change file's extension .";
inline constexpr const char* kBrowse = "...";
inline constexpr const char* kBrowseName = "Browse for the new name";
inline constexpr const char* kNewNameEmpty = "New name is empty.";
inline constexpr const char* kNamesMustDiffer = "The two names must be different.";
// The delete dialog, one label line each.
inline constexpr const char* kDeleteCaption = "Delete Backup";
// Seven label lines in order, counted from 0. Entries 3 and 4 are one sentence split after "Auto",
// and entries 5 and 6 are another, so edit each pair together.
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
// --- Restore job page, editor and selection panel -------------------------------
inline constexpr const char* kRestoreNewJob = "New Restore";
inline constexpr const char* kRestoreHintNew = "Create new restore job";
inline constexpr const char* kRestoreHintEdit = "Edit selected job";
inline constexpr const char* kRestoreHintCopy = "Create new job from existing job";
inline constexpr const char* kRestoreEditCaption = "Restore Job Edit";
// Five captions in tab order, index 0 to 4.
inline constexpr const char* kRestoreEditTabs[5] = {"General", "Backups", "Descrypt", "Schedule", "Notify"};
inline constexpr const char* kDefaultRestoreJobName = "New Restore";
inline constexpr const char* kPasswordListLabel = "Add all possible passwords here : ";
inline constexpr const char* kAddPassword = "Add";
inline constexpr const char* kDeletePassword = "Delete";
// A password in the list shows its first character and this.
inline constexpr const char* kPasswordMask = "**********";
inline constexpr const char* kNoPasswordEntered = "No password entered.";
inline constexpr const char* kNoPasswordSelected = "No Password selected";
// The schedule tab's note; the middle words are drawn red over the first line.
inline constexpr const char* kRestoreScheduleNote =
    "( Scheduled job runs in background quielty, to check the job history, please use";
// Must stay an exact substring of kRestoreScheduleNote, or there is nothing in that line to draw
// red.
inline constexpr const char* kRestoreScheduleNoteRed = "runs in background";
inline constexpr const char* kRestoreScheduleNoteEnd = "\"Job Report\" window )";
// The selection panel.
inline constexpr const char* kRestoreAllBackups = "All Backups";
inline constexpr const char* kRestoreDatabaseLevel = "Database Level";
inline constexpr const char* kRestoreTableLevel = "Table Level";
inline constexpr const char* kRestorePleaseSelect = "Please select";
inline constexpr const char* kRestoreLatestBackup = "Select the latest backups to restore.";
inline constexpr const char* kRestoreChosenBackup = "Select following backup to restore: ";
// Three headers in column order: date, backup, size.
inline constexpr const char* kRestoreBackupColumns[3] = {"Creation Date", "Backup", "Size (Bytes)"};
// The restore panel's charset list, item 0 first, as the agent's table knows them.
inline constexpr const char* kRestoreCharsets[37] = {"<Default>",
                                                     "UTF-8 Unicode",
                                                     "GBK Simplified Chinese",
                                                     "GB2312 Simplified Chinese",
                                                     "Big5 Traditional Chinese",
                                                     "DEC West European",
                                                     "DOS West European",
                                                     "HP West European",
                                                     "KOI8-R Relcom Russian",
                                                     "cp1252 West European",
                                                     "ISO 8859-2 Central European",
                                                     "7bit Swedish",
                                                     "US ASCII",
                                                     "EUC-JP Japanese",
                                                     "Shift-JIS Japanese",
                                                     "ISO 8859-8 Hebrew",
                                                     "TIS620 Thai",
                                                     "EUC-KR Korean",
                                                     "KOI8-U Ukrainian",
                                                     "ISO 8859-7 Greek",
                                                     "Windows Central European",
                                                     "ISO 8859-9 Turkish",
                                                     "ARMSCII-8 Armenian",
                                                     "UCS-2 Unicode",
                                                     "DOS Russian",
                                                     "DOS Kamenicky Czech-Slovak",
                                                     "Mac Central European",
                                                     "Mac West European",
                                                     "DOS Central European",
                                                     "ISO 8859-13 Baltic",
                                                     "Windows Cyrillic",
                                                     "Windows Arabic",
                                                     "Windows Baltic",
                                                     "Binary pseudo charset",
                                                     "GEOSTD8 Georgian",
                                                     "SJIS for Windows Japanese",
                                                     "UJIS for Windows Japanese"};
inline constexpr const char* kRestoreToGroup = "Restore to";
inline constexpr const char* kTargetServerLabel = "Target Server";
inline constexpr const char* kTargetDatabaseLabel = "Target Database";
inline constexpr const char* kTargetDatabaseHint = "Enter a new name if you want to create new database.";
inline constexpr const char* kOverwriteTarget = "Overwrite existing target database.";
inline constexpr const char* kApplyToAllSelected = "Use same settings for all selected databases/tables";
inline constexpr const char* kResetTarget = "Reset";
inline constexpr const char* kNoRestoreBackupSelected = "No backup selected!";
inline constexpr const char* kSelectTargetServer = "Please select a target server!";
inline constexpr const char* kNoDatabaseSpecified = "No database specified.";
// Ends with " : " before a server name; kBackupRenamedBefore does the same for a backup name.
inline constexpr const char* kTargetServerRenamedBefore = "MySQL Server : ";
inline constexpr const char* kBackupRenamedBefore = "Backup : ";
inline constexpr const char* kNothingToRestore = "No database or table is selected for restoring.";
// The stored selection is no restore XML: the job is not loaded and cannot be saved over.
inline constexpr const char* kRestoreUnreadableSelection = "The restore settings of this job cannot be read : ";
// A stored item whose backups are gone: "... (Server : s , Database : d" and,
// for a table, " , Table : t".
inline constexpr const char* kRestoreItemGone = "Backup of the job dose not exist any more . (Server : ";
inline constexpr const char* kRestoreItemGoneDatabase = " , Database : ";
inline constexpr const char* kRestoreItemGoneTable = " , Table : ";

// --- Settings panels: dump options, name rule, database selection, schedule ---
inline constexpr const char* kDumpOptionGroups[4] = {"Backup Data", "Before Backup", "After Backup", "Performance"};
// By row of the dump options panel.
inline constexpr const char* kDumpOptionCaptions[21] = {
    "Add a DROP DATABASE statement before each CREATE DATABASE statement.",
    "Allow creation of column names that are keywords.",
    "Add a DROP TABLE statement before each CREATE TABLE statement.",
    "Write INSERT DELAYED statements rather than INSERT statements.",
    "Include all MySQL-specific table options in the CREATE TABLE statements.",
    "For each table, surround the INSERT statements with disable and enable keys statements.",
    "Use multiple-row INSERT syntax that include several VALUES lists.",
    "Dump binary columns using hexadecimal notation.",
    "Write INSERT statements with the IGNORE option.",
    "Dump stored routines (procedures and functions) from the dumped databases(MySQL v5.1.2 or later).",
    "Add a DROP TRIGGER statement before each CREATE TRIGGER statement(MySQL v5.1.14 or later).",
    "Sorts each table's rows by its primary key, or by its first unique index.",
    "Quote database, table, and column names within backtick characters.",
    "Flush the MySQL server log files before starting the dump.",
    "Lock all tables before dumping them.",
    "Emit a FLUSH PRIVILEGES statement after dumping the mysql database.",
    "Compress all information sent between the client and the server if both support compression.",
    "Produce less verbose output.",
    "Retrieve rows for a table from the server a row at a time.",
    "Change maximum size of the buffer for client/server communication",
    "When creating multiple-row-insert statements , backup program  creates rows up to",
};
// Begins with a space, so a number placed before it reads "16 M bytes."
inline constexpr const char* kDumpBufferUnit = " M bytes.";

inline constexpr const char* kNameRuleCaption = "Backup Name Rules";
inline constexpr const char* kNameRuleDefault = "Default";
inline constexpr const char* kNameRuleCustom = "Custom";
// The bracketed keywords are the placeholders listed in kNameRuleHelp; the underscores between
// them are literal text.
inline constexpr const char* kNameRuleDefaultPattern = "[server]_[database]_[table]_[datetime]";
// The escaped "\\" in the source is a single backslash in the text, a literal separator between
// [date] and the rest.
inline constexpr const char* kNameRuleExample = "[date]\\[server]_[database]_[table]_[datetime]";
// One sentence split over two lines; the first ends on "replaced with" and continues on the
// second.
inline constexpr const char* kNameRuleHelp[2] = {
    "[server],[database],[table],[data],[datetime] can be used ,they will be replaced with",
    "actual value in run time. You can also insert any text between keywords.",
};

// kSelectionHeaderStart and kSelectionHeaderDone differ only in the capital S of "Select".
inline constexpr const char* kSelectionHeaderStart = "Please select";
inline constexpr const char* kSelectionHeaderLoading = "Loading database selection ... ...";
inline constexpr const char* kSelectionHeaderDone = "Please Select";
inline constexpr const char* kNoServerSelected = "No server is selected.";
// Each of these ends where a name or an error text is appended: ": ", "error=" or "error = ".
inline constexpr const char* kFailedToConnectNode = "Failed to connect to mysql server : ";
inline constexpr const char* kFailedToConnect = "Failed to connect to mysql server , error=";
inline constexpr const char* kFailedDatabaseList = "Failed to get database list , error = ";
inline constexpr const char* kFailedTableList = "Failed to get table list , error=";
// Ends with ": ". Joined with a name and kDroppedOrRenamed it reads "Database : shop has been
// dropped or renamed!".
inline constexpr const char* kSelectionDatabase = "Database : ";
inline constexpr const char* kSelectionTable = "Table : ";
// Both begin with a space so they can follow a name directly.
inline constexpr const char* kDroppedOrRenamed = " has been dropped or renamed!";
inline constexpr const char* kDeletedOrRenamed = " has been deleted or renamed!";
inline constexpr const char* kInvalidSelectionFile = "Invaid selection file";
inline constexpr const char* kNoDatabaseSelected = "No database is selected!";

// Five types by index, from 0 for "Once" to 4 for "Startup delay".
inline constexpr const char* kScheduleTypes[5] = {"Once", "Daily", "Weekly", "Monthly", "Startup delay"};
inline constexpr const char* kScheduleType = "Type";
inline constexpr const char* kScheduleStartDate = "Start Date";
inline constexpr const char* kScheduleStartTime = "Start Time";
// Monday to Sunday, as the boxes stand.
inline constexpr const char* kScheduleWeekdays[7] = {"Monday", "Tuesday",   "Wednesday", "Thursday",
                                                     "Friday", "Staturday", "Sunday"};
// Twelve abbreviations, index 0 January to index 11 December.
inline constexpr const char* kScheduleMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr const char* kScheduleDelayBefore = "Run the job after system starts";
inline constexpr const char* kScheduleMinutes = "minute(s).";
inline constexpr const char* kScheduleSelectDays = "Please select day(s):";
inline constexpr const char* kScheduleLastDay = "The last day";
inline constexpr const char* kScheduleRepeat = "Repeat Task";
inline constexpr const char* kScheduleEvery = "Run the job every";
inline constexpr const char* kScheduleUntil = "Until";
inline constexpr const char* kSchedulePause = "Pause";
// Ends with "string=" so the text that failed can follow; kScheduleBadDateHint is the separate
// advice line.
inline constexpr const char* kScheduleBadDate = "Failed to convert string to a date : string=";
inline constexpr const char* kScheduleBadDateHint =
    "Please change the system format to yyyy/mm/dd and try it once again.";
inline constexpr const char* kScheduleNoWeekday = "Please select a weekday.";
inline constexpr const char* kScheduleNoMonth = "Please select a month.";
inline constexpr const char* kScheduleNoMonthDay = "Please select a month day.";
// Both minute messages end with a space.
inline constexpr const char* kScheduleBadDelay = "Please input a valid minute number for Startup delay schedule. ";
inline constexpr const char* kScheduleBadEvery = "Please input a valid minute number for repeat schedule. ";
// Ours: a stored schedule that is no schedule XML, followed by the reader's reason.
inline constexpr const char* kScheduleUnreadable = "The schedule of this job cannot be read : ";

}  // namespace mtext

namespace mtext {

// --- MySQL servers: list page and editor --------------------------------------
inline constexpr const char* kServerManagerCaption = "Server Manager";
inline constexpr const char* kServerEditorCaption = "MySQL Server";
// Four headers in column order; "Host " keeps its trailing space.
inline constexpr const char* kServerColumns[4] = {"Name / Alias", "Host ", "Port", "User"};
inline constexpr const char* kServerNewServer = "New Server";
inline constexpr const char* kServerNewServerHint = "Configure new mysql server";
inline constexpr const char* kServerEdit = "Edit";
inline constexpr const char* kServerEditHint = "Edit selected mysql server";
inline constexpr const char* kServerDelete = "Delete";
inline constexpr const char* kServerDeleteHint = "Delete configuration";
inline constexpr const char* kServerRefresh = "Refresh";
inline constexpr const char* kServerRefreshHint = "Reload mysql configurations";
inline constexpr const char* kServerSelectItem = "Please select an item .";
inline constexpr const char* kServerDeleteQuestion = "Are you sure to delete selected data?";
// Ends with "sql=" like the job pages' save and delete failures.
inline constexpr const char* kServerDeleteFailed = "Failed to delete data , sql=";
inline constexpr const char* kServerNameLabel = "Name / Alias";
inline constexpr const char* kServerHostLabel = "Host";
inline constexpr const char* kServerHostHint = "Computer Name , Domain name or IP Address";
inline constexpr const char* kServerPortLabel = "Port";
inline constexpr const char* kServerAccountGroup = "Account Information";
inline constexpr const char* kServerUserLabel = "User ";
inline constexpr const char* kServerPasswordLabel = "Password";
inline constexpr const char* kServerConfirmLabel = "Confirm";
inline constexpr const char* kServerTest = "Test";
inline constexpr const char* kServerOk = "OK";
inline constexpr const char* kServerCancel = "Cancel";
inline constexpr const char* kServerDefaultName = "New Server";
inline constexpr const char* kServerDefaultHost = "localhost";
// The defaults are held as text, the port too, in the form an input field shows them.
inline constexpr const char* kServerDefaultPort = "3306";
inline constexpr const char* kServerDefaultUser = "root";
inline constexpr const char* kServerNameRequired = "Server name is requried.";
inline constexpr const char* kServerHostRequired = "Host is requried.";
inline constexpr const char* kServerPortRequired = "Port is requried.";
inline constexpr const char* kServerUserRequired = "User is requried.";
// Ends with "error=" so the conversion's reason can follow.
inline constexpr const char* kServerInvalidPort = "Invalid port number , error=";
inline constexpr const char* kServerPasswordsDiffer = "Passwords are not identical.";
// With kServerNameTakenAfter it quotes the name: "Server name : 'db1' has been taken."
inline constexpr const char* kServerNameTakenBefore = "Server name : '";
inline constexpr const char* kServerNameTakenAfter = "' has been taken.";
inline constexpr const char* kServerSaveFailed = "Failed to save data , sql=";
inline constexpr const char* kServerPortNotNumber = "Please specify a number for the port.";
inline constexpr const char* kServerSettingsOk = "Settings is OK.";
// Same words as kFailedToConnect, as a separate constant.
inline constexpr const char* kServerConnectFailed = "Failed to connect to mysql server , error=";
// Ours: the row that was edited is gone, so the save changed nothing.
inline constexpr const char* kServerRowGone = "The server has been deleted meanwhile; nothing was saved.";
inline constexpr const char* kServerLoadFailed = "The server could not be read; it cannot be saved from here.";

// --- Mail servers: list, editor, recipient and test mail ----------------------
inline constexpr const char* kMailListCaption = "EMail Servers";
inline constexpr const char* kMailListNew = "New Server";
inline constexpr const char* kMailListNewHint = "Create new email server settings.";
inline constexpr const char* kMailListEdit = "Edit";
inline constexpr const char* kMailListEditHint = "Edit a selected email server settings";
inline constexpr const char* kMailListDelete = "Delete ";
inline constexpr const char* kMailListDeleteHint = "Delete a selected email server";
inline constexpr const char* kMailListRefresh = "Refresh";
inline constexpr const char* kMailListRefreshHint = "Refresh email server settings";
inline constexpr const char* kMailListClose = "Close";
inline constexpr const char* kMailListCloseHint = "Close this window";
// Six column headers in column order.
inline constexpr const char* kMailColumns[6] = {"Name / Alias",     "Mail Server", "Port",
                                                "Outgong Mail Box", "User Name",   "Requires authentication"};
inline constexpr const char* kMailYes = "Yes";
inline constexpr const char* kMailNo = "No";
// The alias every new mailsever_setting starts with, as its default member value.
inline constexpr const char* kMailNewAlias = "New Mail Server";
inline constexpr const char* kMailAliasUsed = "The alias has been used!";
inline constexpr const char* kMailAddFailed = "Failed to add data!";
inline constexpr const char* kMailSelectItem = "Please select an item!";
inline constexpr const char* kMailDeleteQuestion = "Do you really want to delete this server : ";
inline constexpr const char* kMailDeleteFailed = "Failed to delete data!";
inline constexpr const char* kMailEditorCaption = "Email Server Settings";
inline constexpr const char* kMailAliasLabel = "Alias";
inline constexpr const char* kMailServerLabel = "SMTP Server";
inline constexpr const char* kMailPortLabel = "Port";
// Both ports are texts, as typed into the editor; check_mail_form turns the port text into a
// number.
inline constexpr const char* kMailDefaultPort = "25";
inline constexpr const char* kMailSslPort = "465";
inline constexpr const char* kMailAddressLabel = "Email Address";
inline constexpr const char* kMailUserLabel = "User Name";
inline constexpr const char* kMailPasswordLabel = "Password";
inline constexpr const char* kMailConfirmLabel = "Confirm";
inline constexpr const char* kMailSslBox = "The server requires SSL connection.";
inline constexpr const char* kMailAuthGroup = "Authentication Type";
// By index, the mailauth values 0, 1 and 2 of mailsever_setting, whose default of 1 is the
// username-and-password entry.
inline constexpr const char* kMailAuthTypes[3] = {"No authentication is required",
                                                  "Use the username and password authentication",
                                                  "Simple authentication is required"};
inline constexpr const char* kMailOk = "OK";
inline constexpr const char* kMailCancel = "Cancel";
inline constexpr const char* kMailTestSettings = "Test Settings";
// check_mail_form returns these in order: alias, port, server, sender, then the password mismatch.
inline constexpr const char* kMailAliasEmpty = "Mail server alais cann't be empty!";
inline constexpr const char* kMailInvalidPort = "Invalid port number!";
inline constexpr const char* kMailServerEmpty = "Mail server cann't be empty!";
// The variant without "!" that check_mail_form returns when for_test is set.
inline constexpr const char* kMailServerEmptyTest = "Mail server cann't be empty";
inline constexpr const char* kMailSenderEmpty = "Outgoing mail box cann't be empty!";
inline constexpr const char* kMailPasswordsDiffer = "Passwords are not identical!";
// Ours: a stored password holds at most 32 bytes.
inline constexpr const char* kMailPasswordTooLong = "The password can hold at most 32 bytes!";
inline constexpr const char* kMailRecipientCaption = "Please enter a email adress";
inline constexpr const char* kMailRecipientLabel = "Send to ";
inline constexpr const char* kMailRecipientHistory = "emailto.txt";
inline constexpr const char* kMailLoadFailed = "Failed to load libpostrider.so";
inline constexpr const char* kMailNoTestExport = "Failed to get open_mail_test interface from libpostrider.so";
// Ours: the library reports through its error text, which the manager shows.
inline constexpr const char* kMailTestSent = "The test mail has been sent to ";
// Ends with "error=" so the library's error text can follow.
inline constexpr const char* kMailTestFailed = "Failed to send the test mail , error=";

// --- Conversion dialog and progress window -----------------------------------
inline constexpr const char* kConvertToRawCaption = "Convert to raw sql script";
inline constexpr const char* kConvertToRawLabel = "Following backup(s) will be converted to raw sql script file :";
inline constexpr const char* kConvertToGzCaption = "Convert to .gz file";
inline constexpr const char* kConvertToGzLabel = "Following backup(s) will be converted to .gz file :";
// Asks for one password per line, for backups that are encrypted.
inline constexpr const char* kConvertPasswordsLabel =
    "Please enter passwords if backup  is  encrypted , one password per line .";
inline constexpr const char* kConvertOutputLabel = "Output Directory";
inline constexpr const char* kConvertBrowseName = "Browse for the output directory";
inline constexpr const char* kConvertNoOutput = "Please specify output directory.";
inline constexpr const char* kConvertOutputMissing = "Target directory dose not exist.";
inline constexpr const char* kConvertSelectOutput = "Please select the output directory";
// An ini section and key; renaming either loses whatever was saved under the old names.
inline constexpr const char* kConvertIniSection = "recently";
inline constexpr const char* kConvertIniKey = "convert_output";
inline constexpr const char* kConvertProgressCaption = "Converting Backup ...";
inline constexpr const char* kConvertMessagePanel = "Message";
inline constexpr const char* kConvertCancel = "Cancel";
inline constexpr const char* kConvertClose = "Close";
inline constexpr const char* kConvertCancelQuestion = "Do you really want to cancel this job?";
inline constexpr const char* kConvertCloseQuestion =
    "The program is converting backup , do you really want to cancel this job?";
// --- Synchronisation jobs: page, editor and selection panel -------------------
inline constexpr const char* kSyncPageCaption = "Sychronize";
inline constexpr const char* kSyncNewJob = "New Job";
inline constexpr const char* kSyncHintNew = "New sync job";
inline constexpr const char* kSyncHintEdit = "Edit select job";
inline constexpr const char* kSyncHintCopy = "Create new job from existing";
inline constexpr const char* kSyncEditCaption = "Synchronization Job Edit";
// In a Qt caption "&&" shows a single "&", because one "&" marks a shortcut letter. Nine captions
// in tab order.
inline constexpr const char* kSyncEditTabs[9] = {"General", "Source && Destination", "Sync Settings", "Backup",
                                                 "Options", "Compress && Encrypt",   "Schedule",      "Notify",
                                                 "Other"};
inline constexpr const char* kDefaultSyncJobName = "New Job";
inline constexpr const char* kSyncSourceLabel = "Source Server";
inline constexpr const char* kSyncTargetLabel = "Target Server";
inline constexpr const char* kSyncPleaseSelect = "Please select ...";
// Index 0 is include and index 1 is exclude, like kDbSelectionItems.
inline constexpr const char* kSyncSelectionItems[2] = {
    "Include : Synchronize selected database ", "Exclude :  Synchronize all databases exception selected one(s)"};
inline constexpr const char* kSyncSelectByTree = "Select database in above tree";
inline constexpr const char* kSyncSelectByFilter = "Select database by using filter string";
inline constexpr const char* kSyncFilterCaption = "One filter per line , '*' and '?' supports";
// Two sample filters joined by "\r\n", like kDefaultFilters.
inline constexpr const char* kSyncDefaultFilters = "*exampledb\r\n*dbname.table*";
inline constexpr const char* kSyncOverwrite = "Overwrite existing target database.";
inline constexpr const char* kSyncTargetDbGroup = "Target database name (option for current selected db)";
inline constexpr const char* kSyncSourceDbLabel = "Database :";
inline constexpr const char* kSyncTargetDbLabel = "Target :";
inline constexpr const char* kSyncResetDbName = "Reset database name";
inline constexpr const char* kSyncContentLabel = "Synchronize";
inline constexpr const char* kSyncModeGroup = "Sync Mode";
inline constexpr const char* kSyncOnTheFly = "Sync on the fly.";
inline constexpr const char* kSyncKeepBackup = "Keep backup in local machine.";
inline constexpr const char* kSyncBackupPathLabel = "Backup Path";
// The selection panel's messages; each "%s" of the system's texts is a gap between two parts.
inline constexpr const char* kSyncServerRenamedBefore = "Server : ";
inline constexpr const char* kSyncTargetRenamedBefore = "Target server : ";
inline constexpr const char* kSyncRenamedAfter = " has been renamed or deleted.";
// With the parts below it reads "Table dose not exist any more . (Server : s , Database : d ,
// Table : t".
inline constexpr const char* kSyncTableMissing = "Table dose not exist any more . (Server : ";
inline constexpr const char* kSyncDatabaseMissing = "Database dose not exist any more . (Server : ";
inline constexpr const char* kSyncMissingDatabase = " , Database : ";
inline constexpr const char* kSyncMissingTable = " , Table : ";
inline constexpr const char* kSyncNothingSelected = "No database or table is selected for synchronization.";
inline constexpr const char* kSyncSelectTarget = "Please select a target server ";
inline constexpr const char* kSyncSelectSource = "Please select a source server.";
inline constexpr const char* kSyncSameServer = "Source and target server can't be the same server.";
// Frames a database name: "Database shop should has different target server or database", with no
// closing period.
inline constexpr const char* kSyncSameDatabaseBefore = "Database ";
inline constexpr const char* kSyncSameDatabaseAfter = " should has different target server or database";
// The stored selection is no XML: the job is not loaded and cannot be saved over.
inline constexpr const char* kSyncUnreadableSelection = "The synchronization settings of this job cannot be read : ";

}  // namespace mtext
