/*
 * Starts the mail servers of the tests as child processes and gives access to what they recorded.
 * Child carries them all: it starts a program with pipes on its standard input and output, and
 * closing the input is the first request to end. The SMTP server and the scripted peer report
 * their ports in a first line of output, then leave files in a temporary folder. Dovecot is
 * instead told its ports in a configuration file and tried by connecting. TestCertificates
 * supplies the key and certificate that the SMTP and POP3 servers share.
 */
#include "support/mail_servers.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <netinet/in.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/python_peer.h"
#include "support/pg_cluster.h"
#include "support/shell_command.h"
#include "support/test_server.h"

namespace mailtest {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::FreePort;

// Declared noreturn so that a function such as Port may end with it and return nothing.
[[noreturn]] void Abort(const std::string& what)
{
    std::fprintf(stderr, "mail test servers: %s\n", what.c_str());
    std::abort();
}

// Through the support's shell runner, as the other servers' commands run
// (a benchmark's runner keeps their peak memory apart).
void Run(const std::string& command)
{
    std::string output;
    if (testsupport::RunShell(command, output) != 0)
        Abort("failed: " + command);
}

// True when something takes a TCP connection on the loopback port; the connection is closed again
// at once, with nothing sent.
bool Accepts(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// Waits until the condition holds, looking every 10 ms, at most timeoutMs.
template <class Condition>
bool WaitUntil(Condition condition, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so it gets a look even with a timeout of 0.
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

// An unreadable file gives an empty text, the same as an empty file, so callers can poll a log
// that does not exist yet.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// --- child processes ---

Child::~Child()
{
    Stop();
}

// A true result only says that the fork worked: a program that cannot be executed ends with 127
// and shows later as a missing line or a closed port. The error stream stays the test's own.
bool Child::Start(const std::vector<std::string>& argv)
{
    int in[2], out[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile: a copy of in[1] held
    // elsewhere would keep this child from seeing the end of its input. dup2 does not pass the
    // flag on, so descriptors 0 and 1 stay open in the program.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return false;
    m_pid = fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    return true;
}

// Returns one line without its newline and keeps what came after it: from "ports 2525\nab" it
// gives "ports 2525" and holds "ab" for the next call. An empty result can mean a timeout, the end
// of the output or an empty line.
std::string Child::ReadLine(int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            return line;
        }
        // The deadline covers the whole line, not each read: with 20000 ms, a piece without a
        // newline after 5000 ms leaves 15000 ms for the rest.
        const int left =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        pollfd p{m_out, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            return {};
        char buffer[512];
        const ssize_t n = read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

// Ends the child in steps: its input is closed, it has 2 s to leave by itself, then SIGTERM
// follows and the wait has no limit. The output pipe stays open until the process is gone, so its
// last writes do not meet a closed pipe. The fields go back to -1, which makes a second call do
// nothing.
void Child::Stop()
{
    if (m_in >= 0)
        close(m_in);
    m_in = -1;
    if (m_pid > 0) {
        int status = 0;
        const bool ended = WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, 2000);
        if (!ended) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, &status, 0);
        }
    }
    m_pid = -1;
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
}

// --- certificates ---

const Certificates& TestCertificates()
{
    static Certificates certificates;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string dir = testsupport::TempDir();
        chmod(dir.c_str(), 0755);
        // The keys get no passphrase (-nodes), because the servers start with nobody there to type
        // one.
        const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        Run("cd " + dir + " && openssl req -x509 " + key +
            " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Tavro test CA' 2>/dev/null && openssl req " + key +
            " -keyout server.key -out server.csr -subj /CN=127.0.0.1 2>/dev/null && printf "
            "'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > san.ext && openssl x509 -req -in server.csr -CA ca.pem "
            "-CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile san.ext 2>/dev/null && chmod 644 *");
        certificates.caFile = dir + "/ca.pem";
        certificates.certFile = dir + "/server.pem";
        certificates.keyFile = dir + "/server.key";
    });
    return certificates;
}

// --- aiosmtpd ---

