// The data source: its format cache, the IDataObject it answers, and the
// start of a drag.
#include "ui/framework/oledatasource.h"

#include <cstring>

#include "core/files/memfile.h"
#include "platform/kernel/trynew.h"
#include "platform/window/dragdrop.h"
#include "ui/framework/app.h"
#include "ui/framework/oledropsource.h"
#include "ui/framework/oleenum.h"
#include "ui/framework/olemedium.h"
#include "ui/framework/wnd.h"

// Offers data in several formats to a drop target or clipboard reader and runs the drag itself.
// CacheGlobalData and DelayRenderData fill m_cache through GetCacheEntry; the nested XDataObject
// forwards the reader's calls to GetData, GetDataHere and the rest, which find their entry with
// Lookup. An entry with a medium is answered by a copy, and one still at TYMED_NULL goes through
// OnRenderData to the virtual render operations. Formats should be in the cache before DoDragDrop,
// which blocks until the drag ends.
CG_IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

namespace {

constexpr size_t kCacheStep = 10;

bool IndexesMatch(LONG a, LONG b)
{
    return a == b || (a == 0 && b == -1) || (a == -1 && b == 0);
}

}  // namespace

COleDataSource::COleDataSource(CGWnd* owner) : m_owner(owner) {}

COleDataSource::~COleDataSource()
{
    Empty();
}

const CGInterfaceMap* COleDataSource::GetInterfaceMap() const
{
    // The tables are built on the first call and shared by later ones; this works because the
    // member's offset is the same in each object.
    static const CGInterfaceMapEntry entries[] = {
        {&IID_IDataObject, CGMemberOffset(this, &m_xDataObject)},
        {nullptr, 0},
    };
    static const CGInterfaceMap map = {CCmdTarget::GetThisInterfaceMap(), entries};
    return &map;
}

void COleDataSource::Empty()
{
    for (Entry& e : m_cache) {
        // The target device is the entry's own copy, made by GetCacheEntry, so it is freed here
        // together with the medium.
        CoTaskMemFree(e.format.ptd);
        ReleaseStgMedium(&e.medium);
    }
    m_cache.clear();
}

// An entry matches when the format is the one asked, the media share a bit,
// aspect and direction are equal, and (the aspect is a thumbnail or an
// icon, the entry has no medium yet, or the indexes agree, 0 and -1
// counting as equal). Among the matches the first with the same target
// device wins, else the last one.
COleDataSource::Entry* COleDataSource::Lookup(const FORMATETC* f, DWORD direction)
{
    Entry* last = nullptr;
    for (Entry& e : m_cache) {
        const FORMATETC& c = e.format;
        // One shared medium bit is enough: an entry for TYMED_HGLOBAL answers a request for
        // TYMED_HGLOBAL | TYMED_ISTREAM.
        if (c.cfFormat != f->cfFormat || !(c.tymed & f->tymed) || c.dwAspect != f->dwAspect || e.direction != direction)
            continue;
        if (!(c.dwAspect == DVASPECT_THUMBNAIL || c.dwAspect == DVASPECT_ICON || e.medium.tymed == TYMED_NULL ||
              IndexesMatch(c.lindex, f->lindex)))
            continue;
        if (TargetDevicesEqual(c.ptd, f->ptd))
            return &e;
        last = &e;
    }
    return last;
}

// Offering a format again replaces the earlier entry, whose target device and medium are freed
// first. The pointer returned points into m_cache, so it is good only until the cache next grows
// or is emptied.
COleDataSource::Entry* COleDataSource::GetCacheEntry(const FORMATETC* f, DWORD direction)
{
    Entry* e = Lookup(f, direction);
    if (e) {
        CoTaskMemFree(e->format.ptd);
        e->format.ptd = nullptr;
        ReleaseStgMedium(&e->medium);
    } else {
        if (m_cache.size() == m_cache.capacity())
            m_cache.reserve(m_cache.capacity() + kCacheStep);
        m_cache.push_back(Entry{});
        e = &m_cache.back();
    }
    e->format = *f;
    // The plain struct copy above shares the caller's ptd; a copy of its own lets the entry
    // outlive the caller's FORMATETC and be freed independently.
    e->format.ptd = CopyTargetDevice(f->ptd);
    // Zero means TYMED_NULL, the mark for rendering on request. CacheGlobalData overwrites it,
    // DelayRenderData leaves it.
    e->medium = STGMEDIUM{};
    e->direction = direction;
    return e;
}

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL hGlobal, FORMATETC* formatEtc)
{
    if (!hGlobal)
        return;
    FORMATETC filled;
    FORMATETC* f = FillFormatEtc(formatEtc, format, &filled);
    if (f == &filled)
        filled.tymed = TYMED_HGLOBAL;
    Entry* e = GetCacheEntry(f, DATADIR_GET);
    e->medium.tymed = TYMED_HGLOBAL;
    e->medium.hGlobal = hGlobal;
    // With no release object, ReleaseStgMedium frees the block itself, which is how the source's
    // ownership ends in Empty or on replacement.
    e->medium.pUnkForRelease = nullptr;
}

