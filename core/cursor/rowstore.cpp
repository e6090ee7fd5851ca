// Row store of data cursors: a growing memory block, then a page cache over
// a temporary spill file.
#include "core/cursor/rowstore.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/files/filepath.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"

CursorRowStore::CursorRowStore()
{
    Init();
}

CursorRowStore::~CursorRowStore()
{
    Reset(false);
}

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
    if (m_block)
        m_blockSize = size;
}

void CursorRowStore::FreePages()
{
    if (!m_pages)
        return;
    for (int i = 0; i < kPageCount; ++i)
        std::free(m_pages[i].buffer);
    delete[] m_pages;
    m_pages = nullptr;
}

void CursorRowStore::Reset(bool reinit)
{
    std::free(m_block);
    m_block = nullptr;
    m_blockSize = 0;
    FreePages();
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

uint8_t* CursorRowStore::GetRow(int32_t row, bool forWriting)
{
    if (row < 0 || m_rowSize <= 0)
        return nullptr;
    if (!m_paged) {
        if (row <= m_rowLimit)
            return GetMemoryRow(row);
        if (!SwitchToPaged())
            return nullptr;
    }
    return GetPagedRow(row, forWriting);
}

uint8_t* CursorRowStore::GetMemoryRow(int32_t row)
{
    if (row >= m_rowCount) {
        int64_t count = int64_t{row} + 1;
        int64_t needed = ((((count + 1) * m_rowSize) >> m_growthShift) + 1) << m_growthShift;
        if (needed > m_blockSize) {
            if (m_block && m_growthShift < kMaxGrowthShift)
                ++m_growthShift;
            auto* grown = static_cast<uint8_t*>(std::realloc(m_block, static_cast<size_t>(needed)));
            if (!grown) {
                m_lastError = ERROR_NOT_ENOUGH_MEMORY;
                return nullptr;
            }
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
    int32_t perPage = m_rowLimit / kPageCount + 1;
    size_t pageBytes = static_cast<size_t>(perPage) * static_cast<size_t>(m_rowSize);
    auto* pages = new (std::nothrow) CursorPage[kPageCount];
    if (!pages) {
        m_lastError = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    for (int i = 0; i < kPageCount; ++i) {
        CursorPage& p = pages[i];
        p.firstRow = i * perPage;
        p.rowsPerPage = perPage;
        p.rowSize = m_rowSize;
        p.dirty = 1;
        p.buffer = static_cast<uint8_t*>(std::calloc(1, pageBytes));
        if (!p.buffer) {
            for (int j = 0; j < i; ++j)
                std::free(pages[j].buffer);
            delete[] pages;
            m_lastError = ERROR_NOT_ENOUGH_MEMORY;
            return false;
        }
        // The rows of the block that fall into this page.
        int64_t first = p.firstRow;
        int64_t rows = m_rowCount - first;
        if (rows > perPage)
            rows = perPage;
        if (rows > 0 && m_block)
            std::memcpy(p.buffer, m_block + first * m_rowSize, static_cast<size_t>(rows * m_rowSize));
    }
    std::free(m_block);
    m_block = nullptr;
    m_blockSize = 0;
    m_pages = pages;
    m_rowsPerPage = perPage;
    m_paged = 1;
    m_lastHit = -1;
    return true;
}

uint8_t* CursorRowStore::GetPagedRow(int32_t row, bool forWriting)
{
    auto hit = [&](CursorPage& p) -> uint8_t* {
        if (forWriting)
            p.dirty = 1;
        return p.buffer + int64_t{row - p.firstRow} * m_rowSize;
    };
    if (m_lastHit >= 0) {
        CursorPage& p = m_pages[m_lastHit];
        if (row >= p.firstRow && row - p.firstRow < p.rowsPerPage)
            return hit(p);
    }
    uint32_t now = GetTickCount();
    int oldest = 0;
    uint32_t oldestAge = 0;
    for (int i = 0; i < kPageCount; ++i) {
        CursorPage& p = m_pages[i];
        if (row >= p.firstRow && row - p.firstRow < p.rowsPerPage) {
            m_lastHit = i;
            return hit(p);
        }
        uint32_t age = now - p.pageInTick;
        if (age >= oldestAge) {
            oldestAge = age;
            oldest = i;
        }
    }
    CursorPage& victim = m_pages[oldest];
    if (!PageIn(victim, m_rowsPerPage * (row / m_rowsPerPage)))
        return nullptr;
    victim.pageInTick = now;
    m_lastHit = oldest;
    return hit(victim);
}

bool CursorRowStore::PageIn(CursorPage& page, int32_t firstRow)
{
    if (page.dirty && !WritePage(page))
        return false;
    size_t bytes = static_cast<size_t>(page.rowsPerPage) * static_cast<size_t>(page.rowSize);
    int64_t offset = int64_t{firstRow} * page.rowSize;
    DWORD read = 0;
    if (offset < m_spillHighWater) {
        LARGE_INTEGER at;
        at.QuadPart = offset;
        if (!SetFilePointerEx(m_spillFile, at, nullptr, FILE_BEGIN) ||
            !ReadFile(m_spillFile, page.buffer, static_cast<DWORD>(bytes), &read, nullptr)) {
            // The slot now holds nothing valid: mark it empty.
            m_lastError = GetLastError();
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
    return true;
}

bool CursorRowStore::OpenSpillFile()
{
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
    int64_t offset = int64_t{page.firstRow} * page.rowSize;
    size_t bytes = static_cast<size_t>(page.rowsPerPage) * static_cast<size_t>(page.rowSize);
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD written = 0;
    if (!SetFilePointerEx(m_spillFile, at, nullptr, FILE_BEGIN) ||
        !WriteFile(m_spillFile, page.buffer, static_cast<DWORD>(bytes), &written, nullptr) || written != bytes) {
        m_lastError = GetLastError();
        return false;
    }
    page.dirty = 0;
    if (offset + static_cast<int64_t>(bytes) > m_spillHighWater)
        m_spillHighWater = offset + static_cast<int64_t>(bytes);
    return true;
}
