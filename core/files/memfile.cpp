// Memory, shared-memory and stream files.
#include "core/files/memfile.h"

#include <cstring>

#include "core/files/filepath.h"
#include "core/text/alloc.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/trynew.h"

// Keeps file contents in memory or behind an IStream while callers use the CFile calls. Memory
// files hold a position, a file size and a buffer size side by side; Write, Seek, SetLength and
// the buffer windows call GrowFile when they need room, and GrowFile gets it through the virtual
// Alloc. The shared variant replaces only where the block comes from, so the same logic then runs
// on a locked global block. The stream variant keeps no data or position of its own: it forwards
// to the stream and turns failed HRESULTs into 0, -1 or false. An ownership flag decides whether
// its destructor closes the stream.
CG_IMPLEMENT_DYNAMIC(CMemFile, CFile)
CG_IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)
CG_IMPLEMENT_DYNAMIC(COleStreamFile, CFile)

// ---- CMemFile ----

CMemFile::CMemFile(uint32_t growBy) : m_growBy(growBy) {}

// Virtual calls made from here no longer reach a derived class, so the block goes to
// CMemFile::Free. A derived class with its own Free must therefore close in its own destructor, as
// CSharedFile does.
CMemFile::~CMemFile()
{
    if (m_buffer)
        CMemFile::Close();
}

int32_t CMemFile::GetPosition()
{
    return static_cast<int32_t>(m_position);
}

int32_t CMemFile::GetLength()
{
    return static_cast<int32_t>(m_fileSize);
}

uint8_t* CMemFile::Alloc(uint8_t* block, uint32_t n)
{
    return static_cast<uint8_t*>(MemRealloc(block, n, false));
}

void CMemFile::Memcpy(uint8_t* destination, const uint8_t* source, uint32_t n)
{
    std::memcpy(destination, source, n);
}

void CMemFile::Free(uint8_t* block)
{
    MemRealloc(block, 0, false);
}

// Reports nothing: callers compare m_bufferSize with their need afterwards. The new size is stored
// only once Alloc has succeeded, so a failed growth leaves buffer and sizes matching.
void CMemFile::GrowFile(uint32_t n)
{
    if (m_bufferSize >= n || m_growBy == 0)
        return;
    uint64_t size = m_bufferSize;
    if (m_growBy == 1) {
        size = n;
    } else {
        // Rounds the shortfall up to whole steps. With an empty buffer, step 1024 and n = 1500,
        // (1500 + 1023) / 1024 = 2 steps, giving 2048 bytes. The sum is 64-bit because rounding up
        // near 4 GB can pass UINT32_MAX, which is refused below.
        uint64_t steps = (uint64_t{n} - size + m_growBy - 1) / m_growBy;
        size += steps * m_growBy;
    }
    if (size > UINT32_MAX)
        return;
    uint8_t* block = Alloc(m_buffer, static_cast<uint32_t>(size));
    if (!block)
        return;
    m_buffer = block;
    m_bufferSize = static_cast<uint32_t>(size);
}

uint32_t CMemFile::Read(void* buffer, uint32_t n)
{
    // The position may lie past the file size after a Seek; testing it here also keeps the
    // subtraction below from wrapping.
    if (n == 0 || !m_buffer || !buffer || m_position >= m_fileSize)
        return 0;
    uint32_t count = m_fileSize - m_position < n ? m_fileSize - m_position : n;
    Memcpy(static_cast<uint8_t*>(buffer), m_buffer + m_position, count);
    m_position += count;
    return count;
}

uint32_t CMemFile::Write(const void* data, uint32_t n)
{
    if (n == 0 || !data)
        return 0;
    // Added in 64 bits, so that a write ending beyond 4 GB is refused instead of wrapping to a
    // small offset.
    uint64_t end = uint64_t{m_position} + n;
    if (end > UINT32_MAX)
        return 0;
    if (end > m_bufferSize)
        GrowFile(static_cast<uint32_t>(end));
    if (end > m_bufferSize || !m_buffer)
        return 0;
    Memcpy(m_buffer + m_position, static_cast<const uint8_t*>(data), n);
    m_position = static_cast<uint32_t>(end);
    // Overwriting inside the file leaves its size alone; only a write ending past it extends it.
    if (m_position > m_fileSize)
        m_fileSize = m_position;
    return n;
}

