#pragma once
// The callback objects the library calls while it opens, extracts and writes archives.
// Opening and extracting always answer the library's request for a password: without
// one they refuse it (E_ABORT) and remember that it was asked for, so that an
// encrypted archive reads as one that needs its password, not as an unknown method.
#include "backupset/sevenzip_com.h"

namespace sevenzip {

// Password for encrypted headers while an archive is opened.
class OpenCallbackObject : public ComObject {
public:
    OpenCallbackObject(const Library& lib, std::wstring password, std::shared_ptr<CallFailure> failure);
    void* Port() { return &callback_; }
    // The library asked for a password that was not given.
    bool PasswordMissing() const { return password_missing_; }
    // The library asked for a password: what it reads is encrypted.
    bool PasswordAsked() const { return password_asked_; }

protected:
    ComPort* Find(const GUID& iid) override;

private:
    static HRESULT SetTotal(void* self, const uint64_t* files, const uint64_t* bytes);
    static HRESULT SetCompleted(void* self, const uint64_t* files, const uint64_t* bytes);
    static HRESULT GetPassword(void* self, BSTR* password);
    static const IArchiveOpenCallbackVtbl kSlots;
    static const ICryptoGetTextPasswordVtbl kPasswordSlots;

    ComPort callback_;
    ComPort password_port_;
    const Library& lib_;
    std::wstring password_;
    std::shared_ptr<CallFailure> failure_;
    std::atomic<bool> password_missing_{false};
    std::atomic<bool> password_asked_{false};
};

// Hands the chosen item's data to a target stream and keeps its operation result.
class ExtractCallbackObject : public ComObject {
public:
    // `stop`, when set, is asked at every progress report: true aborts the extraction.
    // Without a caller the library writes the target on its own threads.
    ExtractCallbackObject(const Library& lib, std::wstring password, TStream* target,
                          std::shared_ptr<CallerThread> caller, std::shared_ptr<CallFailure> failure,
                          std::function<bool()> stop = {});
    void* Port() { return &callback_; }

    bool ResultSeen() const { return result_seen_; }
    int32_t Result() const { return result_; }
    // The library asked for a password that was not given.
    bool PasswordMissing() const { return password_missing_; }
    // The library asked for a password: what it reads is encrypted.
    bool PasswordAsked() const { return password_asked_; }

protected:
    ComPort* Find(const GUID& iid) override;

private:
    static HRESULT SetTotal(void* self, uint64_t total);
    static HRESULT SetCompleted(void* self, const uint64_t* completed);
    static HRESULT GetStream(void* self, uint32_t index, void** out, int32_t mode);
    static HRESULT PrepareOperation(void* self, int32_t mode);
    static HRESULT SetOperationResult(void* self, int32_t result);
    static HRESULT GetPassword(void* self, BSTR* password);
    static const IArchiveExtractCallbackVtbl kSlots;
    static const ICryptoGetTextPasswordVtbl kPasswordSlots;

    ComPort callback_;
    ComPort password_port_;
    const Library& lib_;
    std::wstring password_;
    TStream* target_;
    std::shared_ptr<CallerThread> caller_;
    std::shared_ptr<CallFailure> failure_;
    std::function<bool()> stop_;
    bool result_seen_ = false;
    int32_t result_ = kOpResultOK;
    std::atomic<bool> password_missing_{false};
    std::atomic<bool> password_asked_{false};
};

struct UpdateItem {
    TStream* stream = nullptr;  // not owned
    uint32_t attributes = 0;
    uint64_t creationTime = 0;  // FILETIME, 100 ns since 1601-01-01 UTC
    uint64_t lastWriteTime = 0;
    std::wstring path;
    bool isFolder = false;
    bool isAnti = false;
    // The stream may be read on the library's own threads while the caller waits:
    // no hand-over to the caller's thread for every read.
    bool anyThread = false;
};

// Describes new items and supplies their data while an archive is written.
class UpdateCallbackObject : public ComObject {
public:
    // An empty password offers no password interface at all: asked for one, the zip
    // format would encrypt with its weak legacy cipher. `stop`, when set, is asked at
    // every progress report, on the library's threads: true aborts the writing.
    UpdateCallbackObject(const Library& lib, const std::vector<UpdateItem>& items, std::wstring password,
                         std::shared_ptr<CallerThread> caller, std::shared_ptr<CallFailure> failure,
                         std::function<bool()> stop = {});
    void* Port() { return &callback_; }

protected:
    ComPort* Find(const GUID& iid) override;

private:
    static HRESULT SetTotal(void* self, uint64_t total);
    static HRESULT SetCompleted(void* self, const uint64_t* completed);
    static HRESULT GetUpdateItemInfo(void* self, uint32_t index, int32_t* newData, int32_t* newProperties,
                                     uint32_t* indexInArchive);
    static HRESULT GetProperty(void* self, uint32_t index, PROPID propId, PROPVARIANT* value);
    static HRESULT GetStream(void* self, uint32_t index, void** out);
    static HRESULT SetOperationResult(void* self, int32_t result);
    static HRESULT GetPassword2(void* self, int32_t* defined, BSTR* password);
    static const IArchiveUpdateCallbackVtbl kSlots;
    static const ICryptoGetTextPassword2Vtbl kPasswordSlots;

    ComPort callback_;
    ComPort password_port_;
    const Library& lib_;
    const std::vector<UpdateItem>& items_;
    std::wstring password_;
    std::shared_ptr<CallerThread> caller_;
    std::shared_ptr<CallFailure> failure_;
    std::function<bool()> stop_;
};

}  // namespace sevenzip
