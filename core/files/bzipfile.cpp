/*
 * Packs a file with libbz2 on the calling thread, and unpacks one by handing BzipUnpack callbacks
 * that read, rewind and write the two handles. Packing reads small pieces, runs each through the
 * compressor and writes the output at once, then finishes the stream. Both directions announce the
 * input size first, and both close the handles at the end, where a failed close of the output
 * turns success into an I/O error.
 */
#include "core/files/bzipfile.h"

#include "core/files/bzipunpack.h"

#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

#include <bzlib.h>

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kPiece = 5000;

// An unknown size gives 0, which affects only the first progress call.
int64_t SizeOf(HANDLE h)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(h, &size) ? size.QuadPart : 0;
}

bool WriteAll(HANDLE h, const char* bytes, size_t n)
{
    DWORD written = 0;
    return n == 0 || (WriteFile(h, bytes, static_cast<DWORD>(n), &written, nullptr) && written == n);
}

void Report(BzipProgress progress, void* user, int kind, int64_t value)
{
    if (progress)
        progress(kind, value, user);
}

}  // namespace

int BzipCompressFile(HANDLE input, HANDLE output, int blockSize, int workFactor, BzipProgress progress, void* user)
{
    Report(progress, user, 0, SizeOf(input));
    bz_stream bz{};
    int status = BZ2_bzCompressInit(&bz, blockSize, 0, workFactor);
    // Kept apart from status, which later errors overwrite: only a compressor that was set up may
    // be ended.
    const bool initialised = status == BZ_OK;
    std::vector<char> in(kPiece), out(64 * 1024);
    int64_t total = 0;
    // Runs the compressor over what it holds with the action; writes what
    // comes out.
    auto pump = [&](int action) {
        for (;;) {
            bz.next_out = out.data();
            bz.avail_out = static_cast<unsigned>(out.size());
            const int rc = BZ2_bzCompress(&bz, action);
            // Written before rc is judged, so bytes produced ahead of an error still reach the
            // output.
            if (!WriteAll(output, out.data(), out.size() - bz.avail_out))
                return BZ_IO_ERROR;
            if (rc < 0)
                return rc;
            // BZ_RUN is done once the piece is consumed, though libbz2 may still hold its data;
            // BZ_FINISH repeats until the stream end has come out.
            if (action == BZ_FINISH ? rc == BZ_STREAM_END : bz.avail_in == 0)
                return BZ_OK;
        }
    };
    while (status == BZ_OK) {
        DWORD got = 0;
        if (!ReadFile(input, in.data(), kPiece, &got, nullptr)) {
            status = BZ_IO_ERROR;  // a read error is no end of the input
            break;
        }
        if (got == 0)
            break;
        bz.next_in = in.data();
        bz.avail_in = got;
        status = pump(BZ_RUN);
        // With full reads, a 12,000-byte input reports 5000, 10000 and 12000.
        total += got;
        Report(progress, user, 1, total);
    }
    if (status == BZ_OK)
        status = pump(BZ_FINISH);
    if (initialised)
        BZ2_bzCompressEnd(&bz);
    // The packed file is on the disk before a caller deletes its source.
    if (status == BZ_OK && !FlushFileBuffers(output))
        status = BZ_IO_ERROR;
    CloseHandle(input);
    if (!CloseHandle(output) && status == BZ_OK)
        status = BZ_IO_ERROR;
    return status;
}

int BzipDecompressFile(HANDLE input, HANDLE output, BzipProgress progress, void* user)
{
    Report(progress, user, 0, SizeOf(input));
    // Offsets count from where the input stands; one that cannot tell where
    // it stands (not a file) is unpacked on one thread, which never goes back.
    LARGE_INTEGER zero{}, at{};
    // A move by zero bytes changes nothing and returns the current position.
    const bool seekable = SetFilePointerEx(input, zero, &at, FILE_CURRENT) != FALSE;
    const int64_t base = at.QuadPart;
    BzipUnpackIo io;
    io.read = [input](char* buffer, size_t n) -> int64_t {
        DWORD got = 0;
        if (!ReadFile(input, buffer, static_cast<DWORD>(n), &got, nullptr))
            return -1;
        return got;
    };
    io.rewind = [input, base](int64_t offset) {
        LARGE_INTEGER to{};
        // BzipUnpack counts from its own start: with base 100, offset 5000 means file position
        // 5100.
        to.QuadPart = base + offset;
        return SetFilePointerEx(input, to, nullptr, FILE_BEGIN) != FALSE;
    };
    io.write = [output](const char* data, size_t n) { return WriteAll(output, data, n); };
    // Adding base makes the values comparable with the whole file size reported at the start.
    if (progress)
        io.progress = [progress, user, base](int64_t offset) { progress(1, base + offset, user); };
    const int status = BzipUnpack(io, seekable ? 0 : 1);
    CloseHandle(input);
    if (!CloseHandle(output) && status == BZ_OK)
        return BZ_IO_ERROR;
    return status;
}
