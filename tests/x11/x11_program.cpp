// The fixture of example programs on a private X display.
#include "x11/x11_program.h"

#include "platform/window/winuser.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

#include <X11/Xutil.h>
#include <cairo.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace x11test {

namespace {

// The program's windows come and go while the tests look at the screen: a
// window destroyed between listing and reading it fails that one request
// (the query answers "not there") instead of ending the test program.
int IgnoreVanishedWindow(Display*, XErrorEvent*)
{
    // Xlib ignores the returned value. What counts is that the handler returns at all, since
    // Xlib's default one ends the process. The failed call then reports its failure through its
    // own result, which the callers below test.
    return 0;
}

}  // namespace

// The steps build on each other: the server gives the display name, the open display lets the
// tests look at it, and the window manager starts last because it needs the running server.
// GTEST_SKIP and ASSERT leave only this function, so a derived SetUp goes on after it unless it
// checks.
void X11ProgramTest::SetUp()
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!testsupport::OnPath(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    if (windowManager && !testsupport::OnPath("openbox"))
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(server.Start("1024x768x24"));
    display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    // Xlib keeps one error handler for the whole process, not one for each connection.
    XSetErrorHandler(&IgnoreVanishedWindow);
    // Must be set before StartProgram, which hands this folder to the program in its environment.
    picturesDir = testsupport::TempDir();
    if (windowManager) {
        // The window manager keeps its cache in a folder of the test's own.
        const std::string dir = testsupport::TempDir();
        // It runs its start-up command once it has taken over the display
        // and manages windows; a window mapped before then can stay unseen.
        const std::string ready = dir + "/openbox.ready";
        // StartBackground puts DISPLAY in front of this text, so the shell sees a row of
        // assignments followed by one command. The inner single quotes keep the start-up command
        // together as one argument.
        managerPid = StartBackground("XDG_CACHE_HOME=" + dir + " XDG_CONFIG_HOME=" + dir +
                                         " openbox --sm-disable --startup 'touch " + ready + "'",
                                     dir + "/openbox.txt");
        ASSERT_GT(managerPid, 0);
        // If the marker file does not appear within WaitFor's default time, the window manager's
        // own output becomes the failure message.
        ASSERT_TRUE(WaitFor([&] { return access(ready.c_str(), F_OK) == 0; }))
            << testsupport::ReadFileBytes(dir + "/openbox.txt");
    }
}

// The order matters: the evidence is gathered while the program still runs and the server still
// shows it, then the output is searched, and only then are the processes ended. GoogleTest calls
// this after a skipped or failed SetUp too, so each part checks that what it needs is there.
void X11ProgramTest::TearDown()
{
    // A failed step leaves the screen and where each of the program's
    // threads stood, so that a fault seen once can be read afterwards.
    if (HasFailure() && ProgramRunning()) {
        const std::string shots = ShotsFolder();
        const std::string shot =
            (shots.empty() ? "/tmp" : shots) + "/tavro-x11-failure-" + std::to_string(programPid) + ".png";
        if (WriteScreenPng(server.name(), shot))
            std::fprintf(stderr, "the screen at the failure: %s\n", shot.c_str());
        // gdb attaches to the live process, so this has to come before the SIGTERM below. The grep
        // keeps the thread headings and the stack frames and drops gdb's other chatter.
        if (testsupport::OnPath("gdb"))
            std::system(("gdb -batch -p " + std::to_string(programPid) +
                         " -ex 'thread apply all bt' 2>/dev/null | grep -E '^(Thread|#)' >&2")
                            .c_str());
        std::fprintf(stderr, "the program's output:\n%s\n", testsupport::ReadFileBytes(programOutput).c_str());
    }
    // Under the sanitizers a memory error, undefined behaviour or a leak of
    // the program lands in its output, not in this test program's: it fails
    // the test that ran it.
    if (!programOutput.empty()) {
        // Read before the program is ended below, so it holds what was written up to this point.
        const std::string out = testsupport::ReadFileBytes(programOutput);
        for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "})
            if (const size_t at = out.find(mark); at != std::string::npos) {
                // The report is cut from the start of the line that holds the mark. With the mark
                // on the first line, rfind finds no line break and gives npos; adding 1 wraps it
                // to 0, and the whole output is shown.
                ADD_FAILURE() << "the program's sanitizer report:\n" << out.substr(out.rfind('\n', at) + 1);
                // One report is enough: the text already runs to the end of the output, so a
                // second mark would mostly repeat it.
                break;
            }
    }
    // The program is ours: ended by its process id if it is still there.
    if (ProgramRunning())
        kill(programPid, SIGTERM);
    // Without a window manager the id stays -1, and kill with -1 would signal all processes the
    // user may signal.
    if (managerPid > 0)
        kill(managerPid, SIGTERM);
    managerPid = -1;
    // Null when SetUp skipped or failed before the display was opened; XCloseDisplay needs a real
    // connection.
    if (display)
        XCloseDisplay(display);
    display = nullptr;
}