void COleDataSource::DelayRenderData(CLIPFORMAT format, FORMATETC* formatEtc)
{
    FORMATETC filled;
    FORMATETC* f = FillFormatEtc(formatEtc, format, &filled);
    if (f == &filled)
        filled.tymed = TYMED_HGLOBAL;
    GetCacheEntry(f, DATADIR_GET);
}

BOOL COleDataSource::OnRenderGlobalData(FORMATETC*, HGLOBAL*)
{
    return FALSE;
}

BOOL COleDataSource::OnRenderFileData(FORMATETC*, CFile*)
{
    return FALSE;
}

BOOL COleDataSource::OnSetData(FORMATETC*, STGMEDIUM*, BOOL)
{
    return FALSE;
}

BOOL COleDataSource::OnRenderData(FORMATETC* formatEtc, STGMEDIUM* medium)
{
    // Global memory is tried first, and a request that allows it ends in this branch: if both
    // render operations decline, the answer is FALSE even when a stream was allowed too.
    if (formatEtc->tymed & TYMED_HGLOBAL) {
        // GetDataHere brings the caller's block, GetData brings an empty medium; a null block
        // tells OnRenderGlobalData to allocate one.
        HGLOBAL block = medium->tymed == TYMED_HGLOBAL ? medium->hGlobal : nullptr;
        if (OnRenderGlobalData(formatEtc, &block)) {
            medium->tymed = TYMED_HGLOBAL;
            medium->hGlobal = block;
            return TRUE;
        }
        // Through a memory file on global memory, on the caller's block when
        // there is one.
        CSharedFile file(GMEM_MOVEABLE, 4096);
        if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal)
            file.SetHandle(medium->hGlobal, false);
        if (!OnRenderFileData(formatEtc, &file)) {
            if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal)
                file.Detach();  // the caller's block stays the caller's
            return FALSE;
        }
        medium->tymed = TYMED_HGLOBAL;
        // Detach takes the block out of the file, so that it survives the file's destruction and
        // passes to the medium.
        medium->hGlobal = file.Detach();
        return TRUE;
    }
    if (formatEtc->tymed & TYMED_ISTREAM) {
        COleStreamFile file;
        // As with the block above, a stream brought by the caller is written in place; otherwise a
        // memory stream is made for the result.
        if (medium->tymed == TYMED_ISTREAM && medium->pstm) {
            file.Attach(medium->pstm);
        } else if (!file.CreateMemoryStream()) {
            return FALSE;
        }
        if (!OnRenderFileData(formatEtc, &file)) {
            file.Detach();  // a stream of ours goes with the file
            return FALSE;
        }
        IStream* stream = file.Detach();
        medium->tymed = TYMED_ISTREAM;
        medium->pstm = stream;
        return TRUE;
    }
    return FALSE;
}

HRESULT COleDataSource::GetData(FORMATETC* formatEtc, STGMEDIUM* medium)
{
    if (!formatEtc || !medium)
        return E_INVALIDARG;
    Entry* e = Lookup(formatEtc, DATADIR_GET);
    if (!e)
        return DV_E_FORMATETC;
    *medium = STGMEDIUM{};
    if (e->medium.tymed != TYMED_NULL) {
        // The reader gets a copy and the cached medium stays, so the same format can be asked for
        // repeatedly.
        if (!CopyStgMedium(formatEtc->cfFormat, medium, &e->medium))
            return DV_E_FORMATETC;
        return S_OK;
    }
    FORMATETC asked = *formatEtc;
    // Only media that both sides accept are rendered: a request for TYMED_HGLOBAL | TYMED_ISTREAM
    // on an entry for TYMED_HGLOBAL becomes TYMED_HGLOBAL. Lookup has made sure that at least one
    // bit remains.
    asked.tymed &= e->format.tymed;
    if (!OnRenderData(&asked, medium))
        return DV_E_FORMATETC;
    return S_OK;
}

