#pragma once
// The two archive objects the system needs from the library: an input archive that
// opens a file and extracts one item into a stream, and an output archive that writes
// stream items into a new file. Every failure arrives as an exception.
#include "backupset/sevenzip_callbacks.h"

namespace sevenzip {

class TSevenZipInArchive {
public:
    // Loads the library named by sevenzip_library_path() and creates the format's reader.
    explicit TSevenZipInArchive(const GUID& format);
    ~TSevenZipInArchive();
    TSevenZipInArchive(const TSevenZipInArchive&) = delete;
    TSevenZipInArchive& operator=(const TSevenZipInArchive&) = delete;

    void SetPassword(const std::string& password);
    // Raises ESevenZipError when the file is not an archive of the format, and
    // ESevenZipWrongPassword when its encrypted headers cannot be read with the password.
    void OpenFile(const std::string& fileName);
    uint32_t NumberOfItems();
    // Raises when the item's data is damaged (ESevenZipWrongPassword when the item is
    // encrypted: a wrong password shows the same), or the target refuses a write, and once `stop`, asked from the
    // library's threads, says true. The target is written on the caller's thread unless `anyThread` lets the library
    // write it on its own.
    void ExtractItem(uint32_t index, TStream& target, const std::function<bool()>& stop = {}, bool anyThread = false);
    void Close();

private:
    const Library& lib_;
    ComPtr<IInArchiveVtbl> archive_;
    std::wstring password_;
    std::string fileName_;
    bool open_ = false;
    bool headersEncrypted_ = false;
};

class TSevenZipOutArchive {
public:
    explicit TSevenZipOutArchive(const GUID& format);
    TSevenZipOutArchive(const TSevenZipOutArchive&) = delete;
    TSevenZipOutArchive& operator=(const TSevenZipOutArchive&) = delete;

    void SetPassword(const std::string& password);
    // Coder settings by the library's own names and texts ("mt" "2", "d" "16m"),
    // before SaveToFile; raises when the format refuses one.
    void SetProperties(const std::vector<std::pair<std::wstring, std::wstring>>& properties);
    // The stream stays the caller's and must live until SaveToFile returned. It is
    // read on the caller's thread unless `anyThread` lets the library read it on its own.
    void AddStream(TStream* stream, uint32_t attributes, uint64_t creationTime, uint64_t lastWriteTime,
                   const std::wstring& path, bool isFolder, bool isAnti, bool anyThread = false);
    // Creates the file and writes every item; the file is complete only when this
    // returns. `stop` is asked from the library's threads while it works; once it
    // says true the writing is abandoned and ESevenZipError raised.
    void SaveToFile(const std::string& fileName, const std::function<bool()>& stop = {});

private:
    const Library& lib_;
    ComPtr<IOutArchiveVtbl> archive_;
    std::vector<UpdateItem> items_;
    std::wstring password_;
};

}  // namespace sevenzip
