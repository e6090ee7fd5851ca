// Interface identifiers, task memory and the stream on global memory.
#include "platform/kernel/stream.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/trynew.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

void* CoTaskMemAlloc(size_t n)
{
    // malloc(0) may return null, which a caller would take for lack of memory.
    return std::malloc(n ? n : 1);
}

void CoTaskMemFree(void* block)
{
    std::free(block);
}

namespace {

// The data shared by a stream and its clones.
struct SharedBlock {
    // Guards the block's bytes, size and regions, and also the position of each stream on it. It
    // is not recursive, so a method holding it must not call another that takes it.
    std::mutex lock;
    HGLOBAL handle = nullptr;
    uint64_t size = 0;
    bool deleteOnRelease = false;
    struct Region {
        uint64_t offset;
        uint64_t n;
        DWORD type;
    };
    std::vector<Region> regions;

    ~SharedBlock()
    {
        if (deleteOnRelease && handle)
            GlobalFree(handle);
    }
};

class HGlobalStream final : public CRefCounted<IStream> {
public:
    explicit HGlobalStream(std::shared_ptr<SharedBlock> block) : m_block(std::move(block)) {}

    // IID_IUnknown is missing because QueryInterface in the base class accepts it itself.
    bool Answers(REFIID iid) const override { return iid == IID_ISequentialStream || iid == IID_IStream; }

    HRESULT Read(void* buffer, ULONG n, ULONG* read) override
    {
        if (read)
            *read = 0;
        if (!buffer && n)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(m_block->lock);
        // A position past the end counts as nothing left instead of wrapping below zero. With size
        // 100, position 96 and n 10, count becomes 4; the result is still S_OK, so callers must
        // look at the count read.
        uint64_t available = m_position < m_block->size ? m_block->size - m_position : 0;
        ULONG count = available < n ? static_cast<ULONG>(available) : n;
        if (count) {
            auto* data = static_cast<const char*>(GlobalLock(m_block->handle));
            if (!data)
                return E_FAIL;
            std::memcpy(buffer, data + m_position, count);
            GlobalUnlock(m_block->handle);
            m_position += count;
        }
        if (read)
            *read = count;
        return S_OK;
    }

    HRESULT Write(const void* data, ULONG n, ULONG* written) override
    {
        if (written)
            *written = 0;
        if (!data && n)
            return STG_E_INVALIDPOINTER;
        // An empty write returns before the resize, so it does not extend the stream even when the
        // position lies past the end.
        if (!n)
            return S_OK;
        std::lock_guard<std::mutex> guard(m_block->lock);
        uint64_t end = m_position + n;
        // Growing comes before the copy and before the position moves, so a failed resize leaves
        // size and position as they were.
        if (end > m_block->size && !Resize(end))
            return STG_E_MEDIUMFULL;
        auto* target = static_cast<char*>(GlobalLock(m_block->handle));
        if (!target)
            return E_FAIL;
        std::memcpy(target + m_position, data, n);
        GlobalUnlock(m_block->handle);
        m_position = end;
        if (written)
            *written = n;
        return S_OK;
    }

    // Positions past the end are allowed: reads there give 0 bytes and a write grows the stream.
    // With size 10, STREAM_SEEK_END and a move of -4 give 6. A refused move leaves the position
    // unchanged.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        std::lock_guard<std::mutex> guard(m_block->lock);
        int64_t base;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(m_position); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(m_block->size); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        int64_t target = base + move.QuadPart;
        if (target < 0 || (move.QuadPart > 0 && target < base))
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<uint64_t>(target);
        if (newPosition)
            newPosition->QuadPart = m_position;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        std::lock_guard<std::mutex> guard(m_block->lock);
        if (size.QuadPart == m_block->size)
            return S_OK;
        return Resize(size.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
    }

    // Copies through a local buffer until n bytes or the end of this stream; n 10000 takes pieces
    // of 4096, 4096 and 1808. Read has released the block lock before target->Write runs, so
    // target may be a clone on the same block without a deadlock.
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER n, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override
    {
        if (!target)
            return STG_E_INVALIDPOINTER;
        uint64_t total = 0, totalWritten = 0;
        char chunk[4096];
        HRESULT hr = S_OK;
        while (total < n.QuadPart) {
            uint64_t want = n.QuadPart - total;
            ULONG got = 0;
            hr = Read(chunk, want < sizeof chunk ? static_cast<ULONG>(want) : sizeof chunk, &got);
            if (FAILED(hr) || got == 0)
                break;
            total += got;
            ULONG put = 0;
            hr = target->Write(chunk, got, &put);
            totalWritten += put;
            if (FAILED(hr))
                break;
        }
        if (read)
            read->QuadPart = total;
        if (written)
            written->QuadPart = totalWritten;
        return hr;
    }

