// The window programs' entry routine: no application object or a failed
// InitInstance gives -1 without a message loop; otherwise Run's result, or
// ExitInstance's when InitThread refuses.
#include "ui/controls/entry/winmain.h"

#include "core/base/process.h"
#include "core/text/charclass.h"
#include "ui/framework/app.h"

#include <gtest/gtest.h>

namespace {

struct EntryApp : CGWinApp {
    BOOL init = TRUE, thread = TRUE;
    int runs = 0;
    BOOL InitInstance() override { return init && CGWinApp::InitInstance(); }
    BOOL InitThread() override { return thread; }
    int Run() override
    {
        ++runs;
        return 7;
    }
    int ExitInstance() override { return 3; }
};

TEST(WinMainTest, StartUpFailuresGiveMinusOneWithoutTheLoop)
{
    ASSERT_EQ(GetApp(), nullptr);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWNORMAL), -1);
    g_upperCaseMap['a'] = 'a';
    {
        EntryApp app;
        app.init = FALSE;
        EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWNORMAL), -1);
        EXPECT_EQ(app.runs, 0);
        EXPECT_EQ(g_upperCaseMap['a'], 'A');  // the case tables were filled
    }
    {
        EntryApp app;
        EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWNORMAL), 7);
        EXPECT_EQ(app.runs, 1);
        app.thread = FALSE;
        EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWNORMAL), 3);
        EXPECT_EQ(app.runs, 1);
    }
}

}  // namespace
