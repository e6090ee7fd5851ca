// The calendar drop-down on the headless display: its zones by table, the
// views and their arithmetic, the keys, a day chosen by pressing and
// releasing on the same cell and reported as eight digits, the place kept
// on the screen, and its names against glibc's ru_RU month names.
#include <gtest/gtest.h>

#include <clocale>
#include <langinfo.h>
#include <string>
#include <utility>
#include <vector>

#include "core/text/charclass.h"
#include "forms/controls/calendar.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/locale.h"
#include "platform/window/display.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr UINT kDateMessage = WM_APP + 7;

// An owner that keeps the dates it is sent.
struct Owner : CGWnd {
    std::vector<std::string> dates;
    HWND closeOnDate = nullptr;  // a window closed on hearing a date, as a drop-down's owner does
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == kDateMessage) {
            dates.emplace_back(reinterpret_cast<const char*>(l));
            if (closeOnDate)
                ::DestroyWindow(std::exchange(closeOnDate, nullptr));
            return 0;
        }
        return CGWnd::WindowProc(message, w, l);
    }
};

class Calendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    }
    void TearDown() override
    {
        if (calendar && IsWindow(hwnd))
            DestroyWindow(hwnd);
        owner.DestroyWindow();
    }
    void Open(int year, int month, int day, int x = 300, int y = 300)
    {
        CDateTime date(
            static_cast<uint32_t>(year) << 16 | static_cast<uint32_t>(month) << 8 | static_cast<uint32_t>(day), 0);
        calendar = new CCalendar(&owner, x, y, &date, kDateMessage, RGB(255, 255, 255));
        hwnd = calendar->GetSafeHwnd();
        ASSERT_NE(hwnd, nullptr);
    }
    POINT Centre(int32_t zone) const
    {
        const RECT r = calendar->ZoneRect(zone);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Click(int32_t zone)
    {
        const POINT p = Centre(zone);
        calendar->PressAt(p.x, p.y);
        calendar->ReleaseAt(p.x, p.y);
    }
    std::string Date() const
    {
        char text[9] = {};
        DateToYYYYMMDD(calendar->Date().date, text);
        return text;
    }

    Owner owner;
    CCalendar* calendar = nullptr;
    HWND hwnd = nullptr;
};

}  // namespace

TEST_F(Calendar, EveryZoneHitsItsOwnRectangle)
{
    Open(2020, 3, 15);
    for (int view : {CCalendar::kDays, CCalendar::kMonths, CCalendar::kYears}) {
        while (calendar->GetView() != view)
            calendar->TakeKey('S');
        std::vector<int32_t> zones = {1, 3, 5, 72};
        if (view == CCalendar::kDays) {
            zones.push_back(2);
            zones.push_back(4);
            for (int z = 6; z <= 47; ++z)
                zones.push_back(z);
        } else {
            for (int n = 0; n < 12; ++n)
                zones.push_back((view == CCalendar::kMonths ? 48 : 60) + n);
        }
        for (int32_t zone : zones) {
            const POINT p = Centre(zone);
            EXPECT_EQ(calendar->HitTest(p.x, p.y), zone) << "view " << view << " at " << p.x << "," << p.y;
        }
        // Outside the sides: nothing.
        EXPECT_EQ(calendar->HitTest(2, 40), 0);
    }
}

TEST_F(Calendar, SizeAndPlaceOnTheScreen)
{
    Open(2020, 3, 15, 0, 0);
    RECT r{};
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    const SIZE size = calendar->ClientSize();
    EXPECT_EQ(r.right - r.left, size.cx);
    EXPECT_EQ(calendar->RowHeight(), size.cy / 8 - 2);
    DestroyWindow(hwnd);
    Open(2020, 3, 15, 100000, 100000);
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXMAXIMIZED) - 2 * GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYMAXIMIZED) - 2 * GetSystemMetrics(SM_CYFRAME));
}

TEST_F(Calendar, MonthsYearsAndTheirArithmetic)
{
    Open(2020, 1, 31);
    Click(CCalendar::kMonthForward);
    EXPECT_EQ(Date(), "20200229");  // the day is cut to February
    Click(CCalendar::kBack);
    EXPECT_EQ(Date(), "20190228");
    // The years view of 2020 shows 2015 to 2026; 2015 opens its months.
    Open(2020, 6, 10);
    Click(CCalendar::kTitle);
    Click(CCalendar::kTitle);
    EXPECT_EQ(calendar->GetView(), CCalendar::kYears);
    Click(CCalendar::kFirstYear);  // cell 1: 2015
    EXPECT_EQ(calendar->DisplayedYear(), 2015);
    EXPECT_EQ(calendar->GetView(), CCalendar::kMonths);
    Click(CCalendar::kFirstMonth + 1);  // February
    EXPECT_EQ(calendar->GetView(), CCalendar::kDays);
    EXPECT_EQ(Date(), "20150210");
    EXPECT_TRUE(owner.dates.empty());
}

