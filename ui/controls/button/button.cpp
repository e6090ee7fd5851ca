// The button's set-up, states, messages, mouse, keys and sizes.
#include "ui/controls/button/button.h"

#include "platform/window/stdctrls.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wndclass.h"

#include <algorithm>
#include <cstring>

// Keeps one button's behaviour in a few plain fields and turns Windows messages into changes of
// them. m_state and m_dropState hold 1 for hot, 2 for pressed and 8 for idle, one for the main
// part and one for the drop-down part; m_value is the check value and m_kind selects the click
// rules. Mouse and keyboard both go through Press and Release, which report through SendClick.
// SendClick runs the owner's handler before it returns, so code that touches members after it must
// first ask IsLiveObject. Setters store a value and call Relayout, which fits the size and then
// repaints.
CG_IMPLEMENT_DYNCREATE(CCButton, CGControl)

namespace {

// Press takes the mouse capture only when this holds, so a press made with the keyboard takes
// none. GetKeyState sets its high-order bit while the key is down, hence the 0x8000 mask.
bool PrimaryButtonDown()
{
    return (GetKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
}

}  // namespace

CCButton::CCButton()
{
    // kTool is set directly, as in InitToolButton, because UpdateKind cannot produce it: a later
    // SetFlat, SetCheckBox or SetRadio recomputes the kind, and a plain flat button then becomes
    // kFlatPush.
    m_kind = kTool;
    m_flat = TRUE;
    m_alignment = 0;
    m_menuAtCursor = FALSE;
    m_colors.SetColor(1, -2);
    m_colors.SetColor(2, -10);
    m_colors.SetColor(3, -2);
    m_colors.SetColor(4, -12);
    m_colors.SetColor(5, -5);
    m_colors.SetColor(6, -3);
}

// Delegates first, so that the defaults are in place when window creation starts sending messages
// to the button.
CCButton::CCButton(CGWnd* parent, UINT id) : CCButton()
{
    CreateButton(parent, id);
}

CCButton::~CCButton() = default;

BOOL CCButton::CreateButton(CGWnd* parent, UINT id)
{
    // The styles ask for no border, which AdjustSize relies on: it compares the client size but
    // passes the same numbers to SetWindowPos as the window size.
    return Create(parent, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP, id, nullptr,
                  CG_WNDCLASS_BUTTON);
}

// ---- set-up -----------------------------------------------------------------------------------

void CCButton::SetupFont()
{
    m_textFont.SetPointSize(9);
    OnFontChanged();
}

void CCButton::InitPushButton(const char* caption, const char* tip, int picture)
{
    SetupFont();
    m_flat = FALSE;
    m_framed = true;
    m_alignment = 1;
    m_caption = caption ? caption : "";
    ShowTip(tip);
    m_normalPicture = picture;
    // The kind is derived from the flags set above, so it has to be recomputed after them and
    // before the repaint that reads it.
    UpdateKind();
    Relayout();
}

void CCButton::InitCheckBox(const char* caption, const char* tip, int normal, int checked, int disabled,
                            int disabledChecked, int strip)
{
    SetupFont();
    m_flat = FALSE;
    m_checkBox = true;
    m_framed = false;
    m_alignment = 1;
    m_caption = caption ? caption : "";
    ShowTip(tip);
    m_pictureStrip = strip;
    m_normalPicture = normal;
    m_checkedPicture = checked;
    m_disabledPicture = disabled;
    m_disabledCheckedPicture = disabledChecked;
    m_frameStyle = kClassic;
    UpdateKind();
    Relayout();
}

// Buttons with the same parent and the same group number exclude one another; ActivateInGroup uses
// the number to clear the others.
void CCButton::InitRadioButton(const char* caption, const char* tip, int group, int normal, int checked, int strip)
{
    SetupFont();
    m_radioGroup = group;
    m_flat = FALSE;
    m_checkBox = false;
    m_radio = true;
    m_framed = false;
    m_alignment = 1;
    m_caption = caption ? caption : "";
    ShowTip(tip);
    m_pictureStrip = strip;
    m_normalPicture = normal;
    m_checkedPicture = checked;
    m_frameStyle = kClassic;
    UpdateKind();
    Relayout();
}

void CCButton::InitLinkButton(const char* caption, const char* tip)
{
    m_textFont.SetPointSize(9);
    m_textFont.SetUnderline(true);
    OnFontChanged();
    m_colors.SetColor(2, static_cast<CGColorValue>(RGB(0, 0, 192)));
    m_flat = FALSE;
    m_checkBox = m_radio = false;
    m_framed = false;
    m_alignment = 0;
    m_caption = caption ? caption : "";
    ShowTip(tip);
    m_pictureStrip = -1;
    m_normalPicture = m_checkedPicture = -1;
    // kLink does more than choose a look: Press sends the click at once for it, without waiting
    // for the release, and OnSetCursor shows the hand.
    m_frameStyle = kLink;
    UpdateKind();
    Relayout();
}

void CCButton::ShowTip(const char* tip)
{
    // A null or empty tip leaves an earlier tip as it was; it does not clear it.
    if (!tip || !*tip)
        return;
    // A button given a tip shows it while the mouse rests on it.
    if (!m_toolTip && m_toolTipsEnabled)
        EnableToolTips(TRUE);
    SetTipText(tip);
}

void CCButton::InitToolButton(int normal, int disabled, int strip, const char* tip)
{
    SetupFont();
    m_alignment = 0;
    m_kind = kTool;
    m_menuOnly = m_checkBox = false;
    m_flat = TRUE;
    m_pictureStrip = strip;
    ShowTip(tip);
    m_normalPicture = normal;
    m_disabledPicture = disabled;
    Relayout();
}

// Later tests override earlier ones: radio wins over check box, and menu-only wins over both. The
// flat flag then adds 2, so 1 becomes 3, 4 becomes 6 and 16 becomes 18, while menu-only stays 8.
// Call it after each change to one of these flags, since Press, Release and the painting go by
// m_kind.
void CCButton::UpdateKind()
{
    m_kind = kPush;
    if (m_checkBox)
        m_kind = kCheckBox;
    if (m_radio)
        m_kind = kRadio;
    if (m_menuOnly) {
        m_kind = kMenuOnly;
        m_checkBox = false;
    } else if (m_flat) {
        m_kind += 2;
    }
}

void CCButton::Redraw()
{
    // No background erase is asked for, because OnDraw covers the whole button from an off-screen
    // bitmap; erasing first would only flicker.
    Invalidate(FALSE);
}

void CCButton::Relayout()
{
    AdjustSize();
    Redraw();
}

void CCButton::SetCaption(const char* caption)
{
    m_caption = caption ? caption : "";
    Relayout();
}

void CCButton::SetFlat(BOOL flat)
{
    m_flat = flat;
    UpdateKind();
    Relayout();
}

void CCButton::SetCheckBox(bool on)
{
    m_checkBox = on;
    UpdateKind();
    Relayout();
}

void CCButton::SetRadio(bool on)
{
    m_radio = on;
    UpdateKind();
    Relayout();
}

void CCButton::SetPictureIndex(int picture)
{
    m_normalPicture = picture;
    Relayout();
}

void CCButton::SetDisabledPicture(int picture)
{
    m_disabledPicture = picture;
    Relayout();
}

void CCButton::SetCheckedPicture(int picture)
{
    m_checkedPicture = picture;
    Relayout();
}

void CCButton::SetDisabledCheckedPicture(int picture)
{
    m_disabledCheckedPicture = picture;
    Relayout();
}

void CCButton::SetDropDownWidth(int width)
{
    // A negative width counts as 0, so the drop-down part can never make the main part wider than
    // the window.
    m_dropWidth = std::max(0, width);
    Relayout();
}

void CCButton::SetAlignment(int alignment)
{
    m_alignment = alignment;
    Relayout();
}

void CCButton::SetAutoSize(bool on)
{
    m_autoSize = on;
    AdjustSize();
}

// Splits the client width again without waiting for a size message: 100 pixels with a drop width
// of 15 leave 85 for the main part, and turning the part off gives back all 100. The new part
// starts in the main part's state so that both look alike.
void CCButton::SetDropDownPart(bool on)
{
    m_hasDropDown = on;
    m_mainWidth = std::max(0, static_cast<int>(m_clientSize.cx) - (on ? m_dropWidth : 0));
    m_dropState = m_state;
    Relayout();
}

void CCButton::SetPictureStrip(int strip)
{
    m_pictureStrip = strip;
    CGImageList* images = m_imageList ? m_imageList : GetSharedImageList();
    // Loaded here and not just at the next paint, because ContentSize counts a strip's cell size
    // only when FindStrip already knows the strip, and Relayout asks for that size next.
    images->LoadBitmapStrip(m_pictureModule, strip, m_pictureWidth, m_pictureHeight, m_colors.GetColor(1), 0);
    Relayout();
}

void CCButton::SetChecked(int value)
{
    // Only the low byte is kept, so 256 is stored as 0.
    m_value = value & 0xFF;
    Redraw();
}

int CCButton::GetDropDownWidth() const
{
    return m_hasDropDown ? m_dropWidth : 0;
}

// ---- messages -----------------------------------------------------------------------------------------

LRESULT CCButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CGBM_GETVALUE:
    case BM_GETCHECK: return m_value;
    case CGBM_SETVALUE:
    case BM_SETCHECK:
        // The low word is sign-extended, so 0xFFFF is stored as -1, which the painting treats as
        // checked just like 1.
        m_value = static_cast<int16_t>(LOWORD(wParam));
        Redraw();
        return 0;
    case CGBM_CLEARRADIOGROUP:
        // Sent by ActivateInGroup to the siblings. Buttons that are no radio buttons or belong to
        // another group ignore it, and the cleared button reports no click.
        if (m_radio && static_cast<int>(wParam) == m_radioGroup) {
            m_value = 0;
            Redraw();
        }
        return 0;
    default: break;
    }
    return CGControl::WindowProc(message, wParam, lParam);
}

