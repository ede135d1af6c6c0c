/*
 * Turns a stream cut into blocks into raw deflate output, with the deflating done on a worker pool
 * and the results handed back in submission order. Take and Recycle keep a pool of spare blocks.
 * Submit stamps each block with the 32 KiB that came before it, kept in tail_, queues it and posts
 * deflate_block. Each worker borrows a z_stream from idle_, created on demand and owned by
 * deflaters_, and marks its block done under mutex_. Done pops only the front of queued_, so a
 * block that finishes early waits for the blocks before it; Full tells the feeder to drain before
 * submitting more.
 */
#include "backupset/parallel_deflate.h"

#include <algorithm>
#include <cstring>
#include <new>

TParallelDeflate::TParallelDeflate(int level, int strategy, unsigned workers)
    : level_(level), strategy_(strategy), limit_(kBlocksPerWorker * workers), pool_(workers)
{
}

// Reuses the most recently recycled block and clears only its length. Its data, dictionary and
// output buffers keep their capacity and old bytes, which Submit and the worker overwrite before
// reading.
std::unique_ptr<TDeflateBlock> TParallelDeflate::Take()
{
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            std::unique_ptr<TDeflateBlock> block = std::move(spare_.back());
            spare_.pop_back();
            block->length = 0;
            return block;
        }
    }
    return std::make_unique<TDeflateBlock>();
}

// There is no cap here: every block handed back stays in spare_ until this object is destroyed, so
// the pool holds as many blocks as were ever out at once.
void TParallelDeflate::Recycle(std::unique_ptr<TDeflateBlock> block)
{
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(block));
}

// tail_ and tailLength_ change outside the mutex, so only one thread at a time may feed blocks
// through Submit.
void TParallelDeflate::Submit(std::unique_ptr<TDeflateBlock> block, bool last)
{
    block->last = last;
    block->done = false;
    block->err = Z_OK;
    // memcpy, not vector copies: the sanitizer build's memmove is a byte loop.
    block->dictionaryLength = tailLength_;
    if (tailLength_ != 0) std::memcpy(block->dictionary.get(), tail_.get(), tailLength_);
    // The last block has no successor, so the tail is left as it was.
    if (!last) {
        const size_t window = TDeflateBlock::kWindow;
        const uint8_t* data = block->data.get();
        if (block->length >= window) {
            std::memcpy(tail_.get(), data + block->length - window, window);
            tailLength_ = window;
        } else {
            // A short block keeps the newest bytes of the old tail that still fit in the window.
            // With tailLength_ at 32768 and a 10000-byte block, keep is 22768: the tail's last
            // 22768 bytes move to the front, the block's bytes follow, and the tail is 32768 bytes
            // again.
            const size_t keep = std::min(tailLength_, window - block->length);
            std::memmove(tail_.get(), tail_.get() + tailLength_ - keep, keep);
            if (block->length != 0) std::memcpy(tail_.get() + keep, data, block->length);
            tailLength_ = keep + block->length;
        }
    }
    // The raw pointer stays valid after the move because queued_ owns the block until Done pops
    // it, and Done pops it only once the worker has set done.
    TDeflateBlock* queued = block.get();
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(block));
    }
    // If Post throws, the block just pushed is taken back out, so Done never waits on a block that
    // no worker will finish; the exception then reaches the caller.
    try {
        pool_.Post([this, queued] { deflate_block(*queued); });
    } catch (...) {
        std::lock_guard lock(mutex_);
        queued_.pop_back();
        throw;
    }
}

// Only the front block is ever returned, which keeps the output in stream order even when later
// blocks finish first.
std::unique_ptr<TDeflateBlock> TParallelDeflate::Done(bool wait)
{
    std::unique_lock lock(mutex_);
    if (queued_.empty()) return nullptr;
    if (!queued_.front()->done) {
        if (!wait) return nullptr;
        // done is written under the same mutex_ in deflate_block, so the predicate reads it
        // consistently and notify_all wakes this wait.
        finished_.wait(lock, [this] { return queued_.front()->done; });
    }
    std::unique_ptr<TDeflateBlock> block = std::move(queued_.front());
    queued_.pop_front();
    return block;
}

