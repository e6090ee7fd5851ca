// The example programs as a person meets them on a plain X display (no
// window manager): what the screen shows after start is the frame painted
// whole, a click or Ctrl+F6 activates an MDI child, the window menu lists
// the children, Exit ends the program; in a dialog a click reaches the
// check box inside a group box, Alt with an underlined Russian letter moves
// the focus, and the keys reach the dialog while the pointer is elsewhere;
// in a list Space, Down, Space ticks two rows; the wheel scrolls the list
// it is over; the first window program answers clicks and keys, and the
// code editor completes a word from its list. The steps that depend on who
// frames and focuses the windows run on the plain display and again under
// a window manager.
#include "platform/kernel/codepage.h"
#include "platform/window/dialog.h"
#include "platform/window/ncpaint.h"
#include "platform/window/winuser.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using x11test::U;

// A picture of a screen area (0xRRGGBB pixels, row by row).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

class X11Desktop : public x11test::X11OutputTest {
protected:
    X11Desktop() : X11OutputTest("out.txt") {}
    // Starts the program and waits for its window.
    ScreenWindow Start(const std::string& program, const std::string& title)
    {
        // The pointer is away from where the window will be: keys must
        // reach it all the same.
        Shell("xdotool mousemove 1 1");
        EXPECT_TRUE(StartProgram(program, output));
        std::optional<ScreenWindow> found;
        EXPECT_TRUE(WaitFor([&] { return (found = FindTitled(U(title.c_str()))).has_value(); }))
            << testsupport::ReadFileBytes(output);
        return found.value_or(ScreenWindow{});
    }
    Picture Grab(const RECT& r)
    {
        Picture p{r.right - r.left, r.bottom - r.top, ScreenPixels(r)};
        return p.pixels.empty() ? Picture{} : p;
    }
    // Waits until the area shows the same picture twice in a row.
    Picture Steady(const RECT& r)
    {
        Picture last;
        WaitFor([&] {
            Picture now = Grab(r);
            const bool same = !now.pixels.empty() && now.pixels == last.pixels;
            last = std::move(now);
            return same;
        });
        return last;
    }
    static Picture ReadPng(const std::string& path)
    {
        Picture p;
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(s);
            p.width = cairo_image_surface_get_width(s);
            p.height = cairo_image_surface_get_height(s);
            const int stride = cairo_image_surface_get_stride(s);
            const unsigned char* data = cairo_image_surface_get_data(s);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    p.pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
        }
        cairo_surface_destroy(s);
        return p;
    }
    // The share (in thousandths) of the screen's pixels that differ from
    // the reference picture at its best offset: the screen shows a part of
    // the whole window (the client area and menu bar, without a frame).
    static int DifferingPerMille(const Picture& screen, const Picture& whole)
    {
        int best = 1000;
        for (int dy = 0; dy <= 48; ++dy)
            for (int dx = 0; dx <= 12; ++dx) {
                if (dx + screen.width > whole.width || dy + screen.height > whole.height)
                    continue;
                long differing = 0;
                for (int y = 0; y < screen.height; ++y)
                    for (int x = 0; x < screen.width; ++x)
                        differing += screen.At(x, y) != whole.At(x + dx, y + dy);
                best = std::min<int>(best, static_cast<int>(differing * 1000 / (long(screen.width) * screen.height)));
            }
        return best;
    }
    // Whether a caption pixel is the active caption's blue, not the
    // inactive one's grey.
    bool ActiveCaptionAt(int x, int y)
    {
        const uint32_t p = ScreenPixel(x, y);
        const int r = static_cast<int>(p >> 16), b = static_cast<int>(p & 0xFF);
        return b > r + 30;
    }
    // How many top-level windows the display shows (a window manager's own
    // frames count as the windows they hold).
    int ShownWindows()
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        int count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width > 1)
                    ++count;
            }
            XFree(children);
        }
        return count;
    }
    bool Key(const std::string& keys) { return Shell("xdotool key --delay 60 " + keys); }
    bool Click(int x, int y)
    {
        return Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
};