// The variables are set in this test process and inherited by what it starts afterwards, so call
// this before StartProgram. They stay set for later tests in the same process until something sets
// them again.
std::string X11ProgramTest::UseOwnUserFolders()
{
    const std::string dir = testsupport::TempDir();
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("TAVRO_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
    testsupport::UseTestOdbcIni();
    return dir;
}

std::string X11ProgramTest::TemplateFreeDatabase(const std::string& name)
{
    std::string error;
    const std::string db = testsupport::PgDatabaseConnect(name, &error);
    // EXPECT rather than ASSERT: ASSERT returns without a value, which a function returning a
    // string cannot do. After a failure the code therefore runs on.
    EXPECT_FALSE(db.empty()) << error;
    testsupport::OdbcSession sql(db);
    EXPECT_TRUE(sql.Run("DELETE FROM blankovar_templates; DELETE FROM blankovar_temp_inter").ok);
    return db;
}

// The file is read as bytes, converted to the session's code page, given its branch and quoted, in
// that order, and then stored by a list of statements run one after another.
void X11ProgramTest::StoreExampleForm(const std::string& file, const std::string& objectId, const std::string& title,
                                      const std::vector<std::string>& tables)
{
    testsupport::UseTestOdbcIni();
    testsupport::OdbcSession pg(testsupport::PgConnect());
    ASSERT_TRUE(pg.connected()) << pg.error();
    std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/examples/formgrid/" + file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    // The session speaks code page 1251, as the system's connections do.
    std::string form = Utf8ToCp1251(all.str());
    // The stored description names the own branch and is quoted for SQL.
    for (size_t at; (at = form.find("$BRANCH$")) != std::string::npos;)
        form.replace(at, 8, "G01");
    // Each single quote is doubled, as an SQL literal needs: it's becomes it''s. This comes after
    // the branch is filled in, so the finished text is what gets quoted.
    std::string quoted;
    for (char c : form)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    // Each insert here follows a delete of the same key, so storing a form again replaces the
    // earlier rows instead of adding to them. The branch code matches the one put into the form
    // above.
    std::vector<std::string> statements{"DELETE FROM param WHERE param = 'branchcode'",
                                        "INSERT INTO param (param, value) VALUES ('branchcode', 'G01')"};
    statements.insert(statements.end(), tables.begin(), tables.end());
    statements.push_back("DELETE FROM metadatadepository WHERE objectid = '" + objectId + "'");
    // Only the form's text was quoted above. The id and the title go in as they stand, so they
    // must hold no single quote.
    statements.push_back("INSERT INTO metadatadepository (objectid, objectname, objecttype, objectdesc) VALUES ('" +
                         objectId + "', '" + title + "', 'form', '" + quoted + "')");
    for (const std::string& sql : statements) {
        const auto r = pg.Run(sql);
        // The statement is cut to 200 bytes because the last one carries the whole form. The first
        // failure stops the list, so later statements do not run on a half-made state.
        ASSERT_TRUE(r.ok) << sql.substr(0, 200) << ": " << r.error;
    }
}

std::vector<std::string> X11ProgramTest::DemoGoodsTable(int rows)
{
    // The values follow from the row number: row 1 has code 000001, price 10.25 and quantity 1,
    // while row 250 has price 72.5 and quantity 0, because the quantity starts over every 250
    // rows. Dropping the table first lets the list be run repeatedly.
    return {"DROP TABLE IF EXISTS demo_goods",
            "CREATE TABLE demo_goods (code varchar(10), name varchar(60), unit varchar(6), price float, qty integer)",
            "INSERT INTO demo_goods SELECT lpad(i::text, 6, '0'), 'Товар № ' || i, 'шт', 10 + i / 4.0, i % 250 FROM "
            "generate_series(1, " +
                std::to_string(rows) + ") AS i"};
}

bool X11ProgramTest::Shell(const std::string& command)
{
    // The DISPLAY assignment belongs to the first simple command of the text; a second one after
    // && or ; does not get it. The answer is true only for exit status 0.
    return std::system(("DISPLAY=" + server.name() + " " + command).c_str()) == 0;
}

// The shell puts the command in the background, writes its process id to a file beside the output
// and returns. A command that cannot be run still yields an id here; the shell's complaint lands
// in the output file. Pass a single simple command, so that the id is the program's own and not
// that of a shell around it.
int X11ProgramTest::StartBackground(const std::string& commandLine, const std::string& output)
{
    const std::string pidFile = output + ".pid";
    if (!Shell(commandLine + " >" + output + " 2>&1 & echo $! >" + pidFile))
        return -1;
    // The content is awaited, not the file, because the redirection creates the file empty before
    // echo fills it.
    if (!WaitFor([&] { return !testsupport::ReadFileBytes(pidFile).empty(); }))
        return -1;
    const int pid = std::atoi(testsupport::ReadFileBytes(pidFile).c_str());
    // atoi gives 0 for text that is no number, and 0 must not reach kill, where it means the whole
    // process group.
    return pid > 0 ? pid : -1;
}

bool X11ProgramTest::StartProgram(const std::string& commandLine, const std::string& output)
{
    // The id and the output file are kept for TearDown and ProgramRunning. A second start replaces
    // both, so they then speak of the later program.
    programPid = StartBackground("TAVRO_X11_PICTURES=" + picturesDir + " " + commandLine, output);
    programOutput = output;
    return programPid > 0;
}

bool X11ProgramTest::ProgramRunning() const
{
    if (programPid <= 0)
        return false;
    const std::string proc = "/proc/" + std::to_string(programPid);
    struct stat st {};
    // An ended process that its parent has not yet collected keeps its /proc entry, with state Z
    // after the name in parentheses, as in "123 (name) Z". It counts as ended.
    return stat(proc.c_str(), &st) == 0 && testsupport::ReadFileBytes(proc + "/stat").find(") Z") == std::string::npos;
}

// Takes the first match in the text, wherever in a line it stands. For "printed: a.png" the step
// has 7 characters, so the value begins at 9. If the line has no end yet, the length passed to
// substr is huge and is cut to what is there.
std::string X11ProgramTest::OutputLine(const std::string& output, const std::string& step)
{
    const std::string out = testsupport::ReadFileBytes(output);
    const size_t at = out.find(step + ": ");
    if (at == std::string::npos)
        return {};
    const size_t begin = at + step.size() + 2;
    return out.substr(begin, out.find('\n', begin) - begin);
}

// Unlike OutputLine, this searches from the end and adds no separator, so any colon or space
// belongs in the start text. A last line still being written is returned as far as it has come.
std::string X11ProgramTest::LastLine(const std::string& output, const std::string& start)
{
    const std::string text = testsupport::ReadFileBytes(output);
    const size_t at = text.rfind(start);
    if (at == std::string::npos)
        return {};
    const size_t begin = at + start.size(), end = text.find('\n', begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The condition is tried before the clock is read, so it is asked at least once even with 0
// seconds. The limit is checked only between tries: a condition that itself waits can run past it.
bool X11ProgramTest::WaitFor(const std::function<bool()>& done, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool X11ProgramTest::HoldsFocus(Window id)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // Climbs from the focused window towards the root, looking for the given one. The focus can
    // also be none or PointerRoot, which are not windows and have no parent to ask for.
    for (Window w = focus; w != 0 && w != PointerRoot && w != DefaultRootWindow(display);) {
        if (w == id)
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count))
            return false;
        // XQueryTree hands out the list of children even though only the parent is wanted here,
        // and the caller must free it.
        if (children)
            XFree(children);
        w = parent;
    }
    return false;
}

std::optional<ScreenWindow> X11ProgramTest::Settled(const std::string& title)
{
    std::optional<ScreenWindow> last;
    int still = 0;
    const bool settled = WaitFor([&] {
        const std::optional<ScreenWindow> now = FindTitled(title);
        const bool same = now && last && now->rect.left == last->rect.left && now->rect.top == last->rect.top &&
                          now->rect.right == last->rect.right && now->rect.bottom == last->rect.bottom;
        // One look that finds the window missing, moved, resized or without focus starts the count
        // again. The first look has nothing to compare with, so success takes at least 26 looks,
        // about 20 ms apart.
        still = same && HoldsFocus(now->id) ? still + 1 : 0;
        last = now;
        // Half a second, as a person looks before pressing a key: a
        // loaded machine's program takes the focus change in later than
        // the server shows it.
        return still >= 25;
    });
    // On a timeout the last look may still hold a window, but one that never stood still long
    // enough, so nothing is returned.
    return settled ? last : std::nullopt;
}

// Searches the window tree from the root and stops at the first window with the exact title that
// is viewable. The rectangle is in screen coordinates, however deep the window lies.
std::optional<ScreenWindow> X11ProgramTest::FindTitled(const std::string& title, Window besides)
{
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom framed = XInternAtom(display, "_TAVRO_FRAMED_AREA", False);
    // A property's 32-bit items, or none.
    auto property = [&](Window w, Atom atom, std::string* text, std::vector<long>* numbers) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is counted in units of 32 bits, so at most 4096 bytes of a title are read.
        const bool found = XGetWindowProperty(display, w, atom, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                                              &after, &data) == Success &&
                           data && items > 0;
        if (found && text)
            *text = std::string(reinterpret_cast<char*>(data), items);
        // Xlib delivers items of format 32 as C longs, even where a long has 64 bits, so they must
        // be read as longs and not as 32-bit integers.
        if (found && numbers && format == 32)
            numbers->assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
        if (data)
            XFree(data);
        return found;
    };
    std::optional<ScreenWindow> found;
    // A window manager puts the program's windows into frames of its own:
    // they are looked for below the root's children too.
    std::function<void(Window, int)> search = [&](Window parentWindow, int depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, parentWindow, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count && !found; ++i) {
            std::string text;
            XWindowAttributes a{};
            Window child = 0;
            int x = 0, y = 0;
            // The tests run from left to right, and the position is asked for only once title and
            // visibility fit. It is translated to the root because a framed window's own x and y
            // are relative to its frame.
            if (children[i] != besides && property(children[i], name, &text, nullptr) && text == title &&
                XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
                RECT r{x, y, x + a.width, y + a.height};
                std::vector<long> area;
                // The four numbers are left, top, width and height inside the window. A window at
                // 100, 50 with the area 4, 20, 300, 200 gives the rectangle 104, 70, 404, 270.
                if (property(children[i], framed, nullptr, &area) && area.size() == 4)
                    r = RECT{x + static_cast<LONG>(area[0]), y + static_cast<LONG>(area[1]),
                             x + static_cast<LONG>(area[0] + area[2]), y + static_cast<LONG>(area[1] + area[3])};
                found = ScreenWindow{children[i], r};
            }
        }
        // A whole level is checked before its children are entered. The depth starts at 0 with the
        // root's children and ends at 3, so four levels are looked at.
        for (unsigned i = 0; i < count && !found && depth < 3; ++i)
            search(children[i], depth + 1);
        if (children)
            XFree(children);
    };
    search(DefaultRootWindow(display), 0);
    return found;
}