    // Writes reach the block at once, so nothing is pending for Commit to store or Revert to undo.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }

    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER n, DWORD lockType) override
    {
        if (lockType != LOCK_EXCLUSIVE && lockType != LOCK_WRITE)
            return STG_E_INVALIDFUNCTION;
        std::lock_guard<std::mutex> guard(m_block->lock);
        // Regions are half open: with 0 to 10 held, offset 8 and length 4 collide (8 < 10 and 0 <
        // 12), while offset 10 does not. The list is shared, so a clone's lock collides as well.
        for (const auto& r : m_block->regions)
            if (offset.QuadPart < r.offset + r.n && r.offset < offset.QuadPart + n.QuadPart)
                return STG_E_LOCKVIOLATION;
        m_block->regions.push_back({offset.QuadPart, n.QuadPart, lockType});
        return S_OK;
    }

    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER n, DWORD lockType) override
    {
        std::lock_guard<std::mutex> guard(m_block->lock);
        auto& regions = m_block->regions;
        for (auto it = regions.begin(); it != regions.end(); ++it) {
            // Offset, length and type must all match a held lock; part of a region cannot be
            // released.
            if (it->offset == offset.QuadPart && it->n == n.QuadPart && it->type == lockType) {
                regions.erase(it);
                return S_OK;
            }
        }
        return STG_E_LOCKVIOLATION;
    }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        // Leaves the name pointer null and the times zero, since the stream keeps neither.
        std::memset(stat, 0, sizeof *stat);
        std::lock_guard<std::mutex> guard(m_block->lock);
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_block->size;
        stat->grfLocksSupported = LOCK_EXCLUSIVE | LOCK_WRITE;
        return S_OK;
    }

    HRESULT Clone(IStream** stream) override
    {
        if (!stream)
            return STG_E_INVALIDPOINTER;
        auto* clone = TryNew<HGlobalStream>(m_block);
        *stream = clone;
        if (!clone)
            return E_OUTOFMEMORY;
        std::lock_guard<std::mutex> guard(m_block->lock);
        clone->m_position = m_position;
        return S_OK;
    }

    HGLOBAL GetHandle() const { return m_block->handle; }

private:
    // Private, so streams end through Release, which deletes them through the base class's virtual
    // destructor.
    ~HGlobalStream() = default;

    // Block lock held. The block keeps at least the new size.
    bool Resize(uint64_t size)
    {
        if (size > SIZE_MAX)
            return false;
        // The block is only ever enlarged; shrinking just lowers size. GMEM_ZEROINIT asks for
        // zeros in the added part, which covers the gap left by a write past the end.
        if (size > GlobalSize(m_block->handle) &&
            !GlobalReAlloc(m_block->handle, static_cast<SIZE_T>(size), GMEM_MOVEABLE | GMEM_ZEROINIT))
            return false;
        m_block->size = size;
        return true;
    }

    std::shared_ptr<SharedBlock> m_block;
    uint64_t m_position = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL handle, BOOL deleteOnRelease, IStream** stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    std::shared_ptr<SharedBlock> block(TryNew<SharedBlock>());
    if (!block)
        return E_OUTOFMEMORY;
    if (handle && GlobalFlags(handle) == GMEM_INVALID_HANDLE)
        return E_INVALIDARG;
    // The stream is made before the block takes the handle: a failure
    // leaves the caller's block with the caller, never freed.
    auto* s = TryNew<HGlobalStream>(block);
    if (!s)
        return E_OUTOFMEMORY;
    if (handle) {
        block->size = GlobalSize(handle);
    } else {
        // Starts with zero bytes; Write and SetSize enlarge it through Resize.
        handle = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!handle) {
            // Drops the initial count of 1, which deletes the stream; the block still has a null
            // handle, so its destructor frees nothing.
            s->Release();
            return E_OUTOFMEMORY;
        }
    }
    block->handle = handle;
    block->deleteOnRelease = deleteOnRelease != 0;
    *stream = s;
    return S_OK;
}

HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* handle)
{
    if (!handle)
        return E_INVALIDARG;
    *handle = nullptr;
    // A null stream or one of another class gives a null result and is refused. The handle handed
    // out still belongs to the stream's block: with deleteOnRelease it is invalid after the last
    // release.
    auto* s = dynamic_cast<HGlobalStream*>(stream);
    if (!s)
        return E_INVALIDARG;
    *handle = s->GetHandle();
    return S_OK;
}
