// The spinner's stepping, buttons, repeats and keys.
#include "ui/controls/spinner/spinnerbox.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Changes a number by buttons, arrow keys and mouse wheel, all of which end in SetValue with a
// signed amount. SetValue takes over typed text first, then adds, holds the result to the range,
// repaints and tells the owner. A held button repeats through two timers: the first waits, the
// second posts button-down messages to the box itself, so each repeat passes through OnLButtonDown
// again. Mouse capture marks a running repeat, and StopSpinning ends it.
bool Down(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

}  // namespace

CSpinnerBox::CSpinnerBox()
{
    Init();
}

CSpinnerBox::CSpinnerBox(CGWnd* parent, UINT id, DWORD style)
{
    Init();
    CreateBox(parent, style, id);
}

void CSpinnerBox::Init()
{
    m_buttonColour = GetSysColor(COLOR_BTNFACE);
    SetFormat(kTextBoxInteger, -1, -1, -1);
    m_alignment = 2;
}

// Horizontal spinners have a button in each side margin; otherwise one button column, as wide as
// the box is high, takes the right side. A 100 x 20 box with a margin of 2 leaves 100 - 2 - 20 =
// 78.
int CSpinnerBox::GetTextAreaWidth()
{
    const SIZE size = GetClientSize();
    return m_horizontal ? size.cx - 2 * m_marginX : size.cx - m_marginX - size.cy;
}

double CSpinnerBox::StepAmount(bool up) const
{
    double amount = up ? m_step : -m_step;
    // The factors combine: Shift and Control together turn a step of 1 into 1000.
    if (Down(VK_SHIFT))
        amount *= 100;
    if (Down(VK_CONTROL))
        amount *= 10;
    return amount;
}

void CSpinnerBox::SetValue(double amount)
{
    // Typed text is parsed first, so the step starts from what the user sees.
    if (m_textEdited) {
        ParseValue();
        m_textEdited = false;
    }
    // A minimum and maximum of 0 together mean no range.
    const bool ranged = !(m_minimum == 0 && m_maximum == 0);
    if (m_formatType == kTextBoxNumber) {
        double value = NumberValue() + amount;
        if (ranged)
            value = std::max(m_minimum, std::min(value, m_maximum));
        SetNumberValue(value, true);
    } else {
        // Whole steps, held to the 32-bit range (and the spinner's range).
        double value = static_cast<double>(IntValue()) + std::trunc(amount);
        if (ranged)
            value = std::max(m_minimum, std::min(value, m_maximum));
        // A double holds these sums exactly, and clamping before the cast matters because
        // converting an out-of-range double to int is undefined. One step up from INT_MAX stays
        // there.
        value = std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
        SetIntegerValue(static_cast<int>(value), true);
    }
    SelectAll(false);
    if (m_hWnd && !m_paintSuspended) {
        Invalidate(FALSE);
        UpdateWindow(m_hWnd);
    }
    // An amount of 0 only tidies the value, as OnKillFocus does, and the owner isn't told.
    if (amount != 0)
        NotifyOwner(CGN_SPINCHANGED);
}

bool CSpinnerBox::InTextArea(int x)
{
    return x <= m_marginX + GetTextAreaWidth() && (!m_horizontal || x > m_marginX);
}

// Returns 0 for the text area or outside, 1 and 2 for the left and right buttons, 4 and 8 for the
// upper and lower ones; 2 and 4 step up.
int CSpinnerBox::ButtonAt(int x, int y)
{
    const SIZE size = GetClientSize();
    if (y < 0 || y >= size.cy || x < 0 || x > size.cx || InTextArea(x))
        return 0;
    if (m_horizontal)
        return x <= m_marginX ? 1 : 2;
    return y >= size.cy / 2 ? 8 : 4;
}

void CSpinnerBox::OnLButtonDown(UINT flags, int x, int y)
{
    if (!m_enabled)
        return;
    const int part = ButtonAt(x, y);
    if (part == 0) {
        CCTextBox::OnLButtonDown(flags, x, y);
        return;
    }
    const bool up = part == 2 || part == 4;
    const double amount = StepAmount(up);
    // The pressed part follows the sign of the step applied.
    if (m_horizontal)
        m_pressedPart = amount >= 0 ? 2 : 1;
    else
        m_pressedPart = amount >= 0 ? 4 : 8;
    SetValue(amount);
    CGControl::OnLButtonDown(flags, x, y);
    // Only the first press starts the delay and takes the capture; posted repeats find it held and
    // just step.
    if (m_hWnd && GetCapture() != m_hWnd) {
        SetTimer(m_hWnd, kDelayTimer, static_cast<UINT>(m_repeatDelay), nullptr);
        m_spinning = true;
        SetCapture(m_hWnd);
        RepaintButtons();
    }
}

