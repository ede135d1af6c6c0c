/*
 * Connects the archive library to our C++ objects. Each static slot function gets its owner back
 * through port_owner and runs inside guarded, so anything thrown becomes E_FAIL plus a note in the
 * shared CallFailure. Reference counts and interface lookups go from the port to the owning
 * ComObject. With a CallerThread, Serve runs the library call on a worker while the caller's
 * thread runs each Call request that library threads publish, and hands any exception back to the
 * thread that asked.
 */
#include "backupset/sevenzip_com.h"

#include <limits>
#include <utility>

namespace sevenzip {

// Hands out the port for iid with one reference already added, so the receiver must Release it.
// For an unknown interface the out pointer is cleared, so the library never reads a stale value.
HRESULT ComObject::Query(const GUID& iid, void** out)
{
    if (!out) return E_INVALIDARG;
    ComPort* port = Find(iid);
    if (!port) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *out = port;
    return S_OK;
}

// The library passes the GUID by pointer, so a null one is refused before the owner is reached
// through the port.
HRESULT port_query(void* self, const GUID* iid, void** out)
{
    if (!iid) return E_INVALIDARG;
    return port_owner<ComObject>(self)->Query(*iid, out);
}

ULONG port_add_ref(void* self) { return port_owner<ComObject>(self)->AddRef(); }
ULONG port_release(void* self) { return port_owner<ComObject>(self)->Release(); }

void CallFailure::Set(std::exception_ptr error)
{
    std::lock_guard lock(mutex_);
    if (!error_) error_ = error;  // the first failure is the cause; later ones follow from it
}

void CallFailure::SetText(const std::string& text) { Set(std::make_exception_ptr(ESevenZipError(text))); }

bool CallFailure::Failed() const
{
    std::lock_guard lock(mutex_);
    return error_ != nullptr;
}

void CallFailure::Raise() const
{
    // The error is copied under the lock and rethrown after the lock is released, so the mutex is
    // never held while the exception unwinds.
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        error = error_;
    }
    if (error) std::rethrow_exception(error);
}

// On the owner thread the work runs inline: that thread is the one in Serve's loop, so waiting for
// it here would never end.
void CallerThread::Call(const std::function<void()>& work)
{
    if (std::this_thread::get_id() == owner_) {
        work();
        return;
    }
    // serial_ stops a second library thread from overwriting work_ while a request is pending. The
    // pointer stays valid because this frame waits until workDone_ is set.
    std::lock_guard serial(serial_);
    std::unique_lock lock(mutex_);
    work_ = &work;
    workDone_ = false;
    workError_ = nullptr;
    changed_.notify_all();
    changed_.wait(lock, [&] { return workDone_; });
    work_ = nullptr;
    // The error is taken and cleared before unlocking, so it is rethrown on this requesting thread
    // and the next request starts without it.
    std::exception_ptr error = std::exchange(workError_, nullptr);
    lock.unlock();
    if (error) std::rethrow_exception(error);
}

