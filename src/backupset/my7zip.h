#pragma once
// Writing stream items into a 7z or zip archive file and extracting an archive's first
// item into a stream, through the archive library.
#include "backupset/sevenzip_library.h"
#include "backupset/stream.h"
#include "platform/datetime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One item to add to an archive.
class TZipStreamData {
public:
    uint64_t CreationTime = 0;  // FILETIME: 100 ns units since 1601-01-01 UTC
    uint64_t LastWriteTime = 0;
    TStream* Stream = nullptr;  // not owned
    std::wstring FileName;      // the item's name inside the archive
    bool IsFolder = false;
    bool IsAnti = false;
    // Stream may be read on the library's own threads while zip_resources runs, which
    // spares a hand-over to the caller's thread for every read (a tenth of a zip's pace).
    bool ReadOnAnyThread = false;
};

// The 7z coder's threads: 4 where the process has 4 cores and at least four times
// the 600 MB of two blocks at once free (or the system does not say), else 2 where
// it has 2 cores, else 1.
unsigned sevenzip_coder_threads(unsigned cores, uint64_t availableMemory);

// A local date-time as the archive's file time.
uint64_t datetime_to_file_time(TDateTime value);
// UTF-8 text as the archive library's wide text.
std::wstring archive_wide_text(const std::string& text);

// Writes every item, in list order, into a new archive file: zip when `zip` is true,
// else 7z. Only a 7z archive takes the password; a zip archive is always written
// without one. Failures are raised (ESevenZipError, stream errors); so is the end
// of a writing that `stop` (asked from the library's threads) ended early.
void zip_resources(const std::string& archiveFile, const std::string& password,
                   const std::vector<TZipStreamData>& items, bool zip, const std::function<bool()>& stop = {});

// Extracts item 0 of the archive into target, with the password for 7z and zip alike.
// With a non-empty password, a failure to set it or to open the archive returns false
// with openFailed set; every other failure (opening without a password, extracting,
// a wrong password where the headers are not encrypted) is raised; an encrypted
// archive without a password raises ESevenZipPasswordNeeded. `stop`, asked from
// the library's threads while it decodes, abandons the extraction (raised) once true.
// target is written on the caller's thread unless `writeOnAnyThread` lets the library
// write it on its own, which spares a hand-over for each of the zip decoder's 32 KiB.
// `openError`, when given, receives why an archive did not open with the password
// for another reason than the password itself (a cut file, one that is no archive).
bool unzip_file_to_stream_ex(const std::string& archiveFile, const std::string& password, const std::string& unused,
                             TStream& target, bool zip, bool& openFailed, const std::function<bool()>& stop = {},
                             bool writeOnAnyThread = false, std::string* openError = nullptr);