void CSpinnerBox::StopSpinning()
{
    if (m_hWnd) {
        KillTimer(m_hWnd, kDelayTimer);
        KillTimer(m_hWnd, kRepeatTimer);
    }
    m_spinning = false;
    m_pressedPart = 0;
    RepaintButtons();
    if (m_hWnd && GetCapture() == m_hWnd)
        ReleaseCapture();
}

void CSpinnerBox::OnLButtonUp(UINT flags, int x, int y)
{
    // Read before StopSpinning clears it, so the text box doesn't get the release that ends a
    // spin.
    const bool wasSpinning = m_spinning;
    StopSpinning();
    if (!wasSpinning)
        CCTextBox::OnLButtonUp(flags, x, y);
}

void CSpinnerBox::OnLButtonDblClk(UINT flags, int x, int y)
{
    if (!m_enabled)
        return;
    const int part = ButtonAt(x, y);
    if (part == 0) {
        CCTextBox::OnLButtonDblClk(flags, x, y);
        return;
    }
    // The first press of the double click has already made one step, so with these two the value
    // moves three.
    SetValue(part == 2 || part == 4 ? 2 * m_step : -2 * m_step);
}

void CSpinnerBox::OnMouseMove(UINT flags, int x, int y)
{
    if (m_spinning && (flags & MK_LBUTTON) && GetCapture() == m_hWnd)
        return;
    CCTextBox::OnMouseMove(flags, x, y);
}

void CSpinnerBox::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // The high word is signed: 0xFF88 becomes -120, a step down. Each message makes one step,
    // however large the delta.
    const short delta = static_cast<short>(HIWORD(wParam));
    SetValue(StepAmount(delta >= 0));
}

void CSpinnerBox::OnTimer(WPARAM id, LPARAM lParam)
{
    if (id == kDelayTimer) {
        KillTimer(m_hWnd, kDelayTimer);
        // Repeats run ten times as fast as the first delay: 400 ms gives 40 ms.
        SetTimer(m_hWnd, kRepeatTimer, static_cast<UINT>(std::max(1, m_repeatDelay / 10)), nullptr);
    } else if (id == kRepeatTimer) {
        // Ends the repeat even if no button release reached the box.
        if (!Down(VK_LBUTTON) || GetCapture() != m_hWnd) {
            StopSpinning();
        } else {
            POINT pt{};
            GetCursorPos(&pt);
            ScreenToClient(m_hWnd, &pt);
            // Off the buttons nothing is posted, but the timer runs on, so the repeat resumes when
            // the pointer returns.
            if (ButtonAt(pt.x, pt.y)) {
                WPARAM flags = MK_LBUTTON;
                if (Down(VK_RBUTTON))
                    flags |= MK_RBUTTON;
                if (Down(VK_SHIFT))
                    flags |= MK_SHIFT;
                if (Down(VK_CONTROL))
                    flags |= MK_CONTROL;
                if (Down(VK_MBUTTON))
                    flags |= MK_MBUTTON;
                PostMessageA(m_hWnd, WM_LBUTTONDOWN, flags, MAKELPARAM(pt.x, pt.y));
            }
        }
    }
    CCTextBox::OnTimer(id, lParam);
}

LRESULT CSpinnerBox::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (wParam == VK_UP || wParam == VK_DOWN) {
        SetValue(StepAmount(wParam == VK_UP));
        return 0;
    }
    // Other keys may change the text, so the next SetValue must parse it.
    m_textEdited = true;
    return CCTextBox::OnKeyDown(wParam, lParam);
}

LRESULT CSpinnerBox::OnKeyUp(WPARAM wParam, LPARAM lParam)
{
    if (!m_enabled)
        return 0;
    return CCTextBox::OnKeyUp(wParam, lParam);
}

BOOL CSpinnerBox::OnSetCursor(HWND, UINT, UINT)
{
    POINT pt{};
    GetCursorPos(&pt);
    ScreenToClient(m_hWnd, &pt);
    const bool text = pt.x >= m_marginX && InTextArea(pt.x);
    SetCursor(LoadCursorA(nullptr, text ? IDC_IBEAM : IDC_ARROW));
    return TRUE;
}

void CSpinnerBox::OnKillFocus(HWND next)
{
    // Typed text is parsed and the flag cleared, then SetValue(0) pulls the value into the range
    // without parsing again.
    ParseValue();
    m_textEdited = false;
    SetValue(0);
    CCTextBox::OnKillFocus(next);
}

void CSpinnerBox::RepaintButtons()
{
    if (!m_hWnd)
        return;
    const SIZE size = GetClientSize();
    RECT right{size.cx - size.cy, 0, size.cx, size.cy};
    InvalidateRect(m_hWnd, &right, FALSE);
    if (m_horizontal) {
        RECT left{0, 0, size.cy, size.cy};
        InvalidateRect(m_hWnd, &left, FALSE);
    }
}