SmtpServer::SmtpServer()
{
    m_outDir = testsupport::TempDir();
    const Certificates& c = TestCertificates();
    if (!m_child.Start({python_peer::Interpreter(), testsupport::SupportScript("smtp_server.py"), m_outDir, c.certFile,
                        c.keyFile, kUser, kPassword}))
        Abort("cannot start aiosmtpd");
    // A timeout gives an empty line, so the word stays empty and the test below catches it
    // together with a script that died early.
    std::istringstream line(m_child.ReadLine(20000));
    std::string word;
    line >> word >> plainPort >> plainOnlyPort >> startTlsPort >> smtpsPort;
    if (word != "ports" || smtpsPort == 0)
        Abort("aiosmtpd did not start");
}

bool SmtpServer::Message(int n, Received& out, int timeoutMs) const
{
    char name[16];
    std::snprintf(name, sizeof name, "/%03d", n);
    const std::string base = m_outDir + name;
    if (!WaitUntil([&] { return fs::exists(base + ".json"); }, timeoutMs))
        return false;
    out.json = ReadFile(base + ".json");
    out.content = ReadFile(base + ".eml");
    return true;
}

int SmtpServer::MessageCount() const
{
    int n = 0;
    for (const auto& entry : fs::directory_iterator(m_outDir))
        n += entry.path().extension() == ".json";
    return n;
}

// --- the scripted peer ---

MailPeer::MailPeer(const std::vector<std::string>& modes) : m_modes(modes)
{
    m_dir = testsupport::TempDir();
    std::vector<std::string> argv = {python_peer::Interpreter(), testsupport::SupportScript("mail_peer.py"), m_dir};
    // The ports must come back in the order of these modes, since Port pairs m_modes[i] with
    // m_ports[i].
    argv.insert(argv.end(), modes.begin(), modes.end());
    if (!m_child.Start(argv))
        Abort("cannot start the mail peer");
    std::istringstream line(m_child.ReadLine(20000));
    std::string word;
    line >> word;
    int port = 0;
    while (line >> port)
        m_ports.push_back(port);
    if (word != "ports" || m_ports.size() != modes.size())
        Abort("the mail peer did not start");
}

int MailPeer::Port(const std::string& mode) const
{
    for (size_t i = 0; i < m_modes.size(); ++i)
        if (m_modes[i] == mode)
            return m_ports[i];
    Abort("no peer port for " + mode);
}

// Reads the log anew at each call, so the result is what the peer has written so far; a mode
// without a log gives no lines.
std::vector<std::string> MailPeer::Lines(const std::string& mode) const
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(m_dir + "/" + mode + ".log"));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// --- dovecot ---

Pop3Server::Pop3Server()
{
    m_dir = testsupport::TempDir();
    chmod(m_dir.c_str(), 0755);
    const Certificates& c = TestCertificates();
    // As root the login and internal processes run as Debian's dovecot
    // users and the mailbox belongs to "dovecot"; as anyone else every
    // process runs as that user.
    std::string loginUser = "dovenull";
    std::string internalUser = "dovecot";
    std::string internalGroup = "dovecot";
    m_uid = static_cast<int>(getuid());
    m_gid = static_cast<int>(getgid());
    if (geteuid() == 0) {
        const passwd* mailUser = getpwnam("dovecot");
        if (!mailUser)
            Abort("no dovecot user (is dovecot-core installed?)");
        m_uid = static_cast<int>(mailUser->pw_uid);
        m_gid = static_cast<int>(mailUser->pw_gid);
    } else {
        const passwd* self = getpwuid(geteuid());
        const group* own = getgrgid(getegid());
        loginUser = internalUser = self ? self->pw_name : "nobody";
        internalGroup = own ? own->gr_name : "nogroup";
    }
    const std::string home = m_dir + "/home/" + kUser;
    m_maildir = home + "/Maildir";
    for (const char* sub : {"new", "cur", "tmp"})
        fs::create_directories(m_maildir + "/" + sub);
    fs::create_directories(m_dir + "/run");
    std::ofstream(m_dir + "/passwd") << kUser << ":{PLAIN}" << kPassword << "\n";
    // root created these folders, but the mail processes work under m_uid and have to write there.
    if (geteuid() == 0)
        Run("chown -R " + std::to_string(m_uid) + ":" + std::to_string(m_gid) + " " + m_dir + "/home");
    // A port found free may be taken by another program before dovecot
    // binds it: then it starts again on other ports.
    for (int attempt = 1;; ++attempt) {
        pop3Port = FreePort();
        pop3sPort = FreePort();
        if (StartOnPorts(c, loginUser, internalUser, internalGroup))
            return;
        const std::string log = Log();
        if (m_child.Pid() > 0)
            kill(m_child.Pid(), SIGTERM);
        m_child.Stop();
        // Only a taken port is worth another try, up to three attempts in all.
        if (attempt == 3 || log.find("Address already in use") == std::string::npos)
            Abort("dovecot did not start:\n" + log);
        // Left in place, this attempt's message would still be in the log when the next failure is
        // judged.
        std::remove((m_dir + "/dovecot.log").c_str());
    }
}