UINT CCButton::OnGetDlgCode(LPARAM)
{
    // DLGC_WANTCHARS makes a dialog pass WM_CHAR on to the button, which OnChar needs for Space
    // and Enter.
    return DLGC_WANTCHARS | (m_radio ? DLGC_RADIOBUTTON : 0u);
}

BOOL CCButton::OnSetCursor(HWND, UINT, UINT)
{
    SetCursor(LoadCursorA(nullptr, m_frameStyle == kLink ? IDC_HAND : IDC_ARROW));
    return TRUE;
}

BOOL CCButton::HitTest(int x, int y)
{
    // Both edges count as inside: with 85 + 15 pixels, x = 100 is still a hit.
    return x >= 0 && x <= m_mainWidth + GetDropDownWidth() && y >= 0 && y <= m_height;
}

// The result says whether the cursor is over the button. The point is filled in even when it is
// outside, but stays untouched when there is no window or no cursor position.
BOOL CCButton::GetCursorClientPos(POINT* pt)
{
    POINT p{};
    if (!m_hWnd || !GetCursorPos(&p))
        return FALSE;
    ScreenToClient(m_hWnd, &p);
    if (pt)
        *pt = p;
    return HitTest(p.x, p.y);
}

// ---- clicks --------------------------------------------------------------------------------------------

