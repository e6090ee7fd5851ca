// A small in-process object model in the manner of COM: GUIDs, HRESULTs,
// IUnknown with reference counting, and the IStream interface with a
// stream on global memory (CreateStreamOnHGlobal).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/kernel/globalmem.h"
#include "platform/kernel/windef.h"

// ---- Result codes ----

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define HRESULT_CODE(hr) (static_cast<int32_t>(hr) & 0xFFFF)
#define HRESULT_FACILITY(hr) ((static_cast<int32_t>(hr) >> 16) & 0x1FFF)
#define FACILITY_STORAGE 3
#define FACILITY_WIN32 7

constexpr HRESULT MakeHResult(uint32_t value)
{
    return static_cast<HRESULT>(value);
}

#define S_OK MakeHResult(0x00000000u)
#define S_FALSE MakeHResult(0x00000001u)
#define E_NOTIMPL MakeHResult(0x80004001u)
#define E_NOINTERFACE MakeHResult(0x80004002u)
#define E_POINTER MakeHResult(0x80004003u)
#define E_FAIL MakeHResult(0x80004005u)
#define E_UNEXPECTED MakeHResult(0x8000FFFFu)
#define E_OUTOFMEMORY MakeHResult(0x8007000Eu)
#define E_INVALIDARG MakeHResult(0x80070057u)
#define STG_E_INVALIDFUNCTION MakeHResult(0x80030001u)
#define STG_E_FILENOTFOUND MakeHResult(0x80030002u)
#define STG_E_ACCESSDENIED MakeHResult(0x80030005u)
#define STG_E_INSUFFICIENTMEMORY MakeHResult(0x80030008u)
#define STG_E_INVALIDPOINTER MakeHResult(0x80030009u)
#define STG_E_SHAREVIOLATION MakeHResult(0x80030020u)
#define STG_E_LOCKVIOLATION MakeHResult(0x80030021u)
#define STG_E_MEDIUMFULL MakeHResult(0x80030070u)
#define STG_E_INVALIDPARAMETER MakeHResult(0x80030057u)
#define STG_E_INVALIDFLAG MakeHResult(0x800300FFu)
#define STG_E_INUSE MakeHResult(0x80030100u)
#define STG_E_SHAREREQUIRED MakeHResult(0x80030106u)
#define STG_E_REVERTED MakeHResult(0x80030102u)

// ---- Interface identifiers ----

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;

bool IsEqualGUID(const GUID& a, const GUID& b);
inline bool operator==(const GUID& a, const GUID& b)
{
    return IsEqualGUID(a, b);
}

extern const IID IID_IUnknown;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;

// ---- Interfaces ----

// Objects are reference counted: the last Release destroys them.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// The reference count and interface look-up of a heap object of ours that
// implements Interface: it answers for IID_IUnknown and for what Answers
// accepts, and the last Release deletes it.
template <class Interface>
class CRefCounted : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || Answers(iid)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

protected:
    virtual ~CRefCounted() = default;
    virtual bool Answers(REFIID iid) const = 0;

private:
    std::atomic<ULONG> m_refs{1};
};

// Releases the interface held through p and sets it to null.
template <class T>
void ReleaseInterface(T** p)
{
    if (p && *p) {
        (*p)->Release();
        *p = nullptr;
    }
}

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

#define STREAM_SEEK_SET 0u
#define STREAM_SEEK_CUR 1u
#define STREAM_SEEK_END 2u

#define STATFLAG_DEFAULT 0u
#define STATFLAG_NONAME 1u

#define STGTY_STORAGE 1u
#define STGTY_STREAM 2u

// glibc's <fcntl.h> names an obsolete flock() mode LOCK_WRITE; here the name
// is the stream's lock type, whatever was included before.
#undef LOCK_WRITE
#define LOCK_WRITE 1u
#define LOCK_EXCLUSIVE 2u
#define LOCK_ONLYONCE 4u

#define STGC_DEFAULT 0u

// What IStream::Stat reports. pwcsName (UTF-16, null when the stream has no
// name or with STATFLAG_NONAME) is freed by the caller with CoTaskMemFree.
struct STATSTG {
    LPWSTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

struct ISequentialStream : IUnknown {
    // Reads up to n bytes; *read (may be null) receives how many.
    virtual HRESULT Read(void* buffer, ULONG n, ULONG* read) = 0;
    virtual HRESULT Write(const void* data, ULONG n, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER n, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER n, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER n, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** stream) = 0;

protected:
    ~IStream() = default;
};

// Task memory: blocks handed between an interface and its caller.
void* CoTaskMemAlloc(size_t n);
void CoTaskMemFree(void* block);

// A stream on a global memory block: handle null allocates a new movable
// block. The stream's size starts as the block's size; writes past the end
// grow the block. With deleteOnRelease the block is freed when the last
// stream on it (clones included) is released. Clones share the data and
// the region locks and keep their own position. Memory streams support
// exclusive and write locks of regions (an overlapping lock fails with
// STG_E_LOCKVIOLATION).
HRESULT CreateStreamOnHGlobal(HGLOBAL handle, BOOL deleteOnRelease, IStream** stream);
// The block under a stream made by CreateStreamOnHGlobal.
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* handle);
