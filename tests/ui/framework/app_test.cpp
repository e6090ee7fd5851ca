// The application object and its thread: the thread registry, the message
// loop with idle processing, pumping waiting messages, the command line and
// its shell commands, settings in the registry store or an INI file, the
// file-name prompt, the wait cursor and message boxes.
#include "ui/framework/app.h"

#include "core/base/process.h"
#include "core/python_peer.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/strtable.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "ui/framework/wnd.h"
#include "wnd_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A window that counts command-state updates.
class UpdateCounter : public CGWnd {
public:
    int updates = 0;
    std::vector<UINT> commands;
    std::vector<UINT> userMessages;
    CGCommandLineInfo* infoDuringPrint = nullptr;
    int showDuringPrint = -1;

    LRESULT OnMessageMapMsg(UINT message, WPARAM w, LPARAM l) override
    {
        // Answered here and not passed to CGWnd, so each update message counts once per window.
        // The early return also keeps it out of userMessages, whatever its number is.
        if (message == CGM_UPDATEUI) {
            ++updates;
            return 0;
        }
        // Recorded and still handed to the base class, so watching a message doesn't change how it
        // is handled.
        if (message >= WM_USER)
            userMessages.push_back(message);
        return CGWnd::OnMessageMapMsg(message, w, l);
    }
    // Records the command id from the low word and reports the command as handled. During a direct
    // print it also samples the application's state, because ProcessShellCommand changes that
    // state only while the command runs and a check afterwards would come too late.
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        commands.push_back(LOWORD(w));
        if (LOWORD(w) == CG_ID_FILE_PRINT_DIRECT) {
            CGWinApp* app = GetApp();
            infoDuringPrint = app->m_pCmdInfo;
            showDuringPrint = app->m_nCmdShow;
        }
        return TRUE;
    }
};

// An application whose idle passes run a script: when an idle period ends,
// the next step runs (or the loop is told to quit).
class ScriptedApp : public CGWinApp {
public:
    // One step runs at the end of each idle period, inside OnIdle. Every step in these tests posts
    // a message, which gives the loop something to wake for and so starts the next period.
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    std::vector<LONG> idleCounts;
    int filesNew = 0;
    std::vector<std::string> opened;
    bool openSucceeds = true;

    // The count is noted before the base class works, so idleCounts shows every pass, including
    // the last one that asks for no more. A zero result from the base ends the period. Once the
    // steps are used up the loop is told to quit with 3, a code that tests can tell from a quit
    // with 0 posted by the framework.
    BOOL OnIdle(LONG count) override
    {
        idleCounts.push_back(count);
        const BOOL more = CGWinApp::OnIdle(count);
        if (!more) {
            if (next < steps.size())
                steps[next++]();
            else
                PostQuitMessage(3);
        }
        return more;
    }
    void OnFileNew() override { ++filesNew; }
    // The caller only needs null or not null, so the application returns itself as the opened
    // document. A null name is stored as an empty string, since a std::string cannot be built from
    // null.
    CObject* OpenDocumentFile(const char* name) override
    {
        opened.push_back(name ? name : "");
        return openSucceeds ? this : nullptr;
    }
};

// The same with a handler for the new-file command in its map.
class MappedApp : public ScriptedApp {
    CG_DECLARE_MESSAGE_MAP()
public:
    int mappedNew = 0;
    // Counted apart from filesNew, so a test can tell whether a command went through the message
    // map or through the virtual OnFileNew.
    void OnNew() { ++mappedNew; }
};
CG_BEGIN_MESSAGE_MAP(MappedApp, ScriptedApp)
CG_ON_COMMAND(CG_ID_FILE_NEW, OnNew)
CG_END_MESSAGE_MAP()

// A registry store and a scratch folder of the test's own.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // A writable array and not a pointer to a literal, because mkdtemp writes the chosen
        // letters over the X characters.
        char pattern[] = "/tmp/tavro-app-XXXXXX";
        folder = mkdtemp(pattern);
        // The old value is copied before setenv runs, as the pointer from getenv may not survive a
        // change of the environment. The comma puts both assignments under the one if.
        if (const char* old = std::getenv("TAVRO_REGISTRY_DIR"))
            previous = old, hadPrevious = true;
        // Only the name is set here; the registry folder itself isn't created. The INI test relies
        // on that when it checks that no such folder has appeared.
        setenv("TAVRO_REGISTRY_DIR", (folder / "registry").c_str(), 1);
    }
    // A variable that was unset before is unset again and not left as an empty string, which is
    // why hadPrevious is kept beside the text.
    ~ScratchFolder()
    {
        if (hadPrevious)
            setenv("TAVRO_REGISTRY_DIR", previous.c_str(), 1);
        else
            unsetenv("TAVRO_REGISTRY_DIR");
        // With an error code the removal reports failure quietly; the other overload would throw
        // out of a destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::string previous;
    bool hadPrevious = false;
};

