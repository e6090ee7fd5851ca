// CGScrollView: a view over a content of a fixed size in a mapping mode
// (or scaled to fit the window, mode -1). Its scroll bars follow the
// window's size; lines, pages, the thumb and the wheel scroll the content.
#pragma once

#include "platform/window/scrollinfo.h"
#include "ui/framework/view.h"

// The message a scroll view sends its parent to ask for the client
// rectangle to lay its bars out in (lParam: a RECT); non-zero when filled.
#define CGM_QUERYCENTERWND 0x0368u

class CGScrollView : public CGView {
    CG_DECLARE_DYNCREATE(CGScrollView)

public:
    CGScrollView() = default;

    // The content size in logical units of `mapMode`; a zero page is a
    // tenth of the total, a zero line a tenth of the page.
    void SetScrollSizes(int mapMode, SIZE total, SIZE page = SIZE{0, 0}, SIZE line = SIZE{0, 0});
    // Scales the content (logical size `total`) to the client area.
    void SetScaleToFitSize(SIZE total);
    // The scroll position; a direction whose content is narrower than the
    // window is centred (negative) with the centre flag.
    POINT GetDeviceScrollPosition() const;
    void ScrollToDevicePosition(POINT pt);
    // Scrolls so that the device point lies in the middle.
    void CenterOnPoint(POINT center);
    void SetCenter(BOOL center) { m_center = center ? 1 : 0; }
    int GetMapMode() const { return m_mapMode; }
    SIZE GetTotalSize() const { return m_totalLog; }
    SIZE GetDeviceTotal() const { return m_totalDev; }
    SIZE GetDevicePage() const { return m_pageDev; }
    SIZE GetDeviceLine() const { return m_lineDev; }

    // Shows, hides and ranges the bars for the content and window size.
    void UpdateBars();

    void CalcWindowRect(RECT* rect, UINT adjustType = 0) override;
    void OnPrepareDC(CGDC* dc, CGPrintInfo* info) override;
    // Code: low byte the horizontal request, high byte the vertical one
    // (0xFF none).
    BOOL OnScroll(UINT code, UINT position, BOOL doScroll) override;
    BOOL OnScrollBy(SIZE delta, BOOL doScroll) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, int position, HWND bar) override;
    void OnVScroll(UINT code, int position, HWND bar) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;

    // Lines a wheel notch scrolls, read once (-1: a page at a time).
    static int WheelLines();
    // Forgets the stored wheel setting (after the setting changed).
    static void ResetWheelLines();

protected:
    // The client size with the bars that are shown added back, and the
    // bar sizes; false when the client area is empty.
    BOOL GetTrueClientSize(SIZE& size, SIZE& barSize) const;
    // Whether a direction can scroll: its bar style or an enabled bar
    // control.
    BOOL HasBar(int bar) const;

    int m_mapMode = 0;  // 0 until the sizes are set; -1 scale to fit
    SIZE m_totalLog{};
    SIZE m_totalDev{};
    SIZE m_pageDev{};
    SIZE m_lineDev{};
    BYTE m_center = 0;
    BYTE m_insideUpdate = 0;
};
