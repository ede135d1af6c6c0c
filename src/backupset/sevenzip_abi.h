/*
 * Declares the archive library's interfaces as plain structs of function pointers, for calls in
 * both directions. Each table puts its base table first, so a pointer to a derived table can also
 * be read as its base, down to IUnknownVtbl. Interface<Vtbl> is the shape of a library object: one
 * pointer to such a table. Alongside are the HRESULT codes, interface and class ids, the
 * PROPVARIANT layout and its type tags, and the property, extract-mode, operation-result and
 * seek-origin constants the callbacks exchange.
 */
#pragma once
// The archive library's binary interface as this program uses it, declared as plain
// C vtables: the library's objects are reached only through these slots, and our own
// objects hand the library tables of the same shape. The library's IUnknown has no
// virtual destructor, so every slot table starts with QueryInterface, AddRef, Release.
#include <cstdint>

namespace sevenzip {

using HRESULT = int32_t;
using ULONG = uint32_t;
using PROPID = uint32_t;
using VARTYPE = uint16_t;
using BSTR = wchar_t*;

// The binding treats S_FALSE from Open as a failed open, the same as an error code.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The failure codes have the high bit set. They are cast to the signed HRESULT so they compare
// equal to the values the slots return through int32_t.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// The 16-byte id layout. operator== compares every field, and the callbacks' Find uses it to
// choose which port answers a QueryInterface.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

// Interface ids of the library: {23170F69-40C1-278A-0000-00gg00ss0000}.
constexpr GUID library_iid(uint8_t group, uint8_t sub)
{
    // group goes to Data4[3] and sub to Data4[5]. For example, library_iid(0x06, 0x60) gives Data4
    // {0, 0, 0, 0x06, 0, 0x60, 0, 0}.
    return GUID{0x23170F69, 0x40C1, 0x278A, {0x00, 0x00, 0x00, group, 0x00, sub, 0x00, 0x00}};
}
// Format class ids: {23170F69-40C1-278A-1000-000110xx0000}.
constexpr GUID format_clsid(uint8_t id)
{
    // The format id goes to Data4[5]. For example, format_clsid(0x07) gives Data4 {0x10, 0, 0,
    // 0x01, 0x10, 0x07, 0, 0}.
    return GUID{0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, id, 0x00, 0x00}};
}

// Every Find in the callbacks maps this id to the object's main port.
constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IProgress = library_iid(0x00, 0x05);
constexpr GUID IID_ISequentialInStream = library_iid(0x03, 0x01);
constexpr GUID IID_ISequentialOutStream = library_iid(0x03, 0x02);
constexpr GUID IID_IInStream = library_iid(0x03, 0x03);
constexpr GUID IID_IOutStream = library_iid(0x03, 0x04);
constexpr GUID IID_ICryptoGetTextPassword = library_iid(0x05, 0x10);
constexpr GUID IID_ICryptoGetTextPassword2 = library_iid(0x05, 0x11);
constexpr GUID IID_IArchiveOpenCallback = library_iid(0x06, 0x10);
constexpr GUID IID_IArchiveExtractCallback = library_iid(0x06, 0x20);
constexpr GUID IID_IInArchive = library_iid(0x06, 0x60);
constexpr GUID IID_IArchiveUpdateCallback = library_iid(0x06, 0x80);
constexpr GUID IID_IOutArchive = library_iid(0x06, 0xA0);
constexpr GUID IID_ISetProperties = library_iid(0x06, 0x03);

constexpr GUID CLSID_CFormatZip = format_clsid(0x01);
constexpr GUID CLSID_CFormat7z = format_clsid(0x07);

// The tags written to PROPVARIANT::vt, each naming which union member is live: bstrVal, boolVal,
// ulVal, uhVal or filetime.
enum : VARTYPE { VT_EMPTY = 0, VT_BSTR = 8, VT_BOOL = 11, VT_UI4 = 19, VT_UI8 = 21, VT_FILETIME = 64 };
// True has all bits set, not 1. GetProperty writes one of these two values for kpidIsDir and
// kpidIsAnti.
constexpr int16_t VARIANT_TRUE = -1;
constexpr int16_t VARIANT_FALSE = 0;