uint32_t X11ProgramTest::ScreenPixel(int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    // Colours are masked to 24 bits, so this value cannot be mistaken for one. It is returned, for
    // instance, for a point outside the screen.
    if (!image)
        return 0xFFFFFFFFu;
    const uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// XGetImage refuses a rectangle that reaches beyond the screen, so the result is then empty, not
// clipped. Otherwise the pixel at column x and row y has the index y * width + x: with width 10,
// column 3 of row 2 is at 23.
std::vector<uint32_t> X11ProgramTest::ScreenPixels(const RECT& r)
{
    std::vector<uint32_t> out;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), r.left, r.top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

int X11ProgramTest::CountPixels(const RECT& r, const std::function<bool(uint32_t)>& match)
{
    int n = 0;
    // A rectangle that is empty or cannot be read gives no pixels, so the count is 0 then too.
    for (uint32_t p : ScreenPixels(r))
        n += match(p) ? 1 : 0;
    return n;
}

Window X11ProgramTest::FrameOf(Window id)
{
    const Window rootWindow = DefaultRootWindow(display);
    Window top = id;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, top, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        // The climb ends just below the root. An unframed window is its own answer at the first
        // step; a parent of 0 means the climb began at the root itself.
        if (parent == rootWindow || parent == 0)
            return top;
        top = parent;
    }
}

