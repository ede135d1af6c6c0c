#pragma once
// Every text the converter shows that is the system's own, word for word (typos
// included). The conversion's log lines are the engine's.
#include "conversion/conversion_texts.h"

namespace ctext {

inline constexpr const char* kAppTitle = "HalvoraRecast";

inline constexpr const char* kAdd = "Add";
inline constexpr const char* kRemove = "Remove";
inline constexpr const char* kTestBackup = "Test Backup";
inline constexpr const char* kCopyHeader = "Copy Header (64K)";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kConvertToRaw = "Convert to Raw";
inline constexpr const char* kConvertToGz = "Convert to GZ file";
// The engine asks for passwords in the same words.
inline constexpr const char* kPasswordsLabel = convtext::kEnterPasswords;

// What assistive tools call the controls that have no caption of their own.
inline constexpr const char* kBackupListName = "Backups";
inline constexpr const char* kLogName = "Message";

// The open dialog's filter: each label, then the patterns Qt reads from its last
// parentheses.
inline constexpr const char* kOpenFilter =
    "All Halvoras (*.7z,*.zip,*.bak , *.sql, *.gz) (*.7z *.zip *.bak *.sql *.gz);;"
    "Velmar Backup (*.bak);;"
    "MySQL Raw Backup (*.sql);;"
    "MySQL Gzip Backup (*.gz);;"
    "7Zip backup (*.7z);;"
    "Zip Backup (*.zip)";
inline constexpr const char* kHeaderFilter = "Data Header File (*.hd)";
inline constexpr const char* kHeaderFileName = "backup-header.hd";

inline constexpr const char* kUnsupportedType =
    "Converter accepts *.bak *.sql *.gz  *.zip *.7z files  ,but dose not support this file type:";
inline constexpr const char* kNoBackupAdded = "No backup added, please add one or more backup at first.";
inline constexpr const char* kSelectOutput = "Please select ouput directory";
inline constexpr const char* kSelectBackup = "Please select a backup at first.";
inline constexpr const char* kCancelQuestion = "Do you really want to cancel this job?";
inline constexpr const char* kCloseQuestion =
    "The program is converting backup , do you really want to cancel this job?";

}  // namespace ctext
