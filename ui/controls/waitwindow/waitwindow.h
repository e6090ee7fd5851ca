// The please-wait box long operations show while they run: one message
// text in a rounded box hanging just below the top-right corner of the
// main frame (its right edge 32 pixels left of that corner), topmost and
// never activated; its window region cuts the box's corners. It closes
// itself on a click, a key or its time-out
// (timer 4097); the modal form blocks its caller until then.
#pragma once

#include "core/text/cstring.h"
#include "ui/framework/wnd.h"

class CWaitWindow : public CGWnd {
public:
    static constexpr UINT_PTR kTimeoutTimer = 4097;

    // Shows at once. `anchor` null: the main window's frame; a time-out of
    // 0 or less: none.
    CWaitWindow(const char* text, CGWnd* anchor, int timeout, bool modal);
    CWaitWindow(const char* text, int timeout, bool modal) : CWaitWindow(text, nullptr, timeout, modal) {}
    ~CWaitWindow() override;

    void SetText(const char* text);
    // The screen point the box hangs from.
    POINT GetAnchor() const { return m_anchor; }

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void OnLButtonDown(UINT flags, int x, int y) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    void OnFontChanged() override;

private:
    void Init(CGWnd* anchor);
    void UpdateLayout();
    void Close();

    CString m_text;
    POINT m_anchor{0, 0};
    int m_timeout;
    bool m_modal;
    SIZE m_textSize{0, 0};
};
