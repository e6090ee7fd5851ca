// Row store of data cursors: a growing memory block, then a page cache over
// a temporary spill file.
#include "core/cursor/rowstore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/files/filepath.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/filemap.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/trynew.h"
#include "platform/kernel/winerror.h"

// Hands out pointers to fixed-size rows by number and moves the rows to a temporary file once a
// row above the limit is asked for. GetRowSlow chooses the storage: first one zeroed block, then
// either mapped chunks of the file or, if mapping is not allowed or fails, a page cache that
// evicts the page unused longest. The move goes one way until Reset. A row size must be set after
// Init before any row can be fetched. Returned pointers are short-lived, as growing the block or
// evicting a page can invalidate them.
CursorRowStore::CursorRowStore()
{
    Init();
}

CursorRowStore::~CursorRowStore()
{
    Reset(false);
}

// Overwrites the pointers without freeing them, so it may run only on a new store or after Reset
// has released everything.
void CursorRowStore::Init()
{
    m_pages = nullptr;
    m_block = nullptr;
    m_blockSize = 0;
    m_rowLimit = kDefaultRowLimit;
    m_growthShift = kMinGrowthShift;
    m_paged = 0;
    m_rowCount = 0;
    m_rowsPerPage = 0;
    m_rowSize = 0;
    m_spillFile = INVALID_HANDLE_VALUE;
    m_spillHighWater = 0;
    m_lastHit = -1;
    m_spillName.Empty();
    int64_t size = int64_t{1} << m_growthShift;
    m_block = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(size)));
    // If the allocation fails, the size stays 0 and GetMemoryRow tries again, since realloc of a
    // null pointer allocates.
    if (m_block)
        m_blockSize = size;
}

// The page buffers are slices of the single m_pageMemory allocation, so they are freed with it and
// not page by page.
void CursorRowStore::FreePages()
{
    delete[] m_pages;
    m_pages = nullptr;
    std::free(m_pageMemory);
    m_pageMemory = nullptr;
    m_pageCount = 0;
    m_newest = -1;
    m_oldest = -1;
    m_slotOfPage.clear();
}

void CursorRowStore::UnmapChunks()
{
    // Entries are null for chunks that were skipped and never mapped.
    for (uint8_t* view : m_chunks)
        if (view)
            UnmapViewOfFile(view);
    m_chunks.clear();
    // The hot pointer leads into one of the views just unmapped and must go with them.
    m_hotRow = -1;
    m_hotBytes = nullptr;
    m_mapped = false;
    m_chunkRows = 0;
    m_chunkStride = 0;
}

// Releases the block, the pages, the views and the file, whichever are in use. Without reinit no
// new block is allocated, as the destructor needs.
void CursorRowStore::Reset(bool reinit)
{
    std::free(m_block);
    m_block = nullptr;
    m_blockSize = 0;
    FreePages();
    UnmapChunks();
    if (m_spillFile != INVALID_HANDLE_VALUE) {
        // Opened with delete-on-close: closing removes the file.
        CloseHandle(m_spillFile);
        m_spillFile = INVALID_HANDLE_VALUE;
    }
    m_paged = 0;
    m_rowCount = 0;
    m_spillHighWater = 0;
    m_lastHit = -1;
    if (reinit)
        Init();
}

uint8_t* CursorRowStore::GetRowSlow(int32_t row, bool forWriting)
{
    if (row < 0 || m_rowSize <= 0)
        return nullptr;
    if (!m_paged) {
        // The limit itself still belongs to the block, which can thus hold one row more than
        // m_rowLimit.
        if (row <= m_rowLimit)
            return GetMemoryRow(row);
        // A failed switch to mapping leaves the block untouched, so the page cache can still take
        // over its rows.
        if (!(m_mapAllowed && SwitchToMapped()) && !SwitchToPaged())
            return nullptr;
    }
    return m_mapped ? GetMappedRow(row) : GetPagedRow(row, forWriting);
}

// With 1000 rows to a chunk, row 2500 is row 500 of chunk 2. Chunks are mapped when first used and
// stay mapped until UnmapChunks. Writes need no mark here, because the view is the file's own
// memory.
uint8_t* CursorRowStore::GetMappedRow(int32_t row)
{
    const size_t chunk = static_cast<size_t>(row / m_chunkRows);
    uint8_t* base = chunk < m_chunks.size() ? m_chunks[chunk] : nullptr;
    if (!base && !(base = MapChunk(chunk)))
        return nullptr;
    const int64_t end = static_cast<int64_t>(chunk) * m_chunkStride + int64_t{row % m_chunkRows + 1} * m_rowSize;
    if (end > m_spillHighWater)
        m_spillHighWater = end;
    m_hotRow = row;
    m_hotBytes = base + int64_t{row % m_chunkRows} * m_rowSize;
    return m_hotBytes;
}

