#include "net/imagepack.h"

#include <bzlib.h>

namespace {

constexpr int kBlockSize = 2;
constexpr int kWorkFactor = 30;
// The first size of the unpack buffer; it doubles while the stream goes on.
constexpr int32_t kUnpackFirstStep = 64 * 1024;

}  // namespace

int32_t PackImage(const void* image, int32_t n, CBinary& out)
{
    out.Clear();
    if (!image || n <= 0)
        return 0;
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
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return kImageUnpackFailed;
    stream.next_in = const_cast<char*>(static_cast<const char*>(packed));
    stream.avail_in = static_cast<unsigned>(n);
    int32_t capacity = declared < kUnpackFirstStep ? declared : kUnpackFirstStep;
    int32_t produced = 0;
    ImageUnpackResult result = kImageUnpackFailed;
    for (;;) {
        uint8_t* out = image.GetBufferSetLength(capacity);
        if (!out) {
            result = kImageUnpackNoMemory;
            break;
        }
        stream.next_out = reinterpret_cast<char*>(out + produced);
        stream.avail_out = static_cast<unsigned>(capacity - produced);
        const int rc = BZ2_bzDecompress(&stream);
        produced = capacity - static_cast<int32_t>(stream.avail_out);
        if (rc == BZ_STREAM_END) {
            if (produced == declared)
                result = kImageUnpackOk;  // otherwise the stream is shorter than declared
            break;
        }
        // An error, the input used up before the end of the stream, or a
        // stream longer than declared.
        if (rc != BZ_OK || produced < capacity || capacity == declared)
            break;
        capacity = capacity > declared / 2 ? declared : capacity * 2;
    }
    if (BZ2_bzDecompressEnd(&stream) != BZ_OK && result == kImageUnpackOk)
        result = kImageUnpackFailed;
    if (result != kImageUnpackOk)
        image.FreeStorage();
    return result;
}
