// Starting another program the way the shell's "execute" does: a program
// file is run with its parameters (split into words as a command line is,
// double quotes grouping), a document is handed to the desktop's opener
// (xdg-open) for the default verb or "open". No shell reads the
// parameters. Paths are code page 1251 and may use '\'.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/windef.h"

#ifndef ERROR_NO_ASSOCIATION
#define ERROR_NO_ASSOCIATION 1155L
#endif

struct CShellStart {
    const char* file = nullptr;
    const char* parameters = nullptr;
    const char* directory = nullptr;  // null or empty: the current one
    const char* verb = nullptr;       // null or empty: the default action
};

// The started process's id, or 0 with the last error set
// (ERROR_FILE_NOT_FOUND, ERROR_NO_ASSOCIATION for a verb or document
// nothing can carry out). A process that is not waited for is reaped in
// the background.
int32_t ShellStartProcess(const CShellStart& start, bool willWait);
// The program file a name stands for: a path as it is, a bare name looked
// up on PATH; empty when there is no such program.
std::string FindProgramOnPath(const char* name);
// Waits for a process ShellStartProcess started for waiting: its exit code,
// or -1.
int32_t ShellWaitProcess(int32_t pid);
// Looks without waiting: STILL_ACTIVE (259) while a process started for
// waiting runs; once it ended, its exit code (-1 when a signal ended it)
// and the process is reaped.
int32_t ShellPollProcess(int32_t pid);
// Ends a process started for waiting (SIGKILL) and reaps it.
void ShellKillProcess(int32_t pid);

// The words of a command line: blanks separate, double quotes group, a
// doubled quote inside quotes is one quote.
void SplitCommandLine(const char* text, void (*add)(const char* word, void* user), void* user);
