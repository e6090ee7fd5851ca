// Helpers of the service tests: the service program run as a child process
// in a folder of its own, its registry, its log file and loopback clients.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_server.h"

namespace servicetest {

// The build folder's program next to the test program's folder.
inline std::string ProgramPath(const char* name)
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "service" / name).string();
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A free loopback port (bound and released).
// The service-level lines of a log (they start with a Russian word or with
// "Tavro "), each with its line end: the workers' own lines start with
// their date and time, and a driver's text may go on over lines of its own.
inline std::string ServiceLines(const std::string& log)
{
    std::string kept;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && (static_cast<unsigned char>(line[0]) >= 0xC0 || line.rfind("Tavro ", 0) == 0))
            kept += line + "\n";
    return kept;
}

using testsupport::FreePort;

// A socket listening on the address (host order, INADDR_ANY or
// INADDR_LOOPBACK) at a free port, the port into *port; -1 on failure.
inline int ListeningSocket(uint32_t address, int* port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    socklen_t n = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 64) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        close(s);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return s;
}

// A child process with the given arguments, environment additions and
// working folder; standard error goes to dir/stderr.txt.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
          const std::vector<std::string>& env)
    {
        m_stderr = dir + "/stderr.txt";
        // Everything the child needs is built before fork: between fork and
        // exec only async-signal-safe calls run (other threads may hold locks).
        std::vector<std::string> strings = {program};
        strings.insert(strings.end(), args.begin(), args.end());
        std::vector<std::string> environment(env);
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& given : env)
                if (given.compare(0, name.size() + 1, name + "=") == 0)
                    replaced = true;
            if (!replaced)
                environment.push_back(entry);
        }
        std::vector<char*> argv, envp;
        for (std::string& a : strings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int fd = open(m_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_pid = fork();
        if (m_pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            if (fd >= 0) {
                dup2(fd, 2);
                dup2(fd, 1);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (fd >= 0)
            close(fd);
    }
    ~Child()
    {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Signal(int sig) { kill(m_pid, sig); }
    pid_t Pid() const { return m_pid; }
    // Waits for the exit (polling, bounded); the exit code, or -1 when it
    // did not end in time or ended by a signal.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!m_done) {
            int status = 0;
            const pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_done = true;
                m_status = status;
                m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_code;
    }
    std::string Stderr() const { return ReadFile(m_stderr); }
    // How the process ended (or that it has not) and the last lines of its
    // standard error, where a sanitizer's report or the dispatcher's
    // states are: for the message of a failed exit code or wait.
    std::string EndReport(size_t lines = 60) const
    {
        std::string report;
        if (!m_done)
            report = "the process " + std::to_string(m_pid) + " has not ended";
        else if (WIFSIGNALED(m_status))
            report = "the process ended by signal " + std::to_string(WTERMSIG(m_status));
        else
            report = "the process exited with " + std::to_string(m_code);
        const std::string text = Stderr();
        size_t from = text.size();
        for (size_t n = 0; from > 0 && n <= lines; --from)
            if (text[from - 1] == '\n')
                ++n;
        if (from > 0)
            ++from;  // after the line end that precedes the last lines
        report += "; its standard error";
        report += from > 0 ? " (the last " + std::to_string(lines) + " lines)" : std::string();
        report += text.empty() ? " is empty" : ":\n" + text.substr(from);
        return report;
    }

private:
    pid_t m_pid = -1;
    bool m_done = false;
    int m_code = -1;
    int m_status = 0;
    std::string m_stderr;
};

// Polls a file until it contains the text (bounded).
inline bool WaitForText(const std::string& path, const std::string& text,
                        std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ReadFile(path).find(text) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A blocking loopback client with a receive time limit, connected from the
// source address when one is given (127.0.0.2 and so on: loopback has them
// all).
class Client {
public:
    explicit Client(int port, const char* address = "127.0.0.1", const char* source = nullptr)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{10, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (source) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, source, &local.sin_addr);
            if (bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
                return;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address, &a.sin_addr);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool Connected() const { return m_connected; }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    bool Send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Exactly n bytes, or fewer when the peer closes or the time limit passes.
    std::string Receive(size_t n)
    {
        std::string out;
        while (out.size() < n) {
            char buf[65536];
            const ssize_t r = recv(m_fd, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r <= 0)
                break;
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }
    // True when the peer has closed the connection (reads until EOF, bounded).
    bool WaitClosed()
    {
        char buf[4096];
        for (;;) {
            const ssize_t r = recv(m_fd, buf, sizeof buf, 0);
            if (r == 0)
                return true;
            if (r < 0)
                return false;
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

}  // namespace servicetest
