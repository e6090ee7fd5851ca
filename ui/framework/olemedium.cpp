// FORMATETC filling and copies of global blocks and media.
#include "ui/framework/olemedium.h"

#include <cstring>

#include "core/text/cstring.h"
#include "platform/kernel/fileapi.h"

// Prepares format descriptions and duplicates the storage that carries transferred data.
// CopyStgMedium picks the way by the kind of medium and by whether the destination is empty, and
// uses CopyGlobalMemory for memory blocks and the local helpers for file names and streams.
// Failures are reported through null or false.
FORMATETC* FillFormatEtc(FORMATETC* formatEtc, CLIPFORMAT format, FORMATETC* out)
{
    if (formatEtc || format == 0)
        return formatEtc;
    out->cfFormat = format;
    out->ptd = nullptr;
    out->dwAspect = DVASPECT_CONTENT;
    out->lindex = -1;
    out->tymed = static_cast<DWORD>(-1);
    return out;
}

HGLOBAL CopyGlobalMemory(HGLOBAL destination, HGLOBAL source)
{
    if (!source)
        return nullptr;
    // The size is that of the block, which can be larger than what was once requested, so a given
    // destination is measured against the block size too.
    const SIZE_T size = GlobalSize(source);
    HGLOBAL target = destination;
    if (!target) {
        target = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, size);
        if (!target)
            return nullptr;
    } else if (GlobalSize(target) < size) {
        return nullptr;
    }
    void* from = GlobalLock(source);
    void* to = GlobalLock(target);
    // Undoes just what was done: unlocks the block that could be locked and frees the target if it
    // was allocated here, never the caller's.
    if (!from || !to) {
        if (from)
            GlobalUnlock(source);
        if (to)
            GlobalUnlock(target);
        if (!destination)
            GlobalFree(target);
        return nullptr;
    }
    std::memcpy(to, from, size);
    GlobalUnlock(target);
    GlobalUnlock(source);
    return target;
}

namespace {

size_t WideLength(const WCHAR* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

LPWSTR CopyWide(const WCHAR* text)
{
    if (!text)
        return nullptr;
    // Counts the terminating zero: a two-character name takes 3 WCHARs, 6 bytes. CoTaskMemAlloc is
    // used because ReleaseStgMedium frees a file name with the matching call.
    const size_t bytes = (WideLength(text) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}

bool CopyStream(IStream* to, IStream* from)
{
    // Both streams are rewound, so the copy does not depend on where they stood; their positions
    // are moved by it.
    LARGE_INTEGER zero{};
    if (FAILED(from->Seek(zero, STREAM_SEEK_SET, nullptr)) || FAILED(to->Seek(zero, STREAM_SEEK_SET, nullptr)))
        return false;
    ULARGE_INTEGER all;
    // The largest possible count makes CopyTo run until the source ends.
    all.QuadPart = ~0ull;
    return SUCCEEDED(from->CopyTo(to, all, nullptr, nullptr));
}

}  // namespace

// An empty destination is either completed in the first switch or, for HGLOBAL, given the source's
// kind and a null handle. The second switch then copies contents between media of equal kind.
bool CopyStgMedium(CLIPFORMAT /*format*/, STGMEDIUM* destination, const STGMEDIUM* source)
{
    if (!destination || !source)
        return false;
    if (destination->tymed == TYMED_NULL) {
        switch (source->tymed) {
        case TYMED_HGLOBAL: break;  // the bytes are copied below
        case TYMED_FILE:
            destination->lpszFileName = CopyWide(source->lpszFileName);
            if (source->lpszFileName && !destination->lpszFileName)
                return false;
            destination->tymed = TYMED_FILE;
            destination->pUnkForRelease = nullptr;
            return true;
        case TYMED_ISTREAM:
            if (!source->pstm)
                return false;
            // Both media now refer to one stream and share its seek position; the added reference
            // belongs to the destination.
            source->pstm->AddRef();
            destination->pstm = source->pstm;
            destination->tymed = TYMED_ISTREAM;
            // With a null pUnkForRelease, ReleaseStgMedium releases the contents itself.
            destination->pUnkForRelease = nullptr;
            return true;
        default: return false;
        }
        destination->tymed = source->tymed;
        destination->hGlobal = nullptr;
        destination->pUnkForRelease = nullptr;
    }
    if (destination->tymed != source->tymed)
        return false;
    switch (source->tymed) {
    case TYMED_HGLOBAL: {
        // A null handle makes CopyGlobalMemory allocate a block. An existing one is filled in
        // place and comes back unchanged, or the copy fails if it is too small.
        HGLOBAL copy = CopyGlobalMemory(destination->hGlobal, source->hGlobal);
        if (!copy)
            return false;
        destination->hGlobal = copy;
        return true;
    }
    case TYMED_FILE:
        if (!destination->lpszFileName || !source->lpszFileName)
            return false;
        // The names are converted to code page 1251, as the file layer takes them.
        return CopyFileA(CString(source->lpszFileName).GetText(), CString(destination->lpszFileName).GetText(),
                         FALSE) != FALSE;
    case TYMED_ISTREAM: return destination->pstm && source->pstm && CopyStream(destination->pstm, source->pstm);
    default: return false;
    }
}
