// The drop target of a window: registered with the drag loop, it forwards
// the drag calls to the window's drag operations (OnDragEnter, OnDragOver,
// OnDragLeave, OnDrop, OnDropEx, OnDragScroll) and scrolls the window while
// a drag rests in the band along its client edges.
#pragma once

#include "platform/ole/dataobj.h"
#include "ui/framework/interfacepart.h"
#include "ui/framework/oledataobject.h"

class CGWnd;

class COleDropTarget : public CCmdTarget {
    CG_DECLARE_DYNAMIC(COleDropTarget)

public:
    COleDropTarget();
    // Revokes.
    ~COleDropTarget() override;

    // Registers the target for the window; the window owns it from then on
    // (it deletes its drop target when it goes). False when the window has
    // no handle or already has a registered target.
    BOOL Register(CGWnd* window);
    virtual void Revoke();

    // Forward to the window's operation of the same name; 0 without a
    // window.
    virtual DROPEFFECT OnDragEnter(CGWnd* window, COleDataObject* dataObject, DWORD keyState, POINT point);
    virtual DROPEFFECT OnDragOver(CGWnd* window, COleDataObject* dataObject, DWORD keyState, POINT point);
    virtual BOOL OnDrop(CGWnd* window, COleDataObject* dataObject, DROPEFFECT effect, POINT point);
    virtual DROPEFFECT OnDropEx(CGWnd* window, COleDataObject* dataObject, DROPEFFECT effect, DROPEFFECT allowed,
                                POINT point);
    virtual void OnDragLeave(CGWnd* window);
    // Asks the window; a window that answers DROPEFFECT_SCROLL alone is
    // scrolled while the point rests in the "DragScrollInset" band: after
    // "DragScrollDelay" ms, then every "DragScrollInterval" ms. Answers
    // DROPEFFECT_SCROLL with the effect of the keys while scrolling, else 0.
    virtual DROPEFFECT OnDragScroll(CGWnd* window, DWORD keyState, POINT point);

    IDropTarget* GetDropTarget() { return &m_xDropTarget; }
    const CGInterfaceMap* GetInterfaceMap() const override;

    // The IDropTarget operations (points in screen coordinates).
    HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);
    HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect);
    HRESULT DragLeave();
    HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);

    HWND GetRegisteredWindow() const { return m_hWnd; }
    // The data of the drag over the window, null while none is.
    IDataObject* GetCurrentData() const { return m_currentData; }
    // 0xFFFF while not scrolling.
    UINT GetLastScrollCode() const { return m_lastScroll; }

    // An effect the allowed ones do not hold mapped to one they do: MOVE to
    // COPY or LINK, COPY to MOVE or LINK; else 0.
    static DROPEFFECT FilterDropEffect(DROPEFFECT effect, DROPEFFECT allowed);

private:
    // The window attached to the registered handle, or null.
    CGWnd* Window() const;
    void ReleaseCurrentData();

    HWND m_hWnd = nullptr;
    IDataObject* m_currentData = nullptr;  // referenced during a drag
    COleDataObject m_dataObject;           // wraps it, without auto-release
    UINT m_lastScroll = 0xFFFF;
    DWORD m_lastTick = 0;
    DWORD m_wait = 0;

    struct XDropTarget : CGInterfacePart<IDropTarget> {
        using CGInterfacePart::CGInterfacePart;
        COleDropTarget* Target() { return static_cast<COleDropTarget*>(m_owner); }
        HRESULT DragEnter(IDataObject* d, DWORD k, POINTL p, DWORD* e) override
        {
            return Target()->DragEnter(d, k, p, e);
        }
        HRESULT DragOver(DWORD k, POINTL p, DWORD* e) override { return Target()->DragOver(k, p, e); }
        HRESULT DragLeave() override { return Target()->DragLeave(); }
        HRESULT Drop(IDataObject* d, DWORD k, POINTL p, DWORD* e) override { return Target()->Drop(d, k, p, e); }
    } m_xDropTarget{this};
};