bool TParallelDeflate::Full()
{
    std::lock_guard lock(mutex_);
    return queued_.size() >= limit_;
}

// Returns an idle deflater, or else creates one, so there are never more deflaters than blocks
// deflating at once. A negative window size asks zlib for raw deflate with no header or trailer.
// If deflateInit2 fails, the unique_ptr frees the new deflater, and because ready is still false
// its destructor skips deflateEnd; the caller gets null.
TParallelDeflate::TDeflater* TParallelDeflate::take_deflater()
{
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
        TDeflater* d = idle_.back();
        idle_.pop_back();
        return d;
    }
    auto d = std::make_unique<TDeflater>();
    if (deflateInit2(&d->z, level_, Z_DEFLATED, -MAX_WBITS, 8, strategy_) != Z_OK) return nullptr;
    d->ready = true;
    idle_.reserve(deflaters_.size() + 1);  // so a worker's hand-back never allocates
    deflaters_.push_back(std::move(d));
    return deflaters_.back().get();
}

void TParallelDeflate::deflate_block(TDeflateBlock& b)
{
    // The CRC covers this block's input alone and is taken before deflating; it is set even when
    // the deflating later fails.
    b.crc = crc32(0L, b.data.get(), static_cast<uInt>(b.length));
    b.outputLength = 0;
    TDeflater* d = nullptr;
    int rc = Z_OK;
    try {
        d = take_deflater();
        if (d == nullptr) rc = Z_MEM_ERROR;
        // Reset keeps the allocated z_stream but clears the history of the previous block, so the
        // only history this block sees is the dictionary set next.
        if (rc == Z_OK) rc = deflateReset(&d->z);
        if (rc == Z_OK && b.dictionaryLength != 0)
            rc = deflateSetDictionary(&d->z, b.dictionary.get(), static_cast<uInt>(b.dictionaryLength));
        if (rc == Z_OK) {
            z_stream& z = d->z;
            // The output buffer starts at deflateBound plus a margin and is grown only when it is
            // too small. Because a reused block keeps its vector, the buffer rarely has to be
            // reallocated.
            const size_t bound = deflateBound(&z, static_cast<uLong>(b.length)) + 16;
            if (b.output.size() < bound) b.output.resize(bound);
            z.next_in = b.data.get();
            z.avail_in = static_cast<uInt>(b.length);
            // A sync flush ends the block on a byte boundary without ending the stream.
            const int flush = b.last ? Z_FINISH : Z_SYNC_FLUSH;
            for (;;) {
                // When deflate has filled the buffer exactly, the buffer doubles before the next
                // call, so the loop never passes deflate zero output space.
                if (b.outputLength == b.output.size()) b.output.resize(b.output.size() * 2);
                z.next_out = b.output.data() + b.outputLength;
                z.avail_out = static_cast<uInt>(b.output.size() - b.outputLength);
                rc = deflate(&z, flush);
                b.outputLength = b.output.size() - z.avail_out;
                if (rc == Z_STREAM_END) {
                    rc = Z_OK;
                    break;
                }
                // A sync flush is complete once deflate returns with output space left over; a
                // full buffer may still hold pending output, so the loop goes round again. With
                // Z_FINISH only Z_STREAM_END ends the loop cleanly, and any other error code stops
                // it with rc kept.
                if (rc != Z_OK || (flush == Z_SYNC_FLUSH && z.avail_out != 0)) break;
            }
        }
    } catch (const std::bad_alloc&) {
        rc = Z_MEM_ERROR;
    }
    {
        // The deflater returns to idle_ before done is published, and the push never allocates
        // because of the reserve in take_deflater. err and done are written under mutex_, so Done
        // sees them together.
        std::lock_guard lock(mutex_);
        if (d != nullptr) idle_.push_back(d);
        b.err = rc;
        b.done = true;
        finished_.notify_all();
    }
}
