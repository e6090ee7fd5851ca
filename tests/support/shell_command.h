#pragma once
// Shell commands of the test support (starting servers, making
// certificates, reading a tool's output): /bin/sh -c COMMAND with its
// standard output read. A program may run them through a runner of its
// own: the benchmarks run them from a small process forked before they
// grow, so that a command's peak memory is its own.
#include <string>

namespace testsupport {

// Runs the command with its standard output read into out; the wait
// status as pclose gives it (-1 when the command could not run).
using ShellRunner = int (*)(const std::string& command, std::string& out);

// Null: popen in this process (the default).
void SetShellRunner(ShellRunner runner);
int RunShell(const std::string& command, std::string& out);

// The text as one word of a /bin/sh command, between apostrophes.
std::string ShellQuoted(const std::string& text);

}  // namespace testsupport
