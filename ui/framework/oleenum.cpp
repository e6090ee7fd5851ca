// Array enumerators of the object model.
#include "ui/framework/oleenum.h"

#include <cstring>

#include "platform/kernel/trynew.h"

// Walks an array of equal-sized elements and hands out byte copies, behind the COM enumerator
// protocol. The nested interface parts forward to the shared protocol methods, which do their work
// through the virtual OnNext, OnSkip, OnReset and OnClone, so a derived class changes one step and
// keeps the protocol. Clones share the array and keep their own position; a reference to the
// owning enumerator keeps the array alive. The FORMATETC version builds its array with AddFormat
// and also manages the target device behind each element.
CG_IMPLEMENT_DYNAMIC(CEnumArray, CCmdTarget)
CG_IMPLEMENT_DYNAMIC(CEnumFormatEtc, CEnumArray)

const IID IID_IEnumVOID = {0x6E2C3D58, 0x7A1B, 0x4C3A, {0x9E, 0x1D, 0x52, 0x0B, 0x93, 0x41, 0x6A, 0x01}};

// ---- CEnumArray ----

CEnumArray::CEnumArray(size_t elementSize, const void* buffer, UINT count, bool ownsBuffer)
    : m_elementSize(elementSize),
      m_buffer(static_cast<uint8_t*>(const_cast<void*>(buffer))),
      m_count(count),
      m_ownsBuffer(ownsBuffer)
{}

// A clone gives back its reference and leaves the buffer alone; the owner can therefore be
// destroyed, and the buffer freed, when the last clone is gone.
CEnumArray::~CEnumArray()
{
    if (m_clonedFrom)
        m_clonedFrom->ReleaseRef();
    else if (m_ownsBuffer)
        delete[] m_buffer;
}

const CGInterfaceMap* CEnumArray::GetInterfaceMap() const
{
    static const CGInterfaceMapEntry entries[] = {
        {&IID_IEnumVOID, CGMemberOffset(this, &m_xEnumVOID)},
        {nullptr, 0},
    };
    // The map is built once from the first object's address. That works for later objects because
    // an offset within the class is the same in each of them.
    static const CGInterfaceMap map = {CCmdTarget::GetThisInterfaceMap(), entries};
    return &map;
}

// Meant for a freshly made enumerator: the previous m_buffer is overwritten without being freed.
void CEnumArray::ShareBufferOf(CEnumArray* source)
{
    // The clone holds the enumerator that owns the buffer, so that the buffer
    // outlives every clone.
    CEnumArray* owner = source->m_clonedFrom ? source->m_clonedFrom : source;
    // A clone of a clone refers to the original owner, so references never form a chain.
    owner->ExternalAddRef();
    m_clonedFrom = owner;
    m_buffer = source->m_buffer;
    m_count = source->m_count;
    m_position = source->m_position;
    m_ownsBuffer = false;
}

BOOL CEnumArray::OnNext(void* element)
{
    if (m_position >= m_count)
        return FALSE;
    std::memcpy(element, m_buffer + m_position * m_elementSize, m_elementSize);
    ++m_position;
    return TRUE;
}

BOOL CEnumArray::OnSkip()
{
    if (m_position >= m_count)
        return FALSE;
    ++m_position;
    return m_position + 1 < m_count;
}

void CEnumArray::OnReset()
{
    m_position = 0;
}

CEnumArray* CEnumArray::OnClone()
{
    // Created with an empty array; ShareBufferOf then supplies buffer, count and position.
    auto* clone = TryNew<CEnumArray>(m_elementSize, nullptr, 0);
    if (clone)
        clone->ShareBufferOf(this);
    return clone;
}

