// The start-up tables of the library, in their order of construction. Each
// entry names what it makes exist; objects other parts own are made to
// exist by their first use, the tables' own objects are members. With
// TAVRO_CALVEX_STARTUP_TRACE naming a file, every entry appends "+name"
// when it is built and "-name" when it is destroyed (the test hook), and
// the filter records get texts of their own so that a leak of them shows.
#include "calvex/startup.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "calvex/exports.h"
#include "exchange/pop3client.h"
#include "script/langtables.h"
#include "ui/editor/lexer.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/wnd.h"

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
// makes the object exist, `release` lets it go.
class Entry {
public:
    Entry(const char* name, void (*make)() = nullptr, void (*release)() = nullptr) : m_name(name), m_release(release)
    {
        if (make)
            make();
        Trace('+', m_name);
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

// A table entry that owns its object.
template <class T>
class Owned : public Entry {
public:
    explicit Owned(const char* name) : Entry(name) {}
    T value{};
};

struct StartupTables {
    Entry imageList{"shared image list", [] { GetSharedImageList(); }};
    Entry windowMap{"window-handle map", [] { CGWnd::FromHandle(nullptr); }};
    // The cell renderer's separator-line records are constants of its own.
    Entry separatorLines{"separator-line records"};
    Entry builtinNames{"built-in name dictionary", [] { CBuiltinNameTable::Lookup("ABS"); }};
    Entry liveObjects{"live-object registry"};
    Owned<CString> emptyString{"empty string"};
    Entry processLocal{"process-local object"};
    Entry controlBarClass{"control-bar window class name"};
    Entry lexerTavro{"lexer module 55 tavro", [] { FindLexerModule(55); }};
    Entry lexerMssql{"lexer module 56 mssql", [] { FindLexerModule(56); }};
    // The socket library needs no start or clean-up here.
    Entry socketGuards[3] = {Entry("socket-library guard 1"), Entry("socket-library guard 2"),
                             Entry("socket-library guard 3")};
    Owned<std::array<Pop3MessageFilter, kCalvexPop3FilterCount>> pop3Filters{"POP3 message-filter table"};
    Entry blob{"calvex_blob", [] { calvex_blob.Clear(); }, [] { calvex_blob.Clear(); }};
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
