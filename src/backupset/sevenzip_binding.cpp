/*
 * Implements the input and output archive wrappers on top of the library's tables. Each wrapper
 * gets its library from load_library in its constructor and creates the format object there.
 * Callback and stream objects are created with new, holding one reference, which an ObjectRef
 * drops when the scope ends, so the library may keep its own references past the return. A failure
 * thrown inside any callback is stored in a CallFailure shared by all objects of one call. It is
 * raised right after the library returns and takes precedence over the HRESULT, and calls that may
 * touch caller-only streams run inside CallerThread::Serve.
 */
#include "backupset/sevenzip_binding.h"

namespace sevenzip {

namespace {

std::string format_library_error(const std::string& path) { return path + " is not a Format library"; }

template <class Vtbl>
void create_format_object(const Library& lib, const GUID& format, const GUID& iid, ComPtr<Vtbl>& out)
{
    // Checks both the HRESULT and the pointer. reset drops anything the library may have stored
    // before the error is raised.
    if (lib.CreateObject(&format, &iid, out.put()) != S_OK || !out) {
        out.reset();
        throw ESevenZipError(format_library_error(lib.path));
    }
}

// Another reference released when the scope ends; the library may keep its own.
template <class T>
struct ObjectRef {
    T* object;
    ~ObjectRef() { object->Release(); }
};

// encrypted changes only the texts for data and CRC errors, so that they hint at the password.
std::string operation_result_text(int32_t result, bool encrypted)
{
    switch (result) {
    case kOpResultUnsupportedMethod: return "Unsupported compression method";
    case kOpResultDataError: return encrypted ? "Data error in encrypted file. Wrong password?" : "Data error";
    case kOpResultCRCError: return encrypted ? "CRC failed in encrypted file. Wrong password?" : "CRC failed";
    case kOpResultUnavailable: return "Unavailable data";
    case kOpResultUnexpectedEnd: return "Unexpected end of data";
    case kOpResultDataAfterEnd: return "There are some data after the end of the payload data";
    case kOpResultIsNotArc: return "Is not archive";
    case kOpResultHeadersError: return "Headers error";
    case kOpResultWrongPassword: return "Wrong password";
    default: return "Operation result " + std::to_string(result);
    }
}

}  // namespace

// --- TSevenZipInArchive ---------------------------------------------------------

TSevenZipInArchive::TSevenZipInArchive(const GUID& format) : lib_(load_library(sevenzip_library_path()))
{
    create_format_object(lib_, format, IID_IInArchive, archive_);
}

TSevenZipInArchive::~TSevenZipInArchive()
{
    // The library is told to close only while an archive is open; the object itself is released
    // afterwards by archive_.
    if (open_) archive_->Close(archive_.get());
}

void TSevenZipInArchive::SetPassword(const std::string& password) { password_ = wide_text(password); }

void TSevenZipInArchive::OpenFile(const std::string& fileName)
{
    // Close comes first, so opening again releases the previous archive. headersEncrypted_ is
    // reset, so a failed open leaves it false.
    Close();
    fileName_ = fileName;
    headersEncrypted_ = false;
    auto failure = std::make_shared<CallFailure>();
    // The file object and the callback share one CallFailure, so a read error raised inside Open
    // is reported as itself rather than as the HRESULT it caused.
    auto* file = new InFileObject(std::make_unique<TFileStream>(fileName, fmOpenRead), failure);
    // Declared right after the new, so the reference is dropped even when a later step throws.
    ObjectRef<InFileObject> fileRef{file};
    auto* callback = new OpenCallbackObject(lib_, password_, failure);
    ObjectRef<OpenCallbackObject> callbackRef{callback};

    const uint64_t maxCheckStart = 1 << 20;
    const HRESULT rc = archive_->Open(archive_.get(), file->Port(), &maxCheckStart, callback->Port());
    if (rc == S_OK) {
        open_ = true;
        // The library asks for a password during Open only when it has to, so a password asked
        // here marks the headers as encrypted, and ExtractItem then treats every item as
        // encrypted.
        headersEncrypted_ = callback->PasswordAsked();
        return;
    }
    // Close is called even though open_ stays false, so the library drops whatever it read before
    // failing.
    archive_->Close(archive_.get());
    failure->Raise();
    // The missing-password check must come before the asked check, because GetPassword sets both
    // flags when no password was given.
    if (callback->PasswordMissing())
        throw ESevenZipPasswordNeeded("Cannot open \"" + fileName + "\": the archive is encrypted");
    if (callback->PasswordAsked())
        throw ESevenZipWrongPassword("Cannot open \"" + fileName +
                                     "\": its encrypted headers do not read with "
                                     "the password. Wrong password?");
    // S_FALSE too: the library found no archive of this format there.
    throw ESevenZipError("Cannot open \"" + fileName + "\" as archive: " + hresult_text(rc));
}

uint32_t TSevenZipInArchive::NumberOfItems()
{
    if (!open_) throw ESevenZipError("The archive is not open");
    uint32_t count = 0;
    const HRESULT rc = archive_->GetNumberOfItems(archive_.get(), &count);
    if (rc != S_OK) throw ESevenZipError("Cannot read the items of \"" + fileName_ + "\": " + hresult_text(rc));
    return count;
}

void TSevenZipInArchive::ExtractItem(uint32_t index, TStream& target, const std::function<bool()>& stop, bool anyThread)
{
    // NumberOfItems also raises when no archive is open, so this single check covers both cases.
    if (index >= NumberOfItems())
        throw ESevenZipError("The archive \"" + fileName_ + "\" has no item " + std::to_string(index));
    auto failure = std::make_shared<CallFailure>();
    auto caller = std::make_shared<CallerThread>();
    // With anyThread the target gets a null CallerThread and is written on the library's own
    // threads, but the extraction itself still runs inside Serve.
    auto* callback = new ExtractCallbackObject(lib_, password_, &target, anyThread ? nullptr : caller, failure, stop);
    ObjectRef<ExtractCallbackObject> callbackRef{callback};

    const HRESULT rc = caller->Serve([&] { return archive_->Extract(archive_.get(), &index, 1, 0, callback->Port()); });
    failure->Raise();
    const std::string prefix = "Cannot extract \"" + fileName_ + "\": ";
    if (callback->PasswordMissing()) throw ESevenZipPasswordNeeded(prefix + "the archive is encrypted");
    // A password missing during extraction ends the call with E_ABORT, so that case is checked
    // first and gets its own exception.
    if (rc != S_OK) throw ESevenZipError(prefix + hresult_text(rc));
    // A wrong 7z password still returns S_OK: only the item's own result tells.
    if (!callback->ResultSeen()) throw ESevenZipError(prefix + "the item was not extracted");
    const int32_t result = callback->Result();
    if (result == kOpResultOK) return;
    // Only an item the library asked a password for is encrypted, whatever was given.
    const bool encrypted = headersEncrypted_ || callback->PasswordAsked();
    const std::string text = prefix + operation_result_text(result, encrypted);
    // Only these three results can come from a wrong key. For example, kOpResultUnexpectedEnd in
    // an encrypted item still raises a plain ESevenZipError.
    const bool keyShows = result == kOpResultDataError || result == kOpResultCRCError ||
                          result == kOpResultWrongPassword;
    if (encrypted && keyShows) throw ESevenZipWrongPassword(text);
    throw ESevenZipError(text);
}

void TSevenZipInArchive::Close()
{
    // Returns early when nothing is open, so calling it twice is harmless and OpenFile can always
    // call it first.
    if (!open_) return;
    open_ = false;
    archive_->Close(archive_.get());
}

// --- TSevenZipOutArchive --------------------------------------------------------

TSevenZipOutArchive::TSevenZipOutArchive(const GUID& format) : lib_(load_library(sevenzip_library_path()))
{
    create_format_object(lib_, format, IID_IOutArchive, archive_);
}

void TSevenZipOutArchive::SetPassword(const std::string& password) { password_ = wide_text(password); }

void TSevenZipOutArchive::SetProperties(const std::vector<std::pair<std::wstring, std::wstring>>& properties)
{
    ComPtr<ISetPropertiesVtbl> setter;
    // Every table starts with the IUnknown slots, so reading the archive's table as an
    // IUnknownVtbl reaches QueryInterface.
    auto* unknown = reinterpret_cast<const IUnknownVtbl*>(archive_.get()->vtbl);
    if (unknown->QueryInterface(archive_.get(), &IID_ISetProperties, setter.put()) != S_OK || !setter)
        throw ESevenZipError("The archive format takes no settings");
    // The names point into the caller's strings, which outlive the call.
    std::vector<const wchar_t*> names;
    std::vector<PROPVARIANT> values(properties.size());
    for (size_t i = 0; i < properties.size(); ++i) {
        names.push_back(properties[i].first.c_str());
        values[i].vt = VT_BSTR;
        // Each text is copied into a BSTR from the library's allocator, so that VariantClear can
        // free it.
        values[i].bstrVal = lib_.AllocString(properties[i].second);
    }
    const HRESULT rc = setter->SetProperties(setter.get(), names.data(), values.data(),
                                             static_cast<uint32_t>(values.size()));
    // The values are freed before rc is checked, so a refused setting leaks no strings.
    for (PROPVARIANT& value : values) lib_.VariantClear(&value);
    if (rc != S_OK) throw ESevenZipError("The archive format refused its settings: " + hresult_text(rc));
}

// Only records the item; nothing is read from the stream until SaveToFile.
void TSevenZipOutArchive::AddStream(TStream* stream, uint32_t attributes, uint64_t creationTime, uint64_t lastWriteTime,
                                    const std::wstring& path, bool isFolder, bool isAnti, bool anyThread)
{
    items_.push_back(UpdateItem{stream, attributes, creationTime, lastWriteTime, path, isFolder, isAnti, anyThread});
}

void TSevenZipOutArchive::SaveToFile(const std::string& fileName, const std::function<bool()>& stop)
{
    auto failure = std::make_shared<CallFailure>();
    // The file is shared so it stays alive for as long as the library holds the output object,
    // which can be past this call's return.
    auto file = std::make_shared<TFileStream>(fileName, fmCreate);
    auto* out = new OutFileObject(file, failure);
    ObjectRef<OutFileObject> outRef{out};
    auto caller = std::make_shared<CallerThread>();
    auto* callback = new UpdateCallbackObject(lib_, items_, password_, caller, failure, stop);
    ObjectRef<UpdateCallbackObject> callbackRef{callback};

    const HRESULT rc = caller->Serve([&] {
        return archive_->UpdateItems(archive_.get(), out->Port(), static_cast<uint32_t>(items_.size()),
                                     callback->Port());
    });
    // An exception recorded by a callback is raised before rc is judged. This includes the text
    // UpdateCallbackObject stores when an item fails.
    failure->Raise();
    if (rc != S_OK) throw ESevenZipError("Cannot write archive \"" + fileName + "\": " + hresult_text(rc));
    // The last bytes may only reach the disk at close; a failed close is a failed archive.
    file->Close();
}

}  // namespace sevenzip
