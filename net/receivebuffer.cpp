/*
 * Grows one byte block on demand, on the heap while it is small and as a big block from
 * kBigBlockThreshold on. Append works out the new size and leaves the allocation to Reserve, which
 * does not shrink the block. Reset keeps the memory for the next use, while Free gives it back by
 * the allocator that m_big names.
 */
#include "net/receivebuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/kernel/bigblock.h"

bool CReceiveBuffer::Reserve(int32_t n)
{
    int64_t want = n == 0 ? static_cast<int64_t>(capacity) + 4096 : n;
    if (want < 0 || want > std::numeric_limits<int32_t>::max())
        return false;
    if (want <= capacity)
        return true;
    const auto size = static_cast<size_t>(want);
    if (size >= kBigBlockThreshold) {
        // A big block is zero-filled by the kernel.
        auto* grown =
            static_cast<uint8_t*>(BigBlockResize(m_big ? data : nullptr, static_cast<size_t>(capacity), size));
        if (!grown)
            return false;
        // Heap and big blocks have different allocators, so the first move to a big block copies
        // the bytes and frees the old block.
        if (!m_big && data) {
            std::memcpy(grown, data, static_cast<size_t>(capacity));
            std::free(data);
        }
        m_big = true;
        data = grown;
        capacity = static_cast<int32_t>(want);
        return true;
    }
    auto* grown = static_cast<uint8_t*>(std::realloc(data, size));
    if (!grown)
        return false;
    std::memset(grown + capacity, 0, size - static_cast<size_t>(capacity));
    data = grown;
    capacity = static_cast<int32_t>(want);
    return true;
}

bool CReceiveBuffer::Append(const void* bytes, int32_t count)
{
    if (count < 0)
        return false;
    // Counts the closing 0 byte, in 64 bits so that the sum cannot wrap.
    const int64_t need = static_cast<int64_t>(used) + count + 1;
    if (need > std::numeric_limits<int32_t>::max())
        return false;
    if (need > capacity) {
        // Capacity 1000 with 1001 bytes needed grows to 1500; with 4000 needed it grows to exactly
        // 4000.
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
    if (m_big)
        BigBlockFree(data, static_cast<size_t>(capacity));
    else
        std::free(data);
    m_big = false;
    data = nullptr;
    used = capacity = position = 0;
}
