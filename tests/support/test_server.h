// Servers and peers that network tests start on loopback and stop again:
// a child program (usually one of the Python scripts in
// tests/support/servers/) that binds a free port and prints "PORT <n>" as
// its first line. The child is ended (SIGTERM, then SIGKILL) when the
// object goes away, and it ends by itself when the test program dies (its
// parent-death signal). A server that does not start fails the test with
// its output: tests never skip for want of one.
//
// Also: the paths of the support scripts and of Debian's Python, which has
// the Debian packages (python3-pyftpdlib) the servers use. Temporary
// folders come from TempDir (pg_cluster.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A loopback port where nothing listens at the moment of the call.
int FreePort();

class CTestServer {
public:
    CTestServer() = default;
    ~CTestServer() { Stop(); }
    CTestServer(const CTestServer&) = delete;
    CTestServer& operator=(const CTestServer&) = delete;

    // Starts the program and waits up to timeoutMs for its "PORT <n>" line;
    // false with error holding what the child wrote.
    bool Start(const std::vector<std::string>& argv, std::string* error, int timeoutMs = 15000);
    // A Python script of tests/support/servers with its arguments.
    bool StartScript(const std::string& script, const std::vector<std::string>& args, std::string* error);
    void Stop();
    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    // The lines the child wrote to stdout after the port line, read so far
    // (waits up to timeoutMs for at least count of them).
    std::vector<std::string> Lines(size_t count = 0, int timeoutMs = 5000);

private:
    void ReadAvailable(int timeoutMs);

    pid_t m_pid = -1;
    int m_out = -1;
    int m_port = 0;
    std::string m_pending;
    std::vector<std::string> m_lines;
    std::string m_errorFile;
};

// Sets an environment variable for a scope (TAVRO_REGISTRY_DIR pointed at
// a temporary folder, say) and puts the old value back.
class CScopedEnvironment {
public:
    CScopedEnvironment(const char* name, const std::string& value);
    ~CScopedEnvironment();
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_hadOld = false;
};

std::string PythonInterpreter();
std::string SupportScript(const std::string& name);
// Writes or reads a whole file (bytes as they are).
bool WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
// Runs a shell command; its exit code, with stdout (and stderr) in output.
int RunCommand(const std::string& command, std::string* output);
// The standard output of a shell command (stderr is left alone).
std::string CommandOutput(const std::string& command);
// Makes with the openssl program, in the folder: a certificate authority
// (ca.pem, ca.key; CN=Test Root, O=Test CA, C=RU) and a user certificate it
// issued (user.pem, user.key; CN=Кассир, O=Shop, Ltd, C=RU; serial 0x01A2),
// both valid for 30 days. False with the program's output in error.
bool MakeTestCertificates(const std::string& folder, std::string* error);
// The folder of such certificates made once for the test program (keys take
// a while); empty, with the reason in error, when they could not be made.
std::string SharedTestCertificates(std::string* error);
// Copies them into the folder and sets up certificate stores below
// folder/registry (point TAVRO_REGISTRY_DIR there): MY holds the user
// certificate with its key in one PEM file, ROOT the authority.
bool PrepareTestStores(const std::string& folder, std::string* error);

}  // namespace testsupport
