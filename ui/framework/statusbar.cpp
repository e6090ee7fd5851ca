// The status bar: pane layout, painting with the progress blocks and the
// size grip, the message text, and the panes' idle update.
#include "ui/framework/statusbar.h"

#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/frame.h"
#include "ui/framework/imagelist.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBlocks = 20;
constexpr int kBlockWidth = 6;
// Leaves a gap of 2 between blocks: 20 of them take 19 * 8 + 6 = 158 pixels, which fits in the
// progress display of 166.
constexpr int kBlockStep = 8;

// Computes value * numerator / denominator, rounded to nearest with halves away from zero, for a
// denominator that isn't negative: 1 * 100 / 8 gives (100 + 4) / 8 = 13. The product is 64 bits
// wide, so it can't overflow. A zero denominator gives -1, which ProgressBlocks turns into no
// blocks.
int MulDivRounded(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>((product >= 0 ? product + half : product - half) / denominator);
}

}  // namespace

CG_IMPLEMENT_DYNCREATE(CGStatusBar, CControlBar)

CG_BEGIN_MESSAGE_MAP(CGStatusBar, CControlBar)
CG_ON_MESSAGE(WM_SETTEXT, OnSetTextMsg)
CG_ON_MESSAGE(WM_GETTEXT, OnGetTextMsg)
CG_ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLengthMsg)
CG_END_MESSAGE_MAP()

CGStatusBar::CGStatusBar()
{
    const CGColorValue colours[CGColorSet::kRoles] = {-2, -10, -2, -12, -5, -3, -26, -26};
    m_colors.SetColors(colours);
    m_textFont.SetPointSize(8);
    m_textFont.UpdateMetrics();
    m_gripSize = GetSystemMetrics(SM_CXHSCROLL);
    m_minMessageWidth = GetSystemMetrics(SM_CXFULLSCREEN) / 4;
    m_orientation = 1;
    m_side = 1;
}

// The height is one text line plus the border and the top margin, counted above and below: a font
// 13 high with a border of 1 and a margin of 2 gives 13 + 2 * 3 = 19.
SIZE CGStatusBar::CalcFixedLayout(BOOL, int)
{
    return SIZE{0x7FFF, m_textFont.m_metrics.tmHeight + 2 * (GetSystemMetrics(SM_CYBORDER) + m_marginTop)};
}

int CGStatusBar::AddPane(const CGStatusPaneInfo& info)
{
    Pane pane;
    pane.id = info.id;
    pane.picture = info.picture;
    pane.style = info.style;
    pane.text = info.text ? info.text : "";
    const SIZE text = MeasureTextWithFont(&m_textFont.m_logFont, nullptr, pane.text.GetText());
    // A picture takes its 17-pixel cell and one more, and 4 pixels are padding: a text 40 wide
    // with a picture gives 18 + 40 + 4 = 62, or 228 with the progress display. The width is set
    // only here; a longer text set later is clipped to it.
    pane.width = (pane.picture != -1 ? 17 + 1 : 0) + (pane.text.IsEmpty() ? 0 : static_cast<int>(text.cx)) + 4;
    if (pane.style & CGSBPS_PROGRESS)
        pane.width += kStatusProgressWidth;
    m_panes.push_back(pane);
    Layout();
    return static_cast<int>(m_panes.size()) - 1;
}

void CGStatusBar::RemovePane(UINT id)
{
    const int i = FindPane(id);
    if (i < 0)
        return;
    // Panes behind the removed one move down by one index, so indexes kept from AddPane no longer
    // fit them.
    m_panes.erase(m_panes.begin() + i);
    Layout();
}

// With duplicate ids the first pane wins; the others can be reached by index only. The -1 for an
// unknown id may go straight to the ByIndex methods, which ignore it.
int CGStatusBar::FindPane(UINT id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return static_cast<int>(i);
    return -1;
}

DWORD CGStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetPaneCount() ? m_panes[static_cast<size_t>(index)].style : 0;
}

// The pointer leads into the pane vector, so adding or removing a pane can leave it dangling.
const CGStatusBar::Pane* CGStatusBar::GetPane(int index) const
{
    return index >= 0 && index < GetPaneCount() ? &m_panes[static_cast<size_t>(index)] : nullptr;
}

BOOL CGStatusBar::GetPaneRect(UINT id, RECT* rect) const
{
    const int i = FindPane(id);
    if (i < 0 || !rect)
        return FALSE;
    *rect = m_panes[static_cast<size_t>(i)].rect;
    return TRUE;
}

void CGStatusBar::SetPaneText(UINT id, const char* text)
{
    SetPaneTextByIndex(FindPane(id), text);
}

void CGStatusBar::SetPaneTextByIndex(int index, const char* text)
{
    if (index < 0 || index >= GetPaneCount())
        return;
    Pane& p = m_panes[static_cast<size_t>(index)];
    p.text = text ? text : "";
    InvalidatePane(p);
}

