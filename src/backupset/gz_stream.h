#pragma once
// gzip data (RFC 1952) over any TStream, on zlib's raw deflate and inflate.
// Members are written with a fixed 10-byte header (no name, no time, OS 11);
// reading accepts concatenated members and passes non-gzip input through unchanged.
// A written stream longer than one block is deflated by worker threads (see
// parallel_deflate.h) into the same one member; within one block the bytes are
// exactly those of a single deflater.
#include "backupset/stream.h"

struct GZ_STREAM;

// mode: "r" reads; "w" or "a" writes a new member at the stream's position; a digit
// sets the level, "f", "h", "R" the strategy. Null when it cannot start.
// The stream is not owned and must outlive the state.
GZ_STREAM* gz_stream_open(TStream* stream, const char* name, const char* mode);
// Bytes produced, 0 at the end, -1 on a data or file error, -2 when not open for reading.
int gz_stream_read(GZ_STREAM* gz, void* buffer, unsigned length);
// Bytes taken (fewer after an error), -2 when not open for writing. A block the
// workers could not deflate or write out fails a later write, or the close.
int gz_stream_write(GZ_STREAM* gz, const void* data, unsigned length);
// Finishes a written member (deflate end and trailer) and frees the state; the
// workers are gone when it returns. After an error it only stops them and frees.
// 0, or the error code (Z_ERRNO when the stream did not take everything; errno
// then holds the system's error).
int gz_stream_close(GZ_STREAM* gz);
// Whether the input opened for reading begins with a gzip member. Empty input and
// input that is not gzip data are read "transparently", as they stand, so a reader
// that must have gzip data asks here.
bool gz_stream_is_gzip(GZ_STREAM* gz);
// Where the last whole member read so far ends in the input, -1 before the first:
// read to its end, the input may hold other bytes after its gzip data, which the
// read passes over.
int64_t gz_stream_members_end(GZ_STREAM* gz);
// "<name>: <message>" for the last error, "" when there is none; code gets the last error.
const char* gz_stream_error(GZ_STREAM* gz, int* code);

// A file error of the gzip layer as the backup writers report it: the system's
// reason, then their hint about disk space.
std::string gz_file_error_with_hint(const std::string& reason);
