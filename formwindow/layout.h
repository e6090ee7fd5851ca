// The layout of a form: the rectangular regions its separators cut the
// client area into. CFormLayout builds the regions from the separators
// and keeps their rectangles in step with them; each region is a
// CFormLayoutWindow, a child window of the form that holds the controls
// whose Layout key names it, scrolls them when they do not fit and passes
// the user's input on to the form (layout.cpp, layoutwnd.cpp). A form
// without separators has one layout window over its whole client area.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/object.h"
#include "ui/framework/wnd.h"

class CForm;
class CFormControlsArray;
class CFormLayoutWindow;

class CFormLayout : public CObject {
    CG_DECLARE_DYNAMIC(CFormLayout)

public:
    CFormLayout(CForm* form, CFormControlsArray* controls);
    ~CFormLayout() override;
    CFormLayout(const CFormLayout&) = delete;
    CFormLayout& operator=(const CFormLayout&) = delete;

    // Discards the windows and makes them anew from the separators; their
    // number, -1 without control list or memory.
    int32_t Build();
    void CreateWindows();
    // Every window's rectangle from its bounds, for the client size.
    void Recalculate(int width, int height);
    // Null when there is none of that index.
    CFormLayoutWindow* GetWindow(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_windows.size()); }

    CForm* m_form = nullptr;                    // not owned
    CFormControlsArray* m_controls = nullptr;   // not owned
    std::vector<CFormLayoutWindow*> m_windows;  // owned
};

class CFormLayoutWindow : public CGWnd {
    CG_DECLARE_DYNAMIC(CFormLayoutWindow)

public:
    static constexpr int32_t kEdgeBound = 0x7FFF;

    CFormLayoutWindow(int32_t index, int32_t leftBound, int32_t topBound, int32_t rightBound, int32_t bottomBound,
                      CFormControlsArray* controls);
    ~CFormLayoutWindow() override;

    // Creates the window (style 0x46000000) and its controls.
    BOOL Create(CForm* form);
    void UpdateScrollBars();
    BOOL EnsureVisible(int left, int top, int width, int height, int code);
    // The largest right and bottom edge of the controls on this layout.
    int ContentWidth() const;
    int ContentHeight() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnHScroll(UINT code, int position, HWND bar) override;
    void OnVScroll(UINT code, int position, HWND bar) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;

    int32_t m_index = 0;
    int32_t m_leftBound = -1;
    int32_t m_topBound = -1;
    int32_t m_rightBound = kEdgeBound;
    int32_t m_bottomBound = kEdgeBound;
    CFormControlsArray* m_controls = nullptr;  // not owned
    uint32_t m_scrollBars = 0;                 // bit 0 horizontal shown, bit 1 vertical shown
    int32_t m_hBarHeight = 0;
    int32_t m_vBarWidth = 0;
    int32_t m_vExtent = 0;
    int32_t m_hExtent = 0;
    int32_t m_hOffset = 0;  // minus the horizontal scroll position
    int32_t m_vOffset = 0;
    int32_t m_hLineStep = 20;
    int32_t m_vLineStep = 20;
    int32_t m_wheelLines = 3;
    BOOL m_layoutRunning = FALSE;
    int32_t m_placedH = 0;  // the scroll offsets the control windows stand at
    int32_t m_placedV = 0;
};
