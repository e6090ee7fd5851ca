// Value entry in a computed report on an X display, as a person does it:
// a double click on an input cell opens "Ввод выражения.", the typed value
// (Russian too) goes in with Ctrl+Enter, and the computed cells show the
// recomputed results where they are painted.
#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "platform/kernel/codepage.h"
#include "report/cell_flags.h"
#include "report/expression_entry.h"
#include "report/reportview.h"
#include "script/evaluate.h"
#include "script/variables.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

namespace x11test {
namespace {

class X11ReportValuesTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        // Modal loops pump as the program's loop does: each message is
        // offered to the windows' pre-translation first (Ctrl+Enter, Esc).
        CGWndThreadLink link{};
        link.pumpMessage = &TranslatedPump;
        SetWndThreadLink(&link);
        view = std::make_unique<CBlankovarView>("");
        view->Doc().m_noPrompts = 1;
        // 254 pixels per inch: one pixel is ten document units.
        view->Doc().m_zoomX = view->Doc().m_zoomY = 254;
        ASSERT_TRUE(view->CreateEx(0, "grid", WS_POPUP | WS_VISIBLE, 100, 80, 640, 400, nullptr, 0));
        view->ResetDocument(true, false);
        const uint32_t input = CellFlag::kInteractive;
        const uint32_t computed = CellFlag::kInteractive | CellFlag::kDependent;
        x = AddInteractive(RECT{1000, 1000, 3000, 2000}, "X", input);
        y = AddInteractive(RECT{4000, 1000, 6000, 2000}, "Y", input);
        sum = AddInteractive(RECT{7000, 1000, 9000, 2000}, "X+Y", computed);
        name = AddInteractive(RECT{1000, 3000, 6000, 4000}, "ИМЯ", input);
        greeting = AddInteractive(RECT{7000, 3000, 12000, 4000}, "'<' + ИМЯ + '>'", computed);
        view->Report().m_interactive.text = "X = ЧИСЛО(X); Y = ЧИСЛО(Y)";
        for (CellId id : {x, y, name})
            view->Report().m_interactive.AssignCellValue(id);
        ASSERT_TRUE(view->Report().m_interactive.RunAll());
        view->Report().m_ready = true;
        InvalidateRect(view->m_hWnd, nullptr, TRUE);
        Settle();
        GetWindowRect(view->m_hWnd, &window);
    }
    void TearDown() override
    {
        if (view)
            view->DestroyWindow();
        SetWndThreadLink(nullptr);
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    static BOOL TranslatedPump()
    {
        MSG* msg = GetWndThreadLink().currentMessage();
        if (!GetMessageA(msg, nullptr, 0, 0))
            return FALSE;
        if (!WalkPreTranslateTree(nullptr, msg)) {
            TranslateMessage(msg);
            DispatchMessageA(msg);
        }
        return TRUE;
    }
    CellId AddInteractive(RECT r, const char* text, uint32_t flags)
    {
        const CellId id = view->AddCell(r);
        view->SetCellText(id, text, false);
        view->GetCell(id)->m_flags |= flags;
        view->Report().m_interactive.AddItem(id, text, (flags & CellFlag::kDependent) ? 1 : 0);
        return id;
    }
    // The middle of a cell on the screen.
    POINT Middle(CellId id) const
    {
        RECT r{};
        view->GetCellViewRect(id, &r);
        return POINT{window.left + (r.left + r.right) / 2, window.top + (r.top + r.bottom) / 2};
    }
    RECT OnScreen(CellId id) const
    {
        RECT r{};
        view->GetCellViewRect(id, &r);
        OffsetRect(&r, window.left, window.top);
        InflateRect(&r, -2, -2);
        return r;
    }
    // Dark pixels (text) inside a rectangle of the screen, every second one.
    static int DarkPixels(RECT screen)
    {
        int dark = 0;
        for (int py = screen.top; py < screen.bottom; py += 2)
            for (int px = screen.left; px < screen.right; px += 2)
                if ((ScreenPixel(POINT{px, py}) & 0xFF) < 0x60)
                    ++dark;
        return dark;
    }
    std::string Shown(CellId id) const
    {
        char* text = FormatTypedValue(view->GetCellValueNode(id), nullptr, nullptr, nullptr);
        std::string out = text ? text : "";
        MemRealloc(text, 0, false);
        return out;
    }
    // A double click on the cell, then, all of the text selected, the typed
    // text and Ctrl+Enter in the
    // entry window once it is there (the player runs beside the modal loop;
    // the only window whose name ends in a full stop is "Ввод выражения.",
    // xdotool's patterns do not take its Cyrillic letters).
    void EnterByHand(CellId id, const std::string& typed)
    {
        ASSERT_TRUE(Shell("(xdotool mousemove " + Quoted(Middle(id)) + " click --repeat 2 --delay 80 1; " +
                          "xdotool search --sync --onlyvisible --name '[.]$' windowfocus %1; sleep 0.3; " +
                          "xdotool key ctrl+a; xdotool type --delay 30 " + ShellQuoted(Cp1251ToUtf8(typed)) +
                          "; sleep 0.2; xdotool key ctrl+Return) >/dev/null 2>&1 &"));
    }

    static std::string ShellQuoted(const std::string& text)
    {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

    std::unique_ptr<CBlankovarView> view;
    CellId x = kNoCell, y = kNoCell, sum = kNoCell, name = kNoCell, greeting = kNoCell;
    RECT window{};
};

TEST_F(X11ReportValuesTest, TypingTwelveIntoAnInputCellRecomputesTheSum)
{
    ASSERT_EQ(Shown(sum), "0");
    const int before = DarkPixels(OnScreen(sum));
    EnterByHand(x, "12");
    ASSERT_TRUE(PumpUntil([&] { return Shown(sum) == "12"; })) << Shown(sum);
    EXPECT_EQ(Shown(x), "12");
    EXPECT_TRUE(view->IsCellSelected(x));
    Settle();
    EXPECT_TRUE(PumpUntil([&] { return DarkPixels(OnScreen(sum)) > before; }))
        << "two digits where one was: " << before;
    Shot(view->m_hWnd, "reportvalues_sum12");

    EnterByHand(y, "30");
    ASSERT_TRUE(PumpUntil([&] { return Shown(sum) == "42"; })) << Shown(sum);
}

TEST_F(X11ReportValuesTest, RussianTextWithAnApostropheStaysText)
{
    EnterByHand(name, "Д'Артаньян");
    ASSERT_TRUE(PumpUntil([&] { return Shown(greeting) == "<Д'Артаньян>"; })) << Shown(greeting);
    Settle();
    Shot(view->m_hWnd, "reportvalues_russian");
    EXPECT_GT(DarkPixels(OnScreen(greeting)), 20);
}

TEST_F(X11ReportValuesTest, DoubleClickOnACellWithACommandFollowsIt)
{
    const CellId linked = view->AddCell(RECT{1000, 5000, 3000, 6000});
    view->SetCellText(linked, "Открыть", false);
    view->GetCell(linked)->AddExtItem(3, "Команда", "ОТКРЫТО = ОТКРЫТО + 7", "", "");
    const CEvalValue zero = CEvalValue::FromInt(0);
    view->Report().m_evaluator->GetGlobals()->Add("ОТКРЫТО", &zero);
    InvalidateRect(view->m_hWnd, nullptr, TRUE);
    Settle();
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(Middle(linked)) + " click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(PumpUntil([&] { return view->Report().m_evaluator->EvaluateInt("ОТКРЫТО") == 7; }));
    Settle();
    EXPECT_EQ(view->Report().m_evaluator->EvaluateInt("ОТКРЫТО"), 7) << "followed once, no value entry";
    EXPECT_EQ(Shown(linked), "Открыть");
}

}  // namespace
}  // namespace x11test
