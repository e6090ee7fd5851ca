// CToolBar: items and their controls, the one-line and wrapped layouts,
// the gripper, and the mouse handing drags and docking toggles to the
// frame.
#include "ui/controls/toolbar/toolbar.h"

#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/frame.h"
#include "ui/framework/separator.h"

#include <algorithm>

CG_IMPLEMENT_DYNCREATE(CToolBar, CControlBar)

namespace {

constexpr int kGripRoom = 12;
constexpr int kMargin = 3;
constexpr int kSeparatorWidth = 5;

// Moves the control to the rectangle in the batch unless it is there.
HDWP PlaceItem(HDWP batch, HWND parent, HWND control, const RECT& r)
{
    RECT now{};
    GetWindowRect(control, &now);
    // GetWindowRect answers in screen coordinates, while r is relative to the bar, so the two can
    // be compared only after this.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
    if (EqualRect(&now, &r))
        return batch;
    // DeferWindowPos may return a different handle, so the caller must go on with the returned
    // batch and not the one it passed in.
    return DeferWindowPos(batch, control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          SWP_NOZORDER | SWP_NOACTIVATE);
}

// A combo or text box with a raised border as a child of the bar; null
// when its window cannot be made.
template <class Box>
CGWnd* CreateBox(CGWnd* bar, UINT id)
{
    auto* box = new Box;
    if (!box->CreateBox(bar, static_cast<DWORD>(-1), id)) {
        delete box;
        return nullptr;
    }
    box->SetBorderStyle(2);
    return box;
}

// A tool bar button: while the mouse rests on it the frame's message bar
// shows the prompt of its command (its tip when the command has none), as
// the frame does for a menu item being tracked.
class CToolBarButton : public CCButton {
public:
    BOOL OnMouseEnter(UINT flags, int x, int y) override
    {
        const BOOL entered = CCButton::OnMouseEnter(flags, x, y);
        // The base handler may end with the button gone, so it is checked before its members are
        // used again.
        if (entered && IsLiveObject(this))
            ShowPrompt(true);
        return entered;
    }
    BOOL OnMouseLeave(int x, int y) override
    {
        const BOOL left = CCButton::OnMouseLeave(x, y);
        if (left && IsLiveObject(this))
            ShowPrompt(false);
        return left;
    }

private:
    // Sends the command's prompt, or the button's tip as a string when there is none. The
    // temporary tip stays valid because SendMessageA returns only after the message has been
    // handled.
    void ShowPrompt(bool shown)
    {
        // Works only when the button's owner is a frame; InsertControl makes the bar's own owner
        // the button's owner at its end.
        auto* frame = dynamic_cast<CGFrame*>(GetOwner());
        // An open menu's prompts have the message bar.
        if (!frame || !IsLiveObject(frame) || !frame->m_hWnd || GetOpenMenuWindow())
            return;
        const UINT id = static_cast<UINT>(GetDlgCtrlID(m_hWnd));
        CString prompt;
        if (!shown) {
            // Only its own prompt: the mouse may already rest on another.
            if (frame->GetLastPrompt() == id)
                ::SendMessageA(frame->m_hWnd, CGM_STATUSTEXT, CG_IDLE_PROMPT, 0);
        } else if (frame->GetMessageString(id, prompt) && !prompt.IsEmpty()) {
            ::SendMessageA(frame->m_hWnd, CGM_STATUSTEXT, id, 0);
        } else {
            ::SendMessageA(frame->m_hWnd, CGM_STATUSTEXT, id, reinterpret_cast<LPARAM>(TipWithoutBreaks().GetText()));
        }
    }
    // The tip on one line: its line feeds become spaces.
    CString TipWithoutBreaks() const
    {
        CString tip = m_toolTipText;
        tip.ReplaceChar('\n', ' ');
        return tip;
    }
};

}  // namespace

CToolBar::CToolBar()
{
    m_colors.SetColor(1, -2);  // button face
}

CToolBar::~CToolBar()
{
    for (Item& item : m_items) {
        delete item.control;
        item.control = nullptr;
    }
}

