/*
 * Carries a request from a second process to a running designer over a Unix-domain socket and
 * brings back one 32-bit answer. SendToRunning tries the sockets in the user's folder one after
 * another. On the other side the Server's thread accepts a connection, checks it, stores the
 * request under m_lock and posts a window message; the window's thread then calls HandlePending,
 * which runs the handler and wakes the server thread to send the answer. Connections are served
 * one at a time, so a single set of request members is enough.
 */
#include "designer/handover.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace handover {

namespace {

void PutWord(char* out, uint32_t v)
{
    // The lowest byte goes first whatever the machine's own order: 123456, hex 1E240, is sent as
    // 40 E2 01 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetWord(const char* in)
{
    uint32_t v = 0;
    // The cast to unsigned char matters: a byte such as E2 would otherwise be extended with its
    // sign and overwrite the higher bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[i]);
    return v;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // send may take only a part, hence the loop. With MSG_NOSIGNAL a peer that has gone gives
        // an error here instead of a SIGPIPE, which by default ends the process.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes (false at the end of the stream, on an error
// or when the time-out of the socket passes).
bool ReadAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void SetTimeouts(int fd, int seconds)
{
    timeval t{};
    t.tv_sec = seconds;
    // The limits apply to each single recv or send call, not to a whole message.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

// The peer runs as this process's user.
bool PeerIsMe(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

bool FillAddress(const std::string& path, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    // The terminating zero has to fit too, as path.size() + 1 bytes are copied. Linux has 108
    // bytes here, so 107 characters is the longest path.
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The folder is the user's alone: a real folder (no link), owned by the
// user, with no access for others.
bool OwnFolder(const std::string& path, std::string* error)
{
    struct stat st {};
    // lstat looks at the name itself: a link to a folder is reported as a link and fails the
    // S_ISDIR test below.
    if (lstat(path.c_str(), &st) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // The mask keeps the bits of group and others: 0750 leaves 050 and is refused, 0700 leaves 0.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        *error = path + ": the folder is not this user's alone (a folder of mode 0700 is needed)";
        return false;
    }
    return true;
}

}  // namespace

std::string SocketFolder(std::string* error)
{
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && *runtime == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) {
        folder = std::string(runtime) + "/tavro-blankovar";
    } else {
        const char* temp = std::getenv("TMPDIR");
        // The temporary folder is shared between users, so the user's number in the name keeps
        // their socket folders apart.
        folder = std::string(temp && *temp == '/' ? temp : "/tmp") + "/tavro-blankovar-" + std::to_string(geteuid());
    }
    // A folder that exists already is no error, but it may belong to someone else, so OwnFolder
    // checks it in either case.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = folder + ": " + std::strerror(errno);
        return std::string();
    }
    return OwnFolder(folder, error) ? folder : std::string();
}

bool SendToRunning(RequestKind kind, const std::string& text, uint32_t* answer)
{
    *answer = 0;
    std::string error;
    const std::string folder = SocketFolder(&error);
    if (folder.empty() || text.size() > kMaxRequest)
        return false;
    std::vector<std::string> sockets;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The length test leaves out a file named just ".sock".
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0)
                sockets.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    // readdir promises no order. Sorting by name makes the order repeatable, though as text:
    // 1000.sock comes before 999.sock.
    std::sort(sockets.begin(), sockets.end());
    std::string request(8, '\0');
    PutWord(request.data(), kind);
    PutWord(request.data() + 4, static_cast<uint32_t>(text.size()));
    request += text;
    for (const std::string& path : sockets) {
        sockaddr_un address;
        if (!FillAddress(path, &address))
            continue;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // Nobody listens there any more: a designer that ended without
            // removing its socket.
            if (errno == ECONNREFUSED || errno == ENOENT)
                unlink(path.c_str());
            // Closed after the test of errno, which close itself could change.
            close(fd);
            continue;
        }
        SetTimeouts(fd, kAnswerSeconds);
        char reply[4];
        const bool answered =
            PeerIsMe(fd) && WriteAll(fd, request.data(), request.size()) && ReadAll(fd, reply, sizeof reply);
        close(fd);
        // A peer of another user, a broken connection or a time-out counts as no answer, and the
        // next socket is tried.
        if (!answered)
            continue;
        *answer = GetWord(reply);
        // The first designer that accepts takes it; the others never see it.
        if (kind != kCommandLine || *answer == kAccepted)
            return true;
    }
    // Other kinds have returned at their first reply, even a 0. Only a command line that nobody
    // accepted, or a request without a reply, gets here.
    return false;
}

bool Server::Start(HWND window, UINT message, std::string* error)
{
    // Ends an earlier run first: assigning to a std::thread that is still joinable would terminate
    // the program.
    Stop();
    const std::string folder = SocketFolder(error);
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + std::to_string(getpid()) + ".sock";
    sockaddr_un address;
    if (!FillAddress(path, &address)) {
        *error = path + ": the path is too long for a socket";
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // A socket left by an ended process of the same number.
    unlink(path.c_str());
    // m_listener is still -1 while these steps can fail, so a later Stop does nothing and the
    // cleanup has to be done here.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
        pipe2(m_wake, O_CLOEXEC) != 0) {
        *error = path + ": " + std::strerror(errno);
        close(fd);
        unlink(path.c_str());
        return false;
    }
    // bind creates the socket file with a mode that depends on the umask, so the mode is set
    // afterwards.
    chmod(path.c_str(), 0600);
    m_listener = fd;
    m_path = path;
    m_window = window;
    m_message = message;
    m_stopping = false;
    // Started last, because the thread reads the listener, the pipe, the window and the message
    // without taking the lock.
    m_thread = std::thread([this] { Listen(); });
    return true;
}

void Server::Stop()
{
    // A listener of -1 means not running, so Stop may be called twice or before Start, as the
    // destructor does for an unused Server.
    if (m_listener < 0)
        return;
    {
        // Set under the lock so that Serve cannot miss the wake-up between testing m_stopping and
        // going to sleep.
        std::lock_guard g(m_lock);
        m_stopping = true;
    }
    m_answered.notify_all();
    const char wake = 1;
    if (write(m_wake[1], &wake, 1) < 0) {
        // The loop also ends when the pipe is closed below.
    }
    // The thread has to be gone before the descriptors are closed: their numbers could be given to
    // other files while poll still uses them.
    if (m_thread.joinable())
        m_thread.join();
    close(m_listener);
    close(m_wake[0]);
    close(m_wake[1]);
    m_listener = -1;
    m_wake[0] = m_wake[1] = -1;
    unlink(m_path.c_str());
    m_path.clear();
}

void Server::Listen()
{
    for (;;) {
        // Waits for a connection and the wake pipe together; a plain accept would not notice Stop.
        pollfd waits[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents)
            return;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Serve(connection);
        close(connection);
    }
}

void Server::Serve(int connection)
{
    SetTimeouts(connection, kReadSeconds);
    char reply[4];
    // The reply starts as 0, so each check that fails below simply falls through to sending it.
    PutWord(reply, 0);
    char header[8];
    std::string text;
    bool valid = PeerIsMe(connection) && ReadAll(connection, header, sizeof header);
    if (valid) {
        const uint32_t kind = GetWord(header), length = GetWord(header + 4);
        // The length is checked before the text is resized, so a huge number in the header
        // reserves no memory.
        valid = (kind == kCommandLine || kind == kNewReportWindow) && length <= kMaxRequest;
        if (valid) {
            text.resize(length);
            valid = length == 0 || ReadAll(connection, text.data(), length);
        }
        if (valid) {
            std::unique_lock g(m_lock);
            m_kind = static_cast<RequestKind>(kind);
            m_text = std::move(text);
            m_pending = true;
            m_done = false;
            m_answer = 0;
            g.unlock();
            const bool posted = !m_stopping && PostMessageA(m_window, m_message, 0, 0);
            g.lock();
            // Waits only if the message was posted, as otherwise no HandlePending would follow.
            // The condition is tested before sleeping, so an answer given before the lock was
            // taken again is not missed.
            if (posted)
                m_answered.wait(g, [this] { return m_done || m_stopping; });
            if (m_done)
                PutWord(reply, m_answer);
            // A message that arrives after Stop ended the wait now finds nothing to handle.
            m_pending = false;
        }
    }
    WriteAll(connection, reply, sizeof reply);
}

void Server::HandlePending(const Handler& handler)
{
    RequestKind kind;
    std::string text;
    {
        std::lock_guard g(m_lock);
        // m_handling covers a handler that runs a message loop of its own: the same message
        // arriving inside it must not start the request twice.
        if (!m_pending || m_done || m_handling)
            return;
        m_handling = true;
        kind = m_kind;
        text = m_text;
    }
    // Runs without the lock, on copies of the request, so the handler may take its time or even
    // call Stop, which needs the same lock.
    const uint32_t answer = handler(kind, text);
    {
        std::lock_guard g(m_lock);
        m_handling = false;
        m_answer = answer;
        m_done = true;
    }
    m_answered.notify_all();
}

}  // namespace handover
