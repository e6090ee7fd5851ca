// The small windows a document window puts around its grid: the rulers of a
// template window (with the sections' bands), the splitter bars of a report
// window and its frozen panes, which the report view paints.
#pragma once

#include <cstdint>

#include "ui/framework/control.h"
#include "ui/framework/wnd.h"

class CCListView;

// Child ids of the panes.
inline constexpr UINT kVerticalSplitterId = 61152;
inline constexpr UINT kHorizontalSplitterId = 61153;
inline constexpr UINT kLeftFixedId = 61154;
inline constexpr UINT kTopFixedId = 61155;

class CBlankovarRuler : public CGWindow {
public:
    static constexpr int32_t kMaxBands = 64;
    struct Band {
        int32_t extent = 0;
        int32_t thickness = 0;
    };

    // Only clears and makes the font.
    CBlankovarRuler();
    // Also makes the window, a child of the frame.
    CBlankovarRuler(CGWnd* frame, CCListView* view);
    ~CBlankovarRuler() override;

    bool CreateRuler(CGWnd* frame, CCListView* view);
    // False when 64 bands exist already or the index lies outside.
    bool InsertBand(int32_t index, int32_t extent, int32_t thickness);
    void ClearBands() { m_bandCount = 0; }
    int32_t BandCount() const { return m_bandCount; }
    const Band& GetBand(int32_t i) const { return m_bands[i]; }
    void SetSkipPosition(int32_t position);
    void SetScrollPosition(int32_t position);
    void SetPixelOffset(int32_t pixels);
    void SetVertical(bool vertical);
    void SetZoom(int32_t percent);
    int32_t FontScale() const { return m_fontScale; }
    // The font's height in pixels at the current scale.
    int32_t FontHeight() const;
    bool IsVertical() const { return m_vertical; }

    // The pixel of a document position along the ruler.
    int32_t PositionToPixel(int32_t position) const;
    // Sum of the strips of the bands ending before a document position
    // (strips not counted in it).
    int32_t GapSum(int32_t position) const { return StripsBefore(position, false); }
    // The same for a shown position, which counts the strips (the scroll
    // position).
    int32_t ShownGapSum(int32_t shown) const { return StripsBefore(shown, true); }
    // The positions of the ticks (length 2 or 5) and labels over `length`
    // pixels; what painting draws.
    struct Mark {
        int32_t position;
        int32_t pixel;
        int32_t kind;  // 2 or 5: a tick that long; 0: a label
    };
    void CollectMarks(int32_t length, void (*add)(void*, const Mark&), void* argument) const;

    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnEraseBkgnd(HDC dc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void MakeFont();
    int32_t ToPixels(int32_t units) const;

    int32_t m_bandCount = 0;
    Band m_bands[kMaxBands];
    int32_t m_skip = 0;
    int32_t StripsBefore(int32_t position, bool shown) const;
    int32_t m_scroll = 0;
    int32_t m_offset = 2;
    bool m_vertical = false;
    int32_t m_fontScale = 100;
    HFONT m_font = nullptr;
    CCListView* m_view = nullptr;
};

class CBlankovarSplitter : public CGControl {
public:
    // vertical: the bar moved left and right (sends 1176), else up and
    // down (1177).
    CBlankovarSplitter(bool vertical, CCListView* view);
    bool CreateSplitter(CGWnd* frame);
    bool IsHover() const { return m_hover == 1; }
    // The five line colours, outer to inner.
    static const COLORREF* LineColours(bool hover);

    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    BOOL OnSetCursor(HWND wnd, UINT hitTest, UINT message) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SendToFrame(POINT screen);

    bool m_vertical;
    int m_hover = 8;
    POINT m_last{};
    CCListView* m_view;
};

class CBlankovarFixed : public CGWindow {
public:
    // left: the pane of frozen columns (1174), else of frozen rows (1175).
    CBlankovarFixed(bool left, CCListView* view);
    bool CreatePane(CGWnd* frame);
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    bool m_left;
    CCListView* m_view;
};
