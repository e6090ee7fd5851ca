/*
 * Unpacks run-length coded 4-bit or 8-bit DIB data into plain rows of colour indexes. UnpackRleDib
 * reads the codes in byte pairs and moves a position (x, y), while Rows::Put stores each index and
 * drops those outside the picture. Input that ends before the last row or an end mark gives false,
 * with the rows filled so far left in place.
 */
#include "ui/framework/imagelist_rle.h"

#include <cstring>

namespace {

// The unpacked rows being written, one pixel at a time.
struct Rows {
    uint8_t* rows;
    size_t stride;
    int bits, width, height;

    void Put(int x, int y, uint8_t index) const
    {
        if (x < 0 || x >= width || y < 0 || y >= height)
            return;
        uint8_t* row = rows + static_cast<size_t>(y) * stride;
        if (bits == 8) {
            row[x] = index;
            return;
        }
        // Two pixels share a byte, the left one in the high half, so the other half must be kept.
        uint8_t& byte = row[x / 2];
        byte = (x % 2) ? static_cast<uint8_t>((byte & 0xF0) | (index & 0x0F))
                       : static_cast<uint8_t>((byte & 0x0F) | (index << 4));
    }
};

}  // namespace

bool UnpackRleDib(const uint8_t* runs, size_t size, int bits, int width, int height, uint8_t* rows, size_t stride)
{
    if ((bits != 4 && bits != 8) || width <= 0 || height <= 0)
        return false;
    // Moves and short rows skip pixels, which therefore keep index 0. `rows` must have room for
    // stride * height bytes.
    std::memset(rows, 0, stride * static_cast<size_t>(height));
    const Rows out{rows, stride, bits, width, height};
    size_t at = 0;
    int x = 0, y = 0;
    while (y < height) {
        if (size - at < 2)
            return false;
        const int count = runs[at], value = runs[at + 1];
        at += 2;
        if (count > 0) {
            // A run: one index repeated, or at 4 bits two alternating.
            for (int i = 0; i < count; ++i, ++x)
                out.Put(x, y, static_cast<uint8_t>(bits == 8 ? value : (i % 2 ? value & 0x0F : value >> 4)));
            // Holding x at the width stops it growing without limit over a long row of runs.
            if (x > width)
                x = width;
            continue;
        }
        switch (value) {
        case 0:  // end of the row
            x = 0;
            ++y;
            break;
        case 1:  // end of the picture
            return true;
        case 2:  // move right and up
            if (size - at < 2)
                return false;
            x = x + runs[at] > width ? width : x + runs[at];
            y += runs[at + 1];
            at += 2;
            break;
        default: {
            // `value` indexes as they are, padded to a 16-bit boundary.
            const size_t bytes = bits == 8 ? static_cast<size_t>(value) : (static_cast<size_t>(value) + 1) / 2;
            // At 4 bits, 5 indexes take 3 bytes and are padded to 4.
            const size_t padded = (bytes + 1) & ~size_t{1};
            if (size - at < bytes)
                return false;
            for (int i = 0; i < value; ++i, ++x) {
                const uint8_t b = runs[at + (bits == 8 ? i : i / 2)];
                out.Put(x, y, bits == 8 ? b : static_cast<uint8_t>(i % 2 ? b & 0x0F : b >> 4));
            }
            // Padding missing at the very end is accepted, and `at` never passes `size`, so the
            // unsigned `size - at` cannot wrap.
            at += padded <= size - at ? padded : bytes;
            if (x > width)
                x = width;
            break;
        }
        }
    }
    return true;
}
