// Scripts that open windows, run as a person runs them: the scriptwin
// program on the test display, its progress window and message box found
// on the screen, answered with a key or a click that xdotool makes, and the
// button the script got printed as its value.
#include "x11_fixture.h"

#include "platform/kernel/codepage.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

#include <fstream>
#include <optional>
#include <string>

namespace x11test {
namespace {

struct ScreenWindow {
    Window id;
    RECT rect;
};

// The mapped top-level window whose title (UTF-8) is title.
std::optional<ScreenWindow> FindTitled(const std::string& title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(Probe(), DefaultRootWindow(Probe()), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<ScreenWindow> found;
    const Atom name = XInternAtom(Probe(), "_NET_WM_NAME", False);
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XWindowAttributes a{};
        if (XGetWindowProperty(Probe(), children[i], name, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            data && title == std::string(reinterpret_cast<char*>(data), items) &&
            XGetWindowAttributes(Probe(), children[i], &a) && a.map_state == IsViewable)
            found = ScreenWindow{children[i], RECT{a.x, a.y, a.x + a.width, a.y + a.height}};
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

class X11ScriptWindows : public X11Test {
protected:
    // Starts scriptwin on the script and waits for the message box.
    std::optional<ScreenWindow> Start(const char* script)
    {
        const std::string dir = testsupport::TempDir();
        std::ofstream(dir + "/script.txt", std::ios::binary) << script;
        output = dir + "/out.txt";
        EXPECT_TRUE(Shell(std::string(TAVRO_SCRIPTWIN) + " " + dir + "/script.txt >" + output + " 2>&1 &"));
        std::optional<ScreenWindow> box;
        PumpUntil([&] { return (box = FindTitled(Cp1251ToUtf8("Пример"))).has_value(); });
        return box;
    }
    // The program's output once it has ended.
    std::string Result()
    {
        std::string text;
        PumpUntil([&] {
            text = testsupport::ReadFileBytes(output);
            return !text.empty() && text.back() == '\n';
        });
        return text;
    }
    std::string output;
};

TEST_F(X11ScriptWindows, ProgressAndMessageBoxAnsweredByKeyAndMouse)
{
    const char* script = "PROGRESSBAR('Загрузка', 3); PROGRESSBAR(1, 'Шаг 1'); MESSAGEBOX('Готово', 'Пример', 1)";
    auto box = Start(script);
    ASSERT_TRUE(box) << testsupport::ReadFileBytes(output);
    // The progress window behind it shows its share in the title and a
    // third of its bar in the selection colour.
    const auto progress = FindTitled(Cp1251ToUtf8("Загрузка (33%)"));
    ASSERT_TRUE(progress);
    EXPECT_EQ(ScreenPixel(POINT{progress->rect.left + 24, progress->rect.top + 78}), Rgb(GetSysColor(COLOR_HIGHLIGHT)));
    // Enter presses OK, the default button of the box, which has the focus.
    ASSERT_TRUE(Shell("xdotool key Return"));
    EXPECT_EQ(Result(), "1\n");

    // A click on "Отмена" (the right-hand button) cancels.
    box = Start(script);
    ASSERT_TRUE(box) << testsupport::ReadFileBytes(output);
    const POINT cancel{box->rect.left + 138, box->rect.top + 77};
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(cancel) + " click 1"));
    EXPECT_EQ(Result(), "2\n");
}

}  // namespace
}  // namespace x11test
