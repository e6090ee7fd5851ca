// Mail servers on loopback for the exchange tests, each started on free
// ports in a temporary folder of its own and stopped with the test:
// aiosmtpd (plain with LOGIN and PLAIN, plain with PLAIN only, STARTTLS and
// SMTPS), dovecot's POP3 server (plain with STLS, and POP3S) with a
// passwd-file user, a scripted peer for greetings, refusals and silences,
// and a test certificate authority made with openssl.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mailtest {

std::string ReadFile(const std::string& path);

// A child process with its standard input and output on pipes. Closing
// its input asks it to stop; the destructor waits for it (and ends it with
// SIGTERM when it does not stop).
class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Start(const std::vector<std::string>& argv);
    // The next line of its output, waiting at most timeoutMs; empty when none.
    std::string ReadLine(int timeoutMs);
    void Stop();
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;
};

// A certificate authority and a server certificate for 127.0.0.1 and
// localhost signed by it, made once per test program.
struct Certificates {
    std::string caFile;
    std::string certFile;
    std::string keyFile;
};
const Certificates& TestCertificates();

inline constexpr const char* kUser = "user";
inline constexpr const char* kPassword = "secret";

class SmtpServer {
public:
    SmtpServer();
    ~SmtpServer() = default;

    int plainPort = 0;      // AUTH LOGIN and PLAIN
    int plainOnlyPort = 0;  // AUTH PLAIN only
    int startTlsPort = 0;   // STARTTLS required before AUTH
    int smtpsPort = 0;      // TLS from the start

    struct Received {
        std::string json;     // {"from", "to", "mechanism", "login", "port"}
        std::string content;  // after the server's dot unstuffing
    };
    // The n-th message received (1-based), waiting for it at most timeoutMs.
    bool Message(int n, Received& out, int timeoutMs = 10000) const;
    int MessageCount() const;
    const std::string& OutDir() const { return m_outDir; }

private:
    Child m_child;
    std::string m_outDir;
};

// One process serving a port for each mode (servers/mail_peer.py lists
// them; "mode#2" is the same mode on a port of its own).
class MailPeer {
public:
    explicit MailPeer(const std::vector<std::string>& modes);
    int Port(const std::string& mode) const;
    // The lines received on a mode's port so far.
    std::vector<std::string> Lines(const std::string& mode) const;

private:
    Child m_child;
    std::string m_dir;
    std::vector<std::string> m_modes;
    std::vector<int> m_ports;
};

// dovecot's POP3 server with one passwd-file user (kUser, kPassword) whose
// Maildir the test fills (BuildMaildir) before it connects.
class Pop3Server {
public:
    Pop3Server();
    ~Pop3Server();
    Pop3Server(const Pop3Server&) = delete;
    Pop3Server& operator=(const Pop3Server&) = delete;

    int pop3Port = 0;   // plain, STLS offered
    int pop3sPort = 0;  // TLS from the start
    const std::string& Maildir() const { return m_maildir; }
    // Runs a Python script that adds messages with Python's mailbox module
    // (its argument: a file holding the Maildir's path and, on a second
    // line, what to add) and hands the files to the mail user.
    void BuildMaildir(const std::string& script, const std::string& what) const;
    // Messages left in the mailbox (new and cur).
    int MessageCount() const;
    // The server's log (logins and "retr=N/..., del=N/..." per session).
    std::string Log() const;
    // Waits until the log holds the text (sessions log when they end).
    bool WaitForLog(const std::string& text, int timeoutMs = 10000) const;

private:
    // Writes the configuration for pop3Port and pop3sPort and starts
    // dovecot; true once both ports accept.
    bool StartOnPorts(const Certificates& c, const std::string& loginUser, const std::string& internalUser,
                      const std::string& internalGroup);

    Child m_child;
    std::string m_dir;
    std::string m_maildir;
    int m_uid = 0;
    int m_gid = 0;
};

}  // namespace mailtest
