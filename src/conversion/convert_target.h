#pragma once
// Where a conversion writes: the target's name, taken from the source's, and the
// target file, with a gzip member over it when converting to gzip.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backupset/backup_format.h"
#include "backupset/stream.h"
#include "platform/temporary_file.h"

struct GZ_STREAM;

// Output folder + "/" + the source's file name with the extension its form and the
// target kind give (x.bak -> x.sql, x.sql.gz -> x.sql, x.sql.7z -> x.sql, x.sql.zip -> x.gz).
std::string convert_target_name(std::string outputFolder, const std::string& source, TBackupFormat sourceFormat,
                                int32_t targetKind);

// Removes what conversions killed on the way left in the output folder (their
// temporary files, which no living writer holds); returns the paths removed.
std::vector<std::string> remove_unfinished_conversions(const std::string& outputFolder);

// Whether target is the source file itself, under this name or another link.
bool convert_same_file(const std::string& source, const std::string& target);

// Copies source to a new file target with the system's in-kernel copy; fails when
// target exists. 0, or the system's error number; ECANCELED when `stop`, asked
// between pieces, ended it. The copy takes the target's name only when whole.
// `length`, when not negative, is what the copy keeps of the source.
int convert_copy_file(const std::string& source, const std::string& target, const std::function<bool()>& stop,
                      int64_t length = -1);

// A conversion's output: written under a temporary name beside the target, it
// takes the target's name only when Close finished it, so a conversion that fails
// or is stopped leaves no part of a dump under a dump's name.
class TConvertTarget {
public:
    // Creates the temporary file; raises with the system's reason, or when the gzip
    // layer cannot start.
    TConvertTarget(const std::string& path, bool gzip, std::string layerName);
    // Removes the temporary file unless Close gave it the target's name.
    ~TConvertTarget();
    TConvertTarget(const TConvertTarget&) = delete;
    TConvertTarget& operator=(const TConvertTarget&) = delete;

    // Bytes taken; fewer when the file refused the rest, WriteError then says why.
    int64_t Write(const void* data, int64_t count);
    std::string WriteError();
    // Empties the file again, for another attempt at the same source.
    void Restart();
    // Ends the gzip member, closes the file and renames it to the target, replacing
    // what is there (a link itself, never what it points at). Raises when a step
    // failed, as a target without its trailer or last blocks is not a conversion.
    void Close();

private:
    void open_layer();
    void close_layer();

    std::string path_;
    TTemporaryBeside temp_;
    std::unique_ptr<TFileStream> file_;
    bool gzip_;
    std::string layerName_;
    GZ_STREAM* gz_ = nullptr;
    bool placed_ = false;
};
