/*
 * Runs a child program for a network test and reads what it prints through a pipe. Start forks the
 * child with its stdout on the pipe and its stderr in a temporary file, then waits for the port
 * line; ReadAvailable cuts the incoming bytes into m_lines, from which Start and Lines take them.
 * Stop ends the child and resets that state, and Start calls it first, so one object can run
 * several servers in turn. The free functions run shell commands and have openssl make
 * certificates, which PrepareTestStores copies into a test's own folder.
 */
#include "support/test_server.h"

#include "support/pg_cluster.h"
#include "support/shell_command.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// Deadlines use the steady clock, so setting the system time during a test neither shortens nor
// stretches a wait.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 here, which lets the kernel pick an unused one at bind; getsockname then
    // reads the choice back into the same structure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    if (s >= 0)
        close(s);
    if (!ok) {
        std::fprintf(stderr, "no free loopback port\n");
        std::abort();
    }
    return ntohs(a.sin_port);
}

std::string PythonInterpreter()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

std::string SupportScript(const std::string& name)
{
    return std::string(TAVRO_SOURCE_DIR) + "/tests/support/servers/" + name;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

// What a shell command writes to its standard output, and its exit status
// (-1 when it could not run or did not exit).
std::string ReadPipe(const std::string& command, int* exitStatus)
{
    std::string text;
    const int status = RunShell(command, text);
    *exitStatus = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

}  // namespace

int RunCommand(const std::string& command, std::string* output)
{
    int status = 0;
    std::string text = ReadPipe(command + " 2>&1", &status);
    if (output)
        *output = std::move(text);
    return status;
}

std::string CommandOutput(const std::string& command)
{
    int status = 0;
    return ReadPipe(command, &status);
}

bool MakeTestCertificates(const std::string& folder, std::string* error)
{
    const std::string w = folder + "/";
    // The cast is needed where u8 literals have the type char8_t. The bytes are UTF-8, which the
    // -utf8 option of the request below tells openssl to expect.
    const std::string cashier = reinterpret_cast<const char*>(u8"Кассир");
    // The order matters: the third command signs user.csr from the second with ca.pem and ca.key
    // from the first.
    const std::string commands[] = {
        "openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/C=RU/O=Test CA/CN=Test Root' -keyout " + w +
            "ca.key -out " + w + "ca.pem",
        "openssl req -newkey rsa:2048 -nodes -utf8 -subj '/C=RU/O=Shop, Ltd/CN=" + cashier + "' -keyout " + w +
            "user.key -out " + w + "user.csr",
        "openssl x509 -req -days 30 -in " + w + "user.csr -CA " + w + "ca.pem -CAkey " + w +
            "ca.key -set_serial 0x01A2 -out " + w + "user.pem",
    };
    for (const std::string& command : commands) {
        std::string output;
        if (RunCommand(command, &output) != 0) {
            if (error)
                *error = command + "\n" + output;
            return false;
        }
    }
    return true;
}

std::string SharedTestCertificates(std::string* error)
{
    // Both outcomes are remembered. A failed attempt leaves failure filled, so later calls return
    // the same reason at once instead of running openssl again.
    static std::string folder;
    static std::string failure;
    if (folder.empty() && failure.empty()) {
        const std::string made = TempDir();
        if (MakeTestCertificates(made, &failure))
            folder = made;
    }
    if (error)
        *error = failure;
    return folder;
}

bool PrepareTestStores(const std::string& folder, std::string* error)
{
    const std::string material = SharedTestCertificates(error);
    if (material.empty())
        return false;
    const std::string stores = folder + "/registry/certificates";
    const std::string command = "mkdir -p " + stores + "/MY " + stores + "/ROOT && cp " + material + "/*.pem " +
                                material + "/*.key " + folder + "/ && cat " + folder + "/user.pem " + folder +
                                "/user.key > " + stores + "/MY/user.pem && cp " + folder + "/ca.pem " + stores +
                                "/ROOT/";
    std::string output;
    if (RunCommand(command, &output) != 0) {
        if (error)
            *error = output;
        return false;
    }
    return true;
}

CScopedEnvironment::CScopedEnvironment(const char* name, const std::string& value) : m_name(name)
{
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    // m_hadOld tells a variable that was set but empty from one that was not set, so the
    // destructor can restore either state.
    if (const char* old = std::getenv(name)) {
        m_old = old;
        m_hadOld = true;
    }
    setenv(name, value.c_str(), 1);
}

CScopedEnvironment::~CScopedEnvironment()
{
    if (m_hadOld)
        setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

bool CTestServer::Start(const std::vector<std::string>& argv, std::string* error, int timeoutMs)
{
    Stop();
    int pipeFds[2];
    // With O_CLOEXEC both pipe ends close at exec; the copy that dup2 puts on descriptor 1 does
    // not carry the flag and stays open for the program.
    if (argv.empty() || pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    char errorPattern[] = "/tmp/tavro-server-err.XXXXXX";
    const int errorFd = mkstemp(errorPattern);
    m_errorFile = errorPattern;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, no death signal would come any more. The
        // changed parent pid shows this, and the child leaves by itself.
        if (getppid() != parent)
            _exit(1);
        dup2(pipeFds[1], 1);
        if (errorFd >= 0)
            dup2(errorFd, 2);
        // A process group of its own lets Stop signal the child together with the processes it has
        // started.
        setpgid(0, 0);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (errorFd >= 0)
        close(errorFd);
    // The parent gives up its write end; otherwise the pipe would never report end of file after
    // the child is gone.
    close(pipeFds[1]);
    m_pid = pid;
    m_out = pipeFds[0];
    const int64_t end = NowMs() + timeoutMs;
    while (NowMs() < end) {
        ReadAvailable(static_cast<int>(end - NowMs()));
        // The first line decides. "PORT 8080" gives 8080 from the text after its five-character
        // prefix, and the line is removed so that Lines does not return it. A different first line
        // counts as a failed start.
        if (!m_lines.empty()) {
            const std::string first = m_lines.front();
            m_lines.erase(m_lines.begin());
            if (first.rfind("PORT ", 0) == 0) {
                m_port = std::atoi(first.c_str() + 5);
                return true;
            }
            break;
        }
        int status = 0;
        // The child has ended and is reaped here. Clearing m_pid keeps Stop from signalling a pid
        // that the system may have given to another process.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
    }
    // The error file must be read before Stop, which deletes it.
    if (error)
        *error = "server did not start: " + ReadFileBytes(m_errorFile);
    Stop();
    return false;
}

bool CTestServer::StartScript(const std::string& script, const std::vector<std::string>& args, std::string* error)
{
    // The -u option turns off Python's output buffering; without it the port line could stay in
    // the script's buffer while Start waits.
    std::vector<std::string> argv = {PythonInterpreter(), "-u", SupportScript(script)};
    argv.insert(argv.end(), args.begin(), args.end());
    return Start(argv, error);
}

void CTestServer::ReadAvailable(int timeoutMs)
{
    if (m_out < 0)
        return;
    pollfd p{m_out, POLLIN, 0};
    if (poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs) <= 0)
        return;
    char buffer[4096];
    const ssize_t n = read(m_out, buffer, sizeof buffer);
    if (n <= 0)
        return;
    // A read can end in the middle of a line, so the unfinished tail waits in m_pending. If "PO"
    // and then "RT 80\r\nab" arrive, the line "PORT 80" is stored and "ab" is kept.
    m_pending.append(buffer, static_cast<size_t>(n));
    size_t end = 0;
    while ((end = m_pending.find('\n')) != std::string::npos) {
        std::string line = m_pending.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_lines.push_back(line);
        m_pending.erase(0, end + 1);
    }
}

// Returned lines stay in m_lines, so count is a total since the start and not a number of new
// lines. On a timeout the result can be shorter than count.
std::vector<std::string> CTestServer::Lines(size_t count, int timeoutMs)
{
    const int64_t end = NowMs() + timeoutMs;
    ReadAvailable(0);
    while (m_lines.size() < count && NowMs() < end)
        ReadAvailable(static_cast<int>(end - NowMs()));
    return m_lines;
}

void CTestServer::Stop()
{
    if (m_pid > 0) {
        // The group gets the signal first, then the child itself, in case it has not yet reached
        // setpgid and the group does not exist.
        kill(-m_pid, SIGTERM);
        kill(m_pid, SIGTERM);
        int status = 0;
        const int64_t end = NowMs() + 3000;
        // waitpid returns 0 while the child still runs. After three seconds SIGKILL follows, and
        // the blocking waitpid then reaps the child so that no zombie is left.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (NowMs() > end) {
                kill(-m_pid, SIGKILL);
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            usleep(2000);
        }
    }
    m_pid = -1;
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
    m_port = 0;
    m_pending.clear();
    m_lines.clear();
    if (!m_errorFile.empty())
        unlink(m_errorFile.c_str());
    m_errorFile.clear();
}

}  // namespace testsupport