uint8_t* CursorRowStore::MapChunk(size_t chunk)
{
    // The file grows to hold the chunk; its space is taken now, so that a
    // full disk fails here instead of at a later write into the view.
    const uint64_t offset = static_cast<uint64_t>(chunk) * static_cast<uint64_t>(m_chunkStride);
    const uint64_t size = offset + static_cast<uint64_t>(m_chunkStride);
    HANDLE mapping = CreateFileMappingA(m_spillFile, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                                        static_cast<DWORD>(size), nullptr);
    if (!mapping) {
        m_lastError = GetLastError();
        return nullptr;
    }
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, static_cast<DWORD>(offset >> 32),
                                                     static_cast<DWORD>(offset), static_cast<SIZE_T>(m_chunkStride)));
    // The error is fetched before CloseHandle, which could replace it.
    if (!view)
        m_lastError = GetLastError();
    // The view keeps the mapping alive, so its handle is not needed any longer.
    CloseHandle(mapping);
    if (!view)
        return nullptr;
    if (m_chunkStride % kBigPageBytes == 0)
        PreferBigPagesForView(view, static_cast<SIZE_T>(m_chunkStride));
    if (chunk >= m_chunks.size())
        m_chunks.resize(chunk + 1, nullptr);
    m_chunks[chunk] = view;
    return view;
}

bool CursorRowStore::SwitchToMapped()
{
    if (!OpenSpillFile())
        return false;
    // Chunks hold whole rows, at least one, so that no row crosses from one view into the next.
    m_chunkRows = static_cast<int32_t>(std::max<int64_t>(1, m_mapChunkBytes / m_rowSize));
    // Large chunks start on big-page boundaries of the file, so that the
    // kernel may map them with 2 MB pages: a random read then seldom misses
    // the TLB. Small ones need only the mapping granularity.
    const int64_t bytes = int64_t{m_chunkRows} * m_rowSize;
    const int64_t granularity = bytes >= kBigPageChunkBytes ? kBigPageBytes : int64_t{kAllocationGranularity};
    // A view must start at a multiple of the granularity. 150000 bytes with a granularity of 65536
    // give a stride of 196608; the bytes between the rows' end and the stride stay unused.
    m_chunkStride = (bytes + granularity - 1) / granularity * granularity;
    m_mapped = true;
    // The rows of the block move into the file.
    for (int32_t first = 0; first < m_rowCount; first += m_chunkRows) {
        uint8_t* view = MapChunk(static_cast<size_t>(first / m_chunkRows));
        if (!view) {
            UnmapChunks();
            return false;
        }
        const int64_t rows = std::min<int64_t>(m_chunkRows, m_rowCount - first);
        // Written through the file rather than copied into the fresh view:
        // the copy would take a page fault for every page of the block.
        const int64_t offset = int64_t{first / m_chunkRows} * m_chunkStride;
        const auto bytes = static_cast<DWORD>(rows * m_rowSize);
        // The file is not opened for overlapped work, so the call waits for the write and the
        // structure only carries the position.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!WriteFile(m_spillFile, m_block + int64_t{first} * m_rowSize, bytes, &written, &at) || written != bytes) {
            m_lastError = GetLastError();
            UnmapChunks();
            return false;
        }
    }
    if (m_rowCount > 0) {
        const int32_t last = m_rowCount - 1;
        // With 2500 rows and 1000 to a chunk this is two strides plus 500 rows.
        m_spillHighWater = int64_t{last / m_chunkRows} * m_chunkStride + int64_t{last % m_chunkRows + 1} * m_rowSize;
    }
    // Freed only now that every row is in the file; each failure above leaves the block as it was.
    std::free(m_block);
    m_block = nullptr;
    m_blockSize = 0;
    // m_paged says only that the rows have left the block; m_mapped tells which of the two file
    // forms holds them.
    m_paged = 1;
    return true;
}