// The steps that depend on who frames the windows and hands out the
// keyboard (activation, focus, frames, dialogs) run twice: on the plain
// display, and under a window manager (openbox) that frames, places and
// focuses the windows itself.
using X11DesktopBoth = x11test::BothDisplays<X11Desktop>;
INSTANTIATE_TEST_SUITE_P(, X11DesktopBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11DesktopBoth, TheMdiDemoShowsItsFramePaintedWholeAtStart)
{
    const std::string png = dir + "/mdidemo.png";
    ASSERT_TRUE(std::system((std::string(TAVRO_MDIDEMO) + " --png " + png + " >/dev/null 2>&1").c_str()) == 0);
    const Picture whole = ReadPng(png);
    ASSERT_GT(whole.width, 0);
    const ScreenWindow frame = Start(std::string(TAVRO_MDIDEMO) + " --seconds 60", "Документы");
    // Both children show their lines from the first letter on, as the
    // picture painted in one go does (a few pixels may differ: the blinking
    // of nothing, the lock keys' panes). A loaded machine may show the
    // window before its first paint: the screen is read until it matches.
    int differing = 1000;
    WaitFor([&] { return (differing = DifferingPerMille(Steady(frame.rect), whole)) < 10; });
    EXPECT_LT(differing, 10);
    ExpectShowsWhatWasDrawn(frame.id);
}

TEST_P(X11DesktopBoth, MdiChildrenActivateByClickCtrlF6AndTheWindowMenuAndExitEnds)
{
    const ScreenWindow frame = Start(std::string(TAVRO_MDIDEMO) + " --seconds 90", "Документы");
    const int left = frame.rect.left, top = frame.rect.top;
    Steady(frame.rect);
    // The children are tiled side by side; their captions are in one row
    // under the tool bar, the second (made last) active.
    const int captionY = top + 58, leftCaption = left + 200, rightCaption = left + 560;
    ASSERT_TRUE(WaitFor([&] { return ActiveCaptionAt(rightCaption, captionY); }));
    EXPECT_FALSE(ActiveCaptionAt(leftCaption, captionY));

    // A click in the first child's lines makes it the active one.
    ASSERT_TRUE(Click(left + 100, top + 250));
    EXPECT_TRUE(WaitFor([&] { return ActiveCaptionAt(leftCaption, captionY); }));
    EXPECT_TRUE(WaitFor([&] { return !ActiveCaptionAt(rightCaption, captionY); }));
    ExpectShowsWhatWasDrawn(frame.id);

    // Ctrl+F6 goes to the next child.
    ASSERT_TRUE(Key("ctrl+F6"));
    EXPECT_TRUE(WaitFor([&] { return ActiveCaptionAt(rightCaption, captionY); }));
    ExpectShowsWhatWasDrawn(frame.id);

    // The window menu («Окно», the third) lists the children: the first
    // of them chosen becomes active, the other stays.
    ASSERT_TRUE(Click(left + 92, top + 9));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(Click(left + 110, top + 93));
    EXPECT_TRUE(WaitFor([&] { return ActiveCaptionAt(leftCaption, captionY); }));
    EXPECT_FALSE(ActiveCaptionAt(rightCaption, captionY));
    ExpectShowsWhatWasDrawn(frame.id);

    // Ctrl+F4 closes the active child; the other one is active then.
    ASSERT_TRUE(Key("ctrl+F4"));
    EXPECT_TRUE(WaitFor([&] { return ActiveCaptionAt(rightCaption, captionY); }));
    // Where the closed child was, the MDI client's background shows.
    const COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
    const uint32_t background = (static_cast<uint32_t>(GetRValue(workspace)) << 16) |
                                (static_cast<uint32_t>(GetGValue(workspace)) << 8) | GetBValue(workspace);
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(leftCaption, captionY) == background; }));
    ExpectShowsWhatWasDrawn(frame.id);

    // The tool bar's «Каскадом» arranges the child anew: it shows painted.
    ASSERT_TRUE(Click(left + 50, top + 34));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ExpectShowsWhatWasDrawn(frame.id);
    // The frame made larger: the status bar at its new bottom says «Готово».
    ASSERT_TRUE(Shell("xdotool windowsize " + std::to_string(frame.id) + " " +
                      std::to_string(frame.rect.right - frame.rect.left + 100) + " " +
                      std::to_string(frame.rect.bottom - frame.rect.top + 80)));
    std::optional<ScreenWindow> larger;
    ASSERT_TRUE(WaitFor([&] {
        larger = FindTitled(U("Документы"));
        return larger && larger->rect.bottom > frame.rect.bottom + 40;
    }));
    const RECT status{larger->rect.left + 2, larger->rect.bottom - 20, larger->rect.left + 80, larger->rect.bottom - 2};
    const auto dark = [](uint32_t p) { return (p >> 16) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
    EXPECT_TRUE(WaitFor([&] { return CountPixels(status, dark) > 20; })) << "the status bar is blank";
    ExpectShowsWhatWasDrawn(frame.id);

    // File, Exit: the window goes and the program ends.
    ASSERT_TRUE(Click(left + 20, top + 9));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(Click(left + 36, top + 31));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 10)) << "the program still runs after Exit";
}

