// Choosing the display: the X display only when asked for and reachable;
// otherwise the program stays on the headless display.
#include <gtest/gtest.h>

#include "platform/x11/x11display.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(X11Select, EnvironmentChoosesTheX11DisplayOnlyWhenItCanBeUsed)
{
    if (X11DisplayInUse()) {
        // Other tests of this program opened the display already: the
        // choice is tried in a fresh run of this test alone (unsharded, or
        // the run's shard settings could leave it to another shard).
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " + std::string(self) +
                              " --gtest_brief=1 --gtest_filter=X11Select.* >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return;
    }
    struct Case {
        const char* name;
        const char* which;    // TAVRO_DISPLAY, null: unset
        const char* display;  // DISPLAY, null: unset
    };
    const Case cases[] = {
        {"not asked for", nullptr, ":0"}, {"another backend", "headless", ":0"}, {"upper case", "X11", ":0"},
        {"no DISPLAY", "x11", nullptr},   {"empty DISPLAY", "x11", ""},          {"no server there", "x11", ":9873"},
    };
    const char* savedWhich = std::getenv("TAVRO_DISPLAY");
    const char* savedDisplay = std::getenv("DISPLAY");
    std::string keepWhich = savedWhich ? savedWhich : "", keepDisplay = savedDisplay ? savedDisplay : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.which)
            setenv("TAVRO_DISPLAY", c.which, 1);
        else
            unsetenv("TAVRO_DISPLAY");
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        EXPECT_FALSE(UseDisplayFromEnvironment());
        EXPECT_FALSE(X11DisplayInUse());
        EXPECT_EQ(X11WindowOf(nullptr), 0u);
        X11Sync();  // nothing to wait for
    }
    if (savedWhich)
        setenv("TAVRO_DISPLAY", keepWhich.c_str(), 1);
    else
        unsetenv("TAVRO_DISPLAY");
    if (savedDisplay)
        setenv("DISPLAY", keepDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