HRESULT CEnumArray::Next(ULONG count, void* elements, ULONG* fetched)
{
    if (fetched)
        *fetched = 0;
    // Without fetched the caller could not tell how many of several elements arrived, so it may be
    // null for a count of 0 or 1 only.
    if (!elements || (count > 1 && !fetched))
        return count == 0 ? S_OK : E_INVALIDARG;
    ULONG n = 0;
    auto* out = static_cast<uint8_t*>(elements);
    // OnNext is virtual, so CEnumFormatEtc adds its device copies here. With 5 elements and
    // position 3, a request for 4 copies 2, sets *fetched to 2 and answers S_FALSE.
    while (n < count && OnNext(out + n * m_elementSize))
        ++n;
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumArray::Skip(ULONG count)
{
    while (count-- > 0)
        if (!OnSkip())
            return S_FALSE;
    return S_OK;
}

HRESULT CEnumArray::Reset()
{
    OnReset();
    return S_OK;
}

HRESULT CEnumArray::CloneEnumerator(CEnumArray** clone)
{
    if (!clone)
        return E_POINTER;
    *clone = OnClone();
    return *clone ? S_OK : E_OUTOFMEMORY;
}

HRESULT CEnumArray::XEnumVOID::Next(ULONG count, void* elements, ULONG* fetched)
{
    return static_cast<CEnumArray*>(m_owner)->Next(count, elements, fetched);
}

HRESULT CEnumArray::XEnumVOID::Skip(ULONG count)
{
    return static_cast<CEnumArray*>(m_owner)->Skip(count);
}

HRESULT CEnumArray::XEnumVOID::Reset()
{
    return static_cast<CEnumArray*>(m_owner)->Reset();
}

HRESULT CEnumArray::XEnumVOID::Clone(IEnumVOID** clone)
{
    if (!clone)
        return E_POINTER;
    CEnumArray* copy = nullptr;
    // CloneEnumerator leaves copy null on failure, and the caller's pointer then becomes null as
    // well. No extra reference is added for the interface handed out.
    HRESULT hr = static_cast<CEnumArray*>(m_owner)->CloneEnumerator(&copy);
    *clone = copy ? copy->GetInterface() : nullptr;
    return hr;
}

// ---- CEnumFormatEtc ----

CEnumFormatEtc::CEnumFormatEtc() : CEnumArray(sizeof(FORMATETC), nullptr, 0, true) {}

// Runs before the base destructor, while the array still exists: the devices are freed here and
// the array itself there. A clone skips this because the devices belong to the owner.
CEnumFormatEtc::~CEnumFormatEtc()
{
    if (m_isClone || !m_buffer)
        return;
    auto* formats = reinterpret_cast<FORMATETC*>(m_buffer);
    for (UINT i = 0; i < m_count; ++i)
        CoTaskMemFree(formats[i].ptd);
}

const CGInterfaceMap* CEnumFormatEtc::GetInterfaceMap() const
{
    static const CGInterfaceMapEntry entries[] = {
        {&IID_IEnumFORMATETC, CGMemberOffset(this, &m_xEnumFormatEtc)},
        {nullptr, 0},
    };
    // The base map is fetched with a qualified call, since an unqualified virtual one would come
    // back to this method. Through it the object also offers IEnumVOID.
    static const CGInterfaceMap map = {CEnumArray::GetInterfaceMap(), entries};
    return &map;
}

// Formats have to be added before cloning, as a clone keeps the buffer address and count of that
// moment.
bool CEnumFormatEtc::AddFormat(const FORMATETC& format)
{
    if (m_isClone)
        return false;
    if (m_count == m_capacity) {
        // Capacity goes from 0 to 10 to 20, so the 11th format causes the second allocation. The
        // bytes are moved with their ptd pointers, so the devices pass to the new array without
        // being copied.
        UINT capacity = m_capacity + 10;
        auto* grown = TryNewArray<uint8_t>(capacity * sizeof(FORMATETC));
        if (!grown)
            return false;
        if (m_buffer)
            std::memcpy(grown, m_buffer, m_count * sizeof(FORMATETC));
        delete[] m_buffer;
        m_buffer = grown;
        m_capacity = capacity;
    }
    FORMATETC copy = format;
    copy.ptd = CopyTargetDevice(format.ptd);
    // The count has not been raised yet, so a failed device copy leaves the list unchanged.
    if (format.ptd && !copy.ptd)
        return false;
    std::memcpy(m_buffer + m_count * sizeof(FORMATETC), &copy, sizeof copy);
    ++m_count;
    return true;
}

BOOL CEnumFormatEtc::OnNext(void* element)
{
    if (!CEnumArray::OnNext(element))
        return FALSE;
    auto* format = static_cast<FORMATETC*>(element);
    // The byte copy still holds the enumerator's own pointer. It is replaced so that the caller
    // can free its device without touching the stored one.
    format->ptd = CopyTargetDevice(format->ptd);
    return TRUE;
}

// Overridden because the base version would make a plain CEnumArray, while XEnumFormatEtc::Clone
// casts the result to CEnumFormatEtc. Setting m_isClone makes the clone refuse AddFormat and leave
// the shared devices alone.
CEnumArray* CEnumFormatEtc::OnClone()
{
    auto* clone = TryNew<CEnumFormatEtc>();
    if (!clone)
        return nullptr;
    clone->m_isClone = true;
    clone->ShareBufferOf(this);
    return clone;
}

HRESULT CEnumFormatEtc::XEnumFormatEtc::Next(ULONG count, FORMATETC* elements, ULONG* fetched)
{
    return static_cast<CEnumFormatEtc*>(m_owner)->Next(count, elements, fetched);
}

HRESULT CEnumFormatEtc::XEnumFormatEtc::Skip(ULONG count)
{
    return static_cast<CEnumFormatEtc*>(m_owner)->Skip(count);
}

HRESULT CEnumFormatEtc::XEnumFormatEtc::Reset()
{
    return static_cast<CEnumFormatEtc*>(m_owner)->Reset();
}

HRESULT CEnumFormatEtc::XEnumFormatEtc::Clone(IEnumFORMATETC** clone)
{
    if (!clone)
        return E_POINTER;
    CEnumArray* copy = nullptr;
    HRESULT hr = static_cast<CEnumFormatEtc*>(m_owner)->CloneEnumerator(&copy);
    *clone = copy ? static_cast<CEnumFormatEtc*>(copy)->GetEnumFormatEtc() : nullptr;
    return hr;
}