bool X11ProgramTest::StandsAbove(Window upper, Window lower)
{
    const Window up = FrameOf(upper), down = FrameOf(lower);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!up || !down || !XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    // The root's children come bottom first.
    int upAt = -1, downAt = -1;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == up)
            upAt = static_cast<int>(i);
        if (children[i] == down)
            downAt = static_cast<int>(i);
    }
    if (children)
        XFree(children);
    // The index in the list is the height in the stack. A window gone in the meantime keeps -1,
    // and two windows inside one frame share an index; both cases answer false.
    return upAt >= 0 && downAt >= 0 && upAt > downAt;
}

std::vector<RECT> X11ProgramTest::WindowsAbove(Window id)
{
    std::vector<RECT> above;
    const Window rootWindow = DefaultRootWindow(display);
    // The window's own top-level window (a window manager's frame holds it).
    const Window top = FrameOf(id);
    if (!top)
        return above;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, rootWindow, &root, &parent, &children, &count))
        return above;
    // The root's children come bottom first.
    bool seen = false;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == top) {
            // What came earlier in the list lies below the window and cannot hide it, so
            // collecting starts only here.
            seen = true;
            continue;
        }
        XWindowAttributes a{};
        // These are children of the root, so x and y are screen coordinates already, of the
        // border's outer corner. The border counts on both sides: x 10, width 100 and border 1 end
        // at 112.
        if (seen && XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
            above.push_back(RECT{a.x, a.y, a.x + a.width + 2 * a.border_width, a.y + a.height + 2 * a.border_width});
    }
    if (children)
        XFree(children);
    return above;
}

