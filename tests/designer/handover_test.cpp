// The hand-over between designers over Unix-domain sockets: requests and
// answers, the first designer that accepts, stale sockets, malformed and
// oversized requests, peers of another user and an unsafe folder; and what
// a running designer accepts.
#include "designer_fixture.h"

#include "designer/childframe.h"
#include "designer/mainframe.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "designer/handover.h"
#include "designer/mainframe.h"
#include "report/reportview.h"
#include "support/pg_cluster.h"
#include "ui/framework/wndclass.h"

using namespace designertest;

namespace {

// A window that hands the server's requests to a handler.
struct Receiver {
    explicit Receiver(handover::Server& server) : server(server)
    {
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = "HandOverReceiver";
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
        window = CreateWindowExA(0, "HandOverReceiver", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, this);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Receiver() { DestroyWindow(window); }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<Receiver*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self && message == WM_APP + 1) {
            self->server.HandlePending([self](handover::RequestKind kind, const std::string& text) {
                self->seen.push_back(std::to_string(kind) + ":" + text);
                return self->answer;
            });
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    handover::Server& server;
    HWND window = nullptr;
    std::vector<std::string> seen;
    uint32_t answer = handover::kAccepted;
};

// Sends raw bytes to a socket and reads the four-byte answer (-1: none).
int64_t RawRequest(const std::string& path, const std::string& bytes, bool closeEarly = false)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (closeEarly)
        shutdown(fd, SHUT_WR);
    unsigned char reply[4];
    size_t got = 0;
    while (got < 4) {
        const ssize_t n = recv(fd, reply + got, 4 - got, 0);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got < 4)
        return -1;
    return reply[0] | (reply[1] << 8) | (reply[2] << 16) | (static_cast<int64_t>(reply[3]) << 24);
}

std::string Request(uint32_t kind, const std::string& text, uint32_t length)
{
    std::string out(8, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((kind >> (8 * i)) & 0xFF);
        out[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return out + text;
}

// Runs the request on a thread while this thread pumps the messages.
template <typename F>
auto WhilePumping(F request)
{
    std::atomic<bool> done{false};
    decltype(request()) result{};
    std::thread sender([&] {
        result = request();
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    sender.join();
    return result;
}

}  // namespace

class HandOver : public DesignerTest {};

TEST_F(HandOver, TheFirstDesignerThatAcceptsTakesTheLine)
{
    handover::Server first, second;
    Receiver a(first), b(second);
    std::string error;
    ASSERT_TRUE(first.Start(a.window, WM_APP + 1, &error)) << error;
    // Both listen in the user's folder of mode 0700.
    struct stat st {};
    ASSERT_EQ(stat((dir + "/tavro-blankovar").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second server of this process would take the same name: move the
    // first aside under another one, as a second designer has.
    const std::string moved = dir + "/tavro-blankovar/1.sock";
    ASSERT_EQ(rename(first.Path().c_str(), moved.c_str()), 0);
    ASSERT_TRUE(second.Start(b.window, WM_APP + 1, &error)) << error;
    a.answer = 0;  // the first refuses, the second accepts
    uint32_t answer = 0;
    EXPECT_TRUE(WhilePumping([&] { return handover::SendToRunning(handover::kCommandLine, "/tcT01", &answer); }));
    EXPECT_EQ(answer, handover::kAccepted);
    EXPECT_EQ(a.seen, std::vector<std::string>{"1:/tcT01"});
    EXPECT_EQ(b.seen, std::vector<std::string>{"1:/tcT01"});
    // When the first accepts, the second never sees the line.
    a.answer = handover::kAccepted;
    EXPECT_TRUE(WhilePumping([&] { return handover::SendToRunning(handover::kCommandLine, "/tcT02", &answer); }));
    EXPECT_EQ(a.seen.size(), 2u);
    EXPECT_EQ(b.seen.size(), 1u);
    // Everyone refuses: false, and the caller starts on its own.
    a.answer = b.answer = 0;
    EXPECT_FALSE(WhilePumping([&] { return handover::SendToRunning(handover::kCommandLine, "/tcT03", &answer); }));
    EXPECT_EQ(answer, 0u);
    unlink(moved.c_str());
}

TEST_F(HandOver, StaleSocketsAreRemoved)
{
    std::string error;
    const std::string folder = handover::SocketFolder(&error);
    ASSERT_FALSE(folder.empty()) << error;
    // A socket whose designer ended without removing it.
    const std::string stale = folder + "/99999.sock";
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    uint32_t answer = 7;
    EXPECT_FALSE(handover::SendToRunning(handover::kCommandLine, "/tcT01", &answer));
    EXPECT_EQ(answer, 0u);
    EXPECT_NE(access(stale.c_str(), F_OK), 0);
}

TEST_F(HandOver, BadRequestsAreAnsweredZeroAndTheServerGoesOn)
{
    handover::Server server;
    Receiver receiver(server);
    std::string error;
    ASSERT_TRUE(server.Start(receiver.window, WM_APP + 1, &error)) << error;
    const std::string path = server.Path();
    const struct {
        const char* what;
        std::string bytes;
        bool closeEarly;
        int64_t answer;
    } cases[] = {
        {"a command line", Request(1, "/tcT01", 6), false, handover::kAccepted},
        {"an unknown kind", Request(9, "x", 1), false, 0},
        {"longer than the cap", Request(1, "", handover::kMaxRequest + 1), false, 0},
        {"shorter than it says", Request(1, "abc", 10), true, 0},
        {"a short header", std::string("\x01\x00", 2), true, 0},
        {"nothing", std::string(), true, 0},
        {"the new-window request", Request(2, "", 0), false, 0},
        {"the cap itself", Request(1, std::string(handover::kMaxRequest, 'x'), handover::kMaxRequest), false,
         handover::kAccepted},
    };
    for (const auto& c : cases) {
        receiver.answer = std::string(c.what) == "the new-window request" ? 0 : handover::kAccepted;
        const int64_t answer = WhilePumping([&] { return RawRequest(path, c.bytes, c.closeEarly); });
        EXPECT_EQ(answer, c.answer) << c.what;
    }
    // Only the well-formed ones reached the interface thread.
    ASSERT_EQ(receiver.seen.size(), 3u);
    EXPECT_EQ(receiver.seen[0], "1:/tcT01");
    EXPECT_EQ(receiver.seen[1], "2:");
}

TEST_F(HandOver, PeersOfAnotherUserAndUnsafeFoldersAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    // A runtime folder the other user may pass through.
    char base[] = "/tmp/tavro-handover.XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    chmod(base, 0711);
    setenv("XDG_RUNTIME_DIR", base, 1);
    handover::Server server;
    Receiver receiver(server);
    std::string error;
    ASSERT_TRUE(server.Start(receiver.window, WM_APP + 1, &error)) << error;
    // Opened up for the test only: the folder's mode keeps others out.
    const std::string folder = std::string(base) + "/tavro-blankovar";
    chmod(folder.c_str(), 0711);
    chmod(server.Path().c_str(), 0666);
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string path = server.Path();
    const int64_t answer = WhilePumping([&] {
        const pid_t child = fork();
        if (child == 0) {
            if (setuid(nobody->pw_uid) != 0)
                _exit(2);
            _exit(RawRequest(path, Request(1, "/tcT01", 6)) == 0 ? 0 : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        return static_cast<int64_t>(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    });
    EXPECT_EQ(answer, 0) << "the other user's request was not answered 0";
    EXPECT_TRUE(receiver.seen.empty());
    chmod(folder.c_str(), 0700);
    server.Stop();
    // A folder others may enter is not used.
    chmod(folder.c_str(), 0755);
    EXPECT_TRUE(handover::SocketFolder(&error).empty());
    EXPECT_NE(error.find("0700"), std::string::npos) << error;
    uint32_t sent = 0;
    EXPECT_FALSE(handover::SendToRunning(handover::kCommandLine, "/tcT01", &sent));
    rmdir(folder.c_str());
    rmdir(base);
}

// ---- what a running designer accepts ------------------------------------------

TEST_F(HandOver, ARunningDesignerTakesDocumentLinesOfItsConnection)
{
    const std::string connect = Database("designer_start");
    const std::string log = dir + "/receive.log";
    TestApp app;
    ASSERT_TRUE(Start(app, {"/c" + connect, "/e" + log}));
    const struct {
        std::string text;
        uint32_t answer;
    } cases[] = {
        {"/tcT01", handover::kAccepted},
        // The line as a second start sends it: an argument with blanks quoted.
        {JoinArguments({"/c" + connect, "/rcR01"}), handover::kAccepted},
        {"/tcT01 /pv /nout.htm", handover::kAccepted},
        {"/c[DSN=another] /tcT01", 0},
        // Unattended jobs would quit this designer: the caller runs them.
        {"/rcR01 /pr", 0},
        {"/rcR01 /xl", 0},
        {"/rcR01 /sh", 0},
        {"/rcR01 /nout.htm", 0},
        {"", 0},
        {"   ", 0},
        {"/pf" + dir + "/missing.txt", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app.ReceiveHandOver(handover::kCommandLine, c.text), c.answer) << c.text;
    // A new report window answers its window.
    const uint32_t window = app.ReceiveHandOver(handover::kNewReportWindow, "");
    EXPECT_NE(window, 0u);
    EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(window))));
    // The accepted template start opened its window.
    EXPECT_NE(app.MainFrame()->FindTemplateWindow("T01"), nullptr);
    // Through the socket, as another process sends it.
    uint32_t answer = 0;
    EXPECT_TRUE(WhilePumping([&] { return handover::SendToRunning(handover::kCommandLine, "/tcT05", &answer); }));
    EXPECT_EQ(answer, handover::kAccepted);
    EXPECT_STREQ(app.Switches().templateCode, "T05");
    app.ExitInstance();
}

TEST_F(HandOver, AnUnattendedDesignerRefusesEveryLine)
{
    const std::string connect = Database("designer_start");
    TestApp app;
    ASSERT_TRUE(Start(app, {"/c" + connect, "/sh"}));
    EXPECT_FALSE(IsWindowVisible(app.MainFrame()->GetSafeHwnd()));
    for (const char* text : {"/tcT01", "", "/rcR01 /pv"})
        EXPECT_EQ(app.ReceiveHandOver(handover::kCommandLine, text), 0u) << text;
    app.ExitInstance();
}

TEST_F(HandOver, LinkedReportsOpenWithTheirParametersUnread)
{
    const std::string connect = Database("designer_start");
    const std::string log = dir + "/linked.log";
    TestApp running;
    ASSERT_TRUE(Start(running, {"/c" + connect, "/e" + log}));
    // A parameter script with what would be switches in a command line.
    EXPECT_TRUE(OpenReportThroughHandler("R01", "a = '/tcX ] /pr'; b = 2"));
    EXPECT_STREQ(running.Switches().reportCode, "R01");
    EXPECT_STREQ(running.Switches().reportParameters, "a = '/tcX ] /pr'; b = 2");
    EXPECT_STREQ(running.Switches().templateCode, "");
    EXPECT_FALSE(running.Switches().print);
    // The report opened in a report window.
    ASSERT_NE(running.MainFrame()->ActiveDocument(), nullptr);
    EXPECT_FALSE(running.MainFrame()->ActiveDocument()->IsTemplateWindow());
    running.ExitInstance();
    // Without a designer no handler is installed.
    EXPECT_FALSE(OpenReportThroughHandler("R01", ""));
}
