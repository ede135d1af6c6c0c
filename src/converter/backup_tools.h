#pragma once
// What the converter does with single files besides converting them: the kind of a
// file by its name, the members of a backup set as lines, and a copy of a file's head.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backupset/backup_format.h"

// The source's output form by its last extension, lower-cased, as
// kBackupExtensions lists them; nothing for any other. `extension` gets the
// extension as written.
std::optional<TBackupFormat> recast_file_kind(const std::string& path, std::string& extension);

// The job-log lines of "Test Backup": the file read as a TAR archive, one block of
// lines a member. Raises when the file cannot be opened.
std::vector<std::string> backup_structure_lines(const std::string& path);

inline constexpr int64_t kBackupHeaderSize = 65536;

// Saves at most the first 64 KiB of source into target, which is replaced. Raises
// when either file fails; returns the bytes saved.
int64_t copy_backup_header(const std::string& source, const std::string& target);