// A maximised child's minimise, restore and close buttons stand at the
// right end of the frame's menu bar: restore brings its caption back,
// close closes it and the next child takes its place, maximised; with no
// child left the buttons go.
TEST_P(X11DesktopBoth, AMaximisedChildsButtonsStandInTheMenuBar)
{
    const ScreenWindow frame = Start(std::string(TAVRO_MDIDEMO) + " --seconds 90", "Документы");
    const int right = frame.rect.right, top = frame.rect.top;
    Steady(frame.rect);
    const int captionY = top + 58, rightCaption = frame.rect.left + 560;
    ASSERT_TRUE(WaitFor([&] { return ActiveCaptionAt(rightCaption, captionY); }));
    // The bar's right end: plain while no child is maximised.
    const RECT buttons{right - 60, top + 2, right - 2, top + 17};
    auto glyphs = [&] { return CountPixels(buttons, [](uint32_t p) { return p == 0; }); };
    EXPECT_EQ(glyphs(), 0);
    const int restoreX = right - 29, closeX = right - 11, buttonY = top + 9;

    ASSERT_TRUE(Click(right - 34, top + 63));  // the active child's maximise button
    ASSERT_TRUE(WaitFor([&] { return glyphs() > 20; }));
    EXPECT_FALSE(ActiveCaptionAt(rightCaption, captionY)) << "a maximised child shows no caption";
    ExpectShowsWhatWasDrawn(frame.id);
    ASSERT_TRUE(Click(restoreX, buttonY));
    EXPECT_TRUE(WaitFor([&] { return ActiveCaptionAt(rightCaption, captionY); }));
    EXPECT_TRUE(WaitFor([&] { return glyphs() == 0; }));
    ExpectShowsWhatWasDrawn(frame.id);

    ASSERT_TRUE(Click(right - 34, top + 63));
    ASSERT_TRUE(WaitFor([&] { return glyphs() > 20; }));
    ASSERT_TRUE(Click(closeX, buttonY));  // «Расход» closes, «Приход» follows maximised
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_GT(glyphs(), 20);
    ExpectShowsWhatWasDrawn(frame.id);
    ASSERT_TRUE(Click(closeX, buttonY));
    EXPECT_TRUE(WaitFor([&] { return glyphs() == 0; }));
    const COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
    const uint32_t background = (static_cast<uint32_t>(GetRValue(workspace)) << 16) |
                                (static_cast<uint32_t>(GetGValue(workspace)) << 8) | GetBValue(workspace);
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(rightCaption, captionY + 100) == background; }));
    ExpectShowsWhatWasDrawn(frame.id);
    EXPECT_TRUE(ProgramRunning());
}