HRESULT COleDataSource::GetDataHere(FORMATETC* formatEtc, STGMEDIUM* medium)
{
    if (!formatEtc || !medium)
        return E_INVALIDARG;
    FORMATETC asked = *formatEtc;
    // The caller has already chosen the medium to be filled, so its type replaces the media named
    // in the format.
    asked.tymed = medium->tymed;
    Entry* e = Lookup(&asked, DATADIR_GET);
    if (!e)
        return DV_E_FORMATETC;
    if (e->medium.tymed != TYMED_NULL)
        return CopyStgMedium(formatEtc->cfFormat, medium, &e->medium) ? S_OK : DV_E_FORMATETC;
    return OnRenderData(&asked, medium) ? S_OK : DV_E_FORMATETC;
}

HRESULT COleDataSource::QueryGetData(FORMATETC* formatEtc)
{
    if (!formatEtc)
        return E_INVALIDARG;
    // Only the cache is consulted and nothing is rendered, so S_OK does not promise that a later
    // render succeeds.
    return Lookup(formatEtc, DATADIR_GET) ? S_OK : DV_E_FORMATETC;
}

HRESULT COleDataSource::SetData(FORMATETC* formatEtc, STGMEDIUM* medium, BOOL release)
{
    if (!formatEtc || !medium)
        return E_INVALIDARG;
    // The medium must be exactly of the type the format names, and an entry for the set direction
    // must exist, before OnSetData sees the data.
    if (formatEtc->tymed != medium->tymed || !Lookup(formatEtc, DATADIR_SET))
        return DV_E_FORMATETC;
    return OnSetData(formatEtc, medium, release) ? S_OK : E_UNEXPECTED;
}

HRESULT COleDataSource::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    *enumerator = nullptr;
    auto* formats = TryNew<CEnumFormatEtc>();
    if (!formats)
        return E_OUTOFMEMORY;
    for (const Entry& e : m_cache) {
        // Directions are bits here, unlike the exact comparison in Lookup. Entries without data
        // are listed too, since they can be rendered.
        if ((e.direction & direction) && !formats->AddFormat(e.format)) {
            formats->ReleaseRef();
            return E_OUTOFMEMORY;
        }
    }
    *enumerator = formats->GetEnumFormatEtc();
    return S_OK;
}

HRESULT COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out)
{
    // The same-format answer goes with a null target device in the output.
    if (out)
        out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT COleDataSource::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection)
{
    if (connection)
        *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT COleDataSource::XDataObject::DUnadvise(DWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT COleDataSource::XDataObject::EnumDAdvise(IEnumSTATDATA** enumerator)
{
    if (enumerator)
        *enumerator = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD allowedEffects, const RECT* startRect, COleDropSource* dropSource)
{
    COleDropSource own;
    // The local source lives on the stack, which is enough because the drag runs to its end inside
    // this call.
    COleDropSource* source = dropSource ? dropSource : &own;
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT rect = startRect ? *startRect : RECT{cursor.x, cursor.y, cursor.x, cursor.y};
    const bool allZero = rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
    if (allZero) {
        source->m_immediate = TRUE;
    } else if (rect.left >= rect.right || rect.top >= rect.bottom) {
        const int d = GetDragSettings().minDist;
        InflateRect(&rect, d, d);
    }
    source->m_startRect = rect;

    CGWnd* window = m_owner;
    if (!window)
        if (CGWinThread* app = GetCurrentThreadApp())
            window = app->GetMainWnd();
    if (!source->OnBeginDrag(window))
        return DROPEFFECT_NONE;
    DWORD effect = DROPEFFECT_NONE;
    // The effect counts only after a real drop; a cancelled or failed drag reports none, whatever
    // was left in the variable.
    if (::DoDragDrop(GetDataObject(), source->GetDropSource(), allowedEffects, &effect) != DRAGDROP_S_DROP)
        return DROPEFFECT_NONE;
    return effect;
}
