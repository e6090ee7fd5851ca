/*
 * Runs a shell command and collects its standard output, through a replaceable runner or, when
 * none is set, through popen. The runner is one atomic pointer for the whole process, so a change
 * applies to later commands of every thread.
 */
#include "support/shell_command.h"

#include <atomic>
#include <cstdio>

namespace testsupport {

namespace {

std::atomic<ShellRunner> g_runner{nullptr};

int ReadThroughPipe(const std::string& command, std::string& out)
{
    out.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n = 0;
    // Reads to end of file before pclose waits, so the command can finish writing; bytes are kept
    // as they come, zeros included.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    return pclose(pipe);
}

}  // namespace

void SetShellRunner(ShellRunner runner)
{
    g_runner.store(runner);
}

int RunShell(const std::string& command, std::string& out)
{
    const ShellRunner runner = g_runner.load();
    return runner ? runner(command, out) : ReadThroughPipe(command, out);
}

std::string ShellQuoted(const std::string& text)
{
    std::string q = "'";
    // An apostrophe closes the quotes, adds an escaped one and reopens them: it's becomes
    // 'it'\''s'.
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace testsupport