void CCButton::SendClick()
{
    if (!m_hWnd)
        return;
    // The owner comes first and the parent is the fallback; both are checked for being alive,
    // since either may have gone before the button.
    CGWnd* to = IsLiveObject(m_owner) ? m_owner : (IsLiveObject(m_parent) ? m_parent : nullptr);
    if (!to || !to->m_hWnd)
        return;
    // A command id of -1 means none was set, and the control id is sent instead. The high word
    // carries m_value as it is now, so Press and Release must update the value before they call
    // this.
    const int id = m_commandId != -1 ? m_commandId : m_controlId;
    ::SendMessageA(to->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(m_value)), 0);
}

namespace {

struct GroupClear {
    HWND self;
    int group;
};

BOOL CALLBACK ClearSibling(HWND h, LPARAM l)
{
    const auto* g = reinterpret_cast<const GroupClear*>(l);
    // EnumChildWindows also visits children of children, so the parent is compared to reach direct
    // siblings only. The button itself is skipped to keep its own value.
    if (h != g->self && GetParent(h) == GetParent(g->self))
        SendMessageA(h, CGBM_CLEARRADIOGROUP, static_cast<WPARAM>(g->group), 0);
    return TRUE;
}

}  // namespace

// Needs a live object on entry and checks again after the siblings have handled their messages,
// because those run other windows' code.
void CCButton::ActivateInGroup()
{
    if (!IsLiveObject(this))
        return;
    if (m_radio && m_hWnd) {
        if (HWND parent = GetParent(m_hWnd)) {
            GroupClear g{m_hWnd, m_radioGroup};
            EnumChildWindows(parent, &ClearSibling, reinterpret_cast<LPARAM>(&g));
        }
    }
    if (IsLiveObject(this))
        CGWnd::SetCheck(TRUE);
}

