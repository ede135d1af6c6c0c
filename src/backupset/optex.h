#pragma once
// A named lock, recursive per thread and exclusive across threads and processes.
// Between processes it is an flock on "<folder>/<name>.lock", which the kernel
// drops when the owner dies, however it dies; within a process a registry shared
// by all objects of the same name keeps the owning thread and recursion count.
#include <cstdint>
#include <memory>
#include <string>

class TStopEvent;

class COptex {
public:
    // folder "" = the shared data folder.
    COptex(const std::string& name, uint32_t spin_count = 4000, const std::string& folder = "");
    ~COptex();
    COptex(const COptex&) = delete;
    COptex& operator=(const COptex&) = delete;

    // False when the lock file could not be opened: the lock then never locks,
    // and callers must treat that as a failure rather than run unserialised.
    bool IsValid() const;
    void SetSpinCount(uint32_t spin_count);
    bool TryEnter();
    void Enter();
    // As Enter, but false, without the lock, once `stop` (when given) ended the wait
    // after its grace.
    bool Enter(const TStopEvent* stop);
    void Leave();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    uint32_t spin_count_ = 0;
};

class COptexGuard {
public:
    explicit COptexGuard(COptex& optex) : optex_(optex) { optex_.Enter(); }
    ~COptexGuard() { optex_.Leave(); }
    COptexGuard(const COptexGuard&) = delete;
    COptexGuard& operator=(const COptexGuard&) = delete;

private:
    COptex& optex_;
};