// Each try asks for a new picture, reads the screen and compares them pixel by pixel. A try that
// gets no usable picture or finds too many differences is repeated until the time is up.
bool X11ProgramTest::ShowsWhatWasDrawn(Window id, int tolerance, int seconds, const std::vector<RECT>& changing)
{
    pictureDifference = -1;
    const Atom request = XInternAtom(display, "_TAVRO_SAVE_PICTURE", False);
    return WaitFor(
        [&] {
            // A fresh number for each try puts it in the file name, so a picture that arrives late
            // for an earlier request is not taken for this one.
            const long number = ++pictureNumber;
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = id;
            e.xclient.message_type = request;
            e.xclient.format = 32;
            e.xclient.data.l[0] = number;
            // No event mask: the event goes to the program that made the window.
            XSendEvent(display, id, False, NoEventMask, &e);
            // Xlib buffers requests, and the wait below makes no X call, so without the flush the
            // event could stay unsent while the file is awaited.
            XFlush(display);
            const std::string file =
                picturesDir + "/picture-" + std::to_string(id) + "-" + std::to_string(number) + ".png";
            // Gives this try up after 5 seconds; the outer wait then sends a new request if time
            // remains.
            if (!WaitFor([&] { return access(file.c_str(), F_OK) == 0; }, 5))
                return false;
            cairo_surface_t* picture = cairo_image_surface_create_from_png(file.c_str());
            std::remove(file.c_str());
            XWindowAttributes a{};
            Window child = 0;
            int x = 0, y = 0;
            // cairo reports a failed load through the surface's status, not a null pointer, so the
            // surface is destroyed either way. The sizes must match, since a window resized since
            // the picture was made cannot be compared pixel for pixel.
            const bool placed = cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS &&
                                XGetWindowAttributes(display, id, &a) &&
                                XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child) &&
                                cairo_image_surface_get_width(picture) == a.width &&
                                cairo_image_surface_get_height(picture) == a.height;
            if (!placed) {
                cairo_surface_destroy(picture);
                return false;
            }
            // The part of the window that is on the screen.
            const RECT shown{std::max(x, 0), std::max(y, 0),
                             std::min(x + a.width, DisplayWidth(display, DefaultScreen(display))),
                             std::min(y + a.height, DisplayHeight(display, DefaultScreen(display)))};
            const std::vector<uint32_t> screen = ScreenPixels(shown);
            std::vector<RECT> covers = WindowsAbove(id);
            covers.insert(covers.end(), changing.begin(), changing.end());
            // cairo asks for a flush before the pixels of a surface are read directly.
            cairo_surface_flush(picture);
            const unsigned char* data = cairo_image_surface_get_data(picture);
            const int stride = cairo_image_surface_get_stride(picture);
            int differing = 0;
            size_t i = 0;
            // The index i runs through the screen pixels in the order ScreenPixels delivers them.
            // It advances in the loop head so that covered pixels, which are passed over, still
            // count. A window wholly off the screen leaves nothing to compare and gives 0
            // differences.
            for (int sy = shown.top; sy < shown.bottom; ++sy)
                for (int sx = shown.left; sx < shown.right; ++sx, ++i) {
                    const POINT at{sx, sy};
                    bool covered = false;
                    for (const RECT& c : covers)
                        covered = covered || PtInRect(&c, at);
                    if (covered)
                        continue;
                    // The stride is in bytes, so the row is found before the cast to pixels.
                    // Subtracting the window's origin turns screen into picture coordinates: for a
                    // window at x -5, screen column 0 is picture column 5.
                    const uint32_t drawn = reinterpret_cast<const uint32_t*>(data + (sy - y) * stride)[sx - x];
                    // The top byte is no colour and is masked off. If the screen could not be
                    // read, its list is empty and each uncovered pixel counts as differing.
                    differing += i >= screen.size() || (drawn & 0xFFFFFF) != screen[i];
                }
            cairo_surface_destroy(picture);
            // Set only after a full comparison, so a later try without a picture leaves the
            // previous count in place.
            pictureDifference = differing;
            return differing <= tolerance;
        },
        seconds);
}

