// Table images (the data of kind-3 packets): loaded, every field of every
// record read, and the image of the loaded table loaded again.
#include <cstdint>
#include <cstdlib>

#include "core/base/binary.h"
#include "core/tables/table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 24)
        return 0;
    CTable table;
    if (!table.LoadImage(data, static_cast<int>(size)))
        return 0;
    int records = 0;
    for (table.GoTop(); !table.IsEof() && records < 2000; table.Skip(1), ++records)
        for (int f = 0; f < table.GetFieldCount(); ++f)
            (void)table.GetFieldText(f);
    const int n = table.SaveImage(nullptr);
    if (n <= 0)
        return 0;
    CBinary image;
    uint8_t* out = image.GetBufferSetLength(n);
    if (!out || table.SaveImage(&out) != n)
        return 0;
    // What the reader accepted, the writer writes in a form it accepts.
    CTable again;
    if (!again.LoadImage(out, n))
        std::abort();
    return 0;
}
