// The print-setup selectors' item lists, the page list text, the default
// printer request and the printer selector loaded from a private cupsd.
#include <gtest/gtest.h>

#include "platform/gdi_canvas.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/stream.h"
#include "platform/print/winspool.h"
#include "support/cups_server.h"
#include "ui/controls/printsetup/printsetup.h"
#include "ui/controls/printsetup/psselectors.h"
#include "ui/framework/printers.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// One row of a selector as the tests compare it: the shown text from column 0, the value behind it
// from column 1, and the picture's index.
struct Entry {
    std::string text, value;
    int picture;
};

// Copies the rows out, so a result stays valid when the box is filled again. A box that has no
// list yet gives an empty vector.
std::vector<Entry> Items(const CCComboBox& box)
{
    std::vector<Entry> out;
    const CCListBox* list = box.GetList();
    for (int i = 0; list && i < list->GetCount(); ++i)
        out.push_back({list->GetItemText(i, 0).GetText(), list->GetItemText(i, 1).GetText(), list->GetItemPicture(i)});
    return out;
}

}  // namespace

TEST(PrintSelectors, RangeListHoldsTheAllowedKindsOnly)
{
    CPSComboBox box;
    // Two of the three choices are on, yet three rows appear: one row does not depend on the
    // choices. The 2 is the value to select, not a row index.
    FillRangeSelector(box, PSRangeChoices{false, true, true}, 2);
    const auto items = Items(box);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Все\r\nВывести на печать все страницы");
    EXPECT_EQ(items[1].text, "Страницы\r\nВывести на выбранные страницы");
    EXPECT_EQ(items[2].text, "Текущая страница\r\nВывести только текущую страницу");
    EXPECT_EQ(items[0].picture, 6);
    EXPECT_EQ(items[1].picture, 8);
    EXPECT_EQ(items[2].picture, 13);
    EXPECT_EQ(items[2].value, "3");
    // The box's text is the value of the selected row, not its caption: value "2" stands in row 1.
    EXPECT_EQ(box.GetText(), CString("2"));
    EXPECT_EQ(box.GetCurSel(), 1);
}

TEST(PrintSelectors, FixedListsAndTheirSelection)
{
    CPSComboBox collate, orientation, scale;
    // Row 0 is the collated order, so false selects row 1.
    FillCollateSelector(collate, false);
    FillOrientationSelector(orientation, DMORIENT_LANDSCAPE);
    FillScaleSelector(scale, 7);  // no such mode: nothing selected
    EXPECT_EQ(Items(collate)[0].text, "Разобрать по копиям\r\n1,2,3   1,2,3   1,2,3");
    EXPECT_EQ(collate.GetCurSel(), 1);
    EXPECT_EQ(Items(orientation)[1].text, "Альбомная ориентация");
    EXPECT_EQ(orientation.GetCurSel(), 1);
    const auto scales = Items(scale);
    ASSERT_EQ(scales.size(), 5u);
    EXPECT_EQ(scales[3].text, "Вписать все на одну страницу по высоте\r\nУменьшение распечатки так, чтобы она "
                              "полностью\r\nпомещалась на одну страницу по высоте.");
    EXPECT_EQ(scales[4].picture, 14);
    EXPECT_EQ(scale.GetCurSel(), -1);
}

