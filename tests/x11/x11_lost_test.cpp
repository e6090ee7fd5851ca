// An X server that goes away ends the program with a clear message, never
// a hang: this test program, started again as a child on a server of its
// own, shows a window and waits for messages until the server is stopped.
#include "x11_fixture.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace x11test;

// The child: run instead of the tests when the variable asks for it.
void RunChild()
{
    const char* display = std::getenv("TAVRO_X11_LOST_CHILD");
    if (!display)
        return;
    if (!UseX11Display(display))
        _exit(2);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "LostChild";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    RegisterClassA(&wc);
    CreateWindowExA(0, "LostChild", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr, nullptr, nullptr);
    X11Sync();
    if (write(STDOUT_FILENO, "ready\n", 6) != 6)
        _exit(3);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
    _exit(0);
}

class Child : public ::testing::Environment {
public:
    void SetUp() override { RunChild(); }
};
const auto* g_child = ::testing::AddGlobalTestEnvironment(new Child);

TEST(X11Lost, TheProgramEndsWithAMessageWhenTheServerGoesAway)
{
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XServer server;
    ASSERT_TRUE(server.Start("320x240x24"));
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // Everything the child needs is made before fork: only exec follows.
    std::vector<std::string> env;
    // The child runs its one named test whole: without the shard settings
    // of this run, which could leave that test to another shard.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TAVRO_X11_LOST_CHILD=", 21) != 0 && std::strncmp(*e, "GTEST_", 6) != 0)
            env.push_back(*e);
    env.push_back("TAVRO_X11_LOST_CHILD=" + server.name());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Environments are set up only when a test runs: one cheap test is
    // named (the child never gets to it).
    char filter[] = "--gtest_filter=X11Keys.KeysymsNameTheirKeys";
    char* argv[] = {self, filter, nullptr};
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        execve(self, argv, envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    std::string said;
    pollfd p{out[0], POLLIN, 0};
    while (said.find("ready") == std::string::npos && poll(&p, 1, 30000) > 0) {
        char c[64];
        ssize_t n = read(out[0], c, sizeof c);
        if (n <= 0)
            break;
        said.append(c, static_cast<size_t>(n));
    }
    ASSERT_NE(said.find("ready"), std::string::npos);
    server.Stop();
    // The child ends on its own, soon.
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the program did not end when the X server went away";
    }
    std::string message;
    char c[256];
    ssize_t n;
    while ((n = read(err[0], c, sizeof c)) > 0)
        message.append(c, static_cast<size_t>(n));
    close(out[0]);
    close(err[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(message.find("the connection to the X display " + server.name() + " was lost"), std::string::npos)
        << message;
}

}  // namespace
