// The library's start-up tables: built before calvex_init in their fixed
// order and destroyed in the reverse order when the library is unloaded,
// twice in one process (the test hook writes the sequence to a file). Each
// entry is traced "+" only when its object exists and answers (the image
// list is there, the registry finds a live object, the separator line
// draws, the lexers are found by number and name, a socket opens, the
// byte buffer is empty ...); one that does not is traced "!".
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "calvex_host.h"
#include "core/base/binary.h"
#include "core/base/process.h"
#include "platform/kernel/strtable.h"
#include "support/pg_cluster.h"
#include "ui/framework/app.h"
#include "ui/framework/preview.h"
#include "ui/framework/wnd.h"

namespace {

using calvextest::Library;

const std::vector<std::string> kOrder = {
    "shared image list",      "window-handle map",     "separator-line records",    "built-in name dictionary",
    "live-object registry",   "empty string",          "process-local object",      "control-bar window class name",
    "lexer module 55 tavro",  "lexer module 56 mssql", "socket-library guard 1",    "socket-library guard 2",
    "socket-library guard 3", "application object",    "POP3 message-filter table", "calvex_blob",
    "result strings",
};

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Run in a process of its own (a library an earlier test used may stay
// loaded): the sanitized build and valgrind check
// that the filled filter records and everything else are freed at unload.
TEST(CalvexStartup, TablesAreBuiltInOrderAndTornDownInReverseTwice)
{
    const std::string trace = testsupport::TempDir() + "/startup_trace.txt";
    std::remove(trace.c_str());
    setenv("TAVRO_CALVEX_STARTUP_TRACE", trace.c_str(), 1);
    std::vector<std::string> once;
    for (const std::string& name : kOrder)
        once.push_back("+" + name);
    for (auto it = kOrder.rbegin(); it != kOrder.rend(); ++it)
        once.push_back("-" + *it);
    for (int round = 1; round <= 2; ++round) {
        Library lib;
        ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
        // Right after load the byte buffer is empty.
        const auto* blob = static_cast<const CBinary*>(lib.Symbol("calvex_blob"));
        ASSERT_NE(blob, nullptr);
        EXPECT_EQ(blob->GetLength(), 0);
        EXPECT_EQ(lib.Str(), nullptr);
        // Built before the first call.
        EXPECT_EQ(ReadLines(trace).size(), static_cast<size_t>(kOrder.size() * (2 * round - 1)));
        EXPECT_EQ(lib.Calvex("2+3"), 2);
        lib.Unload();
        std::vector<std::string> expected;
        for (int i = 0; i < round; ++i)
            expected.insert(expected.end(), once.begin(), once.end());
        EXPECT_EQ(ReadLines(trace), expected) << "round " << round;
    }
    unsetenv("TAVRO_CALVEX_STARTUP_TRACE");
}

// A host with an application object of its own loads the library, which
// makes its own at load: the library's answers (traced "+"), and the host's
// stays the process's and the thread's, before, during and after. The
// texts the library registered in the shared string table stay readable
// once it is unloaded (they replaced the host's rows of the same ids).
TEST(CalvexStartup, AHostsApplicationObjectStaysItsOwnBesideTheLibrarys)
{
    const std::string trace = testsupport::TempDir() + "/startup_host_trace.txt";
    std::remove(trace.c_str());
    setenv("TAVRO_CALVEX_STARTUP_TRACE", trace.c_str(), 1);
    CGWinApp host;
    host.m_strTitle = "host";
    const auto hostStays = [&host](const char* when) {
        EXPECT_EQ(GetApp(), &host) << when;
        EXPECT_EQ(CurrentWinApp(), &host) << when;
        EXPECT_STREQ(GetAppTitle(), "host") << when;
        EXPECT_EQ(GetWndThreadLink().currentMessage(), &host.m_msgCur) << when;
    };
    hostStays("before");
    for (int round = 1; round <= 2; ++round) {
        Library lib;
        ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
        const std::vector<std::string> lines = ReadLines(trace);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "+application object"), lines.end());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "!application object"), lines.end());
        hostStays("loaded");
        EXPECT_EQ(lib.Calvex("2+3"), 2);
        lib.Unload();
        hostStays("unloaded");
        EXPECT_EQ(ReadLines(trace).back(), "-shared image list");
        struct Text {
            UINT id;
            const char* text;
        };
        for (const Text& t : {Text{CG_IDS_ALL_FILES, "Все файлы (*.*)"}, Text{CG_IDS_TWOPAGE, "&Две страницы"}}) {
            char text[64] = {};
            EXPECT_GT(LoadStringA(nullptr, t.id, text, sizeof text), 0) << t.id;
            EXPECT_STREQ(text, t.text) << t.id;
        }
    }
    unsetenv("TAVRO_CALVEX_STARTUP_TRACE");
}

}  // namespace
