/*
 * Brings up a throw-away cupsd for one object and points the process's CUPS client at it. Start
 * builds a folder tree, writes the backend and both configuration files, forks the scheduler,
 * waits for its socket and only then creates the queues through Admin. Jobs pass from the
 * scheduler to the backend, which drops them in the folder that JobFiles and WaitForJobs look at.
 * The fields m_pid, m_socket and m_dir tell Stop what there is to undo, even after a Start that
 * failed halfway.
 */
#include "support/cups_server.h"

#include "support/xvfb.h"

#include <cups/cups.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace testsupport {

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";

// Closes the stream before testing it, so a write that fails only at the flush counts as a failure
// too. The mode is set explicitly because a new file's own mode depends on the umask.
bool WriteText(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    return f && chmod(path.c_str(), mode) == 0;
}

// Runs a command with its output discarded and gives its exit code, or -1 when the fork failed or
// a signal ended it. CUPS_SERVER is set in the child alone, so the parent's environment stays as
// it is. A program that cannot be executed shows as 127.
int Run(const std::vector<std::string>& argv, const std::string& server)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        setenv("CUPS_SERVER", server.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool CupsServer::Start()
{
    if (access(kCupsd, X_OK) != 0 || !OnPath("lpadmin")) {
        m_error = "cupsd or lpadmin is not installed (cups-daemon, cups-client)";
        return false;
    }
    char tmpl[] = "/tmp/cupstest-XXXXXX";
    if (!mkdtemp(tmpl)) {
        m_error = "no temporary folder";
        return false;
    }
    m_dir = tmpl;
    // mkdtemp opens the folder to its owner alone, but scheduler helpers that run as another user
    // must be able to pass through it.
    chmod(m_dir.c_str(), 0755);
    namespace fs = std::filesystem;
    for (const char* sub : {"spool", "cache", "state", "log", "ppd", "out", "bin", "bin/backend"})
        fs::create_directories(m_dir + "/" + sub);
    m_out = m_dir + "/out";
    // The backend may run as the print system's user, not the test's, and still has to create
    // files here.
    chmod(m_out.c_str(), 0777);
    chmod((m_dir + "/spool").c_str(), 0777);
    // ServerBin will be this bin folder, so the installed helpers are linked in next to the test's
    // own backend folder.
    for (const char* d : {"filter", "driver", "daemon", "cgi-bin", "monitor", "notifier"})
        symlink((std::string("/usr/lib/cups/") + d).c_str(), (m_dir + "/bin/" + d).c_str());
    // The backend copies the job into the folder of its URI, under a
    // hidden name first so that a reader never sees half a file.
    WriteText(m_dir + "/bin/backend/tofolder",
              "#!/bin/sh\n"
              "if [ $# -eq 0 ]; then echo 'direct tofolder \"Unknown\" \"Folder\"'; exit 0; fi\n"
              "dir=\"${DEVICE_URI#tofolder:}\"\n"
              "tmp=\"$dir/.job$1\"\n"
              "if [ -n \"$6\" ]; then cp \"$6\" \"$tmp\" || exit 1; else cat > \"$tmp\" || exit 1; fi\n"
              "chmod 644 \"$tmp\"\n"
              "mv \"$tmp\" \"$dir/job$(printf %06d $1).pdf\"\n",
              0755);
    m_socket = m_dir + "/cups.sock";
    WriteText(m_dir + "/cupsd.conf", "Listen " + m_socket +
                                         "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                         "</Policy>\n");
    std::string files = "ServerRoot " + m_dir + "\nServerBin " + m_dir + "/bin\nRequestRoot " + m_dir +
                        "/spool\nTempDir " + m_dir + "/spool\nCacheDir " + m_dir + "/cache\nStateDir " + m_dir +
                        "/state\nErrorLog " + m_dir + "/log/error_log\nAccessLog " + m_dir +
                        "/log/access_log\nPageLog " + m_dir + "/log/page_log\nSandboxing Relaxed\nFileDevice Yes\n";
    if (getuid() == 0)
        files += "SystemGroup root\n";
    WriteText(m_dir + "/cups-files.conf", files);
    m_pid = fork();
    if (m_pid < 0) {
        m_error = "fork failed";
        return false;
    }
    if (m_pid == 0) {
        // A process group of its own keeps a Ctrl-C at the terminal from reaching cupsd before
        // Stop does.
        setpgid(0, 0);
        freopen("/dev/null", "w", stdout);
        freopen((m_dir + "/log/cupsd.out").c_str(), "w", stderr);
        execl(kCupsd, kCupsd, "-f", "-c", (m_dir + "/cupsd.conf").c_str(), "-s", (m_dir + "/cups-files.conf").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    bool up = false;
    // Up to 100 looks 50 ms apart, about 5 s; the appearance of the socket's file is taken as the
    // sign of life.
    for (int i = 0; i < 100 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        up = access(m_socket.c_str(), F_OK) == 0;
    }
    if (!up) {
        m_error = "cupsd did not start (see " + m_dir + "/log)";
        Stop();
        return false;
    }
    // The variable serves programs started later, cupsSetServer the CUPS library inside this
    // process.
    setenv("CUPS_SERVER", m_socket.c_str(), 1);
    cupsSetServer(m_socket.c_str());
    // With no driver named, lpadmin makes a raw queue. The -E after -p enables the queue and lets
    // it accept jobs, so "offline" has to be disabled in a step of its own.
    if (!Admin({"lpadmin", "-p", "pdfq", "-v", "tofolder:" + m_out, "-D", "Test PDF queue", "-E"}) ||
        !Admin({"lpadmin", "-p", "offline", "-v", "tofolder:" + m_out, "-E"}) || !Admin({"cupsdisable", "offline"}) ||
        !Admin({"lpadmin", "-d", "pdfq"})) {
        m_error = "the test queues could not be set up";
        Stop();
        return false;
    }
    return true;
}

// Asks cupsd to end and gives it about 2 s (100 looks 20 ms apart) before SIGKILL. Each step
// checks its own field and resets it, so a second call, such as the destructor's after an explicit
// Stop, does nothing.
void CupsServer::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    if (!m_socket.empty()) {
        unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        m_dir.clear();
    }
    m_socket.clear();
}

bool CupsServer::Admin(const std::vector<std::string>& argv) const
{
    return Run(argv, m_socket) == 0;
}

bool CupsServer::AddCupsPdfQueue(const std::string& name)
{
    const std::string ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    if (access(ppd.c_str(), R_OK) != 0) {
        m_error = "the cups-pdf PPD is not installed (printer-driver-cups-pdf)";
        return false;
    }
    if (!Admin({"lpadmin", "-p", name, "-v", "tofolder:" + m_out, "-P", ppd, "-E"})) {
        m_error = "the queue " + name + " could not be set up";
        return false;
    }
    return true;
}

// Skips hidden names, which are jobs the backend is still copying. The job number is padded to six
// digits, so sorting by name sorts by job: job000009.pdf comes before job000010.pdf.
std::vector<std::string> CupsServer::JobFiles() const
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(m_out, ec)) {
        const std::string name = e.path().filename().string();
        if (!name.empty() && name[0] != '.')
            out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Looks at 0, 50, 100 ms and so on up to the timeout, so a timeoutMs of 0 still gets one look.
bool CupsServer::WaitForJobs(size_t n, int timeoutMs) const
{
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (JobFiles().size() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace testsupport
