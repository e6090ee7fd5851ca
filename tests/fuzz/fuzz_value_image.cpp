// Value images of the expression language (the data of kind-9 packets):
// read, shown as text, written again and read back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/value/evalvalue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 24)
        return 0;
    CEvalValue value;
    int32_t used = 0;
    if (!CEvalValue::Deserialize(&value, data, static_cast<int32_t>(size), &used))
        return 0;
    if (used < 0 || static_cast<size_t>(used) > size)
        std::abort();
    (void)value.GetText();
    const int32_t n = CEvalValue::Serialize(&value);
    if (n <= 0)
        return 0;
    std::vector<uint8_t> image(static_cast<size_t>(n));
    uint8_t* out = image.data();
    if (CEvalValue::Serialize(&value, &out) != n)
        std::abort();
    CEvalValue again;
    if (!CEvalValue::Deserialize(&again, image.data(), n))
        std::abort();
    return 0;
}
