// Handing a command line to a designer that runs already, over Unix-domain
// sockets: each designer listens on a socket of its own in a folder of the
// user's (mode 0700, under XDG_RUNTIME_DIR, else a per-uid folder in the
// temporary folder); a second process tries them in turn and stops at the
// first that accepts.
//
// A request is its kind and its text (code page 1251), each length-prefixed
// in little-endian 32-bit words: kind, length, bytes. The answer, given
// once the designer's user-interface thread has handled the request, is one
// 32-bit word: kAccepted or 0 for a command line, the new view's id (0: none)
// for a new report window. A request longer than kMaxRequest, a short or
// malformed one, or one from a peer of another uid is answered 0 and closed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/window/winuser.h"

namespace handover {

enum RequestKind : uint32_t {
    kCommandLine = 1,
    kNewReportWindow = 2,
};

inline constexpr uint32_t kAccepted = 123456;
inline constexpr uint32_t kMaxRequest = 64 * 1024;
// How long a peer may take to send its request, and a sender waits for the
// answer (the running designer may be computing on its interface thread).
inline constexpr int kReadSeconds = 5;
inline constexpr int kAnswerSeconds = 60;

// The user's socket folder, made (mode 0700) when missing; empty, with the
// reason in *error, when it cannot be made or is not the user's alone.
std::string SocketFolder(std::string* error);

// Sends the request to each running designer in turn (stale sockets are
// removed) until one answers kAccepted; true then. *answer gets the last
// answer (0 when none came).
bool SendToRunning(RequestKind kind, const std::string& text, uint32_t* answer);

// The listening side of one designer.
class Server {
public:
    // Runs on the user-interface thread for each request.
    using Handler = std::function<uint32_t(RequestKind kind, const std::string& text)>;

    Server() = default;
    ~Server() { Stop(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on <folder>/<pid>.sock; each request is announced by posting
    // `message` to `window`, whose handler calls HandlePending. False (with
    // the reason) when the socket cannot be made.
    bool Start(HWND window, UINT message, std::string* error);
    // Stops listening, answers a request still waiting with 0 and removes
    // the socket.
    void Stop();
    // On the user-interface thread: the waiting request, if any, handled.
    void HandlePending(const Handler& handler);
    const std::string& Path() const { return m_path; }

private:
    void Listen();
    void Serve(int connection);

    int m_listener = -1;
    int m_wake[2] = {-1, -1};  // a pipe that ends the listening loop
    std::string m_path;
    HWND m_window = nullptr;
    UINT m_message = 0;
    std::thread m_thread;

    std::mutex m_lock;
    std::condition_variable m_answered;
    bool m_stopping = false;
    bool m_pending = false;
    bool m_done = false;
    bool m_handling = false;  // the interface thread runs the handler
    RequestKind m_kind = kCommandLine;
    std::string m_text;
    uint32_t m_answer = 0;
};

}  // namespace handover
