#include "peer_launcher.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/shell_command.h"

extern char** environ;

namespace bench {
// Named, not anonymous: in a unity batch with a benchmark's own file these
// names must not meet that file's.
namespace launcher {

// A request is a list of texts, each its length (uint32) and bytes: the
// command, the output path, the folder, then the environment's entries;
// an empty list ends the launcher. A reply is the status (int32) and the
// peak in KiB (int64).
bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteText(int fd, const std::string& text)
{
    const auto size = static_cast<uint32_t>(text.size());
    return WriteAll(fd, &size, sizeof size) && WriteAll(fd, text.data(), text.size());
}

bool ReadTexts(int fd, std::vector<std::string>& texts)
{
    uint32_t count = 0;
    if (!ReadAll(fd, &count, sizeof count))
        return false;
    texts.assign(count, std::string());
    for (std::string& text : texts) {
        uint32_t size = 0;
        if (!ReadAll(fd, &size, sizeof size))
            return false;
        text.resize(size);
        if (size > 0 && !ReadAll(fd, text.data(), size))
            return false;
    }
    return true;
}

// Runs one request in a child of the launcher: status and peak.
LaunchedRun RunRequest(const std::vector<std::string>& texts)
{
    const pid_t child = fork();
    if (child < 0)
        return {};
    if (child == 0) {
        if (!texts[1].empty()) {
            const int out = open(texts[1].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || dup2(out, STDOUT_FILENO) < 0)
                _exit(127);
            close(out);
        }
        if (!texts[2].empty() && chdir(texts[2].c_str()) != 0)
            _exit(127);
        std::vector<char*> env;
        for (size_t i = 3; i < texts.size(); ++i)
            env.push_back(const_cast<char*>(texts[i].c_str()));
        env.push_back(nullptr);
        execle("/bin/sh", "sh", "-c", texts[0].c_str(), static_cast<char*>(nullptr), env.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return {};
    return {status, usage.ru_maxrss};
}

[[noreturn]] void Serve(int requests, int replies)
{
    std::vector<std::string> texts;
    while (ReadTexts(requests, texts) && texts.size() >= 3) {
        const LaunchedRun run = RunRequest(texts);
        const int32_t status = run.status;
        const int64_t peak = run.peakKb;
        if (!WriteAll(replies, &status, sizeof status) || !WriteAll(replies, &peak, sizeof peak))
            break;
    }
    _exit(0);
}

// Read by peak_memory.cpp's report, which may come after the launcher went.
long g_largestPeakKb = 0;

// The test support's shell commands (a database cluster started, say)
// run through the launcher too.
int RunShellThroughLauncher(const std::string& command, std::string& out)
{
    return LaunchReading(command, out).status;
}

class Launcher {
public:
    // Forked while static objects are made, before main: the program is
    // still small.
    Launcher()
    {
        int requests[2];
        int replies[2];
        if (pipe2(requests, O_CLOEXEC) != 0)
            return;
        if (pipe2(replies, O_CLOEXEC) != 0) {
            close(requests[0]);
            close(requests[1]);
            return;
        }
        std::fflush(nullptr);
        // Forked twice, the launcher is no child of this program: the peaks
        // of what it runs stay out of this program's RUSAGE_CHILDREN, which
        // then shows its other children alone.
        const pid_t pid = fork();
        if (pid == 0) {
            close(requests[1]);
            close(replies[0]);
            const pid_t launcher = fork();
            if (launcher == 0)
                Serve(requests[0], replies[1]);
            _exit(launcher < 0 ? 1 : 0);
        }
        close(requests[0]);
        close(replies[1]);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            close(requests[1]);
            close(replies[0]);
            return;
        }
        m_running = true;
        m_requests = requests[1];
        m_replies = replies[0];
        testsupport::SetShellRunner(RunShellThroughLauncher);
    }
    ~Launcher()
    {
        if (!m_running)
            return;
        // Commands run after this (a cluster stopped at exit) run from here.
        testsupport::SetShellRunner(nullptr);
        m_running = false;
        // The launcher ends when its requests end.
        close(m_requests);
        close(m_replies);
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    LaunchedRun Run(const std::string& command, const std::string& outputPath)
    {
        LaunchedRun run;
        if (!m_running) {
            // No launcher: run it from here (its peak then counts this
            // program's size at the fork, so none is given).
            run.status = outputPath.empty() ? std::system(command.c_str())
                                            : std::system((command + " > '" + outputPath + "'").c_str());
            return run;
        }
        std::vector<std::string> texts{command, outputPath};
        char folder[4096];
        texts.emplace_back(getcwd(folder, sizeof folder) ? folder : "");
        for (char** e = environ; e && *e; ++e)
            texts.emplace_back(*e);
        std::fflush(nullptr);  // what this program wrote comes before the command's output
        const auto count = static_cast<uint32_t>(texts.size());
        bool sent = WriteAll(m_requests, &count, sizeof count);
        for (size_t i = 0; sent && i < texts.size(); ++i)
            sent = WriteText(m_requests, texts[i]);
        int32_t status = -1;
        int64_t peak = 0;
        if (!sent || !ReadAll(m_replies, &status, sizeof status) || !ReadAll(m_replies, &peak, sizeof peak))
            return run;
        run.status = status;
        run.peakKb = static_cast<long>(peak);
        g_largestPeakKb = std::max(g_largestPeakKb, run.peakKb);
        return run;
    }

private:
    bool m_running = false;
    int m_requests = -1;
    int m_replies = -1;
};

Launcher g_launcher;

}  // namespace launcher

LaunchedRun Launch(const std::string& command, const std::string& outputPath)
{
    return launcher::g_launcher.Run(command, outputPath);
}

LaunchedRun LaunchReading(const std::string& command, std::string& out)
{
    out.clear();
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_output_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return {};
    const LaunchedRun run = Launch(command, path);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(fd);
    unlink(path.c_str());
    return run;
}

int System(const std::string& command)
{
    return Launch(command).status;
}

long LargestLaunchedPeakKb()
{
    return launcher::g_largestPeakKb;
}

}  // namespace bench
