// The start-up tables of the library, in their order of construction. Each
// entry names what it makes exist; objects other parts own are made to
// exist by their first use, the tables' own objects are members. With
// TAVRO_CALVEX_STARTUP_TRACE naming a file, every entry appends "+name"
// when it is built and "-name" when it is destroyed (the test hook), and
// the filter records get texts of their own so that a leak of them shows.
#include "calvex/startup.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calvex/exports.h"
#include "core/base/object.h"
#include "core/base/process.h"
#include "exchange/pop3client.h"
#include "platform/kernel/strtable.h"
#include "script/langtables.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/editor/lexer.h"
#include "ui/framework/app.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

namespace {

const char* TracePath()
{
    const char* path = std::getenv("TAVRO_CALVEX_STARTUP_TRACE");
    return path && *path ? path : nullptr;
}

void Trace(char sign, const char* name)
{
    const char* path = TracePath();
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%c%s\n", sign, name);
        std::fclose(f);
    }
}

// One row of the tables: traced when built and when destroyed; `make`
// makes the object exist, `release` lets it go. With the trace on, the
// object is also asked whether it exists and answers (`answers`): one
// that does not is traced "!" instead of "+".
class Entry {
public:
    Entry(const char* name, void (*make)() = nullptr, bool (*answers)() = nullptr, void (*release)() = nullptr)
        : m_name(name),
          m_release(release)
    {
        if (make)
            make();
        Trace(TracePath() && answers && !answers() ? '!' : '+', m_name);
    }
    ~Entry()
    {
        if (m_release)
            m_release();
        Trace('-', m_name);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

private:
    const char* m_name;
    void (*m_release)();
};

// A table entry that owns its object; it answers while it holds what it
// held at load.
template <class T>
class Owned : public Entry {
public:
    Owned(const char* name, bool (*answers)() = nullptr) : Entry(name, nullptr, answers) {}
    T value{};
};

// The cell renderer's separator line, drawn into a small bitmap of its
// own: some of its pixels are no longer white.
bool SeparatorLineDraws()
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 80, 12);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT area{0, 0, 80, 12};
    FillRectColor(dc, 0, 0, 80, 12, RGB(255, 255, 255));
    CCellPaintInfo info;
    info.backColor = RGB(255, 255, 255);
    CCell().DrawSeparatorLine(dc, &area, &info);
    int marked = 0;
    for (int x = 0; x < 80; ++x)
        marked += GetPixel(dc, x, 6) != RGB(255, 255, 255) ? 1 : 0;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return marked > 0;
}

// A registered object is found live, and not once it is gone.
bool RegistryAnswers()
{
    auto* probe = new CObject;
    const bool live = IsLiveObject(probe);
    delete probe;
    return live && !IsLiveObject(probe);
}

// A socket of the system's library can be made.
bool SocketsAnswer()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    close(s);
    return true;
}

bool LexerAnswers(int id, const char* name)
{
    const LexerModule* lexer = FindLexerModule(id);
    return lexer && lexer->name && std::strcmp(lexer->name, name) == 0 && FindLexerModuleByName(name) == lexer;
}

// The library's application object (constructed without a name): the
// application of the library's windows (their texts, title, settings and
// log file). The library links its own copy of the framework, whose symbols
// stay hidden, so a host's own application object stays the host's. It is
// no thread's object: the threads and their message loops are the host's,
// and the library's windows run in them as views inside a host's window do
// (the print-setup window finds the printers itself, modal loops pump with
// the framework's own pre-translation).
class ApplicationEntry {
public:
    ApplicationEntry() = default;
    ~ApplicationEntry() { s_app = nullptr; }
    ApplicationEntry(const ApplicationEntry&) = delete;
    ApplicationEntry& operator=(const ApplicationEntry&) = delete;

private:
    // It is the library's application, no thread's, and its texts load.
    static bool Answers()
    {
        char text[64] = {};
        return s_app && GetApp() == s_app && !CurrentWinApp() &&
               LoadStringA(nullptr, CG_IDS_ALL_FILES, text, sizeof text) > 0;
    }
    static CGWinApp* Unthreaded(CGWinApp* app)
    {
        UnregisterThreadObject(app);
        return app;
    }

    static inline CGWinApp* s_app = nullptr;
    CGWinApp m_app;
    // Once made: taken off the thread registry and known to Answers.
    CGWinApp* m_known = s_app = Unthreaded(&m_app);
    // After the object: traced once it exists, and before it goes.
    Entry m_entry{"application object", nullptr, Answers};
};

struct StartupTables {
    Entry imageList{"shared image list", [] { GetSharedImageList(); }, [] { return GetSharedImageList() != nullptr; }};
    Entry windowMap{"window-handle map", [] { CGWnd::FromHandle(nullptr); },
                    [] { return CGWnd::FromHandle(nullptr) == nullptr; }};
    // The cell renderer's separator-line records are constants of its own.
    Entry separatorLines{"separator-line records", nullptr, SeparatorLineDraws};
    Entry builtinNames{"built-in name dictionary", [] { CBuiltinNameTable::Lookup("ABS"); },
                       [] { return CBuiltinNameTable::Lookup("ABS") > 0 && CBuiltinNameTable::Lookup("LEN") > 0; }};
    Entry liveObjects{"live-object registry", [] { LiveObjectCount(); }, RegistryAnswers};
    Owned<CString> emptyString{"empty string"};
    Entry processLocal{"process-local object", [] { GetFrameworkStartup(); },
                       [] { return &GetFrameworkStartup() == &GetFrameworkStartup(); }};
    // The class is registered with the framework's classes on first use.
    Entry controlBarClass{"control-bar window class name", nullptr,
                          [] { return std::strcmp(CG_WNDCLASS_CONTROLBAR, "CGCONTROLBARWINDOW") == 0; }};
    Entry lexerTavro{"lexer module 55 tavro", [] { FindLexerModule(55); }, [] { return LexerAnswers(55, "tavro"); }};
    Entry lexerMssql{"lexer module 56 mssql", [] { FindLexerModule(56); }, [] { return LexerAnswers(56, "mssql"); }};
    // The socket library needs no start or clean-up here.
    Entry socketGuards[3] = {Entry("socket-library guard 1", nullptr, SocketsAnswer),
                             Entry("socket-library guard 2", nullptr, SocketsAnswer),
                             Entry("socket-library guard 3", nullptr, SocketsAnswer)};
    ApplicationEntry application;
    Owned<std::array<Pop3MessageFilter, kCalvexPop3FilterCount>> pop3Filters{"POP3 message-filter table"};
    Entry blob{"calvex_blob", [] { calvex_blob.Clear(); }, [] { return calvex_blob.GetLength() == 0; },
               [] { calvex_blob.Clear(); }};
    Owned<std::array<CString, 4>> resultStrings{"result strings"};

    StartupTables()
    {
        if (TracePath())
            for (Pop3MessageFilter& f : pop3Filters.value) {
                f.senderAddress = "trace-sender@example.invalid with a text long enough to live on the heap";
                f.subject = "trace subject with a text long enough to live on the heap as well";
            }
    }
};

StartupTables& Tables()
{
    static StartupTables tables;
    return tables;
}

}  // namespace

void CalvexBuildStartupTables()
{
    Tables();
}

Pop3MessageFilter* CalvexPop3Filters()
{
    return Tables().pop3Filters.value.data();
}

CString& CalvexResultString(int which)
{
    return Tables().resultStrings.value[static_cast<size_t>(which & 3)];
}
