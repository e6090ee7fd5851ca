// CBlockCache: blocks of a file kept in memory, evicted least recently used.
#include "core/tables/blockcache.h"

#include <algorithm>
#include <cstring>

// Serves byte ranges of a file out of 32768-byte copies. Read splits a range into blocks and asks
// Find for each; Find returns the slot that holds the block, or fills a new or evicted slot
// through the caller's reader. m_index and m_slots must agree: a number in the index leads to the
// slot with that number, and a slot marked -1 is not in the index. The pointer from Find holds
// until the next Find or Clear, since slots are reused and the vector may move.
CBlockCache::Slot* CBlockCache::Find(int64_t block, const Reader& read)
{
    auto it = m_index.find(block);
    if (it != m_index.end()) {
        Slot& slot = m_slots[it->second];
        slot.used = ++m_clock;
        return &slot;
    }
    size_t at;
    if (m_slots.size() < std::max<size_t>(m_maxBlocks, 1)) {
        at = m_slots.size();
        m_slots.emplace_back();
        m_slots.back().data.reset(new uint8_t[kBlockSize]);
    } else {
        at = 0;
        for (size_t i = 1; i < m_slots.size(); ++i)
            if (m_slots[i].used < m_slots[at].used)
                at = i;
        if (m_slots[at].block >= 0)
            m_index.erase(m_slots[at].block);
    }
    Slot& slot = m_slots[at];
    // Marked empty and oldest before the read, so that a slot whose read fails is found by no
    // lookup and is among the first to be reused.
    slot.block = -1;
    slot.used = 0;
    int32_t got = read(block * kBlockSize, slot.data.get());
    if (got < 0)
        return nullptr;
    slot.block = block;
    slot.length = got;
    slot.used = ++m_clock;
    m_index[block] = at;
    return &slot;
}

bool CBlockCache::Read(int64_t offset, void* buffer, int32_t n, const Reader& read)
{
    if (offset < 0 || n < 0)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        const int64_t block = offset / kBlockSize;
        const int32_t within = static_cast<int32_t>(offset - block * kBlockSize);
        Slot* slot = Find(block, read);
        if (slot == nullptr)
            return false;
        // A short block (the file's end when it was read): read it again,
        // the file may have grown since.
        if (slot->length < std::min(kBlockSize, within + n)) {
            m_index.erase(block);
            slot->block = -1;
            slot->used = 0;
            slot = Find(block, read);
            if (slot == nullptr || slot->length <= within)
                return false;
        }
        const int32_t take = std::min(n, slot->length - within);
        std::memcpy(out, slot->data.get() + within, static_cast<size_t>(take));
        out += take;
        offset += take;
        n -= take;
        // n has already shrunk, so n + take is what was still wanted: 20 bytes got of 50 wanted
        // ends in false, with those 20 already in the buffer.
        if (take < std::min(n + take, kBlockSize - within))
            return false;  // the file ends inside the range
    }
    return true;
}

void CBlockCache::Invalidate(int64_t offset, int64_t n)
{
    if (n <= 0 || m_index.empty())
        return;
    const int64_t first = offset / kBlockSize;
    const int64_t last = (offset + n - 1) / kBlockSize;
    for (int64_t block = first; block <= last; ++block) {
        auto it = m_index.find(block);
        if (it == m_index.end())
            continue;
        m_slots[it->second].block = -1;
        m_slots[it->second].used = 0;
        m_index.erase(it);
    }
}

void CBlockCache::Clear()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_index.clear();
}