// Must run on the owner thread, because only this loop runs Call requests. rc is written by the
// worker and read only after join, which orders the two.
HRESULT CallerThread::Serve(const std::function<HRESULT()>& libraryCall)
{
    HRESULT rc = E_FAIL;
    std::thread worker([&] {
        rc = libraryCall();
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    for (;;) {
        // Pending work is checked before finished_, so a request published just before the
        // worker's final notice is still served before the loop ends.
        changed_.wait(lock, [&] { return (work_ && !workDone_) || finished_; });
        if (work_ && !workDone_) {
            const std::function<void()>* work = work_;
            // The work runs without the lock, so the worker can still set finished_ meanwhile. Its
            // exception is caught and handed to Call rather than escaping this loop.
            lock.unlock();
            std::exception_ptr error;
            try {
                (*work)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            workError_ = error;
            workDone_ = true;
            changed_.notify_all();
            continue;
        }
        break;
    }
    lock.unlock();
    worker.join();
    return rc;
}

namespace {

// Reached only through seek_stream, which already refused origins above END, so any value other
// than SET or CUR here is END.
TSeekOrigin seek_origin(uint32_t origin)
{
    return origin == STREAM_SEEK_SET   ? TSeekOrigin::soBeginning
           : origin == STREAM_SEEK_CUR ? TSeekOrigin::soCurrent
                                       : TSeekOrigin::soEnd;
}

HRESULT seek_stream(TStream& stream, int64_t offset, uint32_t origin, uint64_t* position)
{
    if (origin > STREAM_SEEK_END) return E_INVALIDARG;
    const int64_t pos = stream.Seek(offset, seek_origin(origin));
    // A negative result from the stream counts as a failed seek.
    if (pos < 0) return E_FAIL;
    if (position) *position = static_cast<uint64_t>(pos);
    return S_OK;
}

}  // namespace

// --- InFileObject ---------------------------------------------------------------

const IInStreamVtbl InFileObject::kSlots{{kUnknownSlots, &InFileObject::Read}, &InFileObject::Seek};

InFileObject::InFileObject(std::unique_ptr<TStream> file, std::shared_ptr<CallFailure> failure)
    : port_{&kSlots, this}, file_(std::move(file)), failure_(std::move(failure))
{
}

ComPort* InFileObject::Find(const GUID& iid)
{
    if (iid == IID_IUnknown || iid == IID_ISequentialInStream || iid == IID_IInStream) return &port_;
    return nullptr;
}

HRESULT InFileObject::Read(void* self, void* data, uint32_t size, uint32_t* processed)
{
    auto* me = port_owner<InFileObject>(self);
    if (processed) *processed = 0;
    return guarded(*me->failure_, [&] {
        const int64_t n = me->file_->Read(data, size);
        if (processed) *processed = static_cast<uint32_t>(n);
        return S_OK;
    });
}

HRESULT InFileObject::Seek(void* self, int64_t offset, uint32_t origin, uint64_t* position)
{
    auto* me = port_owner<InFileObject>(self);
    return guarded(*me->failure_, [&] { return seek_stream(*me->file_, offset, origin, position); });
}

// --- OutFileObject --------------------------------------------------------------

const IOutStreamVtbl OutFileObject::kSlots{
    {kUnknownSlots, &OutFileObject::Write}, &OutFileObject::Seek, &OutFileObject::SetSize};

OutFileObject::OutFileObject(std::shared_ptr<TFileStream> file, std::shared_ptr<CallFailure> failure)
    : port_{&kSlots, this}, file_(std::move(file)), failure_(std::move(failure))
{
}

ComPort* OutFileObject::Find(const GUID& iid)
{
    if (iid == IID_IUnknown || iid == IID_ISequentialOutStream || iid == IID_IOutStream) return &port_;
    return nullptr;
}

HRESULT OutFileObject::Write(void* self, const void* data, uint32_t size, uint32_t* processed)
{
    auto* me = port_owner<OutFileObject>(self);
    if (processed) *processed = 0;
    return guarded(*me->failure_, [&] {
        const int64_t n = me->file_->Write(data, size);
        if (processed) *processed = static_cast<uint32_t>(n);
        // A short write is a failure. The noted text names the file and the system error, and
        // processed still reports the part that was written.
        if (n < size) {
            me->failure_->SetText("Cannot write file \"" + me->file_->FileName() + "\". " +
                                  system_error_text(me->file_->LastError()));
            return E_FAIL;
        }
        return S_OK;
    });
}

HRESULT OutFileObject::Seek(void* self, int64_t offset, uint32_t origin, uint64_t* position)
{
    auto* me = port_owner<OutFileObject>(self);
    return guarded(*me->failure_, [&] { return seek_stream(*me->file_, offset, origin, position); });
}

HRESULT OutFileObject::SetSize(void* self, uint64_t size)
{
    auto* me = port_owner<OutFileObject>(self);
    return guarded(*me->failure_, [&] {
        // Stream sizes are signed, so a size above the int64 maximum is refused instead of being
        // wrapped to a negative value.
        if (size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return E_INVALIDARG;
        me->file_->SetSize(static_cast<int64_t>(size));
        return S_OK;
    });
}

// --- SourceObject ---------------------------------------------------------------

const ISequentialInStreamVtbl SourceObject::kSlots{kUnknownSlots, &SourceObject::Read};

SourceObject::SourceObject(TStream* source, std::shared_ptr<CallerThread> caller, std::shared_ptr<CallFailure> failure)
    : port_{&kSlots, this}, source_(source), caller_(std::move(caller)), failure_(std::move(failure))
{
}

ComPort* SourceObject::Find(const GUID& iid)
{
    if (iid == IID_IUnknown || iid == IID_ISequentialInStream) return &port_;
    return nullptr;
}

HRESULT SourceObject::Read(void* self, void* data, uint32_t size, uint32_t* processed)
{
    auto* me = port_owner<SourceObject>(self);
    if (processed) *processed = 0;
    return guarded(*me->failure_, [&] {
        int64_t n = 0;
        // Without a source the read yields zero bytes, which ends the item's data for the library.
        if (me->source_ && me->caller_)
            me->caller_->Call([&] { n = me->source_->Read(data, size); });
        else if (me->source_)
            n = me->source_->Read(data, size);
        // Fewer bytes than asked are accepted. A negative count, or more than size, means the
        // source is broken and the item fails.
        if (n < 0 || n > size) {
            me->failure_->SetText("The source of the archive item failed to deliver its data");
            return E_FAIL;
        }
        if (processed) *processed = static_cast<uint32_t>(n);
        return S_OK;
    });
}

// --- TargetObject ---------------------------------------------------------------

const ISequentialOutStreamVtbl TargetObject::kSlots{kUnknownSlots, &TargetObject::Write};

TargetObject::TargetObject(TStream* target, std::shared_ptr<CallerThread> caller, std::shared_ptr<CallFailure> failure)
    : port_{&kSlots, this}, target_(target), caller_(std::move(caller)), failure_(std::move(failure))
{
}

ComPort* TargetObject::Find(const GUID& iid)
{
    if (iid == IID_IUnknown || iid == IID_ISequentialOutStream) return &port_;
    return nullptr;
}

HRESULT TargetObject::Write(void* self, const void* data, uint32_t size, uint32_t* processed)
{
    auto* me = port_owner<TargetObject>(self);
    if (processed) *processed = 0;
    return guarded(*me->failure_, [&] {
        // An empty write succeeds without touching the target or the caller's thread.
        if (size == 0) return S_OK;
        int64_t n = 0;
        if (me->caller_)
            me->caller_->Call([&] { n = me->target_->Write(data, size); });
        else
            n = me->target_->Write(data, size);
        // processed is set only after the whole block was accepted, so after a short write it
        // stays zero.
        if (n != size) {
            me->failure_->SetText("The target refused the extracted data");
            return E_FAIL;
        }
        if (processed) *processed = size;
        return S_OK;
    });
}

}  // namespace sevenzip