uint8_t* CursorRowStore::GetMemoryRow(int32_t row)
{
    if (row >= m_rowCount) {
        int64_t count = int64_t{row} + 1;
        // Reserves one row more than needed and rounds up past the next step. For row 999 at 100
        // bytes and a shift of 16, 100100 bytes become 131072.
        int64_t needed = ((((count + 1) * m_rowSize) >> m_growthShift) + 1) << m_growthShift;
        if (needed > m_blockSize) {
            if (m_block && m_growthShift < kMaxGrowthShift)
                ++m_growthShift;
            auto* grown = static_cast<uint8_t*>(std::realloc(m_block, static_cast<size_t>(needed)));
            if (!grown) {
                m_lastError = ERROR_NOT_ENOUGH_MEMORY;
                return nullptr;
            }
            // New rows must read as zero, and realloc does not clear what it adds.
            std::memset(grown + m_blockSize, 0, static_cast<size_t>(needed - m_blockSize));
            m_block = grown;
            m_blockSize = needed;
        }
        m_rowCount = static_cast<int32_t>(count);
    }
    return m_block + int64_t{row} * m_rowSize;
}

void CursorRowStore::ShrinkToFit()
{
    if (m_paged || m_rowSize <= 0)
        return;
    // One spare row is kept, which also prevents a realloc to size 0 when the store is empty.
    int64_t size = (int64_t{m_rowCount} + 1) * m_rowSize;
    auto* shrunk = static_cast<uint8_t*>(std::realloc(m_block, static_cast<size_t>(size)));
    if (!shrunk)
        return;  // the larger block stays usable
    if (size > m_blockSize)
        std::memset(shrunk + m_blockSize, 0, static_cast<size_t>(size - m_blockSize));
    m_block = shrunk;
    m_blockSize = size;
}

bool CursorRowStore::SwitchToPaged()
{
    // The rows the pages hold: as many as the block held at its limit.
    const int64_t resident = int64_t{kResidentParts} * (m_rowLimit / kResidentParts + 1);
    int64_t perPage = kPageBytes / m_rowSize;
    // Wide pages are cut down so that there are enough of them for eviction to be useful.
    if (perPage > resident / kMinPages)
        perPage = resident / kMinPages;
    if (perPage < 1)
        perPage = 1;
    const int64_t count = (resident + perPage - 1) / perPage;
    const size_t pageBytes = static_cast<size_t>(perPage) * static_cast<size_t>(m_rowSize);
    auto* pages = TryNewArray<CursorPage>(static_cast<size_t>(count));
    auto* memory = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(count), pageBytes));
    if (!pages || !memory) {
        delete[] pages;
        std::free(memory);
        m_lastError = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    m_slotOfPage.reserve(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        CursorPage& p = pages[i];
        p.firstRow = static_cast<int32_t>(i * perPage);
        p.rowsPerPage = static_cast<int32_t>(perPage);
        p.rowSize = m_rowSize;
        p.buffer = memory + static_cast<size_t>(i) * pageBytes;
        // Page i is in slot i; the last page is the one used last.
        p.older = i - 1;
        p.newer = i + 1 < count ? i + 1 : -1;
        m_slotOfPage.emplace(i, i);
        // The rows of the block that fall into this page.
        const int64_t first = p.firstRow;
        int64_t rows = m_rowCount - first;
        if (rows > perPage)
            rows = perPage;
        if (rows > 0 && m_block) {
            std::memcpy(p.buffer, m_block + first * m_rowSize, static_cast<size_t>(rows * m_rowSize));
            // The file has no copy of these rows yet, so they must be written before the slot is
            // reused.
            p.dirty = 1;
        }
    }
    std::free(m_block);
    m_block = nullptr;
    m_blockSize = 0;
    m_pages = pages;
    m_pageMemory = memory;
    m_pageCount = static_cast<int32_t>(count);
    m_oldest = 0;
    m_newest = m_pageCount - 1;
    m_rowsPerPage = static_cast<int32_t>(perPage);
    m_paged = 1;
    m_lastHit = -1;
    return true;
}

// Moves a slot to the newest end of a list linked by slot numbers, with -1 at both ends. Touching
// 0 in the list 0, 1, 2 gives 1, 2, 0 and makes 1 the next to be evicted.
void CursorRowStore::Touch(int32_t slot)
{
    if (slot == m_newest)
        return;
    CursorPage& p = m_pages[slot];
    // Unlink (it has a newer neighbour: it is not the newest).
    m_pages[p.newer].older = p.older;
    if (p.older >= 0)
        m_pages[p.older].newer = p.newer;
    else
        m_oldest = p.newer;
    // Link in as the newest.
    p.older = m_newest;
    p.newer = -1;
    m_pages[m_newest].newer = slot;
    m_newest = slot;
}