uint32_t CMemFile::Seek(int32_t offset, uint32_t origin)
{
    int64_t base;
    switch (origin) {
    case begin: base = 0; break;
    case current: base = m_position; break;
    case end: base = m_fileSize; break;
    default: return m_position;
    }
    int64_t target = base + offset;
    if (target < 0 || target > UINT32_MAX)
        return m_position;
    // The outcome of growing is not checked: the position moves even when the buffer stays small.
    // A later Read there returns 0, and Write tries to grow again.
    if (target > m_bufferSize)
        GrowFile(static_cast<uint32_t>(target));
    m_position = static_cast<uint32_t>(target);
    return m_position;
}

bool CMemFile::SetLength(uint32_t n)
{
    if (n > m_bufferSize)
        GrowFile(n);
    if (n > m_bufferSize)
        return false;
    m_fileSize = n;
    if (m_position > n)
        m_position = n;
    return true;
}

// Clearing m_growBy means a closed file cannot grow again unless the step is restored, as
// SetHandle does. With m_autoDelete off the buffer is only forgotten, and freeing it is left to
// whoever holds it.
void CMemFile::Close()
{
    m_position = 0;
    m_bufferSize = 0;
    m_fileSize = 0;
    m_growBy = 0;
    if (m_buffer && m_autoDelete)
        Free(m_buffer);
    m_buffer = nullptr;
}

uint32_t CMemFile::GetBufferPointer(unsigned kind, uint32_t n, void** beginOut, void** endOut)
{
    if (beginOut)
        *beginOut = nullptr;
    if (endOut)
        *endOut = nullptr;
    uint64_t wanted = uint64_t{m_position} + n;
    switch (kind) {
    case bufferCheck: return m_growBy != 0 ? 1 : 0;
    case bufferCommit: {
        if (wanted > UINT32_MAX)
            return 0;
        if (wanted > m_bufferSize)
            GrowFile(static_cast<uint32_t>(wanted));
        if (wanted > m_bufferSize)
            return 0;
        // Writing into a window is a two-step job: bufferWrite hands out the memory without moving
        // the position, and this commit then moves it and extends the file size.
        m_position = static_cast<uint32_t>(wanted);
        if (m_position > m_fileSize)
            m_fileSize = m_position;
        return n;
    }
    case bufferWrite: {
        if (wanted > UINT32_MAX)
            wanted = UINT32_MAX;
        if (wanted > m_bufferSize)
            GrowFile(static_cast<uint32_t>(wanted));
        if (!m_buffer || m_position >= m_bufferSize)
            return 0;
        // The window shrinks to what the buffer has when growth fails: at position 1000 with a
        // 1024-byte buffer that cannot grow, a request for 100 bytes gets 24.
        uint32_t last = wanted < m_bufferSize ? static_cast<uint32_t>(wanted) : m_bufferSize;
        if (beginOut)
            *beginOut = m_buffer + m_position;
        if (endOut)
            *endOut = m_buffer + last;
        return last - m_position;
    }
    case bufferRead: {
        if (!m_buffer || m_position >= m_fileSize)
            return 0;
        // Cut at the file size, not the buffer size, so that spare room in the buffer is not
        // handed out as data.
        uint32_t last = (n == UINT32_MAX || wanted > m_fileSize) ? m_fileSize : static_cast<uint32_t>(wanted);
        if (beginOut)
            *beginOut = m_buffer + m_position;
        if (endOut)
            *endOut = m_buffer + last;
        uint32_t size = last - m_position;
        m_position = last;
        return size;
    }
    default: return 0;
    }
}

// ---- CSharedFile ----

CSharedFile::CSharedFile(uint32_t allocFlags, uint32_t growBy) : CMemFile(growBy), m_allocFlags(allocFlags) {}

// Closes while the object is still a CSharedFile, so that Close reaches the Free that unlocks and
// releases the handle. It leaves m_buffer null, and the base destructor then has nothing to do.
CSharedFile::~CSharedFile()
{
    if (m_buffer)
        Close();
}

// GrowFile comes here for the first block and for later growth alike; an existing handle turns the
// call into a resize. The block argument is unused because the handle identifies the memory.
uint8_t* CSharedFile::Alloc(uint8_t* block, uint32_t n)
{
    if (m_handle)
        return Realloc(block, n);
    HGLOBAL handle = GlobalAlloc(m_allocFlags, n);
    if (!handle)
        return nullptr;
    auto* data = static_cast<uint8_t*>(GlobalLock(handle));
    if (!data) {
        GlobalFree(handle);
        return nullptr;
    }
    m_handle = handle;
    return data;
}

uint8_t* CSharedFile::Realloc(uint8_t* /*block*/, uint32_t n)
{
    if (!m_mayGrow || !m_handle)
        return nullptr;
    // A locked block may not be moved, so the lock is dropped for the resize. The data address can
    // change, which is why it is fetched again.
    GlobalUnlock(m_handle);
    HGLOBAL handle = GlobalReAlloc(m_handle, n, m_allocFlags);
    // On failure the old block stays: lock it again, so that the buffer
    // pointer the file holds stays valid.
    auto* data = static_cast<uint8_t*>(GlobalLock(m_handle));
    return handle ? data : nullptr;
}

