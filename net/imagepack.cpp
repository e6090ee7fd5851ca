#include "net/imagepack.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/cpus.h"
#include "core/files/bzipblocks.h"
#include "core/files/bzipunpack.h"

namespace {

constexpr int kBlockSize = 2;
constexpr int kWorkFactor = 30;
// The first size of the unpack buffer; it doubles while the stream goes on.
constexpr int32_t kUnpackFirstStep = 64 * 1024;
// Images of more blocks than this are packed on several threads.
constexpr int32_t kOneThreadBlocks = 2;
constexpr int32_t kAppendStep = 64 * 1024;

// The stream of the one-thread packer, byte for byte, packed block by
// block on the CPUs the process may use.
int32_t PackImageOnThreads(const void* image, int32_t n, CBinary& out)
{
    std::string packed;
    BzipBlockStream stream(kBlockSize, kWorkFactor, 0, nullptr, static_cast<size_t>(n));
    // Given in steps: a piece cut off carries what follows it in the step.
    const auto* bytes = static_cast<const char*>(image);
    for (int32_t at = 0; at < n && stream.Status() == BZ_OK; at += kAppendStep)
        stream.Append(bytes + at, static_cast<size_t>(std::min(kAppendStep, n - at)));
    if (stream.Finish(packed) != BZ_OK || packed.size() > static_cast<size_t>(n))
        return 0;
    uint8_t* buffer = out.GetBufferSetLength(static_cast<int>(packed.size()));
    if (!buffer)
        return 0;
    std::memcpy(buffer, packed.data(), packed.size());
    return static_cast<int32_t>(packed.size());
}

}  // namespace

int32_t PackImage(const void* image, int32_t n, CBinary& out)
{
    out.Clear();
    if (!image || n <= 0)
        return 0;
    if (n > kOneThreadBlocks * kBlockSize * 100000 && UsableCpuCount() > 1) {
        const int32_t packed = PackImageOnThreads(image, n, out);
        if (packed == 0)
            out.FreeStorage();
        return packed;
    }
    uint8_t* buffer = out.GetBufferSetLength(n);
    if (!buffer)
        return 0;
    bz_stream stream{};
    if (BZ2_bzCompressInit(&stream, kBlockSize, 0, kWorkFactor) != BZ_OK) {
        out.FreeStorage();
        return 0;
    }
    stream.next_in = const_cast<char*>(static_cast<const char*>(image));
    stream.avail_in = static_cast<unsigned>(n);
    stream.next_out = reinterpret_cast<char*>(buffer);
    stream.avail_out = static_cast<unsigned>(n);
    const int rc = BZ2_bzCompress(&stream, BZ_FINISH);
    const int32_t packed = n - static_cast<int32_t>(stream.avail_out);
    BZ2_bzCompressEnd(&stream);
    if (rc != BZ_STREAM_END) {
        out.FreeStorage();
        return 0;
    }
    out.GetBufferSetLength(packed);
    return packed;
}

ImageUnpackResult UnpackImage(const void* packed, int32_t n, int32_t declared, int32_t cap, CBinary& image)
{
    image.Clear();
    if (declared <= 0 || declared > cap || !packed || n <= 0)
        return kImageUnpackFailed;
    // The buffer grows with what the stream gives, up to the declared size;
    // a stream that gives more fails.
    int32_t capacity = 0;
    int32_t produced = 0;
    uint8_t* buffer = nullptr;
    bool noMemory = false;
    BzipUnpackIo io;
    io.firstStreamOnly = true;
    io.write = [&](const char* data, size_t k) {
        if (k > static_cast<size_t>(declared - produced))
            return false;
        const int32_t need = produced + static_cast<int32_t>(k);
        if (need > capacity) {
            int32_t next = capacity ? capacity : (declared < kUnpackFirstStep ? declared : kUnpackFirstStep);
            while (next < need)
                next = next > declared / 2 ? declared : next * 2;
            buffer = image.GetBufferSetLength(next);
            if (!buffer) {
                noMemory = true;
                return false;
            }
            capacity = next;
        }
        std::memcpy(buffer + produced, data, k);
        produced = need;
        return true;
    };
    const int rc = BzipUnpackMemory(packed, static_cast<size_t>(n), io);
    const ImageUnpackResult result = noMemory                              ? kImageUnpackNoMemory
                                     : rc == BZ_OK && produced == declared ? kImageUnpackOk
                                                                           : kImageUnpackFailed;
    if (result != kImageUnpackOk)
        image.FreeStorage();
    return result;
}
