// SystemParametersInfoA: the classic desktop's non-client metrics and fonts,
// the work area and wheel lines, and the calls it refuses.
#include "platform/kernel/winerror.h"
#include "platform/window/display.h"
#include "platform/window/sysparams.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

// The cbSize stored in the structure decides how much is filled in, not uiParam: 344 covers
// iPaddedBorderWidth, while 340 ends just before it, even when uiParam says 344.
TEST(SystemParameters, NonClientMetricsInBothSizes)
{
    struct Case {
        UINT cbSize;
        UINT uiParam;
        bool paddedWritten;
    };
    // Programs pass 344 as the size argument even with the older structure.
    const Case cases[] = {{344, 344, true}, {344, 0, true}, {340, 344, false}, {340, 340, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cbSize " << c.cbSize << " uiParam " << c.uiParam);
        NONCLIENTMETRICSA m;
        // Marks each byte so that a field the call leaves alone can be recognised: four untouched
        // bytes read as 0x5A5A5A5A. cbSize has to be set after this, or the fill would overwrite
        // it.
        std::memset(&m, 0x5A, sizeof m);
        m.cbSize = c.cbSize;
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, c.uiParam, &m, 0));
        EXPECT_EQ(m.cbSize, c.cbSize);
        EXPECT_EQ(m.iBorderWidth, 1);
        EXPECT_EQ(m.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
        EXPECT_EQ(m.iScrollHeight, GetSystemMetrics(SM_CYHSCROLL));
        // The structure's caption, small caption and menu heights are each one pixel less than the
        // matching system metric.
        EXPECT_EQ(m.iCaptionHeight + 1, GetSystemMetrics(SM_CYCAPTION));
        EXPECT_EQ(m.iSmCaptionHeight + 1, GetSystemMetrics(SM_CYSMCAPTION));
        EXPECT_EQ(m.iMenuHeight + 1, GetSystemMetrics(SM_CYMENU));
        EXPECT_EQ(std::string(m.lfMessageFont.lfFaceName), "Tahoma");
        if (c.paddedWritten)
            EXPECT_EQ(m.iPaddedBorderWidth, 0);
        else
            EXPECT_EQ(static_cast<unsigned>(m.iPaddedBorderWidth), 0x5A5A5A5Au);  // beyond the older form
    }
}

TEST(SystemParameters, ClassicFontsAreTahomaEightPointsCyrillic)
{
    NONCLIENTMETRICSA m{};
    m.cbSize = sizeof m;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    LOGFONTA iconTitle{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof iconTitle, &iconTitle, 0));
    struct Case {
        const char* name;
        // Refers to the fonts inside m and iconTitle, so both have to outlive the table.
        const LOGFONTA& font;
        LONG weight;
    };
    const Case cases[] = {
        {"caption", m.lfCaptionFont, FW_BOLD},   {"small caption", m.lfSmCaptionFont, FW_BOLD},
        {"menu", m.lfMenuFont, FW_NORMAL},       {"status", m.lfStatusFont, FW_NORMAL},
        {"message", m.lfMessageFont, FW_NORMAL}, {"icon title", iconTitle, FW_NORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.font.lfFaceName, "Tahoma");
        // Eight points at 96 dots per inch are 8 * 96 / 72 = 10.67, rounded to 11. The minus sign
        // asks for character height rather than cell height.
        EXPECT_EQ(c.font.lfHeight, -11);
        EXPECT_EQ(c.font.lfWeight, c.weight);
        EXPECT_EQ(c.font.lfCharSet, RUSSIAN_CHARSET);
        EXPECT_EQ(c.font.lfItalic, 0);
        // The font is usable as it is: its characters are 11 pixels high.
        HFONT font = CreateFontIndirectA(&c.font);
        ASSERT_NE(font, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        // Cell height less internal leading is the character height, so this is the 11 that
        // lfHeight asked for as -11.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11);
        // The font must be out of the device context before it is deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(font);
    }
}

TEST(SystemParameters, WorkAreaIsTheScreenAndWheelScrollsThreeLines)
{
    SetDisplaySize(1280, 1024);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.left, 0);
    EXPECT_EQ(work.top, 0);
    // The right and bottom edges are exclusive, so they equal the full width and height: no strip
    // is kept back for a taskbar.
    EXPECT_EQ(work.right, 1280);
    EXPECT_EQ(work.bottom, 1024);
    SetDisplaySize(1920, 1080);
    // Starts at 0, so the 3 must have been written by the call.
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
}

TEST(SystemParameters, RefusesBadSizesNullBuffersAndUnknownActions)
{
    NONCLIENTMETRICSA m{};
    struct Case {
        const char* name;
        UINT action;
        UINT cbSize;
        UINT uiParam;
        void* buffer;
    };
    // The uiParam row has a valid cbSize, so 12 itself is refused, whereas the first test gets
    // through with 0, 340 and 344.
    const Case cases[] = {
        {"cbSize zero", SPI_GETNONCLIENTMETRICS, 0, 344, &m},
        {"cbSize too small", SPI_GETNONCLIENTMETRICS, 300, 300, &m},
        {"cbSize too large", SPI_GETNONCLIENTMETRICS, 400, 400, &m},
        {"uiParam unknown", SPI_GETNONCLIENTMETRICS, 344, 12, &m},
        {"null buffer", SPI_GETNONCLIENTMETRICS, 344, 344, nullptr},
        {"unknown action", 0x7777, 344, 344, &m},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.cbSize = c.cbSize;
        // Differs from the border width of 1 that a successful call writes, so even a partial fill
        // before the refusal would show.
        m.iBorderWidth = 77;
        SetLastError(0);
        EXPECT_FALSE(SystemParametersInfoA(c.action, c.uiParam, c.buffer, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(m.iBorderWidth, 77);  // nothing written
    }
}

}  // namespace