void X11ProgramTest::Shot(const std::string& name)
{
    // The suffix keeps the two passes of a BothDisplays test from sharing one picture name.
    ScreenShot(server.name(), windowManager ? name + "_wm" : name);
}

void X11ProgramTest::ExpectShowsWhatWasDrawn(Window id, int tolerance, const std::vector<RECT>& changing)
{
    EXPECT_TRUE(ShowsWhatWasDrawn(id, tolerance, 10, changing))
        << "the screen differs from what the program drew in " << pictureDifference << " pixels";
}

void X11OutputTest::SetUp()
{
    X11ProgramTest::SetUp();
    // The skip in the base SetUp returned only from that function, so it has to be asked about
    // here.
    if (IsSkipped())
        return;
    dir = testsupport::TempDir();
    // Only the path is made here; the file appears when a test passes it to StartProgram.
    output = dir + "/" + outputName_;
}

std::string X11OutputTest::Output() const
{
    return testsupport::ReadFileBytes(output);
}

bool X11OutputTest::Printed(const std::string& text) const
{
    // The text is converted first, because the output holds UTF-8 and a search for code page 1251
    // bytes would miss non-ASCII letters.
    return Output().find(U(text.c_str())) != std::string::npos;
}

std::string X11OutputTest::Last(const std::string& start) const
{
    return LastLine(output, U(start.c_str()));
}

bool X11OutputTest::PrintedPoint(const std::string& label, int* x, int* y) const
{
    const std::string text = Output(), key = U(label.c_str());
    const size_t at = text.find(key);
    // Uses the first place where the label stands. Spaces before the numbers are skipped, so the
    // label "at" in "at 12 34" gives 12 and 34. Both numbers are needed for true; with only one, x
    // may already be written although the answer is false.
    return at != std::string::npos && std::sscanf(text.c_str() + at + key.size(), "%d %d", x, y) == 2;
}

}  // namespace x11test
