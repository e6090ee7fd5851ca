#include "net/receivebuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

bool CReceiveBuffer::Reserve(int32_t n)
{
    int64_t want = n == 0 ? static_cast<int64_t>(capacity) + 4096 : n;
    if (want < 0 || want > std::numeric_limits<int32_t>::max())
        return false;
    if (want <= capacity)
        return true;
    auto* grown = static_cast<uint8_t*>(std::realloc(data, static_cast<size_t>(want)));
    if (!grown)
        return false;
    std::memset(grown + capacity, 0, static_cast<size_t>(want - capacity));
    data = grown;
    capacity = static_cast<int32_t>(want);
    return true;
}

bool CReceiveBuffer::Append(const void* bytes, int32_t count)
{
    if (count < 0)
        return false;
    const int64_t need = static_cast<int64_t>(used) + count + 1;
    if (need > std::numeric_limits<int32_t>::max())
        return false;
    if (need > capacity) {
        const int64_t step = static_cast<int64_t>(capacity) + capacity / 2;
        const int64_t target = step > need && step <= std::numeric_limits<int32_t>::max() ? step : need;
        if (!Reserve(static_cast<int32_t>(target)))
            return false;
    }
    if (count > 0)
        std::memcpy(data + used, bytes, static_cast<size_t>(count));
    used += count;
    data[used] = 0;
    return true;
}

void CReceiveBuffer::Reset()
{
    used = 0;
    position = 0;
    if (data && capacity > 0)
        data[0] = 0;
}

void CReceiveBuffer::Free()
{
    std::free(data);
    data = nullptr;
    used = capacity = position = 0;
}
