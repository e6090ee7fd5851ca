// CBlockCache: copies of fixed-size blocks of a file, kept while a table is
// read in an order of its own (an index walk jumps across the file, and a
// block read once serves the other records that lie in it). The least
// recently used block makes room for a new one. The owner reads the blocks
// and drops those that its writes overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CBlockCache {
public:
    static constexpr int32_t kBlockSize = 32768;
    // Reads up to kBlockSize bytes at an offset into a buffer: the bytes
    // read (fewer at the end of the file), or -1.
    using Reader = std::function<int32_t(int64_t offset, uint8_t* buffer)>;

    explicit CBlockCache(size_t maxBytes) : m_maxBlocks(maxBytes / kBlockSize) {}

    // Copies n bytes at offset through the cache; false when the file has
    // fewer bytes or a read fails.
    bool Read(int64_t offset, void* buffer, int32_t n, const Reader& read);
    // Drops the blocks that overlap [offset, offset + n).
    void Invalidate(int64_t offset, int64_t n);
    // Drops every block and gives back their memory.
    void Clear();
    size_t GetBlockCount() const { return m_slots.size(); }

private:
    struct Slot {
        int64_t block = -1;
        int32_t length = 0;  // valid bytes
        uint64_t used = 0;   // the last use, for eviction
        std::unique_ptr<uint8_t[]> data;
    };
    Slot* Find(int64_t block, const Reader& read);

    size_t m_maxBlocks;
    uint64_t m_clock = 0;
    std::vector<Slot> m_slots;
    std::unordered_map<int64_t, size_t> m_index;  // block number -> slot
};