void CCButton::Press(int x)
{
    if (!m_enabled)
        return;
    // The focus is taken before m_state becomes 2: OnSetFocus turns the state of flat kinds, check
    // boxes and radio buttons to 1 and would undo the press. SetFocus also runs the handlers of
    // the window losing the focus, which may delete this button, hence the check that follows.
    if (m_hWnd && GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    if (!IsLiveObject(this))
        return;
    if (m_frameStyle == kLink) {
        ActivateInGroup();
        SendClick();
        return;
    }
    // x alone decides which part was hit; at a main width of 85, x = 84 is the main part and x =
    // 85 the drop-down part.
    const bool main = x < m_mainWidth;
    switch (m_kind) {
    case kPush:
    case kTool:
    case kFlatPush:
        if (main)
            m_value = 1;
        break;
    case kCheckBox:
    case kFlatCheckBox:
        if (main)
            m_value = m_value ? 0 : 1;
        break;
    case kRadio:
    case kFlatRadio:
        if (main)
            m_value = 1;
        break;
    default: break;
    }
    m_state = main ? 2 : (m_flat ? 1 : 8);
    // A press on the drop-down part toggles it: a part already at 2 goes to 1, which closes the
    // menu below, and any other state goes to 2, which opens it. A press on the main part resets
    // it, so that also ends in DestroyPopupMenu.
    if (!main)
        m_dropState = m_dropState == 2 ? 1 : 2;
    else
        m_dropState = m_flat ? 1 : 8;
    Redraw();
    // False means the button no longer exists, so nothing here may touch a member afterwards.
    if (!main && !DropDownPressed())
        return;
    if (main) {
        ActivateInGroup();
        if (!IsLiveObject(this))
            return;
        // The range 1 to 3 covers kPush, kTool and kFlatPush. Their click waits for Release, and
        // the capture makes sure the button-up message arrives even when the mouse has left the
        // window. The other kinds send their click right away, with the new value in it.
        if (m_kind >= kPush && m_kind <= kFlatPush) {
            if (!PrimaryButtonDown())
                return;
            SafeSetCapture();
        } else {
            SendClick();
            if (!IsLiveObject(this))
                return;
        }
    }
    if (m_dropState == 2) {
        RECT r{};
        if (m_hWnd) {
            ::GetWindowRect(m_hWnd, &r);
            // The menu opens in screen coordinates at the left edge of the drop-down part, just
            // below the button: a window at x = 200 with a main part of 85 gives 285.
            SetMenuPosition(r.left + m_mainWidth, r.bottom);
        }
        TrackPopupMenu();
    } else {
        DestroyPopupMenu();
    }
}

void CCButton::EndHover()
{
    if (m_hWnd)
        KillTimer(m_hWnd, kHoverTimer);
    m_hovering = false;
}

void CCButton::Release(int x, int y)
{
    // The capture is given back before the enabled test, so a button disabled during a press does
    // not keep the mouse.
    if (m_hWnd && GetCapture() == m_hWnd)
        ReleaseCapture();
    if (!m_enabled)
        return;
    const int width = m_mainWidth + GetDropDownWidth();
    bool inside = x >= 0 && x <= width && y >= 0 && y <= m_height;
    // Push buttons leave out the right and bottom edges that the general test lets in: at a width
    // of 75, x = 75 is outside for kPush and inside for the rest.
    if (m_kind == kPush)
        inside = x >= 0 && x < width && y >= 0 && y < m_height;
    // Taken before m_state changes below. Without a press still in effect, the release sends no
    // click.
    const bool wasPressed = m_state == 2;
    const bool flatLike = m_frameStyle == kFlatRect || m_kind == kTool || m_kind == kFlatPush;
    if (flatLike) {
        // Cleared before SendClick, so the owner receives 0 in the high word, the value of
        // BN_CLICKED.
        if (wasPressed)
            m_value = 0;
        if (inside) {
            m_state = 1;
            Redraw();
            if (wasPressed) {
                SendClick();
                // The click may close the window that owns this button.
                if (IsLiveObject(this))
                    ActivateInGroup();
            }
        } else {
            m_state = 8;
            EndHover();
            Redraw();
            if (wasPressed)
                ActivateInGroup();
        }
        return;
    }
    if (m_kind == kPush) {
        if (wasPressed)
            m_value = 0;
        m_state = 8;
        Redraw();
        if (wasPressed) {
            if (inside)
                SendClick();
            if (IsLiveObject(this))
                ActivateInGroup();
        }
        return;
    }
    // The kinds that get here sent their click in Press, so only the look is left to settle.
    // Released inside, the button keeps its state until the mouse or the focus leaves.
    if (!inside) {
        m_state = m_dropState = 8;
        EndHover();
    }
    Redraw();
}

void CCButton::OnLButtonDown(UINT, int x, int)
{
    Press(x);
}

void CCButton::OnLButtonUp(UINT, int x, int y)
{
    Release(x, y);
}

void CCButton::OnChar(WPARAM wParam, LPARAM lParam)
{
    // The low word of lParam is the repeat count; a message standing for several keystrokes does
    // not press the button.
    if ((lParam & 0xFFFF) == 1) {
        const bool menu = m_hasDropDown && m_menuItems && m_menuItems->GetCount() > 0;
        if (wParam == VK_RETURN || (wParam == ' ' && !menu)) {
            // x = 1 lies in the main part. The timer releases the button after kEnterDelay
            // milliseconds, so that the press can be seen, and the click of a push button goes out
            // with that release.
            Press(1);
            if (IsLiveObject(this) && m_hWnd)
                SetTimer(m_hWnd, kEnterTimer, kEnterDelay, nullptr);
        } else if (wParam == ' ' && menu) {
            m_dropState = 2;
            Redraw();
            TrackPopupMenu();
        }
    }
    if (IsLiveObject(this))
        CGControl::OnChar(wParam, lParam);
}

void CCButton::OnTimer(WPARAM id, LPARAM lParam)
{
    if (id == kEnterTimer) {
        // Windows timers repeat until killed; this one must release the button just once.
        KillTimer(m_hWnd, kEnterTimer);
        Release(1, 1);
        return;
    }
    CGControl::OnTimer(id, lParam);
}

// ---- hover and focus ---------------------------------------------------------------------------------

BOOL CCButton::OnMouseEnter(UINT, int, int)
{
    if (!m_enabled)
        return FALSE;
    const bool styled = m_frameStyle == kRounded || m_frameStyle == kFlatRect || m_frameStyle == kRoundedPlain;
    // The three styled frames react to hover in every kind, the classic and link frames only in
    // flat kinds: 18 & 2 is 2, but 16 & 2 is 0. A button already hot or pressed is left alone, and
    // so is a drop-down part whose menu is open.
    if (styled || (m_kind & 2)) {
        if (m_state != 1 && m_state != 2) {
            m_state = 1;
            if (m_dropState != 2)
                m_dropState = 1;
            Redraw();
        }
    }
    return TRUE;
}

BOOL CCButton::OnMouseLeave(int, int)
{
    // This also drops a press in progress: Release then finds no state 2 and sends no click.
    m_state = m_dropState = 8;
    Redraw();
    return TRUE;
}

void CCButton::OnMouseMove(UINT flags, int x, int y)
{
    // The hot spot is where the glow is centred. It follows the mouse only while the button is hot
    // and keeps its last place afterwards.
    if (m_state == 1) {
        m_hotSpot = POINT{x, y};
        m_hotSpotSet = true;
        Redraw();
    }
    CGControl::OnMouseMove(flags, x, y);
}

void CCButton::OnSetFocus(HWND previous)
{
    if (m_enabled) {
        m_hasFocus = TRUE;
        // The mask takes in all kinds but kPush and kMenuOnly; these show the focus by looking
        // hot.
        if ((m_kind & (2 | 4 | 16)) && m_state != 1)
            m_state = m_dropState = 1;
        Redraw();
    }
    CGControl::OnSetFocus(previous);
}

void CCButton::OnKillFocus(HWND next)
{
    if (m_enabled) {
        m_hasFocus = FALSE;
        m_state = m_dropState = 8;
        Redraw();
    }
    CGWnd::OnKillFocus(next);
}

void CCButton::OnExitMenuLoop(BOOL popup)
{
    CGControl::OnExitMenuLoop(popup);
    // However the menu was closed, the drop-down part must leave state 2, or the next press on it
    // would count as closing the menu.
    m_dropState = m_flat ? 1 : 8;
    Redraw();
}

BOOL CCButton::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (m_menuItems) {
        const int id = LOWORD(wParam);
        bool matched = false;
        for (int i = 0; i < m_menuItems->GetCount(); ++i) {
            const CGMenuItem* item = m_menuItems->GetItem(i);
            if (!item || item->IsFree() || item->m_id != id)
                continue;
            // The loop goes on after a match, so several items with the same id are each reported.
            // The button is checked after each report, before m_menuItems is read again.
            matched = true;
            if (m_menuCommands) {
                CGWnd* to = IsLiveObject(m_owner) && m_owner->m_hWnd ? m_owner : m_parent;
                if (IsLiveObject(to) && to->m_hWnd)
                    SendMessageA(to->m_hWnd, WM_COMMAND, static_cast<WPARAM>(id), 0);
            } else {
                NotifyOwner(id);
            }
            if (!IsLiveObject(this))
                return 0;
        }
        if (matched)
            return 1;
    }
    return CGControl::OnCommand(wParam, lParam);
}