// The pointer is good only until the page is evicted. A caller that changes the row must pass
// forWriting, or the change is lost when the slot is reused.
uint8_t* CursorRowStore::GetPagedRow(int32_t row, bool forWriting)
{
    auto hit = [&](int32_t slot) -> uint8_t* {
        CursorPage& p = m_pages[slot];
        if (forWriting)
            p.dirty = 1;
        return p.buffer + int64_t{row - p.firstRow} * m_rowSize;
    };
    // The last slot hit is already the newest, so this shortcut needs no Touch.
    if (m_lastHit >= 0) {
        const CursorPage& p = m_pages[m_lastHit];
        if (row >= p.firstRow && row - p.firstRow < p.rowsPerPage)
            return hit(m_lastHit);
    }
    const int32_t page = row / m_rowsPerPage;
    const auto found = m_slotOfPage.find(page);
    if (found != m_slotOfPage.end()) {
        m_lastHit = found->second;
        Touch(m_lastHit);
        return hit(m_lastHit);
    }
    const int32_t victim = m_oldest;
    if (!PageIn(victim, page * m_rowsPerPage))
        return nullptr;
    Touch(victim);
    m_lastHit = victim;
    return hit(victim);
}

bool CursorRowStore::PageIn(int32_t slot, int32_t firstRow)
{
    CursorPage& page = m_pages[slot];
    // Written before anything else changes: if the write fails, the slot still holds its old page
    // intact.
    if (page.dirty && !WritePage(page))
        return false;
    // The slot gives up its page (written out, or never changed).
    if (page.firstRow >= 0)
        m_slotOfPage.erase(page.firstRow / page.rowsPerPage);
    if (m_lastHit == slot)
        m_lastHit = -1;
    const size_t bytes = static_cast<size_t>(page.rowsPerPage) * static_cast<size_t>(page.rowSize);
    const int64_t offset = int64_t{firstRow} * page.rowSize;
    DWORD read = 0;
    // Nothing was ever written at or beyond the high-water mark, so such a page is just cleared.
    if (offset < m_spillHighWater) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        if (!ReadFile(m_spillFile, page.buffer, static_cast<DWORD>(bytes), &read, &at)) {
            // The slot now holds nothing valid: mark it empty.
            m_lastError = GetLastError();
            // With 100 rows to a page this is -101, so even row 0 lies outside the page and cannot
            // hit the slot.
            page.firstRow = -page.rowsPerPage - 1;
            page.dirty = 0;
            return false;
        }
    }
    // Bytes the file does not have read as zero.
    if (read < bytes)
        std::memset(page.buffer + read, 0, bytes - read);
    page.dirty = 0;
    page.firstRow = firstRow;
    m_slotOfPage[firstRow / page.rowsPerPage] = slot;
    return true;
}

bool CursorRowStore::OpenSpillFile()
{
    // Opened on first need and then kept, so a file left from a failed switch to mapping serves
    // the page cache too.
    if (m_spillFile != INVALID_HANDLE_VALUE)
        return true;
    m_spillName = MakeTempFileName();
    m_spillFile = CreateFileA(m_spillName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (m_spillFile == INVALID_HANDLE_VALUE) {
        m_lastError = GetLastError();
        return false;
    }
    return true;
}

bool CursorRowStore::WritePage(CursorPage& page)
{
    if (!OpenSpillFile())
        return false;
    // Pages lie in the file in row order without gaps: at 64 bytes a row and 100 rows a page, the
    // page from row 300 starts at byte 19200.
    const int64_t offset = int64_t{page.firstRow} * page.rowSize;
    const size_t bytes = static_cast<size_t>(page.rowsPerPage) * static_cast<size_t>(page.rowSize);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    if (!WriteFile(m_spillFile, page.buffer, static_cast<DWORD>(bytes), &written, &at) || written != bytes) {
        m_lastError = GetLastError();
        return false;
    }
    // Cleared only after a complete write, so that a failed one is tried again at the next
    // eviction.
    page.dirty = 0;
    if (offset + static_cast<int64_t>(bytes) > m_spillHighWater)
        m_spillHighWater = offset + static_cast<int64_t>(bytes);
    return true;
}
