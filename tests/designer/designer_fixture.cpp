/*
 * Prepares the environment for each designer test, reaches cluster databases and files, and runs
 * the message queue by hand. SetUp must come before a TestApp starts, because the environment
 * variables it sets point the sockets and the registry at the test's own folder. PumpUntil and
 * QuitPosted take messages from the calling thread's queue, so they work on the thread that owns
 * the windows.
 */
#include "designer_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "ui/framework/wndclass.h"

namespace designertest {

std::string Database(const std::string& name)
{
    std::string error;
    const std::string connect = testsupport::PgDatabaseConnect(name, &error);
    // A failure is recorded without ending the test; the caller then gets the empty string.
    EXPECT_FALSE(connect.empty()) << error;
    return connect;
}

void Exec(const std::string& connect, const std::string& sql)
{
    testsupport::OdbcSession session(connect);
    // ASSERT leaves this function only: the calling test runs on after a failure.
    ASSERT_TRUE(session.connected()) << session.error();
    const auto result = session.Run(sql);
    ASSERT_TRUE(result.ok) << sql << "\n" << result.error;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void DesignerTest::SetUp()
{
    dir = testsupport::TempDir();
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("TAVRO_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
    unsetenv("BLANKOVAR_PASSWORD");
    testsupport::UseTestOdbcIni();
    InitFramework(nullptr, nullptr, "", SW_SHOW);
}

void DesignerTest::TearDown()
{
    MSG m;
    // Messages are dropped, not dispatched, so a leftover WM_QUIT cannot reach the next test in
    // this process.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

bool DesignerTest::Start(TestApp& app, const std::vector<std::string>& arguments)
{
    app.SetArguments(arguments);
    return app.InitInstance() != FALSE;
}

bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        // Checked once per round, before the queue is drained: a handler that blocks can delay the
        // return past the limit.
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool QuitPosted(int* code)
{
    // Paint and timer messages come again as long as windows want them: the
    // queue is looked through a bounded number of times.
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (m.message == WM_QUIT) {
            if (code)
                *code = static_cast<int>(m.wParam);
            return true;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return false;
}

}  // namespace designertest
