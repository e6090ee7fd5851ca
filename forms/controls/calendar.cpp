/*
 * Shows a popup calendar with a page of days, of months or of years, and sends the chosen day to
 * its owner as text. HitTest turns a point into a zone number and ZoneRect turns a zone into its
 * rectangle; pressing, hovering and drawing rest on these two, so their geometry must change
 * together. Mouse and keyboard both go through SetDate, which moves the date and the page shown
 * and asks for a repaint. A day picked by mouse is set on press but reported on release. Losing
 * the focus destroys the window, and with it the object.
 */
#include "forms/controls/calendar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/object.h"
#include "platform/kernel/locale.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr UINT_PTR kLeaveTimer = 1;

// The buffer starts zeroed, so a failed call gives an empty string.
std::string CalendarText(CALTYPE type)
{
    char text[80] = {};
    GetCalendarInfoA(LOCALE_USER_DEFAULT, CAL_GREGORIAN, type, text, sizeof text, nullptr);
    return text;
}

void DrawCentred(HDC dc, const std::string& text, RECT r)
{
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void Arrow(HDC dc, int left, int top, bool back, COLORREF colour)
{
    // The triangle is centred in a box of 16 by 16: with left 5 a back arrow has its tip at x = 10
    // and its base at x = 16.
    const int mid = top + 8;
    const int tip = back ? left + 5 : left + 11, base = back ? left + 11 : left + 5;
    POINT p[3] = {{base, mid - 5}, {base, mid + 5}, {tip, mid}};
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    Polygon(dc, p, 3);
    // The old objects go back into the context first, because a brush or pen must not be deleted
    // while selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

}  // namespace

CCalendar::CCalendar(CGWnd* owner, int x, int y, const CDateTime* date, UINT message, COLORREF background)
    : m_owner(owner),
      m_message(message)
{
    // Without a date, or with one that is empty after validation, the calendar opens on today. The
    // time is cleared because only whole days are chosen.
    m_date = date ? *date : CDateTime(true);
    m_date.time = 0;
    m_date.Validate();
    if (m_date.IsEmpty())
        m_date = CDateTime(true);
    m_today = CDateTime(true);
    m_dateOrder = GetLocaleDateOrder(&m_separator);
    m_colors.SetColor(1, static_cast<CGColorValue>(background));
    // Created with no size, since the size depends on the font measured below. If creation fails,
    // the object stays behind without a window.
    if (!CreateEx(0, "", WS_POPUP, 0, 0, 0, 0, owner, 0, nullptr, CG_WNDCLASS_BUTTON))
        return;
    SetDate(m_date);
    HDC screen = CreateScreenDC();
    m_textFont.CreateFont(screen);
    SIZE nn{};
    GetTextExtentPoint32A(screen, "99", 2, &nn);
    m_textFont.ReleaseFont(screen);
    DeleteDC(screen);
    // The page is laid out in units of the text "99": if that measures 14 by 16, the window is 178
    // by 160 and a row is 160 / 8 - 2 = 18 high.
    m_width = 12 * nn.cx + 10;
    m_height = 10 * nn.cy;
    const int maxLeft = GetSystemMetrics(SM_CXMAXIMIZED) - 2 * GetSystemMetrics(SM_CXFRAME) - m_width;
    const int maxTop = GetSystemMetrics(SM_CYMAXIMIZED) - 2 * GetSystemMetrics(SM_CYFRAME) - m_height;
    // Centres the window on the given point and pulls it back onto the screen. The outer max makes
    // the top left corner win when the window is larger than the room for it.
    const int left = std::max(0, std::min(x - m_width / 2, maxLeft));
    const int top = std::max(0, std::min(y - m_height / 2, maxTop));
    ::MoveWindow(m_hWnd, left, top, m_width, m_height, FALSE);
    // At least 1, because HitTest divides by it.
    m_rowHeight = std::max(1, m_height / 8 - 2);
    // The window takes over the region, so it is not deleted here.
    SetWindowRgn(m_hWnd, CreateCutCornersRgn(m_width, m_height, 2), FALSE);
    ::ShowWindow(m_hWnd, SW_SHOWNA);
    ::UpdateWindow(m_hWnd);
    // Showing and painting run handlers, so the object is checked again before its window is used.
    // The focus is needed for the keys, and its loss is what closes the calendar.
    if (IsLiveObject(this) && m_hWnd)
        ::SetFocus(m_hWnd);
}

CCalendar::~CCalendar() = default;

// The object ends with its window, so it must come from new, and its creator must not delete it as
// well.
void CCalendar::PostNcDestroy()
{
    delete this;
}

// The page's month and year follow the date, so moving to a day of another month turns the page
// too.
void CCalendar::SetDate(const CDateTime& date)
{
    m_date = date;
    m_month = date.GetMonth();
    m_year = date.GetYear();
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

CDateTime CCalendar::DayOfCell(int32_t k) const
{
    CDateTime first = m_date;
    // The date is packed as year, month and day in one number, here with the day set to 1.
    first.SetDateAndTime(static_cast<uint32_t>(m_year) << 16 | static_cast<uint32_t>(m_month) << 8 | 1u, 0);
    // Weeks start on Monday, which is day 1. If the month begins on a Wednesday, day 3, cell 0
    // moves by -2 to the Monday before, and cell 2 is the first itself.
    first.AddDays(k + 1 - first.DayOfWeek());
    return first;
}

RECT CCalendar::ZoneRect(int32_t zone) const
{
    const int W = m_width, H = m_height, R = m_rowHeight;
    if (zone == kBack)
        return RECT{5, 2, 19, R - 2};
    if (zone == kMonthBack)
        return RECT{21, 2, 35, R - 2};
    if (zone == kForward)
        return RECT{W - 21, 2, W - 7, R - 2};
    if (zone == kMonthForward)
        return RECT{W - 37, 2, W - 21, R - 2};
    if (zone == kTitle)
        return RECT{37, 2, W - 39, R - 2};
    if (zone >= kFirstDay && zone < kFirstMonth) {
        // Day rows are nine tenths of a normal row high, so six fit below the weekday names. With
        // W = 178 and R = 18, cell 8 is column 1 of row 1: from 30 to 54 across and 52 to 68 down.
        const int k = zone - kFirstDay, c = k % 7, r = k / 7, D = (W - 10) / 7;
        return RECT{c * D + 6, 2 * R + r * R * 9 / 10, (c + 1) * D + 6, 2 * R + (r + 1) * R * 9 / 10};
    }
    if (zone >= kFirstMonth && zone < kToday) {
        // 47 and 59 must stay one below the first month and year zones, so that n runs from 1 to
        // 12 over a grid of four columns.
        const int n = zone < kFirstYear ? zone - 47 : zone - 59;
        const int c = (n - 1) % 4, r = (n - 1) / 4, Q = (W - 10) / 4;
        return RECT{c * Q + 5, R * 3 / 2 + r * 2 * R, (c + 1) * Q + 5, R * 3 / 2 + (r + 1) * 2 * R};
    }
    if (zone == kToday)
        return RECT{7, H - R + 2, W - 7, H - 3};
    return RECT{0, 0, 0, 0};
}

int32_t CCalendar::HitTest(int x, int y, RECT* rect) const
{
    const int W = m_width, H = m_height, R = m_rowHeight;
    int32_t zone = kNone;
    // The band of the point, counted in rows: 0 is the title line, 1 the weekday names, which hit
    // nothing in the view of days.
    const int d = y < 2 ? 0 : (y - 1) / R;
    if (x < 5 || x > W - 5) {
        zone = kNone;
    } else if (d == 0) {
        if (x <= 21)
            zone = kBack;
        else if (x <= 36)
            zone = m_view == kDays ? kMonthBack : kNone;
        else if (x <= W - 39)
            zone = kTitle;
        else if (x >= W - 37 && x <= W - 21)
            zone = m_view == kDays ? kMonthForward : kNone;
        else
            zone = kForward;
    } else if (y >= H - R + 2 && y <= H - 3) {
        zone = x >= 7 && x <= W - 7 ? kToday : kNone;
    } else if (m_view == kDays && d > 1 && y < 2 * R + R * 54 / 10) {
        // ZoneRect's layout solved for row and column: with W = 178 and R = 18 the point 40, 60
        // gives row 240 / 162 = 1 and column 245 / 168 = 1, so cell 8.
        const int row = (10 * y - 20 * R) / (9 * R), column = (7 * x - 35) / (W - 10);
        zone = kFirstDay + row * 7 + column;
        // Needed at the right edge: x = W - 5 passes the first test, but comes out as column 7.
        if (row < 0 || row > 5 || column < 0 || column > 6)
            zone = kNone;
    } else if (m_view != kDays && y >= R * 3 / 2 && y < R * 3 / 2 + 6 * R) {
        const int column = (4 * x - 20) / (W - 10), row = (y - R * 3 / 2) / (2 * R);
        zone = (m_view == kMonths ? kFirstMonth : kFirstYear) + column + row * 4;
        if (column < 0 || column > 3 || row < 0 || row > 2)
            zone = kNone;
    }
    if (rect)
        *rect = ZoneRect(zone);
    return zone;
}

void CCalendar::NextView()
{
    m_view = m_view == kDays ? kMonths : m_view == kMonths ? kYears : kDays;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Arrows, today and cells lead to a new date; the title only changes the view, and a point outside
// the zones does nothing.
void CCalendar::PressAt(int x, int y)
{
    const int32_t zone = HitTest(x, y);
    m_pressedZone = 0;
    CDateTime date = m_date;
    // A page of years moves by ten, while it shows twelve, so neighbouring pages overlap by two.
    const int step = m_view == kYears ? 10 : 1;
    switch (zone) {
    case kBack: date.AddYears(-step); break;
    case kMonthBack: date.AddMonths(-1); break;
    case kForward: date.AddYears(step); break;
    case kMonthForward: date.AddMonths(1); break;
    case kTitle: NextView(); return;
    case kToday: date = m_today; break;
    default:
        if (zone >= kFirstDay && zone < kFirstMonth && m_view == kDays) {
            date = DayOfCell(zone - kFirstDay);
            // Remembered for ReleaseAt. It compares zones and not days, so the choice still holds
            // if this press turned the page to another month.
            m_pressedZone = zone;
        } else if (zone >= kFirstMonth && zone < kFirstYear && m_view == kMonths) {
            date.SetMonth(zone - 47);  // the day is cut to the month
            m_view = kDays;
        } else if (zone >= kFirstYear && zone < kToday && m_view == kYears) {
            // The shown year is the sixth cell: with 2024 the cells run from 2019 to 2030.
            date.SetYear(m_year + (zone - 59) - 6);
            m_view = kMonths;
        } else {
            return;
        }
        break;
    }
    SetDate(date);
    // The view has changed under the pointer, so the highlighted zone is worked out again for the
    // new layout.
    if (zone >= kFirstMonth && zone < kToday)
        m_hotZone = HitTest(x, y, &m_hotRect);
}

void CCalendar::ReleaseAt(int x, int y)
{
    m_hotZone = HitTest(x, y, &m_hotRect);
    // Press and release must fall on the same day cell; dragging off it cancels the report, though
    // the date stays set.
    const bool chosen = m_pressedZone != 0 && m_pressedZone == m_hotZone;
    m_pressedZone = 0;
    // The owner may close the calendar, deleting it, when it hears the day:
    // nothing of it is touched after the report.
    if (chosen)
        Report();
}

void CCalendar::Report()
{
    // Eight digits and the closing null. The buffer lives only during the synchronous SendMessage,
    // so the owner must copy the text if it wants to keep it.
    char text[9] = {};
    DateToYYYYMMDD(m_date.date, text);
    if (m_owner && IsLiveObject(m_owner) && m_owner->m_hWnd)
        ::SendMessageA(m_owner->m_hWnd, m_message, 0, reinterpret_cast<LPARAM>(text));
}

bool CCalendar::TakeKey(UINT vk)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    CDateTime date = m_date;
    // Moves by the amount given for the current view; the last branch serves the view of years.
    auto byView = [&](int days, int months, int years) {
        if (m_view == kDays && days)
            date.AddDays(days);
        else if (m_view == kMonths && months)
            date.AddMonths(months);
        else
            date.AddYears(years);
    };
    switch (vk) {
    case VK_RETURN:
        if (m_view == kDays) {
            Report();
            if (!IsLiveObject(this))
                return true;  // the owner closed the calendar on hearing the day
        } else {
            // Enter goes down one level, from years to months to days, the reverse of the way
            // NextView climbs.
            m_view = m_view == kMonths ? kDays : kMonths;
        }
        if (m_hWnd)
            InvalidateRect(m_hWnd, nullptr, FALSE);
        return true;
    case VK_ESCAPE:
        // Giving the focus to the owner makes OnKillFocus destroy the window and delete the
        // object, so nothing of it may be used after this.
        if (m_owner && m_owner->m_hWnd)
            ::SetFocus(m_owner->m_hWnd);
        return true;
    case VK_PRIOR:
    case VK_NEXT: {
        const int sign = vk == VK_PRIOR ? -1 : 1;
        if (m_view == kDays)
            ctrl ? date.AddYears(sign) : date.AddMonths(sign);
        else
            date.AddYears(sign * (m_view == kYears ? 10 : 1));
        break;
    }
    case VK_HOME:
    case 'C': date = m_today; break;
    case VK_LEFT:
    case VK_RIGHT: {
        const int sign = vk == VK_LEFT ? -1 : 1;
        // Shift is tested before Ctrl, so with both held the arrow moves by a month.
        if (m_view == kDays)
            shift ? date.AddMonths(sign) : ctrl ? date.AddYears(sign) : date.AddDays(sign);
        else if (m_view == kMonths)
            ctrl ? date.AddYears(sign) : date.AddMonths(sign);
        else
            date.AddYears(sign);
        break;
    }
    // One row of the grid: seven days, or four months or years.
    case VK_UP: byView(-7, -4, -4); break;
    case VK_DOWN: byView(7, 4, 4); break;
    case 'S': NextView(); return true;
    default: return true;  // other keys are swallowed
    }
    SetDate(date);
    return true;
}

BOOL CCalendar::PreTranslateInput(MSG* msg)
{
    // Keys meant for this window stop here, including the ones TakeKey ignores.
    if (msg && msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd) {
        TakeKey(static_cast<UINT>(msg->wParam));
        return TRUE;
    }
    return CGWnd::PreTranslateInput(msg);
}

void CCalendar::OnLButtonDown(UINT, int x, int y)
{
    PressAt(x, y);
}

void CCalendar::OnLButtonUp(UINT, int x, int y)
{
    ReleaseAt(x, y);
}

void CCalendar::OnMouseMove(UINT, int x, int y)
{
    RECT rect{};
    const int32_t zone = HitTest(x, y, &rect);
    // Repaints only when the zone changes, not on each movement.
    if (zone != m_hotZone) {
        m_hotZone = zone;
        m_hotRect = rect;
        InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    if (!m_tracking) {
        m_tracking = true;
        // Movement outside the window is not reported here, so a timer checks every 50 ms whether
        // the pointer has left; m_tracking keeps it from being started twice.
        SetTimer(m_hWnd, kLeaveTimer, 50, nullptr);
    }
}

void CCalendar::OnTimer(WPARAM id, LPARAM)
{
    if (id != kLeaveTimer)
        return;
    // The cursor position and the window rectangle are both in screen coordinates, so they compare
    // directly.
    POINT p{};
    GetCursorPos(&p);
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
        return;
    KillTimer(m_hWnd, kLeaveTimer);
    m_tracking = false;
    m_hotZone = 0;
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CCalendar::OnKillFocus(HWND newWnd)
{
    // Focus passing to the calendar itself or to a child of it does not count as leaving.
    if (newWnd && (newWnd == m_hWnd || IsChild(m_hWnd, newWnd)))
        return;
    // This ends in PostNcDestroy, which deletes the object, so it has to be the last step.
    DestroyWindow();
}

void CCalendar::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc || !dc->m_hDC || !m_hWnd)
        return;
    const int W = m_width, H = m_height, R = m_rowHeight;
    // The page is put together off screen and copied at the end, so the window does not flicker.
    CGOffscreenDC off(dc->m_hDC, W, H);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    const COLORREF back = m_colors.GetColor(1), text = m_colors.GetColor(2), grey = m_colors.GetColor(4);
    const RECT all{0, 0, W, H};
    FillSolidRect(mem, 0, 0, W, H, back);
    DrawGradientBox(mem, &all, back, RGB(0xC0, 0xC0, 0xC0), GBOX_ALLCORNERS, true, 32, 18, true, false);
    m_textFont.CreateFont(mem);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, text);
    Arrow(mem, 5, (R - 16) / 2, true, text);
    Arrow(mem, W - 21, (R - 16) / 2, false, text);
    if (m_view == kDays) {
        Arrow(mem, 21, (R - 16) / 2, true, grey);
        Arrow(mem, W - 37, (R - 16) / 2, false, grey);
    }
    std::string title;
    // The month name types are consecutive and start with January, hence the month less one.
    if (m_view == kDays)
        title = CalendarText(CAL_SMONTHNAME1 + static_cast<CALTYPE>(m_month - 1)) + " " + std::to_string(m_year);
    else if (m_view == kMonths)
        title = std::to_string(m_year);
    else
        title = std::to_string(m_year - 5) + " - " + std::to_string(m_year + 6);
    DrawCentred(mem, title, RECT{37, 0, W - 37, R});
    HPEN line = CreatePen(PS_SOLID, 1, grey);
    HGDIOBJ oldPen = SelectObject(mem, line);
    MoveToEx(mem, 5, R, nullptr);
    LineTo(mem, W - 5, R);
    MoveToEx(mem, 5, H - R, nullptr);
    LineTo(mem, W - 5, H - R);
    if (m_view == kDays) {
        // The same column width as in ZoneRect, so the names stand above their days.
        const int D = (W - 10) / 7;
        for (int c = 0; c < 7; ++c)
            DrawCentred(mem, CalendarText(CAL_SABBREVDAYNAME1 + static_cast<CALTYPE>(c)),
                        RECT{c * D + 6, R, (c + 1) * D + 6, 2 * R});
        // Six full weeks are enough for any month: at most six days before the first plus 31 make
        // 37.
        for (int k = 0; k < 42; ++k) {
            const CDateTime day = DayOfCell(k);
            const RECT cell = ZoneRect(kFirstDay + k);
            const bool chosen = day.date == m_date.date;
            COLORREF colour = day.GetMonth() == m_month ? text : grey;
            if (chosen) {
                // The chosen day is red on Saturday and Sunday, days 6 and 7, and a darkened
                // highlight colour otherwise.
                colour = day.DayOfWeek() >= 6 ? RGB(255, 0, 0) : DarkenColor(GetSysColor(COLOR_HIGHLIGHT), 32);
                FrameRect(mem, &cell, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            }
            SetTextColor(mem, colour);
            DrawCentred(mem, std::to_string(day.GetDay()), cell);
        }
        SetTextColor(mem, text);
    } else {
        for (int n = 1; n <= 12; ++n) {
            const RECT cell = ZoneRect((m_view == kMonths ? kFirstMonth : kFirstYear) + n - 1);
            // In the view of years the shown year stands in the sixth cell, matching the
            // arithmetic in PressAt.
            const bool marked = m_view == kMonths ? n == m_date.GetMonth() : n == 6;
            DrawCentred(mem,
                        m_view == kMonths ? CalendarText(CAL_SABBREVMONTHNAME1 + static_cast<CALTYPE>(n - 1))
                                          : std::to_string(m_year - 6 + n),
                        cell);
            if (marked)
                FrameRect(mem, &cell, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
    // The text is allocated for the caller and has to be freed; without one the line stays empty.
    if (char* today = DateToText(m_today.date, 0, m_dateOrder, m_separator)) {
        DrawCentred(mem, today, ZoneRect(kToday));
        std::free(today);
    }
    // Drawn after the cells, so the highlight frame lies over the black frame of the chosen one.
    if (m_hotZone) {
        HBRUSH hot = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FrameRect(mem, &m_hotRect, hot);
        DeleteObject(hot);
    }
    // The pen must leave the context before it is deleted.
    SelectObject(mem, oldPen);
    DeleteObject(line);
    m_textFont.ReleaseFont(mem);
    off.CopyTo(dc->m_hDC);
}
