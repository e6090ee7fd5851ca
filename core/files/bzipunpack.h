// bzip2 unpacking on several threads. A stream's blocks follow each other
// bit by bit, each opening with a 48-bit marker: the input is cut at those
// markers, every block is unpacked by libbz2 on a worker as a stream of one
// block (its own CRC checked), and the pieces are written in order; the
// stream's combined CRC is checked at its end. Whatever is not a
// well-formed stream (a marker that turns out to lie inside a block, a
// broken or cut stream, bytes after a stream that open none) is unpacked
// again on one thread from the start of the stream it is in, skipping the
// bytes already written: whole input unpacks to the same bytes, and broken
// input fails with the same status, as on one thread (the bytes written
// before a failure are the stream's own up to a point either way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Where the packed bytes come from and where the unpacked go. read fills
// up to n bytes and returns how many, 0 at the end of the input, -1 when
// reading fails; rewind sets the input back to an offset (counted from
// where reading started) already read, false when it cannot; write takes
// unpacked bytes, false when it fails; progress, when set, hears the input
// offset unpacked up to, now and then.
struct BzipUnpackIo {
    std::function<int64_t(char* buffer, size_t n)> read;
    std::function<bool(int64_t offset)> rewind;
    std::function<bool(const char* data, size_t n)> write;
    std::function<void(int64_t offset)> progress;
    // Only the first stream is unpacked; the bytes after it are not read
    // on from.
    bool firstStreamOnly = false;
};

// Unpacks one or more bzip2 streams written one after the other into the
// concatenation of their contents, on up to `threads` threads (0: one per
// CPU the process may run on, at most 8; 1: the one-thread unpacker). The
// result is bzip2's status: BZ_OK (0), BZ_DATA_ERROR_MAGIC (-5) for input
// that is not bzip2 data, BZ_IO_ERROR (-6) when reading or writing fails,
// BZ_UNEXPECTED_EOF (-7) for a stream cut short, and the other data errors.
int BzipUnpack(const BzipUnpackIo& io, unsigned threads = 0);

// The same on input held in memory; below 64 KB of it, on one thread.
int BzipUnpackMemory(const void* packed, size_t n, const BzipUnpackIo& output, unsigned threads = 0);