TEST(PrintSelectors, PaperAndMarginTexts)
{
    // Sizes come in tenths of a millimetre: 2100 is 21,00 cm. A form without a name gets its size
    // in whole centimetres as title, cut and not rounded, so 2970 becomes 29.
    EXPECT_EQ(PaperItemText("", 2100, 2970), CString("21 x 29\r\n21,00 см x 29,70 см "));
    EXPECT_EQ(PaperItemText("A5", 1480, 2100), CString("A5\r\n14,80 см x 21,00 см "));
    // Left, right, top, bottom in thousandths of a centimetre: 1500 is 1,50 cm, and 1234 is shown
    // as 1,23.
    PSMargins user{1500, 2000, 1000, 1234};
    EXPECT_EQ(MarginItemText(0, user), CString("Значения, настроенные пользователем\r\nЛевое:    1,50 см.           "
                                               "Правое: 2,00 см.\r\nВерхнее: 1,00 см.           Нижнее: 1,23 см."));
    CPSComboBox margins;
    FillMarginSelector(margins, 3, user);
    const auto items = Items(margins);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].text, "Обычные поля\r\nЛевое:    1,78 см.           Правое: 1,78 см.\r\nВерхнее: 1,91 см.   "
                             "        Нижнее: 1,91 см.");
    // Row 0 holds the user's margins and the fixed sets follow, so kind 3 is both the last row and
    // the selected one.
    EXPECT_EQ(items[3].picture, 18);
    EXPECT_EQ(margins.GetCurSel(), 3);
    // Rewrites the text of row 0 in the filled list; 640 becomes 0,64 cm.
    UpdateUserMarginItem(margins, PSMargins{640, 640, 640, 640});
    EXPECT_NE(Items(margins)[0].text.find("Левое:    0,64 см."), std::string::npos);
}

TEST(PrintSelectors, PagesParseAndFormat)
{
    // Commas and semicolons both separate, and blanks and empty pieces are skipped. A reversed
    // range is put in order, 5-3 to 3-5, and a range without an end, "9-", is the single page 9. A
    // piece without a start, like "-4" below, gives nothing.
    const auto pages = CPrintSetup::ParsePages("5-3, 7;;9-");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].from, 3);
    EXPECT_EQ(pages[0].to, 5);
    EXPECT_EQ(pages[1].from, 7);
    EXPECT_EQ(pages[1].to, 7);
    EXPECT_EQ(pages[2].from, 9);
    EXPECT_EQ(pages[2].to, 9);
    EXPECT_TRUE(CPrintSetup::ParsePages("-4").empty());
    EXPECT_TRUE(CPrintSetup::ParsePages("").empty());
    // A range whose ends are equal is written as one number, so {5, 5} becomes "5".
    const CGPageRange shown[2] = {{1, 3}, {5, 5}};
    EXPECT_EQ(CPrintSetup::FormatPages(shown, 2), CString("1-3,5"));
}

// GoogleTest builds a new fixture for each test, so each one starts a server of its own and can
// add printers or change the default without disturbing the others.
class PrintSetupPrinters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Where the server cannot start, the tests are skipped with its error and do not fail.
        if (!cups.Start())
            GTEST_SKIP() << cups.Error();
    }
    testsupport::CupsServer cups;
};

TEST_F(PrintSetupPrinters, ReturnDefaultAnswersOneWithTheDefaultPrinter)
{
    CPrintSetup setup;
    setup.m_params.flags = PD_RETURNDEFAULT;
    // PD_RETURNDEFAULT answers without showing a dialog. The call fills hDevNames and hDevMode,
    // which must be empty beforehand; those same blocks make the second call below a refused one.
    EXPECT_EQ(setup.DoModal(), 1);
    EXPECT_EQ(GetDevNamesDevice(setup.m_params.hDevNames), CString("pdfq"));
    EXPECT_TRUE(DevNamesMatch(setup.m_params.hDevNames, setup.m_params.hDevMode));
    // A request that already holds blocks is refused.
    EXPECT_EQ(setup.DoModal(), static_cast<int>(E_INVALIDARG));
}

