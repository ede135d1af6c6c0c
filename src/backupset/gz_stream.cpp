#include "backupset/gz_stream.h"

#include "backupset/parallel_deflate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <zlib.h>

namespace {

constexpr unsigned kBufferSize = 16384;
constexpr uint8_t kMagic[2] = {0x1F, 0x8B};
constexpr uint8_t kHeader[10] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0x0B};

// Header flag bits.
constexpr int kHeadCrc = 0x02, kExtraField = 0x04, kOrigName = 0x08, kComment = 0x10, kReserved = 0xE0;

}  // namespace

struct GZ_STREAM {
    z_stream z{};
    int err = Z_OK;
    bool eof = false;
    TStream* stream = nullptr;
    std::unique_ptr<uint8_t[]> inbuf;
    std::unique_ptr<uint8_t[]> outbuf;
    uLong crc = 0;
    std::string msg;
    std::string name;
    int transparent = 0;
    char mode = 0;
    int64_t start = 0;
    int64_t in = 0;
    int64_t out = 0;
    int back = -1;
    bool last = false;
    bool gzip = false;        // the input began with a gzip member
    bool cut = false;         // the input ended inside a member: the error says so
    int64_t membersEnd = -1;  // where the last whole member read ends in the input
    int savedErrno = 0;       // the system's error number when the stream failed
    bool zinit = false;
    // Writing: the data is gathered a block at a time. A stream that stays within one
    // block goes through the deflater above, as it always did; a longer one is deflated
    // by workers, block by block, and their output is gathered in outbuf.
    int level = Z_DEFAULT_COMPRESSION;
    int strategy = Z_DEFAULT_STRATEGY;
    std::unique_ptr<TDeflateBlock> block;
    std::unique_ptr<TParallelDeflate> deflater;
    bool serialOnly = false;  // the deflater above takes every write as it comes
    unsigned staged = 0;      // bytes of workers' output waiting in outbuf
};

namespace {

void file_error(GZ_STREAM* s)
{
    s->err = Z_ERRNO;
    s->savedErrno = errno;
}

// Reads from the underlying stream; a raising stream counts as a file error.
int64_t stream_read(GZ_STREAM* s, void* buffer, int64_t count, bool& failed)
{
    failed = false;
    try {
        errno = 0;
        return s->stream->Read(buffer, count);
    } catch (const EStreamError&) {
        failed = true;
        if (!errno) errno = EIO;
        return 0;
    }
}

bool stream_write(GZ_STREAM* s, const void* buffer, int64_t count)
{
    try {
        errno = 0;
        if (s->stream->Write(buffer, count) == count) return true;
    } catch (const EStreamError&) {
    }
    if (!errno) errno = EIO;
    file_error(s);
    return false;
}

int get_byte(GZ_STREAM* s)
{
    if (s->eof) return EOF;
    if (s->z.avail_in == 0) {
        bool failed;
        const int64_t n = stream_read(s, s->inbuf.get(), kBufferSize, failed);
        if (n <= 0) {
            s->eof = true;
            if (failed) file_error(s);
            return EOF;
        }
        s->z.avail_in = static_cast<uInt>(n);
        s->z.next_in = s->inbuf.get();
    }
    s->z.avail_in--;
    return *s->z.next_in++;
}

uLong get_long(GZ_STREAM* s)
{
    uLong x = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = get_byte(s);
        if (c == EOF) {
            s->err = Z_DATA_ERROR;
            s->cut = true;
            return x;
        }
        x |= uLong(c) << (8 * i);
    }
    return x;
}

void check_header(GZ_STREAM* s)
{
    if (s->z.avail_in < 2) {
        if (s->z.avail_in) s->inbuf[0] = s->z.next_in[0];
        const unsigned have = s->z.avail_in;
        bool failed;
        const int64_t n = stream_read(s, s->inbuf.get() + have, kBufferSize >> have, failed);
        if (n == 0 && failed) file_error(s);
        s->z.avail_in = have + static_cast<uInt>(n);
        s->z.next_in = s->inbuf.get();
        if (s->z.avail_in < 2) {
            s->transparent = static_cast<int>(s->z.avail_in);
            return;
        }
    }
    if (s->z.next_in[0] != kMagic[0] || s->z.next_in[1] != kMagic[1]) {
        s->transparent = 1;
        return;
    }
    s->z.avail_in -= 2;
    s->z.next_in += 2;
    s->gzip = true;
    const int method = get_byte(s);
    const int flags = get_byte(s);
    if (method != Z_DEFLATED || flags == EOF || (flags & kReserved) != 0) {
        s->err = Z_DATA_ERROR;
        return;
    }
    for (int i = 0; i < 6; ++i) get_byte(s);
    if (flags & kExtraField) {
        unsigned len = static_cast<unsigned>(get_byte(s));
        len += static_cast<unsigned>(get_byte(s)) << 8;
        while (len-- != 0 && get_byte(s) != EOF) {
        }
    }
    int c;
    if (flags & kOrigName)
        while ((c = get_byte(s)) != 0 && c != EOF) {
        }
    if (flags & kComment)
        while ((c = get_byte(s)) != 0 && c != EOF) {
        }
    if (flags & kHeadCrc)
        for (int i = 0; i < 2; ++i) get_byte(s);
    s->err = s->eof ? Z_DATA_ERROR : Z_OK;
    s->cut = s->eof;
}

