// The clipboard seen as a data object, and a data object put on the
// clipboard: its formats are rendered at once, and it stays the current
// one until the clipboard's contents go or it is flushed.
#include <cstring>

#include "platform/kernel/trynew.h"
#include "platform/window/dragdrop.h"

namespace {

class CClipboardData final : public CRefCounted<IDataObject> {
public:
    HRESULT GetData(FORMATETC* f, STGMEDIUM* medium) override
    {
        if (!f || !medium)
            return E_INVALIDARG;
        *medium = STGMEDIUM{};
        if (!(f->tymed & TYMED_HGLOBAL) || f->dwAspect != DVASPECT_CONTENT)
            return DV_E_FORMATETC;
        if (!OpenClipboard(nullptr))
            return E_FAIL;
        HGLOBAL copy = nullptr;
        if (HANDLE block = GetClipboardData(f->cfFormat)) {
            const SIZE_T size = GlobalSize(block);
            copy = GlobalAlloc(GMEM_MOVEABLE, size);
            void* from = GlobalLock(block);
            void* to = copy ? GlobalLock(copy) : nullptr;
            if (from && to)
                std::memcpy(to, from, size);
            if (from)
                GlobalUnlock(block);
            if (to)
                GlobalUnlock(copy);
            if (copy && (!from || !to)) {
                GlobalFree(copy);
                copy = nullptr;
            }
        }
        CloseClipboard();
        if (!copy)
            return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* f) override
    {
        if (!f)
            return E_INVALIDARG;
        if (!(f->tymed & TYMED_HGLOBAL))
            return DV_E_TYMED;
        return IsClipboardFormatAvailable(f->cfFormat) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** e) override
    {
        if (e)
            *e = nullptr;
        return E_NOTIMPL;
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) override
    {
        if (connection)
            *connection = 0;
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA** e) override
    {
        if (e)
            *e = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    bool Answers(REFIID iid) const override { return iid == IID_IDataObject; }
};

}  // namespace

HRESULT OleGetClipboard(IDataObject** data)
{
    if (!data)
        return E_INVALIDARG;
    *data = TryNew<CClipboardData>();
    return *data ? S_OK : E_OUTOFMEMORY;
}

namespace {

IDataObject* g_clipboardSource = nullptr;  // one reference held
DWORD g_clipboardSequence = 0;             // the clipboard's sequence after the source was set

void ReleaseClipboardSource()
{
    if (g_clipboardSource)
        g_clipboardSource->Release();
    g_clipboardSource = nullptr;
}

// Every format the source offers in global memory, onto the open
// clipboard; the formats it fails to render are left out.
void RenderFormats(IDataObject* data)
{
    IEnumFORMATETC* formats = nullptr;
    if (FAILED(data->EnumFormatEtc(DATADIR_GET, &formats)) || !formats)
        return;
    FORMATETC format{};
    ULONG fetched = 0;
    while (formats->Next(1, &format, &fetched) == S_OK && fetched == 1) {
        if (!(format.tymed & TYMED_HGLOBAL))
            continue;
        FORMATETC wanted = format;
        wanted.tymed = TYMED_HGLOBAL;
        STGMEDIUM medium{};
        if (FAILED(data->GetData(&wanted, &medium)))
            continue;
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal && !medium.pUnkForRelease) {
            // The clipboard takes the block.
            if (!SetClipboardData(format.cfFormat, medium.hGlobal))
                GlobalFree(medium.hGlobal);
        } else {
            ReleaseStgMedium(&medium);
        }
    }
    formats->Release();
}

}  // namespace

HRESULT OleSetClipboard(IDataObject* data)
{
    if (!OpenClipboard(nullptr))
        return CLIPBRD_E_CANT_OPEN;
    EmptyClipboard();
    ReleaseClipboardSource();
    if (data) {
        RenderFormats(data);
        data->AddRef();
        g_clipboardSource = data;
    }
    CloseClipboard();
    g_clipboardSequence = GetClipboardSequenceNumber();
    return S_OK;
}

HRESULT OleIsCurrentClipboard(IDataObject* data)
{
    if (!data || data != g_clipboardSource)
        return S_FALSE;
    return GetClipboardSequenceNumber() == g_clipboardSequence ? S_OK : S_FALSE;
}

HRESULT OleFlushClipboard()
{
    // The formats were rendered when the source was set: the data stays
    // on the clipboard, the source is let go.
    ReleaseClipboardSource();
    return S_OK;
}