TEST_F(PrintSetupPrinters, SelectorListsThePrintersAndSelectsTheDefault)
{
    CPrintSetup setup;
    CPSComboBox selector;
    // LoadPrinters fills the box this points to, so it has to be set before the call.
    setup.m_printerSelector = &selector;
    setup.LoadPrinters(false);
    const auto items = Items(selector);
    ASSERT_EQ(items.size(), 3u);
    ASSERT_EQ(setup.m_printers.size(), 3u);
    bool seenOffline = false;
    // Printers are recognized by their value, since the order in which the server lists them is
    // not fixed here.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].value == "pdfq") {
            EXPECT_EQ(items[i].text, "pdfq\r\nГотов, Порт: tofolder:" + cups.OutFolder());
            EXPECT_EQ(items[i].picture, 1);  // local default
            EXPECT_EQ(selector.GetCurSel(), static_cast<int>(i));
        }
        if (items[i].value == "offline") {
            seenOffline = true;
            EXPECT_NE(items[i].text.find("Не подключен"), std::string::npos);
            EXPECT_EQ(items[i].picture, 0);
        }
        // Rows and m_printers run in parallel: row i must describe printer i, or choosing a row
        // would pick another printer's blocks.
        EXPECT_EQ(GetDevNamesDevice(setup.m_printers[i]->hDevNames), CString(items[i].value.c_str()));
    }
    EXPECT_TRUE(seenOffline);
    EXPECT_EQ(selector.GetText(), CString("pdfq"));

    // The paper list of the chosen printer ends with the user size.
    CPSComboBox paper;
    // The printer is taken from the selector's current choice, so this works only after
    // LoadPrinters has selected one.
    FillPaperSelector(paper, selector, DMPAPER_A4);
    const auto papers = Items(paper);
    ASSERT_GT(papers.size(), 1u);
    EXPECT_EQ(papers.back().text, "Пользовательский размер листа");
    EXPECT_EQ(papers.back().value, "0");
    EXPECT_EQ(papers.back().picture, 15);
    EXPECT_EQ(papers[static_cast<size_t>(paper.GetCurSel())].text, "A4\r\n21,00 см x 29,70 см ");
    EXPECT_EQ(papers[static_cast<size_t>(paper.GetCurSel())].picture, 13);
    // Column 2 keeps the paper's width in tenths of a millimetre, 2100 for the 21,00 cm of A4.
    EXPECT_EQ(paper.GetList()->GetItemText(paper.GetCurSel(), 2), CString("2100"));
}

namespace {

bool OneNetworkPrinter(const char* container, void (*add)(void*, const NetworkPrinter&), void* ctx)
{
    if (!container)
        add(ctx, {"\\\\srv\\laser", "Laser on srv", "", false});
    return true;
}

}  // namespace

TEST_F(PrintSetupPrinters, PicturesTellFilePortsAndNetworkPrinters)
{
    ASSERT_TRUE(cups.Admin({"lpadmin", "-p", "tofile", "-v", "file:///dev/null", "-E"}));
    // Moving the default to the new printer also changes the picture of pdfq, from 1 as the
    // default to 0.
    ASSERT_TRUE(cups.Admin({"lpadmin", "-d", "tofile"}));
    SetNetworkPrinterSource(OneNetworkPrinter);
    CPrintSetup setup;
    CPSComboBox selector;
    setup.m_printerSelector = &selector;
    setup.LoadPrinters(true);
    // The source is global, not part of setup, so it is taken back at once to keep later loads
    // from using it.
    SetNetworkPrinterSource(nullptr);
    std::map<std::string, int> pictures;
    for (const Entry& e : Items(selector))
        pictures[e.value] = e.picture;
    EXPECT_EQ(pictures["tofile"], 5);  // file port, default
    EXPECT_EQ(pictures["pdfq"], 0);
    EXPECT_EQ(pictures["\\\\srv\\laser"], 2);
    EXPECT_EQ(selector.GetText(), CString("tofile"));
    // A network search that fails leaves the selector as it was.
    SetNetworkPrinterSource([](const char*, void (*)(void*, const NetworkPrinter&), void*) { return false; });
    setup.LoadPrinters(true);
    SetNetworkPrinterSource(nullptr);
    // The server's three printers, the added tofile and the network one make five; the failed
    // search neither cleared the list nor dropped the network printer.
    EXPECT_EQ(Items(selector).size(), 5u);
}