// Adds the entry first, then makes the control for it. An entry whose control failed stays in the
// list with a null pointer, so code that walks the items must test for that.
int CToolBar::InsertControl(int kind, int id, int width, int height, BYTE flag, BYTE shown)
{
    m_items.emplace_back();
    const int count = static_cast<int>(m_items.size());
    // The new entry is already counted, so a third item inserted with id 0 gets id 3.
    if (id <= 0)
        id = count;
    CGWnd* control = nullptr;
    switch (kind) {
    case kButton: {
        auto* button = new CToolBarButton;
        if (button->CreateButton(this, static_cast<UINT>(id)))
            control = button;
        else
            delete button;
        break;
    }
    case kComboBox: control = CreateBox<CCComboBox>(this, static_cast<UINT>(id)); break;
    case kTextBox: control = CreateBox<CCTextBox>(this, static_cast<UINT>(id)); break;
    case kSeparator: {
        // The constructor makes the window itself, so m_hWnd tells whether it succeeded.
        auto* separator = new CSeparator(this);
        if (separator->m_hWnd) {
            separator->SetBorderStyle(1);
            control = separator;
        } else {
            delete separator;
        }
        width = kSeparatorWidth;
        break;
    }
    default: break;
    }
    Item& item = m_items.back();
    item.kind = static_cast<BYTE>(kind);
    item.flag = flag;
    item.shown = shown;
    item.id = id;
    item.width = width;
    item.height = height;
    item.control = control;
    if (control)
        control->SetOwner(this);
    // The layout is left to the frame that holds the bar: the mini frame while it floats,
    // otherwise the owner frame. It runs after the item is filled in, because the layout reads its
    // size, shown flag and control.
    if (m_floating && m_miniFrame && IsLiveObject(m_miniFrame))
        m_miniFrame->RecalcLayout();
    else if (m_ownerFrame && IsLiveObject(m_ownerFrame))
        m_ownerFrame->RecalcLayout();
    if (!control)
        return 0;
    // During the layout the bar was the owner; from now on it is the bar's own owner, the one
    // ShowPrompt looks for.
    control->SetOwner(GetOwner());
    return count;
}

// The first item with the id decides, even if its control is null.
CGWnd* CToolBar::GetItemControl(int id) const
{
    for (const Item& item : m_items)
        if (item.id == id)
            return item.control;
    return nullptr;
}

// The same walk serves for measuring and placing; windows move only in CGLM_PLACE mode. Two 24 x
// 24 buttons in a horizontal bar take x from 12 to 60, which gives a size of 72 x 30.
SIZE CToolBar::CalcFixedLayout(BOOL horizontal, int mode)
{
    const bool place = mode == CGLM_PLACE && m_hWnd;
    HDWP batch = place ? BeginDeferWindowPos(static_cast<int>(m_items.size())) : nullptr;
    int x = horizontal ? kGripRoom : kMargin;
    int y = horizontal ? kMargin : kGripRoom;
    int depth = 0;
    for (const Item& item : m_items) {
        // Hidden items and those without a control take up no room.
        if (!item.control || !item.shown)
            continue;
        const RECT r{x, y, x + item.width, y + item.height};
        if (place && item.control->m_hWnd)
            batch = PlaceItem(batch, m_hWnd, item.control->m_hWnd, r);
        if (horizontal) {
            x += item.width;
            depth = std::max(depth, item.height);
        } else {
            y += item.height;
            depth = std::max(depth, item.width);
        }
    }
    if (batch)
        EndDeferWindowPos(batch);
    const SIZE size =
        horizontal ? SIZE{x + kGripRoom, kMargin + depth + kMargin} : SIZE{kMargin + depth + kMargin, y + kGripRoom};
    // The bar only sizes itself here; SWP_NOMOVE leaves its position alone.
    if (place)
        SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return size;
}

