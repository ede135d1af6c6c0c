#pragma once
// Names of backup files from a job's name rule. Names that come from the server
// (databases, tables) and the server's own name never steer a path: separators and control characters become
// "_", and no folder level can climb out of the job's backup path.
#include <cstdint>
#include <string>

#include "platform/datetime.h"

// The rule with its placeholders filled: [server], [database], [table] (or "_[table]"
// removed for an empty table), [datetime], [date]. The bracketed form wraps every
// value in "[" and "]".
std::string apply_name_rule(bool bracketed, const std::string& pattern, const std::string& server,
                            const std::string& database, const std::string& table, TDateTime start_time);

// Relative path of an item's backup file, ending ".dat" (SQL) or ".xml" (XML): folder
// levels of the rule ("\" or "/") take bare values, the file name bracketed ones.
std::string backup_file_name(const std::string& rule, const std::string& server, const std::string& database,
                             const std::string& table, TDateTime start_time, int32_t outputfiletype);

// The file name of a synchronisation job's kept copy: bracketed values, no [date].
std::string sync_copy_file_name(const std::string& rule, const std::string& server, const std::string& database,
                                const std::string& table, TDateTime start_time, int32_t outputfiletype);

// A server-given name made fit for one path level: "/", "\", zero bytes and control
// characters become "_".
std::string path_safe_name(const std::string& name);

// A relative path with "\" taken as "/", empty levels dropped and "." or ".." levels
// made plain names, so that it always stays below the folder it is joined to.
std::string confine_relative_path(const std::string& path);