TEST_F(PrintSetupPrinters, CurrentPrinterGetsFreshBlocksWithTheOrientationCarriedOver)
{
    CPrintSetup setup;
    CPSComboBox selector;
    setup.m_printerSelector = &selector;
    HGLOBAL callerNames = nullptr, callerMode = nullptr;
    // The test plays the caller here: it owns these two blocks and frees them at the end.
    ASSERT_TRUE(GetPrinterDevice("offline", &callerNames, &callerMode));
    SetDevModeField(callerMode, DM_ORIENTATION, DMORIENT_LANDSCAPE, false);
    // Five copies serve as a marker: if the whole old block were carried over, the new one would
    // show 5 instead of 1.
    SetDevModeField(callerMode, DM_COPIES, 5, false);
    setup.m_hDevNames = callerNames;
    setup.m_hDevMode = callerMode;
    // Written in another case on purpose: the name is matched without regard to case, and the
    // selector then shows the server's own spelling.
    setup.m_printerName = "OFFLINE";
    setup.LoadPrinters(false);
    EXPECT_EQ(selector.GetText(), CString("offline"));
    // Fatal, because the checks below mean something only when they read a new block and not the
    // caller's.
    ASSERT_NE(setup.m_hDevMode, callerMode);
    EXPECT_EQ(GetDevModeField(setup.m_hDevMode, DM_ORIENTATION), DMORIENT_LANDSCAPE);
    EXPECT_EQ(GetDevModeField(setup.m_hDevMode, DM_COPIES), 1);  // only the orientation carries over
    EXPECT_EQ(GetDevNamesDevice(setup.m_hDevNames), CString("offline"));
    // The caller's blocks were left to the caller.
    EXPECT_NE(GlobalSize(callerNames), 0u);
    FreeGlobalBlock(callerNames);
    FreeGlobalBlock(callerMode);
}

namespace {

// The ink extent (left, right, top, bottom) of each line an item's text
// draws as the list draws it, in a 9 pt font; lines are bands of ink.
std::vector<RECT> DrawnLines(const char* text)
{
    Canvas c(500, 60);
    CPSListBox list;
    // A negative height is the em size in pixels: 12 pixels are 9 pt at 96 dpi. The weight is
    // regular, so any bold comes from DrawItemText.
    HFONT font = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0, "Liberation Sans");
    HGDIOBJ old = SelectObject(c.dc, font);
    RECT r{0, 0, 500, 60};
    list.DrawItemText(c.dc, text, &r, 0);
    SelectObject(c.dc, old);
    DeleteObject(font);
    std::vector<RECT> lines;
    bool inLine = false;
    for (int y = 0; y < 60; ++y) {
        int left = -1, right = -1;
        // Only pixels darker than half count as ink; the faint edges of smoothed glyphs are left
        // out.
        for (int x = 0; x < 500; ++x)
            if (GetRValue(c.At(x, y)) < 128) {
                if (left < 0)
                    left = x;
                right = x;
            }
        // A pixel row without ink ends the current band, and the next inked row opens a new
        // rectangle.
        if (left < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            lines.push_back(RECT{left, y, right, y});
        inLine = true;
        RECT& line = lines.back();
        // The band widens to the outermost ink of all its rows. Right and bottom are the last
        // inked pixels themselves, not one past them as usual in a RECT.
        line.left = std::min<LONG>(line.left, left);
        line.right = std::max<LONG>(line.right, right);
        line.bottom = y;
    }
    return lines;
}

}  // namespace

TEST(PrintSelectors, ThreeLineItemsDrawTheirLowerLinesSmaller)
{
    // All lines have the same text, so their widths differ only by weight and size. The stem of an
    // E runs its full height, which keeps each line one unbroken band.
    const char* row = "EEEEEEEEEEEEEEEEEEEE";
    const CString two = CString(row) + "\r\n" + row;
    const CString three = two + "\r\n" + row;
    const auto a = DrawnLines(two);
    const auto b = DrawnLines(three);
    // Fatal, since the checks below index into both results.
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 3u);
    // The first line is bold: wider than the regular second line.
    EXPECT_GT(a[0].right - a[0].left, a[1].right - a[1].left);
    // A third line makes lines 2 and 3 one point smaller.
    EXPECT_LT(b[1].right - b[1].left, a[1].right - a[1].left);
    EXPECT_EQ(b[2].right - b[2].left, b[1].right - b[1].left);
    // Lines start 5 pixels into the text rectangle; blocks are centred.
    EXPECT_GE(a[0].left, 5);
    // In a 60 pixel high area a centred block leaves equal room above and below, so its top and
    // bottom add up to about 60, for example 16 + 44. The tolerance of 8 covers the font's uneven
    // space above and below the capitals.
    EXPECT_NEAR(a.front().top + a.back().bottom, 60, 8);
    EXPECT_NEAR(b.front().top + b.back().bottom, 60, 8);
}