int destroy(GZ_STREAM* s)
{
    s->deflater.reset();  // drops the blocks not started and joins the workers
    int result = Z_OK;
    if (s->zinit) result = s->mode == 'w' ? deflateEnd(&s->z) : inflateEnd(&s->z);
    if (s->err < 0) result = s->err;
    delete s;
    return result;
}

// Writes out everything deflate holds, finishing the member with Z_FINISH.
int do_flush(GZ_STREAM* s, int flush)
{
    bool done = false;
    s->z.avail_in = 0;
    for (;;) {
        const unsigned len = kBufferSize - s->z.avail_out;
        if (len != 0) {
            if (!stream_write(s, s->outbuf.get(), len)) return Z_ERRNO;
            s->z.next_out = s->outbuf.get();
            s->z.avail_out = kBufferSize;
        }
        if (done) break;
        s->out += s->z.avail_out;
        s->err = deflate(&s->z, flush);
        s->out -= s->z.avail_out;
        if (len == 0 && s->err == Z_BUF_ERROR) s->err = Z_OK;
        done = s->z.avail_out != 0 || s->err == Z_STREAM_END;
        if (s->err != Z_OK && s->err != Z_STREAM_END) break;
    }
    return s->err == Z_STREAM_END ? Z_OK : s->err;
}

// Feeds data to the caller's own deflater, writing out each full output buffer.
// The bytes taken: all of them unless an error stopped it.
size_t deflate_serial(GZ_STREAM* s, const uint8_t* data, size_t length)
{
    s->z.next_in = const_cast<Bytef*>(data);
    s->z.avail_in = static_cast<uInt>(length);
    while (s->z.avail_in != 0) {
        if (s->z.avail_out == 0) {
            s->z.next_out = s->outbuf.get();
            if (!stream_write(s, s->outbuf.get(), kBufferSize)) break;
            s->z.avail_out = kBufferSize;
        }
        s->out += s->z.avail_out;
        s->err = deflate(&s->z, Z_NO_FLUSH);
        s->out -= s->z.avail_out;
        if (s->err != Z_OK) break;
    }
    const size_t taken = length - s->z.avail_in;
    s->crc = crc32(s->crc, data, static_cast<uInt>(taken));
    return taken;
}

bool deflate_serial_all(GZ_STREAM* s, const uint8_t* data, size_t length)
{
    return deflate_serial(s, data, length) == length && s->err == Z_OK;
}

// Appends a deflated block to the output, writing out each full output buffer.
bool emit_block(GZ_STREAM* s, const TDeflateBlock& b)
{
    if (b.err != Z_OK) {
        s->err = b.err;
        return false;
    }
    s->crc = crc32_combine(s->crc, b.crc, static_cast<z_off_t>(b.length));
    s->out += static_cast<int64_t>(b.outputLength);
    for (size_t done = 0; done < b.outputLength;) {
        if (s->staged == kBufferSize) {
            if (!stream_write(s, s->outbuf.get(), kBufferSize)) return false;
            s->staged = 0;
        }
        const size_t n = std::min<size_t>(b.outputLength - done, kBufferSize - s->staged);
        std::memcpy(s->outbuf.get() + s->staged, b.output.data() + done, n);
        s->staged += static_cast<unsigned>(n);
        done += n;
    }
    return true;
}

// Writes out the deflated blocks in order: all of them, or those done so far once
// fewer than the limit are in flight.
bool drain(GZ_STREAM* s, bool all)
{
    for (;;) {
        std::unique_ptr<TDeflateBlock> b = s->deflater->Done(all || s->deflater->Full());
        if (!b) return true;
        if (!emit_block(s, *b)) return false;
        s->deflater->Recycle(std::move(b));
    }
}

bool queue_block(GZ_STREAM* s, bool last)
{
    try {
        s->deflater->Submit(std::move(s->block), last);
        if (!last) s->block = s->deflater->Take();
        return drain(s, last);
    } catch (const std::bad_alloc&) {
        s->err = Z_MEM_ERROR;
    } catch (const std::exception&) {
        s->err = Z_STREAM_ERROR;
    }
    return false;
}

