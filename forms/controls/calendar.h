// CCalendar: the month calendar that drops down from a date field: a
// borderless popup at a screen point that draws itself, browses by day,
// month or year with the mouse or the keys, and sends the chosen date to
// its owner as eight digits (year, month, day). It closes when the focus
// leaves it and deletes itself with its window. Day and month names come
// from the user's locale. The arrows are drawn as triangles; the corners
// are cut by a window region (the screen is not read).
#pragma once

#include <cstdint>

#include "core/text/datetime.h"
#include "ui/framework/wnd.h"

class CCalendar : public CGWnd {
public:
    enum View : int32_t { kDays = 1, kMonths = 2, kYears = 3 };
    enum Zone : int32_t {
        kNone = 0,
        kBack = 1,
        kMonthBack = 2,
        kForward = 3,
        kMonthForward = 4,
        kTitle = 5,
        kFirstDay = 6,
        kFirstMonth = 48,
        kFirstYear = 60,
        kToday = 72
    };

    // Creates and shows the calendar centred on the screen point; a null
    // date means today. The owner gets SendMessage(message, 0, text).
    CCalendar(CGWnd* owner, int x, int y, const CDateTime* date, UINT message, COLORREF background);

    // The zone at a client point and its rectangle (zone 0: nothing).
    int32_t HitTest(int x, int y, RECT* rect = nullptr) const;
    RECT ZoneRect(int32_t zone) const;
    void SetDate(const CDateTime& date);
    // The left button at a client point, down then up.
    void PressAt(int x, int y);
    void ReleaseAt(int x, int y);
    // One key down as the calendar takes it; true when it was its own.
    bool TakeKey(UINT vk);

    const CDateTime& Date() const { return m_date; }
    int32_t GetView() const { return m_view; }
    int32_t DisplayedMonth() const { return m_month; }
    int32_t DisplayedYear() const { return m_year; }
    int32_t RowHeight() const { return m_rowHeight; }
    SIZE ClientSize() const { return SIZE{m_width, m_height}; }

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    void OnKillFocus(HWND newWnd) override;
    BOOL PreTranslateInput(MSG* msg) override;
    void PostNcDestroy() override;

private:
    ~CCalendar() override;
    void Report();
    void NextView();
    // The day cell k (0..41) as a date.
    CDateTime DayOfCell(int32_t k) const;

    CGWnd* m_owner = nullptr;
    UINT m_message = 0;
    int32_t m_view = kDays;
    int32_t m_month = 1, m_year = 2000;
    CDateTime m_date;
    CDateTime m_today;
    int32_t m_width = 0, m_height = 0, m_rowHeight = 1;
    int32_t m_hotZone = 0;
    RECT m_hotRect{};
    int32_t m_pressedZone = 0;
    bool m_tracking = false;
    int m_dateOrder = 0;
    char m_separator = '.';
};