void CGStatusBar::SetPaneStyle(UINT id, DWORD style)
{
    SetPaneStyleByIndex(FindPane(id), style);
}

void CGStatusBar::SetPaneStyleByIndex(int index, DWORD style)
{
    if (index < 0 || index >= GetPaneCount())
        return;
    Pane& p = m_panes[static_cast<size_t>(index)];
    // The idle update sets styles over and over through CGStatusCmdUI; leaving here when nothing
    // changes keeps that from repainting the pane each time.
    if (p.style == style)
        return;
    p.style = style;
    p.changed = TRUE;
    InvalidatePane(p);
}

void CGStatusBar::SetPaneRange(UINT id, int range)
{
    const int i = FindPane(id);
    if (i < 0)
        return;
    Pane& p = m_panes[static_cast<size_t>(i)];
    // A range of 0 makes SetPaneProgress compute -1 percent, and the pane then shows no blocks.
    p.range = std::max(range, 0);
    p.value = 0;
    p.percent = 0;
    InvalidatePane(p);
}

// Turns the value into a percentage of the pane's range: 50 of 200 is 25 percent, drawn as 5
// blocks. A long operation can call this for every item, because calls that don't change the
// percentage return before any painting.
void CGStatusBar::SetPaneProgress(UINT id, int value)
{
    const int i = FindPane(id);
    if (i < 0)
        return;
    Pane& p = m_panes[static_cast<size_t>(i)];
    p.value = std::max(value, 0);
    const int percent = MulDivRounded(p.value, 100, p.range);
    if (percent == p.percent)
        return;
    p.percent = percent;
    if (!m_hWnd)
        return;
    RECT area = p.rect;
    // The progress display is at the pane's right end, so the text to its left is not repainted.
    area.left = area.right - kStatusProgressWidth;
    InvalidateRect(m_hWnd, &area, FALSE);
    UpdateWindow(m_hWnd);
    // Dispatched messages can run code that adds or removes panes, so `p` must not be used after
    // this call.
    PumpWaitingMessages(TRUE);
}

// Rounds down, so a block appears only once it is fully earned: 4 percent gives 0 blocks, 5 gives
// 1, and 99 gives 19. Values above 100 stop at 20.
int CGStatusBar::ProgressBlocks(int percent)
{
    if (percent <= 0)
        return 0;
    return std::min(kBlocks, percent * kBlocks / 100);
}

// Without a window the text is only stored, and it appears with the first painting.
void CGStatusBar::SetText(const char* text)
{
    m_message = text ? text : "";
    if (m_hWnd)
        InvalidateRect(m_hWnd, &m_messageRect, FALSE);
}

// The message is not passed on for default handling: the text lives in m_message, and the two
// handlers below must answer from there as well.
LRESULT CGStatusBar::OnSetTextMsg(WPARAM, LPARAM lParam)
{
    SetText(reinterpret_cast<const char*>(lParam));
    return TRUE;
}