// A 64-bit time split into two halves. GetProperty puts the low 32 bits of the item's time in
// dwLowDateTime and the high 32 bits in dwHighDateTime.
struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// An 8-byte header (the tag plus three reserved words) followed by an 8-byte union. A BSTR stored
// here comes from the library's allocator and is freed through its VariantClear, as SetProperties
// does.
struct PROPVARIANT {
    VARTYPE vt;
    uint16_t wReserved1, wReserved2, wReserved3;
    union {
        int16_t boolVal;
        uint32_t ulVal;
        uint64_t uhVal;
        FILETIME filetime;
        BSTR bstrVal;
    };
};
// Stops the build if the header or the union ever stops adding up to the 16 bytes the library
// reads and writes.
static_assert(sizeof(PROPVARIANT) == 16, "PROPVARIANT is 16 bytes on this ABI");

// Item property ids.
enum : PROPID {
    // These are the ids UpdateCallbackObject::GetProperty answers, except kpidATime, which falls
    // to the default case and comes back as VT_EMPTY.
    kpidPath = 3,
    kpidIsDir = 6,
    kpidSize = 7,
    kpidAttrib = 9,
    kpidCTime = 10,
    kpidATime = 11,
    kpidMTime = 12,
    kpidIsAnti = 21,
};

// Module property ids of GetModuleProp.
enum : PROPID { kModulePropInterfaceType = 0 };

// askExtractMode of the extract callback.
enum : int32_t { kExtractModeExtract = 0, kExtractModeTest = 1, kExtractModeSkip = 2 };

// Operation results of one extracted item.
enum : int32_t {
    // ExtractItem turns these codes into text. With an encrypted item, codes 2, 3 and 9 raise
    // ESevenZipWrongPassword; every other non-zero code raises a plain ESevenZipError.
    kOpResultOK = 0,
    kOpResultUnsupportedMethod = 1,
    kOpResultDataError = 2,
    kOpResultCRCError = 3,
    kOpResultUnavailable = 4,
    kOpResultUnexpectedEnd = 5,
    kOpResultDataAfterEnd = 6,
    kOpResultIsNotArc = 7,
    kOpResultHeadersError = 8,
    kOpResultWrongPassword = 9,
};

// The origin values passed to the Seek slots of both stream tables.
enum : uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

// Slot tables. `self` is the interface pointer the call was made on.
struct IUnknownVtbl {
    HRESULT (*QueryInterface)(void* self, const GUID* iid, void** out);
    ULONG (*AddRef)(void* self);
    ULONG (*Release)(void* self);
};

struct ISequentialInStreamVtbl {
    IUnknownVtbl unknown;
    // processed reports how many bytes were actually moved, which can be fewer than size.
    HRESULT (*Read)(void* self, void* data, uint32_t size, uint32_t* processed);
};

struct ISequentialOutStreamVtbl {
    IUnknownVtbl unknown;
    HRESULT (*Write)(void* self, const void* data, uint32_t size, uint32_t* processed);
};

// Because the sequential table is nested first, a pointer to an IInStream table also serves
// wherever an ISequentialInStream table is expected.
struct IInStreamVtbl {
    ISequentialInStreamVtbl sequential;
    HRESULT (*Seek)(void* self, int64_t offset, uint32_t origin, uint64_t* newPosition);
};

struct IOutStreamVtbl {
    ISequentialOutStreamVtbl sequential;
    HRESULT (*Seek)(void* self, int64_t offset, uint32_t origin, uint64_t* newPosition);
    HRESULT (*SetSize)(void* self, uint64_t newSize);
};

struct IProgressVtbl {
    IUnknownVtbl unknown;
    HRESULT (*SetTotal)(void* self, uint64_t total);
    HRESULT (*SetCompleted)(void* self, const uint64_t* completed);
};

struct ICryptoGetTextPasswordVtbl {
    IUnknownVtbl unknown;
    HRESULT (*CryptoGetTextPassword)(void* self, BSTR* password);
};

