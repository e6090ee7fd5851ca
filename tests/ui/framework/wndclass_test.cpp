// The framework's fixed window classes and private classes.
#include "ui/framework/wndclass.h"

#include "wnd_fixture.h"

#include <cstring>

namespace {

// Checks window class registration by asking the system for each class and comparing it with what
// the framework should have registered. Fixed classes are compared with a table, private ones with
// the name built from their attributes. Registrations and the startup record outlive a single call
// and are shared by the tests, so a test that removes a class, installs a listener or sets an
// instance undoes that before it ends.
class WindowClasses : public FrameworkWindowTest {};

// A class background may be a system colour index plus one instead of a real brush; the one keeps
// index 0 apart from a null brush. COLOR_BTNFACE is 15, so it becomes 16, the hexadecimal 10 seen
// in the private class names.
HBRUSH SysBrush(int color)
{
    return reinterpret_cast<HBRUSH>(static_cast<intptr_t>(color + 1));
}

TEST_F(WindowClasses, FixedClassTable)
{
    struct Row {
        const char* name;
        UINT style;
        LPCSTR cursor;
        HBRUSH background;
    };
    // A null background means the default erase paints nothing. CGWODBLCBUTTONWINDOW is the one
    // row without CS_DBLCLKS, so a quick second press reaches it as another button-down message.
    const Row rows[] = {
        {"CGWINDOW", CS_DBLCLKS, IDC_ARROW, SysBrush(COLOR_WINDOW)},
        {"CGSPLITTERWINDOW", CS_DBLCLKS, IDC_ARROW, nullptr},
        {"CGWODBLCBUTTONWINDOW", CS_HREDRAW | CS_VREDRAW, IDC_ARROW, nullptr},
        {"CGTEXTWINDOW", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_IBEAM, SysBrush(COLOR_WINDOW)},
        {"CGLISTDOXWINDOW", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, nullptr},
        {"CGCONTROLBARWINDOW", CS_DBLCLKS, IDC_ARROW, nullptr},
        {"CGFRAMEWINDOW", CS_DBLCLKS, IDC_ARROW, SysBrush(COLOR_BTNFACE)},
        {"CGVIEWWINDOW", CS_DBLCLKS, IDC_ARROW, SysBrush(COLOR_WINDOW)},
        {"CGPREVIEWWINDOW", CS_DBLCLKS, IDC_ARROW, nullptr},
        {"CWIDGET", CS_DROPSHADOW | CS_DBLCLKS, IDC_ARROW, SysBrush(COLOR_WINDOW)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WNDCLASSEXA wc{};
        // GetClassInfoExA requires the structure size to be filled in first.
        wc.cbSize = sizeof wc;
        ASSERT_TRUE(GetClassInfoExA(nullptr, r.name, &wc));
        EXPECT_EQ(wc.style, r.style);
        EXPECT_EQ(wc.lpfnWndProc, &CGWndProc);
        // System cursors are shared, so loading one again gives the same handle and the handles
        // can be compared directly.
        EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, r.cursor));
        EXPECT_EQ(wc.hbrBackground, r.background);
        EXPECT_EQ(wc.hIcon, nullptr);
        EXPECT_EQ(wc.hIconSm, nullptr);
        EXPECT_EQ(wc.cbClsExtra, 0);
        EXPECT_EQ(wc.cbWndExtra, 0);
        EXPECT_EQ(wc.lpszMenuName, nullptr);
    }
    WNDCLASSA wc{};
    // The table's spelling is CGLISTDOXWINDOW; this one must remain unknown to the system.
    EXPECT_FALSE(GetClassInfoA(nullptr, "CGLISTBOXWINDOW", &wc));
    EXPECT_TRUE(GetFrameworkStartup().classesRegistered);
}

TEST_F(WindowClasses, SecondInitRegistersNothingButKeepsTheNewValues)
{
    // Opens a gap on purpose: if a later InitFramework registered classes again, this one would
    // reappear.
    ASSERT_TRUE(UnregisterClassA("CGPREVIEWWINDOW", nullptr));
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
    std::string line = "prog.exe /p";
    EXPECT_TRUE(InitFramework(instance, nullptr, line.c_str(), SW_HIDE));
    line = "changed";  // the command line was copied
    WNDCLASSA wc{};
    EXPECT_FALSE(GetClassInfoA(nullptr, "CGPREVIEWWINDOW", &wc));
    // The record must hold the second call's values even though that call registered nothing.
    const CGFrameworkStartup& s = GetFrameworkStartup();
    EXPECT_EQ(s.instance, instance);
    EXPECT_EQ(s.commandLine, "prog.exe /p");
    EXPECT_EQ(s.showCommand, SW_HIDE);

    // Registering again fills only the gap.
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    EXPECT_FALSE(GetClassInfoA(nullptr, "CGPREVIEWWINDOW", &wc));
    // Asked for directly, registration restores the missing class, and the classes that are still
    // present do not make it fail.
    EXPECT_TRUE(RegisterFrameworkClasses());
    EXPECT_TRUE(GetClassInfoA(nullptr, "CGPREVIEWWINDOW", &wc));
    EXPECT_EQ(wc.lpfnWndProc, &CGWndProc);
}

