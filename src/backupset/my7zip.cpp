#include "backupset/my7zip.h"

#include "backupset/sevenzip_binding.h"
#include "platform/memory_status.h"
#include "platform/worker_pool.h"

namespace {

// Archive, and for zip also the Unix mode 0100644 so extracted files are readable.
constexpr uint32_t kFileAttributeArchive = 0x20;
constexpr uint32_t kZipItemAttributes = kFileAttributeArchive | 0x8000 | (0100644u << 16);

// The library's defaults read one 128 MB block per pair of threads over every CPU
// before it compresses, nearly 2 GB at peak on eight CPUs. Blocks of 64 MB and a
// 16 MB dictionary keep the coder in a few hundred MB at about the same ratio: with
// four threads two blocks are compressed at once (about 550 MB at peak), with two
// or one a block at a time (about 200 MB); three work as two. The agent adds the
// dump's first 64 MB, held in memory, and itself.
const std::vector<std::pair<std::wstring, std::wstring>> k7zCoderSettings{{L"d", L"16m"}, {L"c", L"64m"}};
constexpr uint64_t kTwoBlocksMemory = 600ull << 20;
constexpr uint64_t kMemoryShare = 4;  // the coder takes at most a quarter of what is free

constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;  // 1970-01-01 as FILETIME

}  // namespace

unsigned sevenzip_coder_threads(unsigned cores, uint64_t availableMemory)
{
    const bool roomForTwoBlocks = availableMemory == 0 || availableMemory >= kMemoryShare * kTwoBlocksMemory;
    if (cores >= 4 && roomForTwoBlocks) return 4;
    return cores >= 2 ? 2 : 1;
}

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
    if (!zip) {
        auto settings = k7zCoderSettings;
        const unsigned threads = sevenzip_coder_threads(usable_core_count(), available_physical_memory());
        settings.emplace_back(L"mt", std::to_wstring(threads));
        archive.SetProperties(settings);
    }
    if (!zip && !password.empty()) archive.SetPassword(password);
    const uint32_t attributes = zip ? kZipItemAttributes : kFileAttributeArchive;
    for (const TZipStreamData& item : items)
        archive.AddStream(item.Stream, attributes, item.CreationTime, item.LastWriteTime, item.FileName, item.IsFolder,
                          item.IsAnti, item.ReadOnAnyThread);
    archive.SaveToFile(archiveFile, stop);
}

bool unzip_file_to_stream_ex(const std::string& archiveFile, const std::string& password, const std::string&,
                             TStream& target, bool zip, bool& openFailed, const std::function<bool()>& stop,
                             bool writeOnAnyThread, std::string* openError)
{
    openFailed = false;
    sevenzip::TSevenZipInArchive archive(zip ? sevenzip::CLSID_CFormatZip : sevenzip::CLSID_CFormat7z);
    if (!password.empty()) {
        try {
            // Zip archives are written without one, but one encrypted elsewhere needs it.
            archive.SetPassword(password);
            archive.OpenFile(archiveFile);
        } catch (const ESevenZipWrongPassword&) {
            openFailed = true;
            archive.Close();
            return false;
        } catch (const std::exception& e) {
            openFailed = true;
            if (openError != nullptr) *openError = e.what();
            archive.Close();
            return false;
        } catch (...) {
            openFailed = true;
            archive.Close();
            return false;
        }
    } else {
        archive.OpenFile(archiveFile);
    }
    archive.ExtractItem(0, target, stop, writeOnAnyThread);
    archive.Close();
    return true;
}