// A main window has one frame and caption: the window manager's when one
// runs, else its own, whose close button ends the program.
TEST_P(X11DesktopBoth, AMainWindowHasOneFrameAndCaptionThatClosesIt)
{
    const ScreenWindow frame = Start(std::string(TAVRO_MDIDEMO) + " --seconds 60", "Документы");
    Steady(frame.rect);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, frame.id, &root, &parent, &children, &count));
    if (children)
        XFree(children);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display, frame.id, &a));
    Window child = 0;
    int x = 0, y = 0;
    ASSERT_TRUE(XTranslateCoordinates(display, frame.id, root, 0, 0, &x, &y, &child));
    const RECT window{x, y, x + a.width, y + a.height};
    if (GetParam()) {
        // The window manager's frame holds the menu bar and client area.
        EXPECT_NE(parent, root);
        EXPECT_TRUE(EqualRect(&window, &frame.rect));
        ASSERT_TRUE(Key("alt+F4"));
    } else {
        // The window's own caption above its menu bar, active, and its
        // frame around.
        const winsys::NonClientLayout l = winsys::LayOutNonClient(WS_OVERLAPPEDWINDOW, 0, a.width, a.height);
        EXPECT_EQ(parent, root);
        EXPECT_EQ(frame.rect.left - window.left, l.client.left);
        EXPECT_EQ(frame.rect.top - window.top, l.menuBar.top > 0 ? l.menuBar.top : l.client.top);
        EXPECT_TRUE(ActiveCaptionAt(window.left + l.caption.left + 40, window.top + l.caption.top + 3));
        EXPECT_FALSE(ActiveCaptionAt(window.left + 1, window.top + l.caption.top + 3)) << "the frame";
        ASSERT_TRUE(
            Click(window.left + (l.close.left + l.close.right) / 2, window.top + (l.close.top + l.close.bottom) / 2));
    }
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 10)) << "the program still runs after closing its window";
}

TEST_P(X11DesktopBoth, ADialogTakesClicksInItsGroupBoxUnderlinedLettersAndKeysWithThePointerAway)
{
    ASSERT_TRUE(Shell("setxkbmap us,ru"));
    const ScreenWindow dialog = Start(std::string(TAVRO_DIALOGS) + " --seconds 60", "Настройки магазина");
    Steady(dialog.rect);
    // Controls are placed in dialog units of the system font.
    const LONG units = GetDialogBaseUnits();
    const int bx = LOWORD(units), by = HIWORD(units);
    const int originX = dialog.rect.left + GetSystemMetrics(SM_CXDLGFRAME);
    const int originY = dialog.rect.top + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    auto at = [&](int dx, int dy) { return POINT{originX + dx * bx / 4, originY + dy * by / 8}; };
    // «Печатать» and «Альбомная» lie inside the group box «Печать».
    const POINT print = at(214, 21), landscape = at(214, 61);
    ASSERT_TRUE(Click(print.x, print.y));
    ASSERT_TRUE(Click(landscape.x, landscape.y));
    ExpectShowsWhatWasDrawn(dialog.id);
    // The pointer leaves the dialog; the keys still go to it.
    ASSERT_TRUE(Shell("xdotool mousemove 1 1"));
    // Alt+Т («&Точки») moves to the list of shops: Down picks the second.
    ASSERT_TRUE(Key("alt+Cyrillic_te"));
    ASSERT_TRUE(Key("Down"));
    // Alt+Н («&Название») moves to the name, whose text is selected.
    ASSERT_TRUE(Key("alt+Cyrillic_en"));
    ASSERT_TRUE(Shell("xdotool type --delay 40 '" + U("Северный") + "'"));
    ExpectShowsWhatWasDrawn(dialog.id);
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitFor([&] { return Output().find("result=") != std::string::npos; })) << Output();
    const std::string out = Output();
    EXPECT_NE(out.find("print=1 copies=0 landscape=1"), std::string::npos) << out;
    EXPECT_NE(out.find("shop=1 "), std::string::npos) << out;
    // The terminal gets UTF-8.
    EXPECT_NE(out.find("name=" + U("Северный")), std::string::npos) << out;
    EXPECT_NE(out.find("currency=" + U("рубли")), std::string::npos) << out;
    Shell("setxkbmap us");
}

