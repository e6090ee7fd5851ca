// Uniform data transfer and drag and drop of the object model: data formats
// (FORMATETC), storage media (STGMEDIUM), the data object, its format
// enumerator, and the two sides of a drag (IDropSource, IDropTarget).
//
// Everything runs in the process: a data object hands its media to the
// caller, who releases them with ReleaseStgMedium. The drag loop itself
// (DoDragDrop, RegisterDragDrop) needs windows and lives in
// platform/window/dragdrop.h.
#pragma once

#include <cstdint>

#include "platform/kernel/stream.h"

// ---- Result codes ----

#define DV_E_FORMATETC MakeHResult(0x80040064u)
#define DV_E_TYMED MakeHResult(0x80040069u)
#define DV_E_DVASPECT MakeHResult(0x8004006Bu)
#define DATA_S_SAMEFORMATETC MakeHResult(0x00040130u)
#define OLE_E_ADVISENOTSUPPORTED MakeHResult(0x80040003u)
#define DRAGDROP_E_NOTREGISTERED MakeHResult(0x80040100u)
#define DRAGDROP_E_ALREADYREGISTERED MakeHResult(0x80040101u)
#define DRAGDROP_E_INVALIDHWND MakeHResult(0x80040102u)
#define DRAGDROP_S_DROP MakeHResult(0x00040100u)
#define DRAGDROP_S_CANCEL MakeHResult(0x00040101u)
#define DRAGDROP_S_USEDEFAULTCURSORS MakeHResult(0x00040102u)
#define CLIPBRD_E_CANT_OPEN MakeHResult(0x800401D0u)

// ---- Formats and media ----

using CLIPFORMAT = uint16_t;

#define DVASPECT_CONTENT 1u
#define DVASPECT_THUMBNAIL 2u
#define DVASPECT_ICON 4u
#define DVASPECT_DOCPRINT 8u

#define TYMED_NULL 0u
#define TYMED_HGLOBAL 1u
#define TYMED_FILE 2u
#define TYMED_ISTREAM 4u
#define TYMED_ISTORAGE 8u
#define TYMED_GDI 16u
#define TYMED_MFPICT 32u
#define TYMED_ENHMF 64u

#define DATADIR_GET 1u
#define DATADIR_SET 2u

// A target device: a block whose first DWORD is its size in bytes.
struct DVTARGETDEVICE {
    DWORD tdSize;
    WORD tdDriverNameOffset;
    WORD tdDeviceNameOffset;
    WORD tdPortNameOffset;
    WORD tdExtDevmodeOffset;
    BYTE tdData[1];
};

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;  // task memory; null for the screen
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

// A medium and the object that releases it (null: the receiver frees the
// data itself when it releases the medium).
struct STGMEDIUM {
    DWORD tymed;
    union {
        HANDLE hGlobal;       // TYMED_HGLOBAL, TYMED_MFPICT, TYMED_GDI, TYMED_ENHMF
        LPWSTR lpszFileName;  // TYMED_FILE, task memory
        IStream* pstm;        // TYMED_ISTREAM
        IUnknown* pstg;       // TYMED_ISTORAGE (no storages here)
    };
    IUnknown* pUnkForRelease;
};

// Frees the data of the medium (or releases its release object) and empties
// it.
void ReleaseStgMedium(STGMEDIUM* medium);

// ---- Interfaces ----

extern const IID IID_IDataObject;
extern const IID IID_IEnumFORMATETC;
extern const IID IID_IDropSource;
extern const IID IID_IDropTarget;
extern const IID IID_IAdviseSink;
extern const IID IID_IEnumSTATDATA;

struct IAdviseSink;
struct IEnumSTATDATA;

struct IEnumFORMATETC : IUnknown {
    // Copies up to count elements; *fetched (may be null) receives how many.
    // S_OK when all came, S_FALSE when fewer.
    virtual HRESULT Next(ULONG count, FORMATETC* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** clone) = 0;

protected:
    ~IEnumFORMATETC() = default;
};

struct IDataObject : IUnknown {
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
    virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) = 0;
    virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) = 0;

protected:
    ~IDataObject() = default;
};

// ---- Drag and drop ----

using DROPEFFECT = DWORD;
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u

struct POINTL {
    LONG x;
    LONG y;
};

struct IDropSource : IUnknown {
    // S_OK to go on, DRAGDROP_S_DROP or DRAGDROP_S_CANCEL to end the drag.
    virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
    // DRAGDROP_S_USEDEFAULTCURSORS lets the drag loop choose the cursor.
    virtual HRESULT GiveFeedback(DWORD effect) = 0;

protected:
    ~IDropSource() = default;
};

// The point is in screen coordinates; *effect comes in as the effects the
// source allows and goes out as the one the target would take.
struct IDropTarget : IUnknown {
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

protected:
    ~IDropTarget() = default;
};

// Keeps an object alive from outside (lock: AddRef; unlock: Release).
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL lastUnlockReleases);

// Task-memory copy of a target device (null for null).
DVTARGETDEVICE* CopyTargetDevice(const DVTARGETDEVICE* device);
// Both null, or both present with the same size and bytes.
bool TargetDevicesEqual(const DVTARGETDEVICE* a, const DVTARGETDEVICE* b);
