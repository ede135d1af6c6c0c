#include "backupset/my7zip.h"

#include "backupset/sevenzip_binding.h"

namespace {

// Archive, and for zip also the Unix mode 0100644 so extracted files are readable.
constexpr uint32_t kFileAttributeArchive = 0x20;
constexpr uint32_t kZipItemAttributes = kFileAttributeArchive | 0x8000 | (0100644u << 16);

// The library's defaults read one 128 MB block per pair of threads over every CPU
// before it compresses, nearly 2 GB at peak on eight CPUs. Two blocks of 64 MB and a
// 16 MB dictionary keep the agent in a few hundred MB at about the same ratio.
const std::vector<std::pair<std::wstring, std::wstring>> k7zCoderSettings{
    {L"mt", L"4"}, {L"d", L"16m"}, {L"c", L"64m"}};

constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;  // 1970-01-01 as FILETIME

}  // namespace

uint64_t datetime_to_file_time(TDateTime value)
{
    const std::time_t t = UnixFromDateTime(value);
    if (t < -11644473600LL) return 0;
    return kFileTimeUnixEpoch + static_cast<uint64_t>(static_cast<int64_t>(t) * 10000000LL);
}

std::wstring archive_wide_text(const std::string& text) { return sevenzip::wide_text(text); }

void zip_resources(const std::string& archiveFile, const std::string& password,
                   const std::vector<TZipStreamData>& items, bool zip, const std::function<bool()>& stop)
{
    sevenzip::TSevenZipOutArchive archive(zip ? sevenzip::CLSID_CFormatZip : sevenzip::CLSID_CFormat7z);
    if (!zip) archive.SetProperties(k7zCoderSettings);
    if (!zip && !password.empty()) archive.SetPassword(password);
    const uint32_t attributes = zip ? kZipItemAttributes : kFileAttributeArchive;
    for (const TZipStreamData& item : items)
        archive.AddStream(item.Stream, attributes, item.CreationTime, item.LastWriteTime, item.FileName, item.IsFolder,
                          item.IsAnti);
    archive.SaveToFile(archiveFile, stop);
}

bool unzip_file_to_stream_ex(const std::string& archiveFile, const std::string& password, const std::string&,
                             TStream& target, bool zip, bool& openFailed, const std::function<bool()>& stop)
{
    openFailed = false;
    sevenzip::TSevenZipInArchive archive(zip ? sevenzip::CLSID_CFormatZip : sevenzip::CLSID_CFormat7z);
    if (!password.empty()) {
        try {
            // Zip archives are written without one, but one encrypted elsewhere needs it.
            archive.SetPassword(password);
            archive.OpenFile(archiveFile);
        } catch (...) {
            openFailed = true;
            archive.Close();
            return false;
        }
    } else {
        archive.OpenFile(archiveFile);
    }
    archive.ExtractItem(0, target, stop);
    archive.Close();
    return true;
}
