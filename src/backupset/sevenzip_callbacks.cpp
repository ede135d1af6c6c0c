/*
 * Implements the callback objects the library calls while opening, extracting and updating. Each
 * object has a main port and a password port, each pairing a static slot table with this; a slot
 * receives the port as self, and port_owner finds the object again. Find maps an interface id to
 * one of those ports or to null. Work that can throw runs inside guarded with the CallFailure
 * shared with the caller, which raises it once the library returns. The progress slots poll the
 * stop function and return E_ABORT to end the library's work.
 */
#include "backupset/sevenzip_callbacks.h"

#include <limits>

namespace sevenzip {

namespace {

HRESULT give_password(const Library& lib, const std::wstring& text, BSTR* out)
{
    // A null out pointer gets E_INVALIDARG. The BSTR comes from the library's allocator, so the
    // library can free it.
    if (!out) return E_INVALIDARG;
    *out = lib.AllocString(text);
    return S_OK;
}

// A reader asked for a password it was not given: the reading cannot go on.
HRESULT give_read_password(const Library& lib, const std::wstring& text, BSTR* out, std::atomic<bool>& missing)
{
    // A reader given no password answers E_ABORT and sets missing. The call then fails, and its
    // owner raises ESevenZipPasswordNeeded rather than a generic error.
    if (!text.empty()) return give_password(lib, text, out);
    if (out) *out = nullptr;
    missing = true;
    return E_ABORT;
}

}  // namespace

// --- OpenCallbackObject ---------------------------------------------------------

const IArchiveOpenCallbackVtbl OpenCallbackObject::kSlots{kUnknownSlots, &OpenCallbackObject::SetTotal,
                                                          &OpenCallbackObject::SetCompleted};
const ICryptoGetTextPasswordVtbl OpenCallbackObject::kPasswordSlots{kUnknownSlots, &OpenCallbackObject::GetPassword};

// The ports hold this, so the object must stay where it was created; it is only ever made with
// new.
OpenCallbackObject::OpenCallbackObject(const Library& lib, std::wstring password, std::shared_ptr<CallFailure> failure)
    : callback_{&kSlots, this},
      password_port_{&kPasswordSlots, this},
      lib_(lib),
      password_(std::move(password)),
      failure_(std::move(failure))
{
}

ComPort* OpenCallbackObject::Find(const GUID& iid)
{
    // Any id other than these three gets null.
    if (iid == IID_IUnknown || iid == IID_IArchiveOpenCallback) return &callback_;
    if (iid == IID_ICryptoGetTextPassword) return &password_port_;
    return nullptr;
}

// Opening polls no stop function, so these progress slots only accept the call.
HRESULT OpenCallbackObject::SetTotal(void*, const uint64_t*, const uint64_t*) { return S_OK; }
HRESULT OpenCallbackObject::SetCompleted(void*, const uint64_t*, const uint64_t*) { return S_OK; }

HRESULT OpenCallbackObject::GetPassword(void* self, BSTR* password)
{
    auto* me = port_owner<OpenCallbackObject>(self);
    // The flag is set before the answer, so a request that then fails or throws still counts as
    // asked.
    me->password_asked_ = true;
    return guarded(*me->failure_,
                   [&] { return give_read_password(me->lib_, me->password_, password, me->password_missing_); });
}

// --- ExtractCallbackObject ------------------------------------------------------

const IArchiveExtractCallbackVtbl ExtractCallbackObject::kSlots{
    {kUnknownSlots, &ExtractCallbackObject::SetTotal, &ExtractCallbackObject::SetCompleted},
    &ExtractCallbackObject::GetStream,
    &ExtractCallbackObject::PrepareOperation,
    &ExtractCallbackObject::SetOperationResult};
const ICryptoGetTextPasswordVtbl ExtractCallbackObject::kPasswordSlots{kUnknownSlots,
                                                                       &ExtractCallbackObject::GetPassword};

ExtractCallbackObject::ExtractCallbackObject(const Library& lib, std::wstring password, TStream* target,
                                             std::shared_ptr<CallerThread> caller, std::shared_ptr<CallFailure> failure,
                                             std::function<bool()> stop)
    : callback_{&kSlots, this},
      password_port_{&kPasswordSlots, this},
      lib_(lib),
      password_(std::move(password)),
      target_(target),
      caller_(std::move(caller)),
      failure_(std::move(failure)),
      stop_(std::move(stop))
{
}

ComPort* ExtractCallbackObject::Find(const GUID& iid)
{
    if (iid == IID_IUnknown || iid == IID_IProgress || iid == IID_IArchiveExtractCallback) return &callback_;
    if (iid == IID_ICryptoGetTextPassword) return &password_port_;
    return nullptr;
}

HRESULT ExtractCallbackObject::SetTotal(void*, uint64_t) { return S_OK; }

// The decoder works ahead of what it hands to the target: a stop seen only by the
// target's refusal would wait for the blocks already being decoded.
HRESULT ExtractCallbackObject::SetCompleted(void* self, const uint64_t*)
{
    auto* me = port_owner<ExtractCallbackObject>(self);
    // When no stop function was given, extraction always goes on.
    return me->stop_ && me->stop_() ? E_ABORT : S_OK;
}

HRESULT ExtractCallbackObject::GetStream(void* self, uint32_t, void** out, int32_t mode)
{
    auto* me = port_owner<ExtractCallbackObject>(self);
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // Only extract mode gets a target. Test and skip get S_OK with a null stream.
    if (mode != kExtractModeExtract) return S_OK;
    return guarded(*me->failure_, [&] {
        auto* target = new TargetObject(me->target_, me->caller_, me->failure_);
        *out = target->Port();  // the library takes over our one reference
        return S_OK;
    });
}

HRESULT ExtractCallbackObject::PrepareOperation(void*, int32_t) { return S_OK; }

// Keeps the first non-OK result, so a later OK cannot hide it. For example, results 3 and then 0
// leave result_ at 3.
HRESULT ExtractCallbackObject::SetOperationResult(void* self, int32_t result)
{
    auto* me = port_owner<ExtractCallbackObject>(self);
    me->result_seen_ = true;
    if (me->result_ == kOpResultOK) me->result_ = result;
    return S_OK;
}

HRESULT ExtractCallbackObject::GetPassword(void* self, BSTR* password)
{
    auto* me = port_owner<ExtractCallbackObject>(self);
    me->password_asked_ = true;
    return guarded(*me->failure_,
                   [&] { return give_read_password(me->lib_, me->password_, password, me->password_missing_); });
}

// --- UpdateCallbackObject -------------------------------------------------------

const IArchiveUpdateCallbackVtbl UpdateCallbackObject::kSlots{
    {kUnknownSlots, &UpdateCallbackObject::SetTotal, &UpdateCallbackObject::SetCompleted},
    &UpdateCallbackObject::GetUpdateItemInfo,
    &UpdateCallbackObject::GetProperty,
    &UpdateCallbackObject::GetStream,
    &UpdateCallbackObject::SetOperationResult};
const ICryptoGetTextPassword2Vtbl UpdateCallbackObject::kPasswordSlots{kUnknownSlots,
                                                                       &UpdateCallbackObject::GetPassword2};

UpdateCallbackObject::UpdateCallbackObject(const Library& lib, const std::vector<UpdateItem>& items,
                                           std::wstring password, std::shared_ptr<CallerThread> caller,
                                           std::shared_ptr<CallFailure> failure, std::function<bool()> stop)
    : callback_{&kSlots, this},
      password_port_{&kPasswordSlots, this},
      lib_(lib),
      items_(items),
      password_(std::move(password)),
      caller_(std::move(caller)),
      failure_(std::move(failure)),
      stop_(std::move(stop))
{
}

ComPort* UpdateCallbackObject::Find(const GUID& iid)
{
    if (iid == IID_IUnknown || iid == IID_IProgress || iid == IID_IArchiveUpdateCallback) return &callback_;
    // The password port is offered only when a password was set, so with none, a QueryInterface
    // for it fails.
    if (iid == IID_ICryptoGetTextPassword2 && !password_.empty()) return &password_port_;
    return nullptr;
}

HRESULT UpdateCallbackObject::SetTotal(void*, uint64_t) { return S_OK; }

// The library reads its input far ahead of the compression: a stop seen only by the
// item's stream would wait for everything read so far to be compressed.
HRESULT UpdateCallbackObject::SetCompleted(void* self, const uint64_t*)
{
    auto* me = port_owner<UpdateCallbackObject>(self);
    return me->stop_ && me->stop_() ? E_ABORT : S_OK;
}

// Every item is marked as new data with new properties, and its index in an existing archive is
// set to the largest uint32_t.
HRESULT UpdateCallbackObject::GetUpdateItemInfo(void* self, uint32_t index, int32_t* newData, int32_t* newProperties,
                                                uint32_t* indexInArchive)
{
    auto* me = port_owner<UpdateCallbackObject>(self);
    if (index >= me->items_.size()) return E_INVALIDARG;
    if (newData) *newData = 1;
    if (newProperties) *newProperties = 1;
    if (indexInArchive) *indexInArchive = std::numeric_limits<uint32_t>::max();
    return S_OK;
}

HRESULT UpdateCallbackObject::GetProperty(void* self, uint32_t index, PROPID propId, PROPVARIANT* value)
{
    auto* me = port_owner<UpdateCallbackObject>(self);
    if (!value) return E_INVALIDARG;
    if (index >= me->items_.size()) return E_INVALIDARG;
    const UpdateItem& item = me->items_[index];
    return guarded(*me->failure_, [&] {
        // A zeroed value has vt VT_EMPTY, which is what every property not handled below returns,
        // kpidATime among them.
        PROPVARIANT v{};
        switch (propId) {
        case kpidPath:
            v.bstrVal = me->lib_.AllocString(item.path);
            v.vt = VT_BSTR;
            break;
        case kpidIsDir:
        case kpidIsAnti:
            v.vt = VT_BOOL;
            v.boolVal = (propId == kpidIsDir ? item.isFolder : item.isAnti) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case kpidSize:
            // Unknown: a guessed size would shrink the 7z dictionary or break zip past 4 GiB.
            v.vt = VT_UI8;
            v.uhVal = std::numeric_limits<uint64_t>::max();
            break;
        case kpidAttrib:
            v.vt = VT_UI4;
            v.ulVal = item.attributes;
            break;
        case kpidCTime:
        case kpidMTime: {
            const uint64_t t = propId == kpidCTime ? item.creationTime : item.lastWriteTime;
            v.vt = VT_FILETIME;
            // For example, t = 0x100000002 gives a low half of 2 and a high half of 1.
            v.filetime.dwLowDateTime = static_cast<uint32_t>(t);
            v.filetime.dwHighDateTime = static_cast<uint32_t>(t >> 32);
            break;
        }
        default: break;
        }
        *value = v;
        return S_OK;
    });
}

HRESULT UpdateCallbackObject::GetStream(void* self, uint32_t index, void** out)
{
    auto* me = port_owner<UpdateCallbackObject>(self);
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (index >= me->items_.size()) return E_INVALIDARG;
    // Folders and anti items have no data, so they get S_OK with a null stream.
    if (me->items_[index].isFolder || me->items_[index].isAnti) return S_OK;
    return guarded(*me->failure_, [&] {
        const UpdateItem& item = me->items_[index];
        // With anyThread the source gets a null CallerThread and is read on the library's threads;
        // otherwise reads go through the caller.
        auto* source = new SourceObject(item.stream, item.anyThread ? nullptr : me->caller_, me->failure_);
        *out = source->Port();
        return S_OK;
    });
}

HRESULT UpdateCallbackObject::SetOperationResult(void* self, int32_t result)
{
    auto* me = port_owner<UpdateCallbackObject>(self);
    // The call still succeeds. The stored text makes SaveToFile raise once UpdateItems returns,
    // even when the overall HRESULT is S_OK.
    if (result != kOpResultOK) me->failure_->SetText("The archive library could not add the item");
    return S_OK;
}

HRESULT UpdateCallbackObject::GetPassword2(void* self, int32_t* defined, BSTR* password)
{
    auto* me = port_owner<UpdateCallbackObject>(self);
    // The flag is always set to 1, because Find offers this port only when a password exists.
    if (defined) *defined = 1;
    return guarded(*me->failure_, [&] { return give_password(me->lib_, me->password_, password); });
}

}  // namespace sevenzip