// Binary mode keeps the carriage returns, which the INI test compares byte for byte. A file that
// can't be opened gives an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Looks under the current user's root. Any failure to open counts as absent, so tests that expect
// a key to be gone first check that it was there.
bool KeyExists(const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

class Application : public FrameworkWindowTest {
protected:
    // Takes edges, not a size: {200, 0, 300, 100} gives a window 100 wide at x = 200. The window
    // is a visible popup with no owner.
    static bool CreateAt(CGWnd& wnd, RECT r)
    {
        return wnd.CreateEx(0, "w", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                            0);
    }
};

// ---- thread registry -------------------------------------------------------

TEST_F(Application, EachThreadFindsItsOwnObject)
{
    CGWinApp app;
    // Constructing the application is enough to register it for the thread that runs the
    // constructor.
    EXPECT_EQ(GetCurrentThreadApp(), &app);
    EXPECT_EQ(GetApp(), &app);

    // Another thread finds nothing until it registers an object of its own;
    // registering there does not hide the application from this thread.
    CGWinThread* seenBefore = &app;
    // The results start with the opposite of what is expected: seenBefore holds the application
    // and must become null, seenAfter is null and must become something. A thread that wrote
    // nothing would therefore fail the test.
    CGWinThread* seenAfter = nullptr;
    CGWinThread* mainSeesMeanwhile = nullptr;
    {
        CGWinThread worker;
        std::thread t([&] {
            seenBefore = GetCurrentThreadApp();
            // Registration files the object under the calling thread, so this has to run inside
            // the lambda. Done on the main thread, it would make the worker that thread's newest
            // object and hide the application.
            RegisterThreadObject(&worker);
            seenAfter = GetCurrentThreadApp();
        });
        // Joining comes before any read of the results, since they are plain variables written by
        // the other thread. It also keeps the worker object alive for as long as that thread uses
        // it.
        t.join();
        mainSeesMeanwhile = GetCurrentThreadApp();
    }  // the worker object leaves the registry with its destructor
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_NE(seenAfter, nullptr);
    // The worker object has been destroyed by now, so its address is only compared and never
    // followed.
    EXPECT_NE(seenAfter, &app);
    EXPECT_EQ(mainSeesMeanwhile, &app);

    // The newest registration of this thread wins; removal brings back the
    // older one.
    {
        CGWinThread second;
        RegisterThreadObject(&second);
        EXPECT_EQ(GetCurrentThreadApp(), &second);
    }
    EXPECT_EQ(GetCurrentThreadApp(), &app);
    EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST_F(Application, CurrentMessageCarriesTimeAndCursor)
{
    CGWinApp app;
    CGWnd w;
    ASSERT_TRUE(CreateAt(w, {0, 0, 100, 100}));
    // Creating a window queues messages of its own; they are cleared so that the injected move is
    // the one found below.
    DrainQueue();
    InjectMouse(WM_MOUSEMOVE, POINT{33, 44});
    MSG taken;
    // The move is taken into a local structure and not by the application's pump, so the position
    // seen in m_msgCur below was not put there by pumping.
    ASSERT_TRUE(PeekMessageA(&taken, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    MSG* msg = GetThreadCurrentMessage();
    // An assertion that stops the test, because the next lines read through the pointer.
    ASSERT_EQ(msg, &app.m_msgCur);
    EXPECT_EQ(msg->pt.x, 33);
    EXPECT_EQ(msg->pt.y, 44);
}

// ---- the loop ----------------------------------------------------------------

TEST_F(Application, OneUpdatePerIdlePeriodAndNoneWhileHidden)
{
    ScriptedApp app;
    UpdateCounter main, child, grandchild;
    ASSERT_TRUE(CreateTop(main, WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(child.Create(&main, WS_CHILD | WS_VISIBLE, 1));
    ASSERT_TRUE(grandchild.Create(&child, WS_CHILD | WS_VISIBLE, 2));
    app.m_pMainWnd = &main;
    DrainQueue();

    std::vector<int> updatesAtStep;
    // In each period pass 0 sends the updates and pass 1 finds nothing to do, which runs the next
    // step. The steps see 1 update, then 2, then still 2, because the window is hidden before the
    // third period.
    app.steps = {
        [&] {
            updatesAtStep.push_back(main.updates);
            PostMessageA(main.m_hWnd, WM_USER + 1, 0, 0);  // activity: a new idle period
        },
        [&] {
            updatesAtStep.push_back(main.updates);
            ShowWindow(main.m_hWnd, SW_HIDE);
            // Hiding the window can queue messages too. They are removed here so that the single
            // message posted next is what starts the third period.
            DrainQueue();
            PostMessageA(main.m_hWnd, WM_USER + 2, 0, 0);
        },
        [&] {
            updatesAtStep.push_back(main.updates);
            PostQuitMessage(3);
        },
    };
    EXPECT_EQ(app.Run(), 3);
    EXPECT_EQ(updatesAtStep, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(grandchild.updates, 2);  // descendants at every level
    EXPECT_EQ(child.updates, 2);
    // Each period: the update pass, then one empty pass.
    EXPECT_EQ(app.idleCounts, (std::vector<LONG>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(main.userMessages, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    // The window objects are declared after the application and so are destroyed before it.
    // Clearing the pointer keeps the application from holding the address of a dead window during
    // its own destruction.
    app.m_pMainWnd = nullptr;
}

TEST_F(Application, RunWithoutMainWindowEndsAtOnce)
{
    ScriptedApp app;
    app.steps.clear();
    DrainQueue();
    // With no steps, an idle period that ran to its end would quit with 3. The 0 shows that the
    // loop was ended because there is no main window.
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(Application, IdleRestartsForActivityOnly)
{
    CGWinThread thread;
    struct Case {
        UINT message;
        POINT pt;
        BOOL idle;
    };
    // The cases share one thread object, which remembers the last mouse move, so their order
    // matters. A move counts as activity when its position or its message differs from the
    // remembered one: at (6, 5) the client move, the first non-client move and the final client
    // move all count, while the repeated non-client move doesn't.
    const std::vector<Case> cases = {
        {WM_MOUSEMOVE, {5, 5}, TRUE}, {WM_MOUSEMOVE, {5, 5}, FALSE},  // the same move again
        {WM_MOUSEMOVE, {6, 5}, TRUE}, {WM_NCMOUSEMOVE, {6, 5}, TRUE}, {WM_NCMOUSEMOVE, {6, 5}, FALSE},
        {WM_PAINT, {0, 0}, FALSE},    {WM_TIMER, {0, 0}, FALSE},      {WM_SYSTIMER, {0, 0}, FALSE},
        {WM_KEYDOWN, {0, 0}, TRUE},   {WM_MOUSEMOVE, {6, 5}, TRUE},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // The fields are window, message, two parameters, time and cursor position; only the
        // message and the position vary.
        MSG m{nullptr, cases[i].message, 0, 0, 0, cases[i].pt};
        EXPECT_EQ(thread.IsIdleMessage(&m), cases[i].idle) << "case " << i;
    }
}

TEST_F(Application, PumpingWaitingMessagesCanDropInput)
{
    CGWinApp app;
    UpdateCounter w;
    ASSERT_TRUE(CreateTop(w, WS_POPUP | WS_VISIBLE));
    // Injected keys go to the window with the focus, so without this the key press might not be
    // queued for this window.
    SetFocus(w.m_hWnd);
    DrainQueue();
    // Skipping input: the key press is taken and dropped, the rest runs.
    InjectKey('A', true);
    PostMessageA(w.m_hWnd, WM_USER + 7, 0, 0);
    // TRUE means that the queue was emptied without meeting WM_QUIT.
    EXPECT_TRUE(PumpWaitingMessages(TRUE));
    EXPECT_EQ(w.userMessages, std::vector<UINT>{WM_USER + 7});
    MSG m;
    // Looks without removing: the key press must be gone from the queue, not merely left
    // undelivered.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));

    // Without skipping, WM_QUIT stops the pump and stays for the loop.
    PostMessageA(w.m_hWnd, WM_USER + 8, 0, 0);
    PostQuitMessage(5);
    EXPECT_FALSE(PumpWaitingMessages(FALSE));
    // The message was posted before the quit, so it is still dispatched before the pump stops.
    EXPECT_EQ(w.userMessages.back(), WM_USER + 8);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    // WM_QUIT carries the exit code in wParam, so the loop that finds it later can still return
    // the right value.
    EXPECT_EQ(m.wParam, 5u);

    // Skipping input never swallows the quit either.
    PostQuitMessage(6);
    EXPECT_FALSE(PumpWaitingMessages(TRUE));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    // Releases the key pressed at the start, so that later tests don't find A held down.
    InjectKey('A', false);
    DrainQueue();
}

TEST_F(Application, DestroyingTheMainWindowEndsTheLoop)
{
    ScriptedApp app;
    // WM_CLOSE destroys the window but not this C++ object, which stays valid until it is deleted
    // at the end of the test.
    auto* main = new UpdateCounter;
    ASSERT_TRUE(CreateTop(*main, WS_POPUP | WS_VISIBLE));
    app.m_pMainWnd = main;
    DrainQueue();
    app.steps = {[&] { PostMessageA(main->m_hWnd, WM_CLOSE, 0, 0); }};
    // The script would quit with 3 at the next idle end, so 0 shows that the destruction of the
    // window ended the loop.
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);  // forgotten with its window
    delete main;
}

TEST_F(Application, PreTranslationRoutesThreadCommandsAndForeignWindows)
{
    // Returning FALSE means not consumed, so the walk goes on from a window to its parents and
    // every window on the way is counted.
    class Recording : public UpdateCounter {
    public:
        int preTranslated = 0;
        BOOL PreTranslateMessage(MSG*) override
        {
            ++preTranslated;
            return FALSE;
        }
    };
    MappedApp app;
    Recording main, child, other;
    ASSERT_TRUE(CreateAt(main, {0, 0, 100, 100}));
    ASSERT_TRUE(child.Create(&main, WS_CHILD | WS_VISIBLE, 1));
    ASSERT_TRUE(CreateAt(other, {200, 0, 300, 100}));
    app.m_pMainWnd = &main;
    DrainQueue();

    // A thread message WM_COMMAND runs through the application's map.
    PostThreadMessageA(GetCurrentThreadId(), WM_COMMAND, CG_ID_FILE_NEW, 0);
    // TRUE means the pump may go on. The message has no window, so no window procedure could have
    // received it.
    EXPECT_TRUE(app.PumpMessage());
    EXPECT_EQ(app.mappedNew, 1);

    // Inside the main window the walk reaches it once; for a window outside
    // it the main window still gets its say.
    MSG inside{child.m_hWnd, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(app.PreTranslateMessage(&inside));
    EXPECT_EQ(child.preTranslated, 1);
    // The main window is both an ancestor of the child and the application's main window, yet it
    // is asked once and not a second time after the walk.
    EXPECT_EQ(main.preTranslated, 1);
    MSG outside{other.m_hWnd, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(app.PreTranslateMessage(&outside));
    EXPECT_EQ(other.preTranslated, 1);
    EXPECT_EQ(main.preTranslated, 2);

    // A WM_DESTROY of the main window taken from the queue ends the loop.
    MSG destroy{main.m_hWnd, WM_DESTROY, 0, 0, 0, {0, 0}};
    // TRUE reports the message as consumed, so it isn't dispatched; what it leaves behind is the
    // WM_QUIT found below.
    EXPECT_TRUE(app.PreTranslateMessage(&destroy));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    app.m_pMainWnd = nullptr;
}

// A thread with no object of its own, while an application object lives
// (another thread, or a shared library's application that is no thread's):
// the framework's pump still lets the windows see their messages first (a
// form's Tab, Esc and Ctrl+Enter), and keeps the message it took as the
// current one.
TEST_F(Application, AThreadWithoutAnObjectStillPreTranslates)
{
    class Recording : public CGWnd {
    public:
        int preTranslated = 0;
        BOOL PreTranslateMessage(MSG* msg) override
        {
            // Counts key presses only, so other messages in the queue don't disturb the number.
            // Esc alone is reported as consumed.
            preTranslated += msg->message == WM_KEYDOWN ? 1 : 0;
            return msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE;
        }
        LRESULT OnKeyDown(WPARAM key, LPARAM l) override
        {
            // Counts an Esc that got as far as the window procedure, which must not happen once
            // pre-translation has taken it.
            reached += key == VK_ESCAPE ? 1 : 0;
            return CGWnd::OnKeyDown(key, l);
        }
        int reached = 0;
    };
    CGWinApp app;
    // The object stays alive but belongs to no thread, so the pump has to do without
    // GetCurrentThreadApp.
    UnregisterThreadObject(&app);
    ASSERT_EQ(GetCurrentThreadApp(), nullptr);
    Recording w;
    ASSERT_TRUE(CreateAt(w, {0, 0, 100, 100}));
    DrainQueue();
    PostMessageA(w.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    // One call takes one message. The window is the only possible source of pre-translation here,
    // as this thread has no application object to ask.
    ASSERT_TRUE(GetWndThreadLink().pumpMessage());
    EXPECT_EQ(w.preTranslated, 1);
    EXPECT_EQ(w.reached, 0) << "taken by the window's pre-translation";
    EXPECT_EQ(GetWndThreadLink().currentMessage()->hwnd, w.m_hWnd);
    EXPECT_EQ(GetWndThreadLink().currentMessage()->message, static_cast<UINT>(WM_KEYDOWN));
}

TEST_F(Application, RecentFilesOnlyThroughTheirHooks)
{
    // A list kept in memory with the newest entry first. GetEntry throws on a bad index, so a
    // wrong mapping from command id to index would show up in the test.
    class List : public CGRecentFileList {
    public:
        std::vector<std::string> entries{"a.rpt", "b.rpt"};
        int writes = 0;
        void Add(const char* path) override { entries.insert(entries.begin(), path); }
        CString GetEntry(int index) const override { return entries.at(static_cast<size_t>(index)).c_str(); }
        void Remove(int index) override { entries.erase(entries.begin() + index); }
        void WriteList() override { ++writes; }
    };
    ScriptedApp app;
    app.AddToRecentFileList("ignored.rpt");  // no list: nothing happens
    // The command still counts as handled when there is no list.
    EXPECT_TRUE(app.OnOpenRecentFile(CG_ID_FILE_MRU_FIRST));
    auto* list = new List;
    // Not deleted here, because the application takes ownership; the local pointer is only for
    // looking at the entries.
    app.m_pRecentFileList = list;  // owned by the application
    app.AddToRecentFileList("c.rpt");
    app.openSucceeds = false;
    // The list is now c, a, b, and the first id plus 1 means index 1, which is a.rpt. Opening it
    // fails, so that entry is removed and c, b remain.
    EXPECT_TRUE(app.OnOpenRecentFile(CG_ID_FILE_MRU_FIRST + 1));
    EXPECT_EQ(app.opened.back(), "a.rpt");
    EXPECT_EQ(list->entries, (std::vector<std::string>{"c.rpt", "b.rpt"}));  // the failed one went
    app.openSucceeds = true;
    // Index 0 is now c.rpt. A successful open keeps the entry, so the size stays 2.
    EXPECT_TRUE(app.OnOpenRecentFile(CG_ID_FILE_MRU_FIRST));
    EXPECT_EQ(list->entries.size(), 2u);
    app.SaveStdProfileSettings();
    EXPECT_EQ(list->writes, 1);
}

TEST_F(Application, HidingTheMainWindowHidesItsPopupsToo)
{
    CGWinApp app;
    CGWnd main, popup;
    ASSERT_TRUE(CreateAt(main, {0, 0, 100, 100}));
    ASSERT_TRUE(popup.CreateEx(0, "p", WS_POPUP | WS_VISIBLE, 10, 10, 20, 20, &main, 0));
    // For a popup the parent argument becomes its owner. On Windows, hiding an owner doesn't by
    // itself hide the windows it owns, so HideMainWindow has to deal with them separately.
    ASSERT_EQ(GetWindow(popup.m_hWnd, GW_OWNER), main.m_hWnd);
    app.m_pMainWnd = &main;
    app.HideMainWindow();
    EXPECT_FALSE(IsWindowVisible(main.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(popup.m_hWnd));
    app.m_pMainWnd = nullptr;
}

// ---- command line and shell commands -------------------------------------------

TEST_F(Application, CommandLineSwitches)
{
    struct Case {
        const char* line;
        int shell;
        const char* file;
        const char* printer;
        bool embedded;
        bool splash;
    };
    // A shell value of -1 means that no switch chose a command, even when a file is named.
    // Register switches ignore case, while /P is not taken as /p and only its file name is kept.
    // The first bare word is the file; a second is the printer after /pt, as in "/p /pt a b", but
    // is dropped in "a.rpt b.rpt".
    const std::vector<Case> cases = {
        {"", -1, "", "", false, true},
        {"/p report.rpt", 2, "report.rpt", "", false, true},
        {"-pt \"my report.rpt\" Printer Driver Port", 3, "my report.rpt", "Printer", false, true},
        {"/P report.rpt", -1, "report.rpt", "", false, true},  // the print switch is exact
        {"/UnReGiStEr", 5, "", "", false, true},
        {"-unregserver", 5, "", "", false, true},
        {"/dde", 4, "", "", false, true},
        {"/Embedding", -1, "", "", true, false},
        {"/p /pt a b", 3, "a", "b", false, true},  // a later switch overrides
        {"a.rpt b.rpt", -1, "a.rpt", "", false, true},
    };
    for (const auto& c : cases) {
        // A fresh application and fresh information for each line, since parsing only changes what
        // a switch or a word mentions.
        CGWinApp app;
        app.m_lpCmdLine = c.line;
        CGCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.shell) << c.line;
        EXPECT_STREQ(info.m_strFileName, c.file) << c.line;
        EXPECT_STREQ(info.m_strPrinterName, c.printer) << c.line;
        EXPECT_EQ(info.m_bRunEmbedded, c.embedded) << c.line;
        EXPECT_EQ(info.m_bShowSplash, c.splash) << c.line;
    }
}

TEST_F(Application, ShellCommands)
{
    ScratchFolder scratch;
    MessageBoxRecorder boxes;
    UpdateCounter main;
    ASSERT_TRUE(CreateTop(main));

    // The answer is what ProcessShellCommand returns, and the last two fields are how often the
    // new-file and open hooks ran.
    struct Case {
        int shell;
        bool withMain;
        bool openSucceeds;
        BOOL answer;
        int filesNew;
        size_t opened;
    };
    // TRUE lets the program go on and FALSE has it end. A new file without a main window is
    // attempted, then answered FALSE. Both print commands answer FALSE although the file opened,
    // as the work is then done. An unknown number such as 17 behaves like no command.
    const std::vector<Case> cases = {
        {CG_SHELL_FILE_NEW, true, true, TRUE, 1, 0},
        {CG_SHELL_FILE_NEW, false, true, FALSE, 1, 0},
        {CG_SHELL_FILE_OPEN, true, true, TRUE, 0, 1},
        {CG_SHELL_FILE_OPEN, true, false, FALSE, 0, 1},
        {CG_SHELL_FILE_PRINT, true, true, FALSE, 0, 1},
        {CG_SHELL_FILE_PRINT_TO, true, true, FALSE, 0, 1},
        {CG_SHELL_FILE_DDE, true, true, TRUE, 0, 0},
        {CG_SHELL_NONE, true, true, TRUE, 0, 0},
        {17, true, true, TRUE, 0, 0},
    };
    for (const auto& c : cases) {
        ScriptedApp app;
        app.m_pMainWnd = c.withMain ? &main : nullptr;
        app.openSucceeds = c.openSucceeds;
        app.m_nCmdShow = SW_SHOWNORMAL;
        CGCommandLineInfo info;
        info.m_nShellCommand = c.shell;
        info.m_strFileName = "a.rpt";
        // The main window is shared by all cases, so commands recorded for an earlier one must be
        // forgotten.
        main.commands.clear();
        EXPECT_EQ(app.ProcessShellCommand(info), c.answer) << c.shell;
        EXPECT_EQ(app.filesNew, c.filesNew) << c.shell;
        EXPECT_EQ(app.opened.size(), c.opened) << c.shell;
        if (c.shell == CG_SHELL_FILE_PRINT || c.shell == CG_SHELL_FILE_PRINT_TO) {
            // The print command runs hidden while the information is lent.
            EXPECT_EQ(main.commands, std::vector<UINT>{CG_ID_FILE_PRINT_DIRECT});
            EXPECT_EQ(main.infoDuringPrint, &info);
            EXPECT_EQ(main.showDuringPrint, SW_HIDE);
            // The information belongs to the caller, so the application must let go of it once the
            // print command returns.
            EXPECT_EQ(app.m_pCmdInfo, nullptr);
        }
        if (c.shell == CG_SHELL_FILE_DDE) {
            // The requested show state is moved aside and replaced by hidden: m_nCmdShow was
            // SW_SHOWNORMAL, which is now found in m_nDdeShowCommand.
            EXPECT_EQ(app.m_nCmdShow, SW_HIDE);
            EXPECT_EQ(app.m_nDdeShowCommand, SW_SHOWNORMAL);
        }
        app.m_pMainWnd = nullptr;
    }

    // A new-file handler in the application's map takes the command.
    MappedApp mapped;
    mapped.m_pMainWnd = &main;
    CGCommandLineInfo fresh;
    fresh.m_nShellCommand = CG_SHELL_FILE_NEW;
    // ScriptedApp has no map entry for this command, so the cases above ended in OnFileNew. Here
    // the map comes first and OnFileNew isn't reached.
    EXPECT_TRUE(mapped.ProcessShellCommand(fresh));
    EXPECT_EQ(mapped.mappedNew, 1);
    EXPECT_EQ(mapped.filesNew, 0);
    mapped.m_pMainWnd = nullptr;
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Application, UnregisterRemovesSettingsAndSaysSo)
{
    ScratchFolder scratch;
    MessageBoxRecorder boxes;
    {
        CGWinApp app;
        app.m_strTitle = "Конструктор";
        app.m_strRegistryKey = "TavroTest";
        app.m_strProfileName = "Designer";
        app.m_nPreviewPages = 2;
        app.SaveStdProfileSettings();
        // Makes sure there is something to remove; otherwise the later check for an absent key
        // would prove nothing.
        ASSERT_TRUE(KeyExists("Software\\TavroTest\\Designer\\Settings"));

        CGCommandLineInfo info;
        info.m_nShellCommand = CG_SHELL_APP_UNREGISTER;
        EXPECT_FALSE(app.ProcessShellCommand(info));
        EXPECT_FALSE(KeyExists("Software\\TavroTest"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text,
                  "System registry entries have been removed and the INI file (if any) was deleted.");
        EXPECT_EQ(boxes.boxes[0].caption, "Конструктор");
        // Unlike after a print command, the information stays with the application, so the
        // unregister command can still be recognised when the program ends.
        ASSERT_NE(app.m_pCmdInfo, nullptr);
        EXPECT_EQ(app.m_pCmdInfo->m_nShellCommand, CG_SHELL_APP_UNREGISTER);
        // Ending the program does not write the settings back.
        app.ExitInstance();
        EXPECT_FALSE(KeyExists("Software\\TavroTest"));
    }
    // Started embedded: no box.
    boxes.boxes.clear();
    CGWinApp app;
    app.m_strRegistryKey = "TavroTest";
    app.m_strProfileName = "Designer";
    CGCommandLineInfo info;
    info.m_nShellCommand = CG_SHELL_APP_UNREGISTER;
    info.m_bRunEmbedded = true;
    EXPECT_FALSE(app.ProcessShellCommand(info));
    EXPECT_TRUE(boxes.boxes.empty());
}

// ---- settings ------------------------------------------------------------------------

TEST_F(Application, SettingsRoundTripThroughTheRegistry)
{
    ScratchFolder scratch;
    CGWinApp app;
    app.m_strRegistryKey = "TavroTest";
    app.m_strProfileName = "Designer";
    app.m_nPreviewPages = 3;
    EXPECT_EQ(app.ExitInstance(), 0);  // saves the standard settings

    // Read with the plain registry functions and not the application's own getters, so the key
    // path, value name and type are checked independently. The path is Software, key name, profile
    // name, then section.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\TavroTest\\Designer\\Settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // The size goes in as the room available and comes back as the bytes stored, so it must be set
    // before the query.
    DWORD type = 0, value = 0, size = sizeof(value);
    EXPECT_EQ(RegQueryValueExA(key, "PreviewPages", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(app.GetSettingInt("Settings", "PreviewPages", -1), 3);
    // A value that doesn't exist gives the caller's default.
    EXPECT_EQ(app.GetSettingInt("Settings", "Missing", -1), -1);

    // Removing one program keeps the key name while another program is
    // left; removing the last takes the key name too.
    CGWinApp other;
    other.m_strRegistryKey = "TavroTest";
    other.m_strProfileName = "Viewer";
    // Gives the shared key name a second program, so that the first removal has something it must
    // leave alone.
    EXPECT_TRUE(other.WriteSettingInt("Settings", "PreviewPages", 1));
    EXPECT_TRUE(app.RemoveSettings());
    EXPECT_FALSE(KeyExists("Software\\TavroTest\\Designer"));
    EXPECT_TRUE(KeyExists("Software\\TavroTest\\Viewer\\Settings"));
    EXPECT_TRUE(other.RemoveSettings());
    EXPECT_FALSE(KeyExists("Software\\TavroTest"));
    // The climb stops at the key name; Software is shared with other programs and is kept even
    // when nothing of this one is left.
    EXPECT_TRUE(KeyExists("Software"));
}

TEST_F(Application, SettingsGoToAnIniFileWithoutAKeyName)
{
    ScratchFolder scratch;
    const fs::path ini = scratch.folder / "designer.ini";
    CGWinApp app;
    // With no registry key name set, the profile name is taken as the path of an INI file.
    app.m_strProfileName = ini.c_str();
    EXPECT_TRUE(app.WriteSettingInt("Settings", "PreviewPages", 4));
    EXPECT_TRUE(app.WriteSettingInt("Settings", "Zoom", -75));
    EXPECT_TRUE(app.WriteSettingInt("Settings", "PreviewPages", 2));
    // The second write of PreviewPages replaced its line in place: it still stands before Zoom and
    // isn't repeated at the end.
    EXPECT_EQ(ReadFile(ini), "[Settings]\r\nPreviewPages=2\r\nZoom=-75\r\n");
    // Other tools read it as an ordinary INI file.
    std::string parsed;
    ASSERT_TRUE(python_peer::Run("import configparser, sys\n"
                                 "c = configparser.ConfigParser()\n"
                                 "c.read(sys.argv[1])\n"
                                 "print(c.getint('Settings', 'PreviewPages'), c.getint('Settings', 'Zoom'))\n",
                                 ReadFile(ini), parsed))
        << parsed;
    EXPECT_EQ(parsed, "2 -75\n");
    // The sign survives the trip through text.
    EXPECT_EQ(app.GetSettingInt("Settings", "Zoom", 0), -75);
    EXPECT_EQ(app.GetAppRegistryKey(), nullptr);
    EXPECT_TRUE(app.RemoveSettings());  // nothing in the registry to remove
    // RemoveSettings leaves the INI file where it is.
    EXPECT_TRUE(fs::exists(ini));

    // With neither name nothing is written anywhere, and that is success.
    CGWinApp bare;
    EXPECT_TRUE(bare.WriteSettingInt("Settings", "PreviewPages", 9));
    EXPECT_EQ(bare.GetSettingInt("Settings", "PreviewPages", -1), -1);
    EXPECT_FALSE(fs::exists(scratch.folder / "registry"));
    // The one entry is the INI file written above, so neither a registry folder nor a file of any
    // other name was created.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.folder), fs::directory_iterator()), 1);
}

// ---- start-up ------------------------------------------------------------------------

TEST_F(Application, TitleComesFromItsStringOrTheExecutableName)
{
    // Called before an application exists: the values are kept and given to the object constructed
    // next. The instance handle is only compared, so any recognisable number will do.
    InitFramework(reinterpret_cast<HINSTANCE>(0x400000), nullptr, "/p x.rpt", SW_SHOWMAXIMIZED);
    {
        CGWinApp app;
        EXPECT_TRUE(app.InitInstance());
        const CString exe = GetExecutablePath();
        EXPECT_TRUE(std::string(exe.GetText()).ends_with("/" + std::string(app.m_strExeName.GetText())));
        // The executable's name without its folder. The test depends on the test program being
        // built under this name.
        EXPECT_STREQ(app.m_strExeName, "framework_tests");
        // No title string has been registered yet, so the title falls back to the executable's
        // name. The registration further down must stay after this check.
        EXPECT_STREQ(app.m_strTitle, "framework_tests");
        EXPECT_EQ(app.m_hInstance, reinterpret_cast<HINSTANCE>(0x400000));
        EXPECT_STREQ(app.m_lpCmdLine, "/p x.rpt");
        EXPECT_EQ(app.m_nCmdShow, SW_SHOWMAXIMIZED);
        // Framework start-up values given later reach the existing object.
        InitFramework(nullptr, nullptr, "/dde", SW_SHOWNORMAL);
        EXPECT_STREQ(app.m_lpCmdLine, "/dde");
    }
    static const StringResource title[] = {{CG_IDS_APP_TITLE, "Конструктор отчётов"}};
    RegisterStringResources(title, 1);
    CGWinApp app;
    EXPECT_TRUE(app.InitInstance());
    EXPECT_STREQ(app.m_strTitle, "Конструктор отчётов");
    // A title set by the program stays.
    CGWinApp named;
    named.m_strTitle = "Своё";
    named.InitInstance();
    EXPECT_STREQ(named.m_strTitle, "Своё");
}

// ---- the file-name prompt --------------------------------------------------------------

struct DialogScript {
    // A copy of the request as it arrived, taken before the answer is written over it. This is why
    // its file field still holds the starting name afterwards.
    static inline CGFileDialogRequest seen;
    static inline std::string chosen;
    static inline int index = 1;
    static inline int answer = IDOK;
    static int Run(CGFileDialogRequest& request)
    {
        seen = request;
        std::snprintf(request.file, sizeof(request.file), "%s", chosen.c_str());
        // Counts from 1, as the common file dialogs do: 1 is the first filter in the list.
        request.filterIndex = index;
        return answer;
    }
};

TEST_F(Application, PromptConvertsFiltersAndAddsTheExtension)
{
    CGWinApp app;
    // The runner and the script are shared by the whole program, so the previous runner is kept
    // and put back at the end.
    CGFileDialogRunner previous = SetFileDialogRunner(&DialogScript::Run);
    struct Case {
        const char* chosen;
        int index;
        int answer;
        BOOL addExtension;
        BOOL result;
        const char* path;
    };
    // The extension comes from the chosen filter's pattern and is cut to three letters, so
    // *.dataset adds .dat. Index 3 is the all-files filter that the framework appends. In the
    // cancelled case the path still receives the chosen name, but without an extension, so callers
    // must look at the result first.
    const std::vector<Case> cases = {
        {"report", 1, IDOK, TRUE, TRUE, "report.txt"},
        {"report", 2, IDOK, TRUE, TRUE, "report.dat"},    // '.' and up to three more
        {"report.v2", 1, IDOK, TRUE, TRUE, "report.v2"},  // a dot already there
        {"report", 3, IDOK, TRUE, TRUE, "report"},        // all files
        {"report", 1, IDOK, FALSE, TRUE, "report"},
        {"report", 1, IDCANCEL, TRUE, FALSE, "report"},
    };
    for (const auto& c : cases) {
        DialogScript::chosen = c.chosen;
        DialogScript::index = c.index;
        DialogScript::answer = c.answer;
        // Both input and output: it offers the starting name and receives the chosen one.
        CString path("start");
        EXPECT_EQ(
            app.DoPromptFileName(path, 0, OFN_FILEMUSTEXIST, TRUE, "Text (*.txt):*.txt;Data:*.dataset", c.addExtension),
            c.result)
            << c.chosen << " " << c.index;
        EXPECT_STREQ(path, c.path) << c.chosen << " " << c.index;
    }
    // The text contains zero characters, so its lengths are given. The first part is 12 + 1, 5 +
    // 1, 4 + 1 and 9 + 1, which makes 34. The last part is 1 + 3 + 1 + 1 = 6, where the second
    // closing zero ends the whole list.
    const std::string expected =
        std::string("Text (*.txt)\0*.txt\0Data\0*.dataset\0", 34) + "Все файлы (*.*)" + std::string("\0*.*\0\0", 6);
    EXPECT_EQ(DialogScript::seen.filter, expected);
    // The two filters passed in plus the all-files entry.
    EXPECT_EQ(DialogScript::seen.customFilterCount, 3);
    EXPECT_EQ(DialogScript::seen.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST);
    EXPECT_TRUE(DialogScript::seen.open);
    EXPECT_STREQ(DialogScript::seen.file, "start");

    // A filter from the string table, and no filter at all.
    static const StringResource filter[] = {{0xF7A0, "Отчёты:*.rpt"}};
    RegisterStringResources(filter, 1);
    CString path;
    DialogScript::chosen = "q";
    DialogScript::index = 1;
    DialogScript::answer = IDOK;
    // The id travels inside the pointer argument, so the prompt has to tell an id from a real
    // string before it reads any text.
    EXPECT_TRUE(app.DoPromptFileName(path, 0, 0, FALSE, MAKEINTRESOURCEA(0xF7A0), TRUE));
    EXPECT_STREQ(path, "q.rpt");
    EXPECT_FALSE(DialogScript::seen.open);
    // With no filter given, index 1 is already the all-files entry, so there is no extension to
    // add.
    EXPECT_TRUE(app.DoPromptFileName(path, 0, 0, FALSE, nullptr, TRUE));
    EXPECT_EQ(DialogScript::seen.filter, std::string("Все файлы (*.*)") + std::string("\0*.*\0\0", 6));
    EXPECT_EQ(DialogScript::seen.customFilterCount, 1);
    SetFileDialogRunner(previous);
}

// ---- wait cursor and message boxes ----------------------------------------------------

TEST_F(Application, WaitCursorNestsAndRestores)
{
    CGWinApp app;
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    SetCursor(arrow);
    // The count goes 1, 2, 1, 0. The wait cursor stays while it is above zero, and the arrow that
    // was there before returns only with the last step down.
    app.DoWaitCursor(1);
    EXPECT_EQ(GetCursor(), wait);
    app.DoWaitCursor(1);
    app.DoWaitCursor(-1);
    EXPECT_EQ(GetCursor(), wait);
    app.DoWaitCursor(-1);
    EXPECT_EQ(GetCursor(), arrow);
    app.DoWaitCursor(-1);  // never below zero
    EXPECT_EQ(app.m_nWaitCursorCount, 0);
    // If the extra release had taken the count to -1, this call would only bring it back to 0 and
    // no wait cursor would appear.
    app.DoWaitCursor(1);
    EXPECT_EQ(app.m_nWaitCursorCount, 1);
    app.DoWaitCursor(-1);
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(Application, MessageBoxesGetAWarningIconAndTheExecutableAsCaption)
{
    MessageBoxRecorder boxes;
    struct Case {
        UINT type;
        UINT shown;
    };
    // The warning icon is added only when the type names no icon and the buttons are OK, OK and
    // Cancel, or one of the Yes and No sets. Retry and Abort boxes keep their type, and an icon
    // chosen by the caller is left alone.
    const std::vector<Case> cases = {
        {MB_OK, MB_OK | MB_ICONWARNING},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONWARNING},
        {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONWARNING},
        {MB_YESNO, MB_YESNO | MB_ICONWARNING},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
        {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
        {MB_YESNO | MB_ICONQUESTION, MB_YESNO | MB_ICONQUESTION},
        {MB_OK | MB_ICONERROR, MB_OK | MB_ICONERROR},
    };
    for (const auto& c : cases) {
        boxes.boxes.clear();
        // The recorder answers IDOK whatever buttons are asked for, so this only shows that the
        // handler's answer is passed back.
        EXPECT_EQ(ShowMessageBox("текст", nullptr, c.type, nullptr), IDOK);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].type, c.shown) << c.type;
        EXPECT_EQ(boxes.boxes[0].caption, GetExecutablePath().GetText());
    }

    // The owner's window, enabled again afterwards when a box left it
    // disabled.
    CGWnd owner;
    ASSERT_TRUE(CreateTop(owner));
    {
        // Static because the handler is a lambda without captures, which can still reach a static
        // variable but not an ordinary local one.
        static HWND disabledByBox = nullptr;
        const MessageBoxHandler recorder = SetMessageBoxHandler([](HWND o, const char*, const char*, UINT) {
            disabledByBox = o;
            EnableWindow(o, FALSE);
            return IDOK;
        });
        ShowMessageBox("текст", "Заголовок", MB_OK, &owner);
        // Puts the recorder back before the next boxes, which are looked up in its list.
        SetMessageBoxHandler(recorder);
        EXPECT_EQ(disabledByBox, owner.m_hWnd);
        EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
    }
    boxes.boxes.clear();
    ShowMessageBox("текст", "Заголовок", MB_OK, &owner);
    EXPECT_EQ(boxes.boxes[0].owner, owner.m_hWnd);
    EXPECT_EQ(boxes.boxes[0].caption, "Заголовок");
    // While a modal window of its own disables it, the box is that
    // window's (it stands above it), and the owner stays disabled.
    HWND modal = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 100, 60, owner.m_hWnd,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(modal, nullptr);
    SetActiveWindow(modal);
    // Puts the owner in the state a running modal dialog would leave it in. It was disabled before
    // the box, so the box must not enable it afterwards.
    EnableWindow(owner.m_hWnd, FALSE);
    boxes.boxes.clear();
    ShowMessageBox("текст", "Заголовок", MB_OK, &owner);
    EXPECT_EQ(boxes.boxes[0].owner, modal);
    EXPECT_FALSE(IsWindowEnabled(owner.m_hWnd));
    DestroyWindow(modal);
    EnableWindow(owner.m_hWnd, TRUE);

    // Application messages: title and main window; strings by id.
    boxes.boxes.clear();
    // A string that can't be found gives 0 and shows no box.
    EXPECT_EQ(ShowMessageById(0xF7FE, MB_OK), 0);  // no such string
    {
        CGWinApp app;
        app.m_strTitle = "Программа";
        app.m_pMainWnd = &owner;
        ShowAppMessage("текст", MB_OK, 0);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "Программа");
        EXPECT_EQ(boxes.boxes[0].owner, owner.m_hWnd);
        app.m_pMainWnd = nullptr;
    }
    boxes.boxes.clear();
    ShowMessageById(CG_IDS_UNREGISTER_FAILED, MB_OK);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Not all of the system registry entries (or INI file) were removed.");
    // The application object is gone by now, so there is no main window to own the box and no
    // title for the caption, which falls back to the executable path.
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes[0].caption, GetExecutablePath().GetText());
}

TEST_F(Application, ExitClosesTheMainWindowAndHelpGoesThroughIt)
{
    // The overrides only record and don't call the base class, so no help is started and the
    // window survives being closed.
    class HelpWindow : public UpdateCounter {
    public:
        std::vector<std::pair<DWORD_PTR, UINT>> helps;
        int helpCalls = 0;
        bool closed = false;
        void WinHelp(DWORD_PTR data, UINT command) override { helps.push_back({data, command}); }
        void OnHelp() override { ++helpCalls; }
        void OnClose() override { closed = true; }
    };
    CGWinApp app;
    HelpWindow main;
    ASSERT_TRUE(CreateTop(main));
    app.m_pMainWnd = &main;
    app.OnHelp();  // no pending context: the main window's help
    EXPECT_EQ(main.helpCalls, 1);
    app.m_dwPromptContext = 0x20064;
    app.OnHelp();
    // This call adds nothing to the list: the entry for 0x20064 is followed directly by the one
    // for the index.
    app.m_dwPromptContext = CG_HELP_CONTEXT_NONE;  // a context that asks for nothing
    app.OnHelp();
    app.OnHelpIndex();
    app.OnHelpFinder();
    app.OnHelpUsing();
    EXPECT_EQ(main.helps, (std::vector<std::pair<DWORD_PTR, UINT>>{
                              {0x20064, HELP_CONTEXT}, {0, HELP_INDEX}, {0, HELP_FINDER}, {0, HELP_HELPONHELP}}));
    app.OnAppExit();
    // No message is pumped after OnAppExit, so the close must have reached the window during the
    // call itself.
    EXPECT_TRUE(main.closed);
    app.m_pMainWnd = nullptr;
}

}  // namespace
