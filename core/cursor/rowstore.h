// CursorRowStore: the rows of a data cursor, an array of fixed-size records.
//
// It lives in one growing, zero-filled memory block until a row beyond the
// row limit is touched; from then on the rows live in a temporary spill file
// mapped into memory in chunks of about 64 MiB (row r at byte
// (r / rows per chunk) * chunk stride + (r % rows per chunk) * row size; rows
// never written read as zero; chunks of 32 MiB and more lie on 2 MB
// boundaries of the file and ask for big pages). The mapped pages are the
// system's file cache: it writes them back and drops them when memory is
// short, so the process's own memory stays at the block's size.
//
// Where the file cannot be mapped, the rows go through a cache of pages of
// about 4 KiB over the spill file instead (row r at byte r * row size). The
// cache holds as many rows as the block could (100 * (limit / 100 + 1)), in
// at least 16 slots; the page used least recently is evicted.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

// One slot of the page cache.
struct CursorPage {
    int32_t firstRow = 0;
    int32_t rowsPerPage = 0;
    int32_t rowSize = 0;
    uint8_t* buffer = nullptr;
    uint8_t dirty = 0;
    // Neighbours in the order of use (slot numbers, -1 at either end).
    int32_t newer = -1;
    int32_t older = -1;
};

class CursorRowStore {
public:
    // The rows the cache holds are those of kResidentParts pages of
    // limit / kResidentParts + 1 rows.
    static constexpr int kResidentParts = 100;
    static constexpr int32_t kPageBytes = 4096;
    static constexpr int32_t kMinPages = 16;
    static constexpr int32_t kMemoryBytes = 27000000;  // the cursor sets limit = this / row size
    static constexpr int32_t kDefaultRowLimit = 27000;
    static constexpr int32_t kMinGrowthShift = 16;
    static constexpr int32_t kMaxGrowthShift = 24;
    static constexpr int64_t kMapChunkBytes = int64_t{64} << 20;
    // Chunks of at least kBigPageChunkBytes are kBigPageBytes apart in the
    // file (at most a 1/16 of them unused); smaller ones 64 KiB.
    static constexpr int64_t kBigPageBytes = int64_t{2} << 20;
    static constexpr int64_t kBigPageChunkBytes = 16 * kBigPageBytes;

    CursorRowStore();
    ~CursorRowStore();
    CursorRowStore(const CursorRowStore&) = delete;
    CursorRowStore& operator=(const CursorRowStore&) = delete;

    // Empty store (row limit 27000, shift 16, row size 0) with an initial
    // zero-filled block of one growth step.
    void Init();
    // Address of row r's bytes; null when the memory or the spill file
    // fails (the system error code is kept). The address stays valid until
    // the next call. A row the block holds already is found in line.
    uint8_t* GetRow(int32_t row, bool forWriting)
    {
        if (!m_paged && row >= 0 && row < m_rowCount && row <= m_rowLimit && m_rowSize > 0)
            return m_block + int64_t{row} * m_rowSize;
        // The mapped row asked last: a cursor reads a row's fields one by one.
        if (row == m_hotRow && row >= 0)
            return m_hotBytes;
        return GetRowSlow(row, forWriting);
    }
    // Memory mode: the block becomes exactly (row count + 1) * row size bytes.
    void ShrinkToFit();
    // Frees the block or the pages, deletes the spill file; Init again when
    // asked.
    void Reset(bool reinit);

    void SetRowSize(int32_t n) { m_rowSize = n; }
    void SetRowLimit(int32_t n) { m_rowLimit = n; }
    void SetGrowthShift(int32_t n) { m_growthShift = n; }
    // Whether a spilled store maps its file (the default) or goes through the
    // page cache; and the bytes of rows a mapped chunk holds at most. Both
    // count only before the store spills.
    void SetSpillMapping(bool map) { m_mapAllowed = map; }
    void SetMapChunkBytes(int64_t n) { m_mapChunkBytes = n; }

    int32_t GetRowSize() const { return m_rowSize; }
    int32_t GetRowLimit() const { return m_rowLimit; }
    int32_t GetGrowthShift() const { return m_growthShift; }
    int32_t GetRowCount() const { return m_rowCount; }
    int32_t GetRowsPerPage() const { return m_rowsPerPage; }
    int32_t GetPageCount() const { return m_pageCount; }
    int64_t GetBlockSize() const { return m_blockSize; }
    int64_t GetSpillHighWater() const { return m_spillHighWater; }
    // Spilled: the rows are in the spill file, mapped or through the pages.
    bool IsPaged() const { return m_paged != 0; }
    bool IsMapped() const { return m_mapped; }
    int32_t GetRowsPerChunk() const { return m_chunkRows; }
    DWORD GetLastSystemError() const { return m_lastError; }
    const CString& GetSpillFileName() const { return m_spillName; }
    const CursorPage* GetPage(int i) const { return m_pages && i >= 0 && i < m_pageCount ? &m_pages[i] : nullptr; }
    // The slot used least recently: the next one a miss takes.
    int32_t GetOldestSlot() const { return m_oldest; }

private:
    uint8_t* GetRowSlow(int32_t row, bool forWriting);
    uint8_t* GetMemoryRow(int32_t row);
    uint8_t* GetPagedRow(int32_t row, bool forWriting);
    uint8_t* GetMappedRow(int32_t row);
    bool SwitchToPaged();
    bool SwitchToMapped();
    uint8_t* MapChunk(size_t chunk);
    void UnmapChunks();
    bool WritePage(CursorPage& page);
    bool PageIn(int32_t slot, int32_t firstRow);
    bool OpenSpillFile();
    void FreePages();
    // Makes a slot the one used last.
    void Touch(int32_t slot);

    CursorPage* m_pages = nullptr;
    uint8_t* m_pageMemory = nullptr;  // the buffers of all slots
    int32_t m_pageCount = 0;
    int32_t m_newest = -1;
    int32_t m_oldest = -1;
    // Resident pages: page number -> slot.
    std::unordered_map<int32_t, int32_t> m_slotOfPage;
    uint8_t* m_block = nullptr;
    int64_t m_blockSize = 0;
    int32_t m_rowLimit = kDefaultRowLimit;
    int32_t m_growthShift = kMinGrowthShift;
    uint8_t m_paged = 0;
    int32_t m_rowCount = 0;
    int32_t m_rowsPerPage = 0;
    int32_t m_rowSize = 0;
    HANDLE m_spillFile = INVALID_HANDLE_VALUE;
    int64_t m_spillHighWater = 0;
    DWORD m_lastError = 0;
    CString m_spillName;
    int32_t m_lastHit = -1;  // slot of the last paged hit, looked at first
    // Mapped mode: the views of the chunks (null: not mapped yet).
    bool m_mapped = false;
    bool m_mapAllowed = true;
    int64_t m_mapChunkBytes = kMapChunkBytes;
    int32_t m_chunkRows = 0;
    int64_t m_chunkStride = 0;
    std::vector<uint8_t*> m_chunks;
    // The mapped row returned last and its bytes (-1: none); views stay
    // where they are until unmapped.
    int32_t m_hotRow = -1;
    uint8_t* m_hotBytes = nullptr;
};