TEST_P(X11DesktopBoth, SpaceDownSpaceTicksTwoRowsOfTheList)
{
    Start(std::string(TAVRO_CONTROLS) + " --seconds 60", "Элементы управления");
    const std::optional<ScreenWindow> settled = Settled(U("Элементы управления"));
    ASSERT_TRUE(settled);
    const ScreenWindow dialog = *settled;
    ASSERT_TRUE(Key("space Down space"));
    ExpectShowsWhatWasDrawn(dialog.id);
    // «Ввести», at the bottom right, prints the ticked goods.
    ASSERT_TRUE(Click(dialog.rect.right - 140, dialog.rect.bottom - 28));
    ASSERT_TRUE(WaitFor([&] { return Output().find(U("Скидка")) != std::string::npos; })) << Output();
    EXPECT_NE(Output().find(U("Товары: Апельсины, Бананы\n")), std::string::npos) << Output();
}

TEST_P(X11DesktopBoth, TheWheelScrollsTheListOfTheWidgetsWindow)
{
    const ScreenWindow window = Start(std::string(TAVRO_WIDGETS) + " --seconds 60", "Виджеты");
    const RECT list{window.rect.left + 20, window.rect.top + 150, window.rect.left + 200, window.rect.bottom - 10};
    const Picture before = Steady(list);
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(list.left + 40) + " " + std::to_string(list.top + 60) +
                      " click 5 click 5"));
    EXPECT_TRUE(WaitFor([&] { return Grab(list).pixels != before.pixels; })) << "the list did not scroll";
    ExpectShowsWhatWasDrawn(window.id);
}

// A text typed past the right edge of windemo's text box moves left, so
// that its end and the caret stay in sight.
TEST_P(X11DesktopBoth, TheTextBoxScrollsSidewaysAsTheTextGrows)
{
    Start(std::string(TAVRO_WINDEMO) + " --seconds 60", "windemo");
    const std::optional<ScreenWindow> settled = Settled("windemo");
    ASSERT_TRUE(settled);
    const ScreenWindow window = *settled;
    // The box lies at (20, 335) of the client area, 600 by 30 with its edge.
    const int left = window.rect.left + 20, top = window.rect.top + 335;
    ASSERT_TRUE(Click(left + 100, top + 15));
    ASSERT_TRUE(Shell("xdotool type --delay 5 '" + std::string(90, 'W') + std::string(12, '.') + "'"));
    auto ink = [&](int x) {
        return CountPixels(RECT{x, top + 6, x + 40, top + 26}, [](uint32_t p) { return (p & 0xFF) < 100; });
    };
    // The end of the text (dots) stands before the right edge, the W's
    // before them moved out at the left.
    EXPECT_TRUE(WaitFor([&] { return ink(left + 540) * 4 < ink(left + 300); }, 10))
        << ink(left + 540) << " " << ink(left + 300);
    ExpectShowsWhatWasDrawn(window.id);
}

TEST_F(X11Desktop, ATooltipGoesAsSoonAsTheMouseLeavesItsControl)
{
    const ScreenWindow window = Start(std::string(TAVRO_WIDGETS) + " --seconds 60", "Виджеты");
    Steady(window.rect);
    // The shown top-level windows of the display (the wait window of the
    // start goes after three seconds).
    auto shown = [&] { return ShownWindows(); };
    ASSERT_TRUE(WaitFor([&] { return shown() == 1; }, 10)) << shown();
    // The button «Подсказка»: resting on it brings its tooltip.
    const int bx = window.rect.left + 430, by = window.rect.top + 98;
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(bx) + " " + std::to_string(by) + " sleep 0.2 mousemove " +
                      std::to_string(bx + 2) + " " + std::to_string(by + 2)));
    ASSERT_TRUE(WaitFor([&] { return shown() == 2; }, 10)) << "the tooltip";
    // Away from the button the tooltip goes at once, not seconds later.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(window.rect.left + 200) + " " +
                      std::to_string(window.rect.bottom - 40)));
    EXPECT_TRUE(WaitFor([&] { return shown() == 1; }, 3)) << "the tooltip stays";
}

