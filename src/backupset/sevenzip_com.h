#pragma once
// Our own objects as the archive library sees them. Each interface an object offers is
// a port: a slot-table pointer followed by the owning object, so the library gets a
// plain COM pointer while the object itself stays an ordinary C++ class. Nothing thrown
// in our code may unwind through the library's frames: callbacks catch everything,
// note it in the shared CallFailure and return an error code, and the caller raises
// it again once the library call has returned.
#include "backupset/sevenzip_library.h"
#include "backupset/stream.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sevenzip {

class ComObject;

struct ComPort {
    const void* vtbl;
    ComObject* owner;
};

class ComObject {
public:
    ComObject() = default;
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    ULONG AddRef() { return ++refs_; }
    ULONG Release()
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Query(const GUID& iid, void** out);

protected:
    // The port for iid, or null: unknown interfaces are answered with E_NOINTERFACE.
    virtual ComPort* Find(const GUID& iid) = 0;

private:
    std::atomic<ULONG> refs_{1};
};

HRESULT port_query(void* self, const GUID* iid, void** out);
ULONG port_add_ref(void* self);
ULONG port_release(void* self);
inline constexpr IUnknownVtbl kUnknownSlots{port_query, port_add_ref, port_release};

template <class T>
T* port_owner(void* self)
{
    return static_cast<T*>(static_cast<ComPort*>(self)->owner);
}

// What went wrong inside callbacks during one library call.
class CallFailure {
public:
    void Set(std::exception_ptr error);
    void SetText(const std::string& text);
    bool Failed() const;
    // Raises the noted failure, if any.
    void Raise() const;

private:
    mutable std::mutex mutex_;
    std::exception_ptr error_;
};

// The thread that asked for an archive operation. The library reads and writes item
// data on threads of its own; the caller's streams are nevertheless served on the
// caller's thread, as their owners (job threads checking for cancellation) expect.
class CallerThread {
public:
    CallerThread() : owner_(std::this_thread::get_id()) {}

    // Runs work on the caller's thread; what it throws is thrown here.
    void Call(const std::function<void()>& work);
    // Runs the library call on a helper thread while this, the caller's, thread
    // serves Call requests until it returns.
    HRESULT Serve(const std::function<HRESULT()>& libraryCall);

private:
    std::thread::id owner_;
    std::mutex serial_;  // one request at a time
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* work_ = nullptr;
    std::exception_ptr workError_;
    bool workDone_ = false;
    bool finished_ = false;
};

// Runs body, turning anything it throws into a noted failure and E_FAIL.
template <class F>
HRESULT guarded(CallFailure& failure, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        failure.Set(std::current_exception());
        return E_FAIL;
    }
}

// A seekable archive file being read.
class InFileObject : public ComObject {
public:
    InFileObject(std::unique_ptr<TStream> file, std::shared_ptr<CallFailure> failure);
    void* Port() { return &port_; }

protected:
    ComPort* Find(const GUID& iid) override;

private:
    static HRESULT Read(void* self, void* data, uint32_t size, uint32_t* processed);
    static HRESULT Seek(void* self, int64_t offset, uint32_t origin, uint64_t* position);
    static const IInStreamVtbl kSlots;

    ComPort port_;
    std::unique_ptr<TStream> file_;
    std::shared_ptr<CallFailure> failure_;
};

// The archive file being written; the library seeks back to finish headers.
class OutFileObject : public ComObject {
public:
    OutFileObject(std::shared_ptr<TFileStream> file, std::shared_ptr<CallFailure> failure);
    void* Port() { return &port_; }

protected:
    ComPort* Find(const GUID& iid) override;

private:
    static HRESULT Write(void* self, const void* data, uint32_t size, uint32_t* processed);
    static HRESULT Seek(void* self, int64_t offset, uint32_t origin, uint64_t* position);
    static HRESULT SetSize(void* self, uint64_t size);
    static const IOutStreamVtbl kSlots;

    ComPort port_;
    std::shared_ptr<TFileStream> file_;
    std::shared_ptr<CallFailure> failure_;
};

// An item's data pulled from a caller's stream (not owned), on the caller's thread
// or, without one, on whichever thread of the library reads.
class SourceObject : public ComObject {
public:
    SourceObject(TStream* source, std::shared_ptr<CallerThread> caller, std::shared_ptr<CallFailure> failure);
    void* Port() { return &port_; }

protected:
    ComPort* Find(const GUID& iid) override;

private:
    static HRESULT Read(void* self, void* data, uint32_t size, uint32_t* processed);
    static const ISequentialInStreamVtbl kSlots;

    ComPort port_;
    TStream* source_;
    std::shared_ptr<CallerThread> caller_;
    std::shared_ptr<CallFailure> failure_;
};

// Extracted data pushed into a caller's stream (not owned), on the caller's thread or,
// without one, on whichever thread of the library writes. Any short write fails the
// extraction: a refused write must never look like a finished item.
class TargetObject : public ComObject {
public:
    TargetObject(TStream* target, std::shared_ptr<CallerThread> caller, std::shared_ptr<CallFailure> failure);
    void* Port() { return &port_; }

protected:
    ComPort* Find(const GUID& iid) override;

private:
    static HRESULT Write(void* self, const void* data, uint32_t size, uint32_t* processed);
    static const ISequentialOutStreamVtbl kSlots;

    ComPort port_;
    TStream* target_;
    std::shared_ptr<CallerThread> caller_;
    std::shared_ptr<CallFailure> failure_;
};

}  // namespace sevenzip