// The gathered block is full and more data follows: the stream is long enough to
// be worth the workers, started here once. A system that gives no threads leaves
// the stream to the deflater above.
bool hand_over_block(GZ_STREAM* s)
{
    if (!s->deflater) {
        try {
            s->deflater = std::make_unique<TParallelDeflate>(s->level, s->strategy, TWorkerPool::DefaultSize());
        } catch (const std::exception&) {
            s->serialOnly = true;
            const bool ok = deflate_serial_all(s, s->block->data.get(), s->block->length);
            s->block->length = 0;
            return ok;
        }
    }
    return queue_block(s, false);
}

// Ends the deflate data: the last block, then everything still gathered.
bool finish_deflate(GZ_STREAM* s)
{
    if (!s->deflater)
        return deflate_serial_all(s, s->block->data.get(), s->block->length) && do_flush(s, Z_FINISH) == Z_OK;
    if (!queue_block(s, true)) return false;
    if (s->staged != 0 && !stream_write(s, s->outbuf.get(), s->staged)) return false;
    s->staged = 0;
    return true;
}

}  // namespace

GZ_STREAM* gz_stream_open(TStream* stream, const char* name, const char* mode)
{
    if (!stream || !name || !mode) return nullptr;
    auto s = std::make_unique<GZ_STREAM>();
    s->stream = stream;
    s->crc = crc32(0L, Z_NULL, 0);
    s->name = name;
    int& level = s->level;
    int& strategy = s->strategy;
    for (const char* p = mode; *p; ++p) {
        if (*p == 'r') s->mode = 'r';
        if (*p == 'w' || *p == 'a') s->mode = 'w';
        if (*p >= '0' && *p <= '9')
            level = *p - '0';
        else if (*p == 'f')
            strategy = Z_FILTERED;
        else if (*p == 'h')
            strategy = Z_HUFFMAN_ONLY;
        else if (*p == 'R')
            strategy = Z_RLE;
    }
    if (s->mode == 0) return nullptr;
    if (s->mode == 'w') {
        if (deflateInit2(&s->z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK) return nullptr;
        s->zinit = true;
        s->outbuf = std::make_unique<uint8_t[]>(kBufferSize);
        s->z.next_out = s->outbuf.get();
        s->z.avail_out = kBufferSize;
        s->block = std::make_unique<TDeflateBlock>();
        // Stored blocks gain nothing from workers, and their bounds follow the writes.
        s->serialOnly = level == 0;
        if (!stream_write(s.get(), kHeader, sizeof kHeader)) {
            destroy(s.release());
            return nullptr;
        }
        s->start = 10;
        return s.release();
    }
    s->inbuf = std::make_unique<uint8_t[]>(kBufferSize);
    s->z.next_in = s->inbuf.get();
    if (inflateInit2(&s->z, -MAX_WBITS) != Z_OK) return nullptr;
    s->zinit = true;
    check_header(s.get());
    // Empty input is empty data; a header with nothing after it is a member cut short.
    if (!s->gzip && s->transparent == 0 && s->err == Z_OK) s->err = Z_STREAM_END;
    s->start = s->stream->Position() - s->z.avail_in;
    return s.release();
}

int gz_stream_read(GZ_STREAM* s, void* buffer, unsigned length)
{
    if (!s || s->mode != 'r') return -2;
    if (s->err == Z_DATA_ERROR || s->err == Z_ERRNO) return -1;
    if (s->err == Z_STREAM_END) return 0;
    if (length == 0) return 0;

    uint8_t* start = static_cast<uint8_t*>(buffer);
    s->z.next_out = start;
    s->z.avail_out = length;

    if (s->transparent) {
        unsigned n = std::min(s->z.avail_in, s->z.avail_out);
        if (n > 0) {
            std::memcpy(s->z.next_out, s->z.next_in, n);
            s->z.next_out += n;
            s->z.next_in += n;
            s->z.avail_out -= n;
            s->z.avail_in -= n;
        }
        if (s->z.avail_out > 0) {
            bool failed;
            const int64_t got = stream_read(s, s->z.next_out, s->z.avail_out, failed);
            if (failed) file_error(s);
            s->z.avail_out -= static_cast<uInt>(got);
        }
        const unsigned produced = length - s->z.avail_out;
        s->in += produced;
        s->out += produced;
        if (produced == 0) {
            s->eof = true;
            return s->err == Z_ERRNO ? -1 : 0;
        }
        return static_cast<int>(produced);
    }

    while (s->z.avail_out != 0) {
        if (s->z.avail_in == 0 && !s->eof) {
            bool failed;
            const int64_t got = stream_read(s, s->inbuf.get(), kBufferSize, failed);
            s->z.avail_in = static_cast<uInt>(got);
            s->z.next_in = s->inbuf.get();
            if (got == 0) {
                s->eof = true;
                if (failed) {
                    file_error(s);
                    break;
                }
            }
        }
        s->in += s->z.avail_in;
        s->out += s->z.avail_out;
        s->err = inflate(&s->z, Z_NO_FLUSH);
        s->in -= s->z.avail_in;
        s->out -= s->z.avail_out;

        if (s->err == Z_STREAM_END) {
            s->crc = crc32(s->crc, start, static_cast<uInt>(s->z.next_out - start));
            start = s->z.next_out;
            // The trailer's CRC and length (modulo 2^32) both have to match: either
            // alone misses some damage.
            if (get_long(s) != s->crc || get_long(s) != (s->z.total_out & 0xFFFFFFFFul)) {
                s->err = Z_DATA_ERROR;
            } else {
                s->membersEnd = s->stream->Position() - s->z.avail_in;
                check_header(s);
                if (s->err == Z_OK) {
                    inflateReset(&s->z);
                    s->crc = crc32(0L, Z_NULL, 0);
                }
            }
        }
        // Input that ends inside a member is damaged data, not a short member.
        if (s->err == Z_BUF_ERROR && s->eof) {
            s->err = Z_DATA_ERROR;
            s->cut = true;
        }
        if (s->err != Z_OK || s->eof) break;
    }
    s->crc = crc32(s->crc, start, static_cast<uInt>(s->z.next_out - start));
    const unsigned produced = length - s->z.avail_out;
    if (produced == 0 && (s->err == Z_DATA_ERROR || s->err == Z_ERRNO)) return -1;
    return static_cast<int>(produced);
}

int gz_stream_write(GZ_STREAM* s, const void* data, unsigned length)
{
    if (!s || s->mode != 'w') return -2;
    if (s->err != Z_OK) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    unsigned taken = 0;
    while (taken < length) {
        if (s->serialOnly) {
            taken += static_cast<unsigned>(deflate_serial(s, in + taken, length - taken));
            break;
        }
        TDeflateBlock* b = s->block.get();
        if (b->full()) {
            if (!hand_over_block(s)) break;
            continue;
        }
        const size_t n = std::min<size_t>(TDeflateBlock::kSize - b->length, length - taken);
        std::memcpy(b->data.get() + b->length, in + taken, n);
        b->length += n;
        taken += static_cast<unsigned>(n);
    }
    s->in += taken;
    return static_cast<int>(taken);
}

int gz_stream_close(GZ_STREAM* s)
{
    if (!s) return Z_STREAM_ERROR;
    if (s->mode == 'w' && s->err == Z_OK) {
        if (finish_deflate(s)) {
            uint8_t trailer[8];
            const uLong values[2] = {s->crc, static_cast<uLong>(s->in & 0xFFFFFFFF)};
            for (int i = 0; i < 8; ++i) trailer[i] = static_cast<uint8_t>(values[i / 4] >> (8 * (i % 4)));
            stream_write(s, trailer, sizeof trailer);
        }
    }
    // The state and its error text go; the caller can still tell why from errno.
    const int saved = s->err == Z_ERRNO ? s->savedErrno : 0;
    const int rc = destroy(s);
    if (saved != 0) errno = saved;
    return rc;
}

bool gz_stream_is_gzip(GZ_STREAM* s) { return s && s->mode == 'r' && s->gzip; }

int64_t gz_stream_members_end(GZ_STREAM* s) { return s && s->mode == 'r' ? s->membersEnd : -1; }

const char* gz_stream_error(GZ_STREAM* s, int* code)
{
    if (!s) {
        if (code) *code = Z_STREAM_ERROR;
        return zError(Z_STREAM_ERROR);
    }
    if (code) *code = s->err;
    if (s->err == Z_OK) return "";
    std::string message;
    if (s->err == Z_ERRNO)
        message = s->savedErrno ? system_error_text(s->savedErrno) : zError(Z_ERRNO);
    else if (s->cut)
        message = "it ends inside its data";
    else
        message = s->z.msg ? s->z.msg : zError(s->err);
    try {
        s->msg = s->name + ": " + message;
    } catch (const std::bad_alloc&) {
        return zError(Z_MEM_ERROR);
    }
    return s->msg.c_str();
}

std::string gz_file_error_with_hint(const std::string& reason)
{
    return reason + " , GZip lib returns file system error,maybe target directory has no enough space for the backup.";
}