TEST_P(X11DesktopBoth, AReportThatCannotBeMadeSaysWhyInsteadOfProgressForever)
{
    // The demo database holds the report "DEMO" only.
    const std::string env = "TMPDIR=" + dir + " ";
    const std::string demo = " --connect '" + testsupport::SqliteConnect(dir + "/demo.db") + "'";
    const std::string made = dir + "/demo.txt";
    ASSERT_EQ(std::system((env + TAVRO_REPORTVIEW + demo + " --png " + dir + "/demo.png >" + made + " 2>&1").c_str()),
              0)
        << testsupport::ReadFileBytes(made);
    const struct {
        std::string arguments, reason;
    } cases[] = {
        {demo + " --code NOPE", U("Отчет с кодом \"NOPE\" не найден.")},
        {" --connect '" + testsupport::SqliteConnect(dir + "/no/such/folder/x.db") + "' --code DEMO",
         U("Нет соединения с базой данных отчетов.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The main window's caption is the report's, which there is none
        // of: the message box is what the person sees.
        Shell("xdotool mousemove 1 1");
        ASSERT_TRUE(StartProgram(env + TAVRO_REPORTVIEW + c.arguments + " --seconds 60", output));
        // The window leaves its progress screen and a message box tells why.
        ASSERT_TRUE(WaitFor([&] { return FindTitled(U("Отчет не сформирован")).has_value(); })) << Output();
        EXPECT_NE(Output().find("ready " + c.reason), std::string::npos) << Output();
        // Enter closes the box (it has the keyboard), the window stays.
        ASSERT_TRUE(Key("Return"));
        EXPECT_TRUE(WaitFor([&] { return !FindTitled(U("Отчет не сформирован")); }));
        EXPECT_TRUE(ProgramRunning());
        ASSERT_TRUE(Key("alt+F4"));
        EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }));
    }
}

// The first window program: a click changes the colour of the mouse pane,
// typed letters show in the keyboard pane and Backspace takes them away,
// Esc on the window ends the program.
TEST_P(X11DesktopBoth, WinhelloAnswersTheMouseAndTheKeyboard)
{
    const ScreenWindow window = Start(std::string(TAVRO_WINHELLO) + " --seconds 60", "Привет из winhello");
    Steady(window.rect);
    const int x = window.rect.left, y = window.rect.top;
    // The clock pane (20, 90, 250 x 110) shows new tenths of a second while
    // the picture and the screen are read: the comparisons leave it out.
    const std::vector<RECT> clock{RECT{x + 20, y + 90, x + 270, y + 200}};
    // The mouse pane (290, 90, 250 x 110): red, green after a click.
    EXPECT_EQ(ScreenPixel(x + 300, y + 190), 0xB04030u);
    ASSERT_TRUE(Click(x + 415, y + 120));
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(x + 300, y + 190) == 0x308040u; }, 10))
        << std::hex << ScreenPixel(x + 300, y + 190);
    ExpectShowsWhatWasDrawn(window.id, 40, clock);
    // Two more clicks 0.3 s apart (a double click to the window) count as
    // two: the third colour of the four.
    ASSERT_TRUE(Shell("xdotool click 1 sleep 0.3 click 1"));
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(x + 300, y + 190) == 0xC88C1Eu; }, 10))
        << std::hex << ScreenPixel(x + 300, y + 190);
    // The keyboard pane (20, 220, 520 x 110) writes white on blue below its
    // caption.
    const RECT body{x + 30, y + 250, x + 530, y + 322};
    auto white = [&] { return CountPixels(body, [](uint32_t p) { return p == 0xFFFFFFu; }); };
    ASSERT_TRUE(Click(x + 280, y + 300));
    ASSERT_TRUE(Shell("xdotool type --delay 40 abc"));
    EXPECT_TRUE(WaitFor([&] { return white() > 0; }, 10));
    ExpectShowsWhatWasDrawn(window.id, 40, clock);
    ASSERT_TRUE(Key("BackSpace BackSpace BackSpace"));
    EXPECT_TRUE(WaitFor([&] { return white() == 0; }, 10)) << white();
    // Esc on the window (its heading clicked) ends the program.
    ASSERT_TRUE(Click(x + 400, y + 30));
    ASSERT_TRUE(Key("Escape"));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

