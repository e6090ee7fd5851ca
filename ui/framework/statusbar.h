// The status bar at the bottom of a frame: the message area on the left
// (the frame's prompts arrive as its window text), fixed panes on the
// right (text, border, optionally a progress display of 20 blocks) and the
// size grip in the corner. Panes are found by their command id; the
// frame's idle update sets their state through CGStatusCmdUI.
#pragma once

#include "ui/framework/ctrlbar.h"

#include <vector>

// Pane style bits.
#define CGSBPS_SUNKEN 0x00000001u
#define CGSBPS_FLAT 0x00000100u
#define CGSBPS_RAISED 0x00000200u
#define CGSBPS_PROGRESS 0x00002000u
#define CGSBPS_DISABLED 0x04000000u

// The progress display's width within a pane.
constexpr int kStatusProgressWidth = 166;

struct CGStatusPaneInfo {
    UINT id = 0;
    const char* text = nullptr;
    UINT pictureResource = 0;
    int picture = -1;
    DWORD style = CGSBPS_SUNKEN;
};

class CGStatusBar : public CControlBar {
    CG_DECLARE_DYNCREATE(CGStatusBar)
    CG_DECLARE_MESSAGE_MAP()

public:
    struct Pane {
        UINT id = 0;
        int width = 0;
        int picture = -1;
        DWORD style = 0;
        BOOL changed = FALSE;
        RECT rect{};
        CString text;
        int range = 0;
        int value = 0;
        int percent = 0;
    };

    CGStatusBar();

    // Appends a pane (its width measured in the bar's font) and lays the
    // bar out; the pane's index.
    int AddPane(const CGStatusPaneInfo& info);
    void RemovePane(UINT id);
    int FindPane(UINT id) const;
    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
    DWORD GetPaneStyle(int index) const;
    BOOL GetPaneRect(UINT id, RECT* rect) const;
    const Pane* GetPane(int index) const;
    void SetPaneText(UINT id, const char* text);
    void SetPaneTextByIndex(int index, const char* text);
    void SetPaneStyle(UINT id, DWORD style);
    void SetPaneStyleByIndex(int index, DWORD style);
    // A negative range is 0; value and percentage start again at 0.
    void SetPaneRange(UINT id, int range);
    // Shows at once (the window is updated and waiting non-input messages
    // dispatched) when the percentage changes.
    void SetPaneProgress(UINT id, int value);
    void SetText(const char* text);
    const CString& GetText() const { return m_message; }
    const RECT& GetMessageRect() const { return m_messageRect; }
    // The number of progress blocks a pane shows.
    static int ProgressBlocks(int percent);
    // The bitmap resource of the panes' pictures (17 x 17 cells), loaded
    // into the shared image list with the bar's background as the
    // transparent colour; the bar is laid out again.
    void SetImageResource(UINT bitmapId);
    UINT GetImageResource() const { return m_imageResource; }

    SIZE CalcFixedLayout(BOOL horizontal, int mode) override;
    void OnUpdateCmdUI(CGFrame* frame, BOOL disableIfNoHandler) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnNcHitTest(UINT x, UINT y) override;
    // The control bar's outline and gripper in the non-client area.
    void OnNcPaint(HRGN) override { OnNcPaintBar(); }
    void Layout();

    int m_gripSize = 0;
    int m_gap = 3;
    int m_marginTop = 2;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    int m_marginBottom = 0;
    int m_minMessageWidth = 0;

private:
    LRESULT OnSetTextMsg(WPARAM, LPARAM lParam);
    LRESULT OnGetTextMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetTextLengthMsg(WPARAM, LPARAM);
    BOOL FrameMaximized() const;
    void DrawPane(HDC dc, const Pane& pane);
    void InvalidatePane(const Pane& pane);

    RECT m_messageRect{};
    UINT m_imageResource = 0;
    CString m_message;
    std::vector<Pane> m_panes;
};

// The state of one pane while the frame's commands are updated.
class CGStatusCmdUI : public CGCmdUI {
public:
    void Enable(BOOL on = TRUE) override;
    void SetCheck(int check = 1) override;
    void SetText(const char* text) override;

    CGStatusBar* m_bar = nullptr;
};
