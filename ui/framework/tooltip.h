// The tooltip of the framework: every window can own one (EnableToolTips),
// and all of them share one topmost popup window, so that at most one
// tooltip shows at a time. Showing attaches the shared window to the
// tooltip object, hiding detaches it again. A tooltip appears after its
// delay below the mouse cursor, draws its text on a rounded box, never
// takes the focus or activation, and goes away after ten seconds.
#pragma once

#include "core/text/cstring.h"
#include "ui/framework/wnd.h"

class CTTip : public CGWnd {
public:
    static constexpr UINT_PTR kDelayTimer = 1;
    static constexpr UINT_PTR kVisibleTimer = 2;
    static constexpr UINT kVisibleTime = 10000;
    static constexpr COLORREF kBackground = RGB(0xFA, 0xFA, 0xFA);
    static constexpr COLORREF kFrame = RGB(0xC0, 0xC0, 0xC0);

    explicit CTTip(CGWnd* owner = nullptr);
    ~CTTip() override;
    static CTTip* Create() { return new CTTip(); }

    // True shows the tooltip after its delay at the stored point (hiding
    // the one shown elsewhere); an empty text shows nothing. False hides.
    void SetFocus(bool show);
    HWND SetFocus() override;
    // Stops the timers, hides and detaches the shared window, and sets the
    // owner's tooltip state to idle.
    void Hide();
    void SetText(const char* text);
    const CString& GetText() const { return m_text; }
    // The screen point where the tooltip appears.
    void SetDelays(int x, int y) { SetPosition(x, y); }
    void SetPosition(int x, int y);
    POINT GetPosition() const { return POINT{m_x, m_y}; }
    // -1: from the text.
    void SetSize(int width, int height);
    void SetMargins(int horizontal, int vertical);
    // 0 gradient box, other values flat.
    void SetStyle(int style);
    void SetColors(COLORREF background, COLORREF text);
    void SetOwner(CGWnd* owner) { m_tipOwner = owner; }
    CGWnd* GetTipOwner() const { return m_tipOwner; }
    void SetShowDelay(UINT ms) { m_showDelay = ms; }
    // The display time: the delay before the tooltip shows (timer 1).
    void SetDisplayTime(UINT ms) { m_showDelay = ms; }
    bool IsShown() const { return m_shown; }
    bool IsWaiting() const { return m_waiting; }
    SIZE GetBoxSize() const { return m_size; }

    // The tooltip that is shown (or waiting), and the shared window.
    static CTTip* Current();
    static HWND SharedWindow();

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnFontChanged() override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    int OnMouseActivate(HWND, UINT, UINT) override { return MA_NOACTIVATE; }
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void PostNcDestroy() override {}

private:
    void UpdateLayout();
    // Moves (x, y) left and up so that the box lies on the screen.
    void ClampToScreen(int* x, int* y) const;
    void Detach();

    CGWnd* m_tipOwner = nullptr;
    CString m_text;
    int m_x = 0, m_y = 0;
    int m_fixedWidth = -1, m_fixedHeight = -1;
    int m_marginH = 8, m_marginV = 6;
    int m_style = 0;
    UINT m_showDelay = 300;
    bool m_waiting = false;
    bool m_visibleTimer = false;
    bool m_shown = false;
    SIZE m_size{0, 0};
    COLORREF m_textColour;
};
