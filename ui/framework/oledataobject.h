// The receiving side of a data transfer: a wrapper around the IDataObject
// of a drag in progress, or of the clipboard.
#pragma once

#include "platform/ole/dataobj.h"

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // Releases the object held before and keeps the new one (released again
    // by Release only with autoRelease).
    void Attach(IDataObject* dataObject, BOOL autoRelease = TRUE);
    // Forgets the object without releasing it; answers it.
    IDataObject* Detach();
    // Releases the format enumerator, and the data object with auto-release;
    // leaves clipboard mode.
    void Release();
    // Reads the clipboard from now on (the object comes on first use).
    BOOL AttachClipboard();

    // Whether the format can be had: the clipboard's formats in clipboard
    // mode, else QueryGetData with the FORMATETC given or one for the format
    // (all media).
    BOOL IsDataAvailable(CLIPFORMAT format, FORMATETC* formatEtc = nullptr);
    // The data as a global block that the caller owns; null when the source
    // cannot give it in global memory.
    HGLOBAL GetGlobalData(CLIPFORMAT format, FORMATETC* formatEtc = nullptr);

    // Walks the formats the source offers.
    void BeginEnumFormats();
    BOOL GetNextFormat(FORMATETC* formatEtc);

    IDataObject* GetIDataObject() const { return m_dataObject; }
    BOOL IsClipboard() const { return m_clipboard; }

private:
    // In clipboard mode without an object: the clipboard's data object.
    bool EnsureClipboardObject();

    IDataObject* m_dataObject = nullptr;
    IEnumFORMATETC* m_enumerator = nullptr;
    BOOL m_clipboard = FALSE;
    BOOL m_autoRelease = TRUE;
};
