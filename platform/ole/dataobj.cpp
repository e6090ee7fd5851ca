// Media, target devices and the interface identifiers of data transfer.
#include "platform/ole/dataobj.h"

#include <cstring>

// These identifiers differ only in their first field, the rest being the common tail of the
// system's own interfaces.
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IAdviseSink = {0x0000010F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IEnumSTATDATA = {0x00000105, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Accepts null, and a second call on the same medium does nothing, because the first one empties
// it.
void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    if (medium->pUnkForRelease) {
        // The release object owns the data.
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_HGLOBAL:
        case TYMED_MFPICT:
            if (medium->hGlobal)
                GlobalFree(medium->hGlobal);
            break;
        case TYMED_ISTREAM:
            if (medium->pstm)
                medium->pstm->Release();
            break;
        case TYMED_ISTORAGE:
            if (medium->pstg)
                medium->pstg->Release();
            break;
        default: break;
        }
    }
    // The name of a file medium is always ours to free; the file itself is
    // left alone (a copied medium names the same file as its source).
    if (medium->tymed == TYMED_FILE && medium->lpszFileName)
        CoTaskMemFree(medium->lpszFileName);
    // Done last, since the file name check above still needs the kind. The union's pointers share
    // storage, so clearing hGlobal clears them too.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

// Each lock needs one unlock, and an unlock that drops the last reference destroys the object.
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL /*lastUnlockReleases*/)
{
    if (!object)
        return E_INVALIDARG;
    if (lock)
        object->AddRef();
    else
        object->Release();
    return S_OK;
}

DVTARGETDEVICE* CopyTargetDevice(const DVTARGETDEVICE* device)
{
    // tdSize covers the whole block, including data after the declared fields, so it is the length
    // to copy. It must at least cover itself. Null also comes back when memory runs out.
    if (!device || device->tdSize < sizeof(DWORD))
        return nullptr;
    auto* copy = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(device->tdSize));
    if (copy)
        std::memcpy(copy, device, device->tdSize);
    return copy;
}

bool TargetDevicesEqual(const DVTARGETDEVICE* a, const DVTARGETDEVICE* b)
{
    if (!a || !b)
        return a == b;
    // Comparing sizes first keeps memcmp inside both blocks. The comparison is bytewise, so the
    // same names stored at different offsets count as different.
    return a->tdSize == b->tdSize && std::memcmp(a, b, a->tdSize) == 0;
}
