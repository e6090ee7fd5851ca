// The drop source of a drag: it decides when a press becomes a drag and
// when the drag ends, and the process-wide drag settings of win.ini.
#pragma once

#include "platform/ole/dataobj.h"
#include "platform/window/winuser.h"
#include "ui/framework/interfacepart.h"

class CGWnd;

// The [windows] settings of win.ini that drags use, read once.
struct CGDragSettings {
    int minDist;         // "DragMinDist": half-size of the start rectangle
    int delay;           // "DragDelay": ms a held button needs to start a drag
    int scrollInset;     // "DragScrollInset": width of the scrolling band
    int scrollDelay;     // "DragScrollDelay": ms in the band before scrolling
    int scrollInterval;  // "DragScrollInterval": ms between scroll steps
};
const CGDragSettings& GetDragSettings();
// Reads the settings again (tests that change win.ini).
void ReloadDragSettings();

class COleDropSource : public CCmdTarget {
    CG_DECLARE_DYNAMIC(COleDropSource)

public:
    COleDropSource();

    // Esc or the cancel button: DRAGDROP_S_CANCEL; the drop button held:
    // S_OK; else DRAGDROP_S_DROP when the drag had started.
    virtual HRESULT OnQueryContinueDrag(BOOL escapePressed, DWORD keyState);
    // DRAGDROP_S_USEDEFAULTCURSORS once the drag started.
    virtual HRESULT OnGiveFeedback(DROPEFFECT effect);
    // Waits, with the mouse captured to the window, until the pointer leaves
    // the start rectangle or "DragDelay" passes (a drag), or Esc or a button
    // changes (no drag). Answers whether the drag started.
    virtual BOOL OnBeginDrag(CGWnd* window);

    IDropSource* GetDropSource() { return &m_xDropSource; }
    const CGInterfaceMap* GetInterfaceMap() const override;

    RECT m_startRect{};  // screen coordinates
    BOOL m_dragStarted = FALSE;
    DWORD m_dropButton = MK_LBUTTON;
    DWORD m_cancelButton = MK_RBUTTON;
    BOOL m_immediate = FALSE;

private:
    struct XDropSource : CGInterfacePart<IDropSource> {
        using CGInterfacePart::CGInterfacePart;
        HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override
        {
            return static_cast<COleDropSource*>(m_owner)->OnQueryContinueDrag(escapePressed, keyState);
        }
        HRESULT GiveFeedback(DWORD effect) override
        {
            return static_cast<COleDropSource*>(m_owner)->OnGiveFeedback(effect);
        }
    } m_xDropSource{this};
};