struct ICryptoGetTextPassword2Vtbl {
    IUnknownVtbl unknown;
    // Used only when writing: the flag and the text are returned separately, and
    // UpdateCallbackObject always sets the flag.
    HRESULT (*CryptoGetTextPassword2)(void* self, int32_t* passwordIsDefined, BSTR* password);
};

struct IArchiveOpenCallbackVtbl {
    IUnknownVtbl unknown;
    HRESULT (*SetTotal)(void* self, const uint64_t* files, const uint64_t* bytes);
    HRESULT (*SetCompleted)(void* self, const uint64_t* files, const uint64_t* bytes);
};

// Extends IProgress. The callbacks use its SetCompleted to poll the stop function during
// extraction.
struct IArchiveExtractCallbackVtbl {
    IProgressVtbl progress;
    HRESULT (*GetStream)(void* self, uint32_t index, void** outStream, int32_t askExtractMode);
    HRESULT (*PrepareOperation)(void* self, int32_t askExtractMode);
    HRESULT (*SetOperationResult)(void* self, int32_t result);
};

struct IArchiveUpdateCallbackVtbl {
    IProgressVtbl progress;
    HRESULT (*GetUpdateItemInfo)(void* self, uint32_t index, int32_t* newData, int32_t* newProps, uint32_t* inArchive);
    HRESULT (*GetProperty)(void* self, uint32_t index, PROPID propId, PROPVARIANT* value);
    HRESULT (*GetStream)(void* self, uint32_t index, void** inStream);
    HRESULT (*SetOperationResult)(void* self, int32_t result);
};

struct IInArchiveVtbl {
    IUnknownVtbl unknown;
    // OpenFile passes a pointer to the value 1 << 20 as maxCheckStartPosition, and passes its open
    // callback's port.
    HRESULT (*Open)(void* self, void* stream, const uint64_t* maxCheckStartPosition, void* openCallback);
    HRESULT (*Close)(void* self);
    HRESULT (*GetNumberOfItems)(void* self, uint32_t* count);
    HRESULT (*GetProperty)(void* self, uint32_t index, PROPID propId, PROPVARIANT* value);
    // ExtractItem passes a one-element array holding the item's index, a count of 1 and testMode
    // 0.
    HRESULT (*Extract)(void* self, const uint32_t* indices, uint32_t count, int32_t testMode, void* callback);
    HRESULT (*GetArchiveProperty)(void* self, PROPID propId, PROPVARIANT* value);
    HRESULT (*GetNumberOfProperties)(void* self, uint32_t* count);
    HRESULT (*GetPropertyInfo)(void* self, uint32_t index, BSTR* name, PROPID* propId, VARTYPE* type);
    HRESULT (*GetNumberOfArchiveProperties)(void* self, uint32_t* count);
    HRESULT (*GetArchivePropertyInfo)(void* self, uint32_t index, BSTR* name, PROPID* propId, VARTYPE* type);
};

struct IOutArchiveVtbl {
    IUnknownVtbl unknown;
    // SaveToFile passes its output file's port and the count of items added, and the library then
    // asks the update callback about each item by index.
    HRESULT (*UpdateItems)(void* self, void* outStream, uint32_t count, void* updateCallback);
    HRESULT (*GetFileTimeType)(void* self, uint32_t* type);
};

struct ISetPropertiesVtbl {
    IUnknownVtbl unknown;
    HRESULT (*SetProperties)(void* self, const wchar_t* const* names, const PROPVARIANT* values, uint32_t count);
};

// An object of the library seen through one of its interfaces.
template <class Vtbl>
struct Interface {
    // The object's first word is its table pointer. Every slot call passes the object itself back
    // as self.
    const Vtbl* vtbl;
};

// Exports of the library.
using CreateObjectFunc = HRESULT (*)(const GUID* clsid, const GUID* iid, void** out);
using GetModulePropFunc = HRESULT (*)(PROPID propId, PROPVARIANT* value);
using SysAllocStringFunc = BSTR (*)(const wchar_t* text);
using SysFreeStringFunc = void (*)(BSTR text);
using VariantClearFunc = HRESULT (*)(PROPVARIANT* value);

}  // namespace sevenzip