// ---- sizes -------------------------------------------------------------------------------------------

void CCButton::OnSize(UINT type, int cx, int cy)
{
    CGControl::OnSize(type, cx, cy);
    // A window narrower than the drop-down part leaves a main width of 0, not a negative one.
    m_mainWidth = m_hasDropDown ? std::max(0, cx - m_dropWidth) : cx;
    m_height = cy;
    AdjustSize();
}

void CCButton::OnFontChanged()
{
    Relayout();
}

// Takes the largest picture cell plus the caption and 5 pixels of margin on each side. For a 17 x
// 17 picture and 40 x 13 text, alignment 0 stacks them to 50 x 40, while alignment 1 sets them
// side by side with a gap of 5, giving 72 x 27. The gap is added only when both exist, and an
// alignment outside 0 to 8 gives 0 x 0.
SIZE CCButton::ContentSize()
{
    int pw = 0, ph = 0;
    CGImageList* images = m_imageList ? m_imageList : GetSharedImageList();
    for (int picture : {m_normalPicture, m_checkedPicture, m_disabledPicture}) {
        // Numbers from -2 to -9 are the drawn check glyphs, which need no strip and have a fixed
        // size of 17.
        if (picture <= -2 && picture >= -9) {
            pw = std::max(pw, 17);
            ph = std::max(ph, 17);
        } else if (picture >= 0 && images->FindStrip(m_pictureStrip) >= 0) {
            pw = std::max(pw, static_cast<int>(images->GetCellWidth(m_pictureStrip)));
            ph = std::max(ph, static_cast<int>(images->GetCellHeight(m_pictureStrip)));
        }
    }
    SIZE text{0, 0};
    if (!m_caption.IsEmpty())
        text = MeasureTextWithFont(&m_textFont.m_logFont, nullptr, m_caption);
    SIZE s{0, 0};
    if (m_alignment == 0) {
        s.cx = std::max<int>(pw, text.cx) + 10;
        s.cy = ph + text.cy + 10;
    } else if (m_alignment >= 1 && m_alignment <= 8) {
        s.cx = pw + text.cx + 10 + (pw && text.cx ? 5 : 0);
        s.cy = std::max<int>(ph, text.cy) + 10;
    }
    return s;
}

void CCButton::AdjustSize()
{
    // A menu-only button is always 3 pixels wide plus its drop-down part, whatever m_autoSize
    // says.
    if (m_menuOnly) {
        if (!m_hWnd) {
            m_mainWidth = 3;
            return;
        }
        if (m_clientSize.cx != 3 + GetDropDownWidth())
            SetWindowPos(m_hWnd, nullptr, 0, 0, 3 + GetDropDownWidth(), m_clientSize.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_mainWidth = 3;
        return;
    }
    if (!m_autoSize)
        return;
    const SIZE s = ContentSize();
    if (!m_hWnd) {
        m_mainWidth = s.cx;
        m_height = s.cy;
        return;
    }
    // SetWindowPos leads back through OnSize, which sets m_mainWidth and calls this again; the
    // comparison ends that loop once the size fits. A content width of 72 with a 15 pixel
    // drop-down part asks for 87, and OnSize takes the 15 off again.
    if (m_clientSize.cx != s.cx + GetDropDownWidth() || m_clientSize.cy != s.cy)
        SetWindowPos(m_hWnd, nullptr, 0, 0, s.cx + GetDropDownWidth(), s.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