LRESULT CGStatusBar::OnGetTextMsg(WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<char*>(lParam);
    if (!buffer || wParam == 0)
        return 0;
    // wParam counts the terminating zero: "Ready" read into a buffer of 4 yields "Rea" and returns
    // 3.
    const size_t n = std::min(static_cast<size_t>(m_message.GetLength()), static_cast<size_t>(wParam) - 1);
    std::memcpy(buffer, m_message.GetText(), n);
    buffer[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT CGStatusBar::OnGetTextLengthMsg(WPARAM, LPARAM)
{
    return m_message.GetLength();
}

// False also when there is no parent frame, in which case the size grip is laid out and drawn.
BOOL CGStatusBar::FrameMaximized() const
{
    CGWnd* frame = GetParentFrame();
    return frame && frame->m_hWnd && (GetWindowLongA(frame->m_hWnd, GWL_STYLE) & WS_MAXIMIZE);
}

// Places the panes from the right edge and gives the message what is left. With a client 800 wide,
// a grip of 17, a gap of 3, zero side margins and panes of 60 and 40, the sum is 63 + 43 = 106 and
// the message ends at 800 - 20 - 106 = 674. The panes then take 677 to 737 and 740 to 780, just
// before the grip's share.
void CGStatusBar::Layout()
{
    if (!m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int grip = FrameMaximized() ? 0 : m_gripSize + m_gap;
    int sum = m_marginRight;
    for (const Pane& p : m_panes)
        sum += p.width + m_gap;
    const int bottom = client.bottom - m_marginBottom - m_marginTop;
    // The message keeps its minimum width even in a narrow window; the panes are then pushed out
    // past the right edge.
    const int right =
        std::max(m_marginLeft + m_minMessageWidth, static_cast<int>(client.right) - grip - m_marginLeft - sum);
    m_messageRect = RECT{m_marginLeft + 5, m_marginTop, right, bottom};
    int x = right + m_gap;
    for (Pane& p : m_panes) {
        p.rect = RECT{x, m_marginTop, x + p.width, bottom};
        x += p.width + m_gap;
    }
    InvalidateRect(m_hWnd, nullptr, FALSE);
    if (!m_paintSuspended)
        UpdateWindow(m_hWnd);
}

void CGStatusBar::OnSize(UINT, int, int)
{
    Default();
    // The stored rectangles come from the client size and the frame's maximized state, so both
    // painting and partial invalidation depend on this being redone after a resize.
    Layout();
}

LRESULT CGStatusBar::OnNcHitTest(UINT x, UINT)
{
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    // Screen coordinates are negative on a monitor left of the primary one, so the low word has to
    // be sign-extended through short. The height is not tested: the whole right end of the bar
    // acts as the grip.
    if (static_cast<int>(static_cast<short>(x)) > r.right - m_gripSize && !FrameMaximized())
        return HTBOTTOMRIGHT;
    return HTCLIENT;
}

void CGStatusBar::InvalidatePane(const Pane& pane)
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, &pane.rect, FALSE);
}

void CGStatusBar::SetImageResource(UINT bitmapId)
{
    m_imageResource = bitmapId;
    // The image list is shared, so the strip is loaded only if it isn't there yet. An id of 0
    // stops the pictures from being drawn, though panes with a picture index keep the space for
    // them.
    if (CGImageList* images = GetSharedImageList(); images && bitmapId && images->FindStrip(bitmapId) < 0)
        images->LoadBitmapStrip(nullptr, static_cast<int32_t>(bitmapId), 17, 17, m_colors.GetBackColorFor(true), 0);
    Layout();
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Paints one pane from left to right: picture cell, text, progress display, then the border over
// the edges. OnDraw cuts the pane's rectangle out of its final background fill, so any new part
// has to paint its own background here.
void CGStatusBar::DrawPane(HDC dc, const Pane& pane)
{
    const bool enabled = !(pane.style & CGSBPS_DISABLED);
    const COLORREF back = m_colors.GetBackColorFor(enabled);
    const COLORREF fore = m_colors.GetTextColorFor(enabled);
    const RECT& r = pane.rect;
    // For a pane at 100 with a picture, the cell covers 100 to 117 and the text starts at 119; the
    // 2 pixels between are filled separately below.
    RECT text{r.left + (pane.picture != -1 ? 17 : 0) + 2, r.top, r.right, r.bottom};
    if (pane.style & CGSBPS_PROGRESS)
        text.right = r.left + pane.width - kStatusProgressWidth;
    HBRUSH fill = CreateSolidBrush(back);
    if (pane.picture != -1) {
        // The pane's picture from the bar's strip, on the background.
        RECT cell{r.left, r.top, r.left + 17, r.bottom};
        FillRect(dc, &cell, fill);
        CGImageList* images = GetSharedImageList();
        const int top = r.top + (r.bottom - r.top - 17) / 2;
        const RECT picture{r.left, top, r.left + 17, top + 17};
        if (images && m_imageResource && images->FindStrip(static_cast<int32_t>(m_imageResource)) >= 0)
            images->DrawImageInRect(pane.picture, dc, &picture, 0, nullptr, static_cast<int32_t>(m_imageResource));
    }
    if (pane.text.IsEmpty()) {
        RECT all{text.left - 2, text.top, text.right, text.bottom};
        FillRect(dc, &all, fill);
    } else {
        RECT strip{text.left - 2, text.top, text.left, text.bottom};
        FillRect(dc, &strip, fill);
        m_textFont.CreateFont(dc);
        SetTextColor(dc, fore);
        SetBkColor(dc, back);
        SetBkMode(dc, OPAQUE);
        // ETO_OPAQUE fills the rectangle with the background colour in the same call that draws
        // the text, so there is no separate erase to flicker.
        ExtTextOutA(dc, text.left, text.top + 1, ETO_CLIPPED | ETO_OPAQUE, &text, pane.text.GetText(),
                    static_cast<UINT>(pane.text.GetLength()), nullptr);
        m_textFont.ReleaseFont(dc);
    }
    if (pane.style & CGSBPS_PROGRESS) {
        RECT area{r.right - kStatusProgressWidth, r.top, r.right, r.bottom};
        InflateRect(&area, -1, -1);
        FillRect(dc, &area, fill);
        // System colour brushes belong to Windows and are not deleted, unlike `fill`.
        HBRUSH block = GetSysColorBrush(COLOR_ACTIVECAPTION);
        const int blocks = ProgressBlocks(pane.percent);
        for (int i = 0; i < blocks; ++i) {
            const int x = area.left + 2 + i * kBlockStep;
            RECT b{x, r.top + 3, x + kBlockWidth, r.bottom - 3};
            FillRect(dc, &b, block);
        }
    }
    DeleteObject(fill);
    // Raised is tested before sunken because a checked pane can carry both bits: SetCheck adds the
    // raised one and leaves the sunken one, which shows again when the check is removed.
    if (pane.style & CGSBPS_RAISED)
        DrawBorder(dc, &r, 1);
    else if (pane.style & CGSBPS_SUNKEN)
        DrawBorder(dc, &r, 2);
    else if (pane.style & CGSBPS_FLAT)
        DrawBorder(dc, &r, 3);
}

// Each part that has been painted is subtracted from a region that starts as the whole client
// area; only the remainder is filled at the end. No part is erased beforehand, which avoids
// flicker.
void CGStatusBar::OnDraw(CGDC* cgdc, const RECT& client, const RECT&)
{
    HDC dc = cgdc ? cgdc->GetSafeHdc() : nullptr;
    if (!dc)
        return;
    HRGN rest = CreateRectRgn(0, 0, client.right, client.bottom);
    auto exclude = [&](const RECT& r) {
        HRGN cut = CreateRectRgnIndirect(&r);
        CombineRgn(rest, rest, cut, RGN_DIFF);
        DeleteObject(cut);
    };
    if (!IsRectEmpty(&m_messageRect)) {
        // The message borrows the pane painter through a temporary pane; its default style of 0
        // and picture of -1 mean no border, no picture and the enabled colours.
        Pane message;
        message.rect = m_messageRect;
        message.text = m_message;
        DrawPane(dc, message);
        exclude(m_messageRect);
    }
    for (const Pane& p : m_panes) {
        if (IsRectEmpty(&p.rect))
            continue;
        DrawPane(dc, p);
        exclude(p.rect);
    }
    if (!FrameMaximized()) {
        // The size grip: diagonal ridges in the corner square.
        RECT grip{client.right - m_gripSize - 1, client.bottom - m_gripSize - 1, client.right, client.bottom};
        HBRUSH back = CreateSolidBrush(m_colors.GetBackColorFor(true));
        FillRect(dc, &grip, back);
        DeleteObject(back);
        HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT), shadow = GetSysColorBrush(COLOR_BTNSHADOW);
        // Ridges start 4 pixels apart: a grip of 17 gives d = 3, 7, 11 and 15. Each one climbs
        // from the bottom edge to the right edge, a shadow pixel with a light one above it.
        for (int d = 3; d < m_gripSize; d += 4) {
            for (int k = 0; k < d; ++k) {
                const int x = client.right - d + k, y = client.bottom - 1 - k;
                RECT s{x, y - 1, x + 1, y}, h{x, y - 2, x + 1, y - 1};
                FillRect(dc, &s, shadow);
                FillRect(dc, &h, light);
            }
        }
        exclude(grip);
    }
    HBRUSH back = CreateSolidBrush(m_colors.GetBackColorFor(m_enabled != FALSE));
    FillRgn(dc, rest, back);
    DeleteObject(back);
    DeleteObject(rest);
}

// Offers each pane's id to the command handlers first; DoUpdate runs only for ids that none of
// them took. The pane count is read once before the loop, so a handler must not remove panes.
void CGStatusBar::OnUpdateCmdUI(CGFrame* frame, BOOL disableIfNoHandler)
{
    CGStatusCmdUI state;
    state.m_bar = this;
    state.m_indexMax = static_cast<UINT>(m_panes.size());
    for (state.m_index = 0; state.m_index < state.m_indexMax; ++state.m_index) {
        state.m_id = m_panes[state.m_index].id;
        if (OnCmdMsg(state.m_id, -1, &state, nullptr))
            continue;
        state.DoUpdate(frame, disableIfNoHandler);
    }
}

void CGStatusCmdUI::Enable(BOOL on)
{
    m_enableChanged = TRUE;
    if (!m_bar)
        return;
    const int i = static_cast<int>(m_index);
    const DWORD style = m_bar->GetPaneStyle(i);
    // Only the disabled bit changes, so the border and progress bits survive.
    m_bar->SetPaneStyleByIndex(i, on ? style & ~CGSBPS_DISABLED : style | CGSBPS_DISABLED);
}

void CGStatusCmdUI::SetCheck(int check)
{
    if (!m_bar)
        return;
    const int i = static_cast<int>(m_index);
    const DWORD style = m_bar->GetPaneStyle(i);
    m_bar->SetPaneStyleByIndex(i, check ? style | CGSBPS_RAISED : style & ~CGSBPS_RAISED);
}

void CGStatusCmdUI::SetText(const char* text)
{
    // Unlike a style, a text invalidates the pane on each call, even when it is the same.
    if (m_bar)
        m_bar->SetPaneTextByIndex(static_cast<int>(m_index), text);
}