TEST_F(WindowClasses, InitTellsTheListener)
{
    // Static so that the lambda can write to it without a capture.
    static CGFrameworkStartup seen;
    CGFrameworkInitListener previous = SetFrameworkInitListener([](const CGFrameworkStartup& s) { seen = s; });
    InitFramework(nullptr, nullptr, "listen", 3);
    // Puts the former listener back so that later InitFramework calls no longer reach this test's
    // lambda.
    SetFrameworkInitListener(previous);
    EXPECT_EQ(seen.commandLine, "listen");
    EXPECT_EQ(seen.showCommand, 3);
}

TEST_F(WindowClasses, PrivateClassNames)
{
    HCURSOR cursor = LoadCursorA(nullptr, IDC_CROSS);
    HBRUSH brush = SysBrush(COLOR_BTNFACE);
    // Lower-case hexadecimal with no prefix or leading zeros, as the names use; a null pointer
    // gives 0.
    auto hex = [](const void* p) {
        char b[32];
        std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
        return std::string(b);
    };
    struct Case {
        UINT style;
        HCURSOR cursor;
        HBRUSH brush;
        std::string expected;
    };
    // The name is CG, the instance and the style, followed by cursor, brush and the fourth
    // argument when at least one of these is set. CS_HREDRAW, CS_VREDRAW and CS_DBLCLKS are 2, 1
    // and 8, which add up to b; in the fourth case the unset cursor still takes its place as 0.
    const Case cases[] = {
        {CS_DBLCLKS, nullptr, nullptr, "CG:0:8"},
        {CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, nullptr, nullptr, "CG:0:b"},
        {CS_DBLCLKS, cursor, nullptr, "CG:0:8:" + hex(cursor) + ":0:0"},
        {0, nullptr, brush, "CG:0:0:0:10:0"},
        {CS_OWNDC, cursor, brush, "CG:0:20:" + hex(cursor) + ":10:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const char* name = RegisterPrivateWindowClass(c.style, c.cursor, c.brush, nullptr);
        ASSERT_NE(name, nullptr);
        // Copied before the second request, so the comparison does not rely on the first pointer
        // keeping its text.
        std::string first = name;
        EXPECT_EQ(first, c.expected);
        WNDCLASSA wc{};
        ASSERT_TRUE(GetClassInfoA(nullptr, first.c_str(), &wc));
        EXPECT_EQ(wc.style, c.style);
        EXPECT_EQ(wc.hCursor, c.cursor);
        EXPECT_EQ(wc.hbrBackground, c.brush);
        EXPECT_EQ(wc.lpfnWndProc, &CGWndProc);
        // The same request answers the same class without a second
        // registration (which would fail).
        const char* again = RegisterPrivateWindowClass(c.style, c.cursor, c.brush, nullptr);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(std::string(again), first);
    }

    // The program's instance leads the name.
    InitFramework(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), nullptr, "", SW_SHOWNORMAL);
    const char* withInstance = RegisterPrivateWindowClass(CS_DBLCLKS);
    ASSERT_NE(withInstance, nullptr);
    EXPECT_STREQ(withInstance, "CG:400000:8");
    // Back to a null instance, so names begin with CG:0 again and the request below matches the
    // class registered by the third case.
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);

    // A window of a private class is a framework window.
    CGWnd w;
    const char* name = RegisterPrivateWindowClass(CS_DBLCLKS, cursor, nullptr, nullptr);
    std::string copy = name;
    ASSERT_TRUE(w.CreateEx(0, "p", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr, copy.c_str()));
    EXPECT_EQ(CGWnd::FromHandle(w.m_hWnd), &w);
    // The class procedure is already the framework's, so there is no earlier procedure to
    // remember.
    EXPECT_EQ(w.m_prevWndProc, nullptr);
    w.DestroyWindow();
}

}  // namespace
