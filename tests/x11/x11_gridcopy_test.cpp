// The data grid's copy command on an X display: other programs (xclip)
// read the text and the HTML it offers, also after the grid is gone.
#include <gtest/gtest.h>

#include <string>

#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/codepage.h"
#include "platform/window/winuser.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

namespace x11test {
namespace {

// The flavours are first built straight from the grid as reference strings, then the copy command
// publishes them, and xclip's answers are compared with those references once the grid has been
// deleted.
class X11GridCopyTest : public X11Test {};

TEST_F(X11GridCopyTest, SelectedLinesReachOtherProgramsAsTextAndHtml)
{
    if (IsSkipped())
        return;
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CGWnd host;
    ASSERT_TRUE(host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 100, 80, 500, 300, nullptr, 0));
    auto* grid = new CGridCtrl;
    auto* cursor = new CDataCursor;
    ASSERT_EQ(cursor->Create("goods(name char(30), qty int)"), 0);
    const char* const names[3] = {"Молоко", "A<b>&C", "Хлеб"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cursor->AppendBlank());
        // Rows count from zero, so row i is the one just appended; qty repeats the row number and
        // later shows which rows were copied.
        cursor->Go(i);
        cursor->SetText(0, names[i]);
        cursor->SetInt(1, i);
    }
    grid->SetDataCursor(cursor, true);
    ASSERT_NE(grid->AddColumn("<C><Id>1</Id><Width>150</Width><Cell><FieldName>name</FieldName></Cell></C>"), nullptr);
    ASSERT_NE(grid->AddColumn("<C><Id>2</Id><Width>60</Width><Cell><FieldName>qty</FieldName></Cell></C>"), nullptr);
    ASSERT_TRUE(RegisterGridWindowClass());
    ASSERT_TRUE(grid->CreateEx(0, kGridWindowClass, WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, &host, 0));
    // Rows 0 and 2 are selected with a gap between them, so row 1 must be missing from the copy.
    grid->SelectedLineSet().Insert(0);
    grid->SelectedLineSet().Insert(2);
    std::string text, html;
    ASSERT_TRUE(grid->BuildClipboardFlavours(&text, &html));
    SendMessageA(grid->m_hWnd, WM_COMMAND, kGridCommandCopy, 0);
    Settle();
    // Every cell is a space, its value and a tab, even the last one: row 2 gives " Хлеб", tab, "
    // 2", tab, CR LF.
    EXPECT_EQ(text, Cp1251ToUtf8(" Молоко\t 0\t\r\n Хлеб\t 2\t\r\n"));
    grid->DestroyWindow();
    delete grid;
    Settle();
    // The X side hands text over with X's line ends.
    std::string lines = text;
    // Each pass drops one CR and keeps its LF, so the loop ends when no pair is left.
    for (size_t at; (at = lines.find("\r\n")) != std::string::npos;)
        lines.erase(at, 1);
    EXPECT_EQ(Output("xclip -selection clipboard -o -t UTF8_STRING"), lines);
    const std::string offered = Output("xclip -selection clipboard -o -t text/html");
    EXPECT_EQ(offered.rfind("<html", 0), 0u) << offered;
    EXPECT_NE(offered.find(Cp1251ToUtf8(">Хлеб</td>")), std::string::npos) << offered;
    // A substring search lets the built HTML carry something before the part offered to X.
    EXPECT_NE(html.find(offered.substr(0, 200)), std::string::npos);
    host.DestroyWindow();
}

}  // namespace
}  // namespace x11test