// Writes the configuration for the current ports and starts dovecot on it; false when the two
// ports do not both answer within 20 s. The static userdb gives each user m_uid and m_gid, which
// is why the mail files have to belong to them.
bool Pop3Server::StartOnPorts(const Certificates& c, const std::string& loginUser, const std::string& internalUser,
                              const std::string& internalGroup)
{
    std::ofstream conf(m_dir + "/dovecot.conf");
    conf << "base_dir = " << m_dir << "/run\nstate_dir = " << m_dir << "/run/state\n"
         << "instance_name = tavro-test-" << pop3Port << "\nlog_path = " << m_dir << "/dovecot.log\n"
         << "protocols = pop3\nlisten = 127.0.0.1\nssl = yes\n"
         << "ssl_cert = <" << c.certFile << "\nssl_key = <" << c.keyFile << "\n"
         << "ssl_dh = </usr/share/dovecot/dh.pem\n"
         << "disable_plaintext_auth = no\nauth_mechanisms = plain login\nauth_failure_delay = 0\n"
         << "default_internal_user = " << internalUser << "\ndefault_internal_group = " << internalGroup
         << "\ndefault_login_user = " << loginUser << "\n"
         << "first_valid_uid = 1\nmail_location = maildir:" << m_dir << "/home/%u/Maildir\n"
         << "pop3_logout_format = top=%t/%p, retr=%r/%b, del=%d/%m, size=%s\n"
         << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << m_dir << "/passwd\n}\n"
         << "userdb {\n  driver = static\n  args = uid=" << m_uid << " gid=" << m_gid << " home=" << m_dir
         << "/home/%u\n}\n"
         << "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    port = " << pop3Port
         << "\n  }\n  inet_listener pop3s {\n    port = " << pop3sPort << "\n    ssl = yes\n  }\n}\n";
    // Closing flushes the text to the file before dovecot reads it. With -F dovecot stays in the
    // foreground, so the child's pid is the server's and SIGTERM reaches it.
    conf.close();
    if (!m_child.Start({"/usr/sbin/dovecot", "-F", "-c", m_dir + "/dovecot.conf"}))
        Abort("cannot start dovecot");
    return WaitUntil([&] { return Accepts(pop3Port) && Accepts(pop3sPort); }, 20000);
}

Pop3Server::~Pop3Server()
{
    // dovecot stops on SIGTERM; its standard input means nothing to it.
    if (m_child.Pid() > 0)
        kill(m_child.Pid(), SIGTERM);
    m_child.Stop();
}

// The script gets the Maildir's path as the first line of its input and what to build after it.
// Files it makes as root are handed to the mail user afterwards, so that dovecot can open and move
// them.
void Pop3Server::BuildMaildir(const std::string& script, const std::string& what) const
{
    std::string output;
    if (!python_peer::Run(script, m_maildir + "\n" + what, output))
        Abort("building the Maildir failed: " + output);
    if (geteuid() == 0)
        Run("chown -R " + std::to_string(m_uid) + ":" + std::to_string(m_gid) + " " + m_maildir);
}

// Counts both folders because a message moves from new to cur once it has been seen; tmp holds
// unfinished deliveries and is left out.
int Pop3Server::MessageCount() const
{
    int n = 0;
    for (const char* sub : {"/new", "/cur"})
        for (const auto& entry : fs::directory_iterator(m_maildir + sub))
            n += entry.is_regular_file();
    return n;
}

std::string Pop3Server::Log() const
{
    return ReadFile(m_dir + "/dovecot.log");
}

// Searches the whole log at each look, so text written before the call counts too.
bool Pop3Server::WaitForLog(const std::string& text, int timeoutMs) const
{
    return WaitUntil([&] { return Log().find(text) != std::string::npos; }, timeoutMs);
}

}  // namespace mailtest
