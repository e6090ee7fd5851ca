#include "core/files/bzipfile.h"

#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

#include <bzlib.h>

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kPiece = 5000;

int64_t SizeOf(HANDLE h)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(h, &size) ? size.QuadPart : 0;
}

int64_t PositionOf(HANDLE h)
{
    LARGE_INTEGER zero{}, at{};
    return SetFilePointerEx(h, zero, &at, FILE_CURRENT) ? at.QuadPart : 0;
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
            if (!WriteAll(output, out.data(), out.size() - bz.avail_out))
                return BZ_IO_ERROR;
            if (rc < 0)
                return rc;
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
    std::vector<char> in(kPiece), out(kPiece);
    size_t held = 0;  // input bytes read but not yet given to a stream
    bool inputEnded = false;
    int status = BZ_OK;
    // One reader per concatenated stream, until the input is used up.
    while (status == BZ_OK) {
        if (held == 0 && !inputEnded) {
            DWORD got = 0;
            if (!ReadFile(input, in.data(), kPiece, &got, nullptr)) {
                status = BZ_IO_ERROR;
                break;
            }
            held = got;
            inputEnded = got == 0;
        }
        if (held == 0)
            break;
        bz_stream bz{};
        status = BZ2_bzDecompressInit(&bz, 0, 0);
        if (status != BZ_OK)
            break;
        bz.next_in = in.data();
        bz.avail_in = static_cast<unsigned>(held);
        for (;;) {
            if (bz.avail_in == 0 && !inputEnded) {
                DWORD got = 0;
                if (!ReadFile(input, in.data(), kPiece, &got, nullptr)) {
                    status = BZ_IO_ERROR;
                    break;
                }
                inputEnded = got == 0;
                bz.next_in = in.data();
                bz.avail_in = got;
            }
            bz.next_out = out.data();
            bz.avail_out = static_cast<unsigned>(out.size());
            const int rc = BZ2_bzDecompress(&bz);
            const size_t produced = out.size() - bz.avail_out;
            if ((rc == BZ_OK || rc == BZ_STREAM_END) && !WriteAll(output, out.data(), produced)) {
                status = BZ_IO_ERROR;
                break;
            }
            if (produced)
                Report(progress, user, 1, PositionOf(input));
            if (rc == BZ_STREAM_END)
                break;
            if (rc != BZ_OK) {
                status = rc;
                break;
            }
            if (bz.avail_in == 0 && inputEnded && produced == 0) {
                status = BZ_UNEXPECTED_EOF;
                break;
            }
        }
        // The bytes read past this stream's end start the next one.
        held = status == BZ_OK ? bz.avail_in : 0;
        if (held)
            std::memmove(in.data(), bz.next_in, held);
        BZ2_bzDecompressEnd(&bz);
    }
    CloseHandle(input);
    if (!CloseHandle(output) && status == BZ_OK)
        status = BZ_IO_ERROR;
    return status;
}
