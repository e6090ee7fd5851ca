// The wrapper of a received data object.
#include "ui/framework/oledataobject.h"

#include "platform/window/dragdrop.h"
#include "ui/framework/olemedium.h"

// Gives the receiver of a transfer its data as global blocks and a list of formats. Attach takes
// an object at once, while AttachClipboard only sets a flag, and EnsureClipboardObject fetches the
// object when GetGlobalData or BeginEnumFormats needs it. BeginEnumFormats has to run before
// GetNextFormat, which answers FALSE without an enumerator.
void COleDataObject::Attach(IDataObject* dataObject, BOOL autoRelease)
{
    Release();
    m_dataObject = dataObject;
    m_autoRelease = autoRelease;
}

IDataObject* COleDataObject::Detach()
{
    IDataObject* object = m_dataObject;
    m_dataObject = nullptr;
    ReleaseInterface(&m_enumerator);
    m_clipboard = FALSE;
    return object;
}

void COleDataObject::Release()
{
    ReleaseInterface(&m_enumerator);
    if (m_dataObject) {
        if (m_autoRelease)
            m_dataObject->Release();
        m_dataObject = nullptr;
    }
    m_clipboard = FALSE;
}

BOOL COleDataObject::AttachClipboard()
{
    Release();
    m_clipboard = TRUE;
    return TRUE;
}

bool COleDataObject::EnsureClipboardObject()
{
    if (m_dataObject)
        return true;
    IDataObject* clip = nullptr;
    if (FAILED(OleGetClipboard(&clip)) || !clip)
        return false;
    m_dataObject = clip;
    // OleGetClipboard hands over a reference, so Release has to give it back.
    m_autoRelease = TRUE;
    return true;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, FORMATETC* formatEtc)
{
    // The clipboard is asked directly by format number; no data object is fetched and formatEtc
    // plays no part.
    if (m_clipboard)
        return IsClipboardFormatAvailable(format);
    if (!m_dataObject)
        return FALSE;
    FORMATETC filled;
    FORMATETC* f = FillFormatEtc(formatEtc, format, &filled);
    return f && m_dataObject->QueryGetData(f) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, FORMATETC* formatEtc)
{
    if (m_clipboard && !EnsureClipboardObject())
        return nullptr;
    if (!m_dataObject)
        return nullptr;
    FORMATETC filled;
    FORMATETC* f = FillFormatEtc(formatEtc, format, &filled);
    if (!f)
        return nullptr;
    // A request built here is narrowed to the two media held in a global handle; a caller's own
    // FORMATETC keeps its media and is refused below if it allows neither.
    if (f == &filled)
        filled.tymed = TYMED_HGLOBAL | TYMED_MFPICT;
    if (!(f->tymed & (TYMED_HGLOBAL | TYMED_MFPICT)))
        return nullptr;
    STGMEDIUM medium{};
    if (m_dataObject->GetData(f, &medium) != S_OK)
        return nullptr;
    if (medium.tymed != TYMED_HGLOBAL && medium.tymed != TYMED_MFPICT) {
        ReleaseStgMedium(&medium);
        return nullptr;
    }
    // With no release object the receiver owns the medium, so the handle can go straight to the
    // caller.
    if (!medium.pUnkForRelease)
        return medium.hGlobal;  // ours now
    // The block belongs to the release object: copy it.
    HGLOBAL copy = CopyGlobalMemory(nullptr, medium.hGlobal);
    ReleaseStgMedium(&medium);
    return copy;
}

void COleDataObject::BeginEnumFormats()
{
    ReleaseInterface(&m_enumerator);
    if (m_clipboard && !EnsureClipboardObject())
        return;
    if (m_dataObject)
        m_dataObject->EnumFormatEtc(DATADIR_GET, &m_enumerator);
}

BOOL COleDataObject::GetNextFormat(FORMATETC* formatEtc)
{
    if (!m_enumerator || !formatEtc)
        return FALSE;
    return m_enumerator->Next(1, formatEtc, nullptr) == S_OK;
}