void CSharedFile::Free(uint8_t* /*block*/)
{
    if (!m_handle)
        return;
    GlobalUnlock(m_handle);
    GlobalFree(m_handle);
    m_handle = nullptr;
}

void CSharedFile::SetHandle(HGLOBAL handle, bool mayGrow)
{
    if (!handle)
        return;
    // Locked before the current block is given up, so a handle that cannot be locked leaves the
    // file as it was.
    auto* data = static_cast<uint8_t*>(GlobalLock(handle));
    if (!data)
        return;
    if (m_buffer) {
        uint32_t growBy = m_growBy;  // closing would stop the file growing
        Close();
        m_growBy = growBy;
    }
    // GlobalSize can report more than was asked for at allocation, so the file size may exceed the
    // data the block's creator put in.
    SIZE_T size = GlobalSize(handle);
    m_handle = handle;
    m_buffer = data;
    m_bufferSize = m_fileSize = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    m_position = 0;
    m_mayGrow = mayGrow;
}

HGLOBAL CSharedFile::Detach()
{
    HGLOBAL handle = m_handle;
    if (handle)
        GlobalUnlock(handle);
    m_handle = nullptr;
    m_buffer = nullptr;
    m_bufferSize = 0;
    m_fileSize = 0;
    m_position = 0;
    return handle;
}

// ---- COleStreamFile ----

COleStreamFile::COleStreamFile(IStream* stream) : m_stream(stream)
{
    SetNameFromStream();
}

COleStreamFile::~COleStreamFile()
{
    if (m_stream && m_ownsStream)
        Close();
}

// Asks the stream for its name and leaves m_name empty when there is none. Stat allocates the
// name, so it is copied and then freed with CoTaskMemFree.
void COleStreamFile::SetNameFromStream()
{
    m_name.Empty();
    if (!m_stream)
        return;
    STATSTG st{};
    if (FAILED(m_stream->Stat(&st, STATFLAG_DEFAULT)) || !st.pwcsName)
        return;
    CString name(st.pwcsName);
    CoTaskMemFree(st.pwcsName);
    if (name.GetLength() < MAX_PATH) {
        char full[MAX_PATH] = {};
        // The result can be ignored: on failure the buffer still holds the name as given. The
        // length test above leaves room for the terminating zero.
        GetFullPathCaseCorrect(full, name);
        m_name = full;
    } else {
        m_name = name;
    }
}

// Does not look at m_ownsStream; the destructor and CreateMemoryStream test it before they call
// Close.
void COleStreamFile::ReleaseStream()
{
    ReleaseInterface(&m_stream);
    m_ownsStream = false;
    m_name.Empty();
}

void COleStreamFile::Attach(IStream* stream)
{
    m_stream = stream;
    m_ownsStream = false;
    SetNameFromStream();
}

// Nothing is committed or released, so a reference the object owned passes to the caller.
IStream* COleStreamFile::Detach()
{
    IStream* stream = m_stream;
    m_stream = nullptr;
    m_ownsStream = false;
    m_name.Empty();
    return stream;
}

bool COleStreamFile::CreateMemoryStream(CFileException* error)
{
    IStream* stream = nullptr;
    // The new stream is made first, so a failure leaves the current stream attached and open.
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (FAILED(hr)) {
        SetErrorFromHResult(error, hr);
        return false;
    }
    if (m_stream && m_ownsStream)
        Close();
    m_stream = stream;
    m_ownsStream = true;
    m_name.Empty();
    return true;
}

void COleStreamFile::SetErrorFromHResult(CFileException* error, HRESULT hr)
{
    if (!error)
        return;
    int32_t code = HRESULT_CODE(hr);
    // Storage codes below 256 carry an OS error in their low word: 0x80030005 gives OS error 5.
    // STG_E_INUSE is 0x80030100, whose code is 256, so it falls through to the explicit test
    // below.
    if (FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_STORAGE && code < 256) {
        error->m_cause = CFileException::OsErrorToException(code);
        error->m_osError = code;
        return;
    }
    error->m_cause = (hr == STG_E_INUSE || hr == STG_E_SHAREREQUIRED) ? CFileException::sharingViolation
                                                                      : CFileException::genericException;
    error->m_osError = hr;
}