// Fills rows from left to right. With a width of 60 and three 24 x 24 buttons, the third would end
// at 75 and starts a second row, and the result is 54 x 54.
SIZE CToolBar::CalcDynamicLayout(int width, int, int mode)
{
    if (width < 0)
        width = CalcFixedLayout(m_orientation == 1, CGLM_QUERY).cx;
    const bool place = mode == CGLM_PLACE && m_hWnd;
    HDWP batch = place ? BeginDeferWindowPos(static_cast<int>(m_items.size())) : nullptr;
    int x = kMargin, y = kMargin, tallest = 0, widest = 0;
    for (const Item& item : m_items) {
        if (!item.control || !item.shown)
            continue;
        // The first item of a row is never wrapped, so one wider than the whole bar still gets
        // placed and no empty row arises.
        if (x + item.width > width && x > kMargin) {
            widest = std::max(widest, x);
            y += tallest;
            x = kMargin;
        }
        const RECT r{x, y, x + item.width, y + item.height};
        if (place && item.control->m_hWnd)
            batch = PlaceItem(batch, m_hWnd, item.control->m_hWnd, r);
        x += item.width;
        tallest = std::max(tallest, item.height);
    }
    if (batch)
        EndDeferWindowPos(batch);
    // The last row has not been entered in `widest`, so its end x is compared here.
    const SIZE size{std::max(x, widest) + kMargin, y + tallest + kMargin};
    if (place)
        SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return size;
}

// One state object serves all the items, so the id and the control are set again for each before
// it is routed. Separators carry no command and are passed over.
void CToolBar::OnUpdateCmdUI(CGFrame* target, BOOL disableIfNoHandler)
{
    CGCmdUI state;
    state.m_indexMax = static_cast<UINT>(m_items.size());
    for (state.m_index = 0; state.m_index < state.m_indexMax; ++state.m_index) {
        const Item& item = m_items[state.m_index];
        if (!item.control || !item.control->m_hWnd || item.kind == kSeparator)
            continue;
        state.m_id = static_cast<UINT>(item.id);
        state.m_other = item.control;
        // The bar's own handlers first, then the frame's route.
        if (OnCmdMsg(state.m_id, -1, &state, nullptr))
            continue;
        state.DoUpdate(target, disableIfNoHandler);
    }
}

// Draws two raised ridges across the bar's start. They cover pixels 3 to 5 and 7 to 9, which keeps
// them inside the 12 pixels that CalcFixedLayout leaves free there.
void CToolBar::DrawGripperRidges(HDC dc, const RECT& rc) const
{
    HBRUSH light = CreateSolidBrush(m_colors.GetColor(6));
    HBRUSH shadow = CreateSolidBrush(m_colors.GetColor(5));
    const bool horizontal = m_orientation == 1;
    for (int start : {3, 7}) {
        // A ridge three pixels thick from 3 to the far edge less 3.
        const int far = (horizontal ? rc.bottom : rc.right) - 3;
        RECT body = horizontal ? RECT{start, 3, start + 3, far} : RECT{3, start, far, start + 3};
        RECT lightTop = horizontal ? RECT{body.left, body.top, body.right, body.top + 1}
                                   : RECT{body.left, body.top, body.right, body.top + 1};
        RECT lightLeft{body.left, body.top, body.left + 1, body.bottom};
        RECT shadowBottom{body.left, body.bottom - 1, body.right, body.bottom};
        RECT shadowRight{body.right - 1, body.top, body.right, body.bottom};
        FillRect(dc, &lightTop, light);
        FillRect(dc, &lightLeft, light);
        // The shadow goes on after the light, so the two corners where they meet end up dark.
        FillRect(dc, &shadowBottom, shadow);
        FillRect(dc, &shadowRight, shadow);
    }
    DeleteObject(light);
    DeleteObject(shadow);
}

void CToolBar::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc || !dc->m_hDC || !m_hWnd)
        return;
    FillClientBackground(dc->m_hDC);
    // Without a dock bar, or while floating, only the background is painted; the gripper and
    // border belong to the docked state.
    if (m_floating || !m_dockBar)
        return;
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    DrawGripperRidges(dc->m_hDC, rc);
    DrawClientBorder(dc->m_hDC, m_borderStyle);
}

// The child controls receive their own mouse messages, so this is reached only by a press on the
// bar's free area or gripper.
void CToolBar::OnLButtonDown(UINT, int x, int y)
{
    RequestDrag(x, y);
}

void CToolBar::OnNcLButtonDown(UINT hitTest, int x, int y)
{
    ForwardNcLButtonDown(hitTest, x, y);
}

// The first press of a double click has already gone through OnLButtonDown, so a drag request
// comes before the toggle.
void CToolBar::OnLButtonDblClk(UINT, int, int)
{
    ToggleDocking();
}

void CToolBar::OnNcLButtonDblClk(UINT, int, int)
{
    ToggleDocking();
}