// The check that the screen shows what the program drew sees pixels put
// onto the program's window that the program did not draw, and passes
// again once the window is shown anew from what it drew.
TEST_F(X11Desktop, TheScreenCheckSeesPixelsTheProgramDidNotDraw)
{
    const ScreenWindow window = Start(std::string(TAVRO_WINHELLO) + " --seconds 60", "Привет из winhello");
    Steady(window.rect);
    ExpectShowsWhatWasDrawn(window.id);
    GC gc = XCreateGC(display, window.id, 0, nullptr);
    XSetForeground(display, gc, 0x00FF00);
    XFillRectangle(display, window.id, gc, 50, 50, 40, 30);
    XFreeGC(display, gc);
    XSync(display, False);
    EXPECT_FALSE(ShowsWhatWasDrawn(window.id, 40, 2));
    EXPECT_GE(pictureDifference, 40 * 30 - 40);
    // An exposure: the program shows the area again from its picture.
    XClearArea(display, window.id, 0, 0, 0, 0, True);
    XSync(display, False);
    ExpectShowsWhatWasDrawn(window.id);
}

// The code editor demo: typed text lands at the caret, Ctrl+Space opens the
// completion list over the text, Return takes the chosen word and
// closes it, Alt+F4 ends the program.
TEST_P(X11DesktopBoth, TheCodeEditorCompletesAWordFromItsList)
{
    const ScreenWindow window = Start(std::string(TAVRO_CODEEDIT) + " --seconds 60", "Редактор сценария");
    Steady(window.rect);
    ASSERT_TRUE(Click((window.rect.left + window.rect.right) / 2, (window.rect.top + window.rect.bottom) / 2));
    ASSERT_TRUE(Key("ctrl+End Return"));
    // The new last line, below the script's 22 lines of 14 pixels.
    const RECT line{window.rect.left + 60, window.rect.top + 22 * 14 + 2, window.rect.left + 300,
                    window.rect.top + 23 * 14 + 2};
    const Picture empty = Steady(line);
    ASSERT_TRUE(Shell("xdotool type --delay 40 'x = AB'"));
    const Picture typed = Steady(line);
    EXPECT_NE(typed.pixels, empty.pixels) << "the typed text is not on the line";
    ExpectShowsWhatWasDrawn(window.id);
    // The list opens over the lines around the caret's (not the caret's
    // own, whose blinking would count as a change, nor the few pixels
    // above it that a completed bold word reaches) and goes again.
    const RECT around[] = {{window.rect.left + 60, window.rect.top + 2, window.rect.left + 400, line.top - 4},
                           {window.rect.left + 60, line.bottom + 1, window.rect.left + 400, window.rect.bottom - 24}};
    auto areas = [&] { return std::make_pair(Steady(around[0]).pixels, Steady(around[1]).pixels); };
    const auto closed = areas();
    ASSERT_TRUE(Key("ctrl+space"));
    EXPECT_TRUE(WaitFor([&] { return areas() != closed; }, 10)) << "the completion list";
    ASSERT_TRUE(Key("Return"));
    EXPECT_TRUE(WaitFor([&] { return areas() == closed; }, 10)) << "the list stays";
    EXPECT_NE(Steady(line).pixels, typed.pixels) << "the chosen word did not complete the text";
    ExpectShowsWhatWasDrawn(window.id);
    ASSERT_TRUE(Key("alt+F4"));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

}  // namespace
