// Enumerators of the object model over an array of fixed-size elements:
// CEnumArray (a generic enumerator) and CEnumFormatEtc (IEnumFORMATETC, the
// formats a data source offers).
#pragma once

#include <cstdint>

#include "platform/ole/dataobj.h"
#include "ui/framework/interfacepart.h"

// The shape every enumerator interface shares, with untyped elements.
struct IEnumVOID : IUnknown {
    virtual HRESULT Next(ULONG count, void* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVOID** clone) = 0;

protected:
    ~IEnumVOID() = default;
};
extern const IID IID_IEnumVOID;

class CEnumArray : public CCmdTarget {
    CG_DECLARE_DYNAMIC(CEnumArray)

public:
    // Enumerates count elements of elementSize bytes at buffer (not copied;
    // freed with delete[] when ownsBuffer).
    CEnumArray(size_t elementSize, const void* buffer, UINT count, bool ownsBuffer = false);
    ~CEnumArray() override;

    // Copies the current element out and advances; false at the end.
    virtual BOOL OnNext(void* element);
    // Advances; whether an element remains after the new position.
    virtual BOOL OnSkip();
    virtual void OnReset();
    // A new enumerator on the same buffer at the same position.
    virtual CEnumArray* OnClone();

    // The enumerator protocol: S_OK when all count elements came (or were
    // skipped), S_FALSE when fewer.
    HRESULT Next(ULONG count, void* elements, ULONG* fetched);
    HRESULT Skip(ULONG count);
    HRESULT Reset();
    HRESULT CloneEnumerator(CEnumArray** clone);

    IEnumVOID* GetInterface() { return &m_xEnumVOID; }
    const CGInterfaceMap* GetInterfaceMap() const override;

    UINT GetPosition() const { return m_position; }
    UINT GetCount() const { return m_count; }

protected:
    // Makes this enumerator share the buffer of source (it keeps a
    // reference to the enumerator that owns it).
    void ShareBufferOf(CEnumArray* source);

    size_t m_elementSize;
    uint8_t* m_buffer;
    UINT m_count;
    UINT m_position = 0;
    bool m_ownsBuffer;
    CEnumArray* m_clonedFrom = nullptr;  // referenced

private:
    struct XEnumVOID : CGInterfacePart<IEnumVOID> {
        using CGInterfacePart::CGInterfacePart;
        HRESULT Next(ULONG count, void* elements, ULONG* fetched) override;
        HRESULT Skip(ULONG count) override;
        HRESULT Reset() override;
        HRESULT Clone(IEnumVOID** clone) override;
    } m_xEnumVOID{this};
};

class CEnumFormatEtc : public CEnumArray {
    CG_DECLARE_DYNAMIC(CEnumFormatEtc)

public:
    CEnumFormatEtc();
    // Frees the stored target devices unless this is a clone.
    ~CEnumFormatEtc() override;

    // Appends a copy of the format (with its own copy of the target
    // device); the buffer grows by 10 elements. False when memory runs out.
    bool AddFormat(const FORMATETC& format);

    // The caller gets its own copy of the element's target device.
    BOOL OnNext(void* element) override;
    CEnumArray* OnClone() override;

    IEnumFORMATETC* GetEnumFormatEtc() { return &m_xEnumFormatEtc; }
    const CGInterfaceMap* GetInterfaceMap() const override;

private:
    UINT m_capacity = 0;
    bool m_isClone = false;

    struct XEnumFormatEtc : CGInterfacePart<IEnumFORMATETC> {
        using CGInterfacePart::CGInterfacePart;
        HRESULT Next(ULONG count, FORMATETC* elements, ULONG* fetched) override;
        HRESULT Skip(ULONG count) override;
        HRESULT Reset() override;
        HRESULT Clone(IEnumFORMATETC** clone) override;
    } m_xEnumFormatEtc{this};
};