int64_t COleStreamFile::GetPosition64()
{
    if (!m_stream)
        return 0;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    // A move by zero from the current position changes nothing and reports where the stream
    // stands.
    if (FAILED(m_stream->Seek(zero, STREAM_SEEK_CUR, &position)))
        return 0;
    return static_cast<int64_t>(position.QuadPart);
}

int32_t COleStreamFile::GetPosition()
{
    return static_cast<int32_t>(GetPosition64());
}

// The constructor never takes ownership, so the flag is set afterwards; until the object exists,
// the clone has to be released by hand.
CFile* COleStreamFile::Duplicate() const
{
    if (!m_stream)
        return nullptr;
    IStream* clone = nullptr;
    if (FAILED(m_stream->Clone(&clone)) || !clone)
        return nullptr;
    auto* file = TryNew<COleStreamFile>(clone);
    if (!file) {
        clone->Release();
        return nullptr;
    }
    // The new object holds the only reference to the clone.
    file->m_ownsStream = true;
    return file;
}

// The origin reaches the stream unchanged, so it must be a STREAM_SEEK value: 0 start, 1 current,
// 2 end. A missing stream answers 0, a failed seek -1.
int64_t COleStreamFile::Seek64(int64_t offset, int origin)
{
    if (!m_stream)
        return 0;
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position{};
    if (FAILED(m_stream->Seek(move, static_cast<DWORD>(origin), &position)))
        return -1;
    return static_cast<int64_t>(position.QuadPart);
}

int32_t COleStreamFile::Seek(int32_t offset, int origin)
{
    int64_t position = Seek64(offset, origin);  // the offset sign-extended
    return position < 0 ? -1 : static_cast<int32_t>(position);
}

bool COleStreamFile::SetLength64(uint64_t n)
{
    if (!m_stream)
        return false;
    ULARGE_INTEGER size;
    size.QuadPart = n;
    return SUCCEEDED(m_stream->SetSize(size));
}

bool COleStreamFile::SetLength(int32_t n)
{
    // Going through uint32_t keeps the length from being sign-extended: -1 asks for 4294967295
    // bytes, not for a 64-bit value near the maximum.
    return SetLength64(static_cast<uint32_t>(n));
}

int64_t COleStreamFile::GetLength64()
{
    if (!m_stream)
        return 0;
    STATSTG st{};
    // Only the size is wanted, so the stream is told not to allocate a name; one supplied all the
    // same is freed.
    if (FAILED(m_stream->Stat(&st, STATFLAG_NONAME)))
        return 0;
    if (st.pwcsName)
        CoTaskMemFree(st.pwcsName);
    return static_cast<int64_t>(st.cbSize.QuadPart);
}

int32_t COleStreamFile::GetLength()
{
    return static_cast<int32_t>(GetLength64());
}

uint32_t COleStreamFile::Read(void* buffer, uint32_t n)
{
    if (!m_stream)
        return 0;
    ULONG read = 0;
    // A short read at the end of the stream still counts as success, so the count read is
    // returned, not n.
    if (FAILED(m_stream->Read(buffer, n, &read)))
        return 0;
    return read;
}

uint32_t COleStreamFile::Write(const void* data, uint32_t n)
{
    if (!m_stream)
        return 0;
    ULONG written = 0;
    if (FAILED(m_stream->Write(data, n, &written)))
        return 0;
    return written;
}

bool COleStreamFile::LockRange(uint32_t offset, uint32_t n)
{
    if (!m_stream)
        return false;
    ULARGE_INTEGER o, c;
    o.QuadPart = offset;
    c.QuadPart = n;
    return SUCCEEDED(m_stream->LockRegion(o, c, LOCK_EXCLUSIVE));
}

// The offset, size and lock type must repeat those of the LockRange call, or the stream does not
// match the region.
bool COleStreamFile::UnlockRange(uint32_t offset, uint32_t n)
{
    if (!m_stream)
        return false;
    ULARGE_INTEGER o, c;
    o.QuadPart = offset;
    c.QuadPart = n;
    return SUCCEEDED(m_stream->UnlockRegion(o, c, LOCK_EXCLUSIVE));
}

bool COleStreamFile::Flush()
{
    return m_stream && SUCCEEDED(m_stream->Commit(STGC_DEFAULT));
}

// Commits before releasing, and ignores the commit's result, so a caller that must know whether
// the data was stored calls Flush first.
void COleStreamFile::Close()
{
    if (m_stream)
        m_stream->Commit(STGC_DEFAULT);
    ReleaseStream();
}

// Differs from Close in calling Revert, which drops changes made to a transacted stream since its
// last commit; a direct-mode stream has nothing to take back.
void COleStreamFile::Abort()
{
    if (m_stream)
        m_stream->Revert();
    ReleaseStream();
}