TEST_F(Calendar, ADayIsChosenByPressAndReleaseOnTheSameCell)
{
    Open(2020, 3, 15);  // 1 March 2020 is a Sunday: cell 6 of the first row
    // Press on one day, release on another: nothing reported.
    const POINT a = Centre(CCalendar::kFirstDay + 10), b = Centre(CCalendar::kFirstDay + 11);
    calendar->PressAt(a.x, a.y);
    calendar->ReleaseAt(b.x, b.y);
    EXPECT_TRUE(owner.dates.empty());
    // A grey day of the next month: selected, its month shown, reported.
    Click(CCalendar::kFirstDay + 41);
    ASSERT_EQ(owner.dates.size(), 1u);
    EXPECT_EQ(owner.dates[0], "20200405");  // 24 February + 41 days
    EXPECT_EQ(calendar->DisplayedMonth(), 4);
}

TEST_F(Calendar, TheOwnerMayCloseTheCalendarOnHearingTheDay)
{
    // The calendar deletes itself with its window: nothing of it may be
    // touched after the report, by mouse or by Enter.
    for (const bool byKey : {false, true}) {
        Open(2020, 3, 15);
        owner.closeOnDate = hwnd;
        if (byKey)
            calendar->TakeKey(VK_RETURN);
        else
            Click(CCalendar::kFirstDay + 20);  // 24 February + 20 days
        EXPECT_FALSE(IsWindow(hwnd)) << byKey;
        calendar = nullptr;
    }
    EXPECT_EQ(owner.dates, (std::vector<std::string>{"20200315", "20200315"}));
}

TEST_F(Calendar, Keys)
{
    Open(2020, 3, 15);
    const struct {
        UINT vk;
        UINT modifier;
        const char* date;
    } cases[] = {
        {VK_RIGHT, 0, "20200316"},         {VK_DOWN, 0, "20200323"},        {VK_PRIOR, 0, "20200223"},
        {VK_NEXT, VK_CONTROL, "20210223"}, {VK_LEFT, VK_SHIFT, "20210123"}, {VK_UP, 0, "20210116"},
    };
    for (const auto& c : cases) {
        if (c.modifier) {
            InjectKey(c.modifier, true);
            for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
                DispatchMessageA(&m);
        }
        calendar->TakeKey(c.vk);
        if (c.modifier) {
            InjectKey(c.modifier, false);
            for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
                DispatchMessageA(&m);
        }
        EXPECT_EQ(Date(), c.date) << c.vk;
    }
    calendar->TakeKey(VK_RETURN);
    ASSERT_EQ(owner.dates.size(), 1u);
    EXPECT_EQ(owner.dates[0], "20210116");
    // The years view moves ten years a page.
    calendar->TakeKey('S');
    calendar->TakeKey('S');
    calendar->TakeKey(VK_NEXT);
    EXPECT_EQ(calendar->DisplayedYear(), 2031);
}

TEST(CalendarNames, MonthNamesAreGlibcsRussianOnes)
{
    if (!std::setlocale(LC_TIME, "ru_RU.UTF-8"))
        GTEST_SKIP() << "the ru_RU.UTF-8 locale is not installed";
    for (int m = 0; m < 12; ++m) {
        char ours[80] = {};
        GetCalendarInfoA(LOCALE_USER_DEFAULT, CAL_GREGORIAN, CAL_SMONTHNAME1 + static_cast<CALTYPE>(m), ours,
                         sizeof ours, nullptr);
        // glibc's standalone month name, converted to code page 1251.
        const char* utf8 = nl_langinfo(static_cast<nl_item>(ALTMON_1 + m));
        WCHAR wide[80] = {};
        MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 80);
        char theirs[80] = {};
        WideCharToMultiByte(1251, 0, wide, -1, theirs, sizeof theirs, nullptr, nullptr);
        std::string a(ours), b(theirs);
        for (auto* s : {&a, &b})
            for (char& ch : *s)
                ch = ToUpperChar(static_cast<unsigned char>(ch));
        EXPECT_EQ(a, b) << m + 1;
    }
    std::setlocale(LC_TIME, "C");
}
