/*
 * Starts programs and documents as child processes and collects their exit codes. A request's file
 * name is converted to a native path and looked up on PATH when bare; a program then gets its
 * parameters as split words, while an existing file that is not executable goes to xdg-open. The
 * returned pid ties the calls together: only one started with willWait may go to the wait, poll or
 * kill functions, because otherwise a background thread reaps it.
 */
#include "platform/kernel/shellexec.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"

extern char** environ;

// The word passed to add is valid only during that call. For example a "b c" "say ""hi""" yields
// a, then b c, then say "hi". An empty pair of quotes yields an empty word, and an unclosed quote
// runs to the end of the text.
void SplitCommandLine(const char* text, void (*add)(const char* word, void* user), void* user)
{
    const char* p = text ? text : "";
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            return;
        std::string word;
        bool quoted = false;
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"') {
                if (quoted && p[1] == '"') {
                    word += '"';
                    ++p;
                } else {
                    quoted = !quoted;
                }
            } else {
                word += *p;
            }
        }
        add(word.c_str(), user);
    }
}

namespace {

bool IsProgramFile(const std::string& path)
{
    struct stat info {};
    // Directories also carry execute permission, so the regular-file test keeps them out.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        // With /usr/bin:/bin the first colon is at 8, so /usr/bin/name is tried and the next
        // search starts at 9.
        const size_t end = folders.find(':', start);
        const std::string candidate =
            folders.substr(start, end == std::string::npos ? std::string::npos : end - start) + "/" + name;
        if (IsProgramFile(candidate))
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return std::string();
}

}  // namespace

std::string FindProgramOnPath(const char* name)
{
    if (!name || !*name)
        return std::string();
    const std::string file = PathToNative(name);
    if (file.find('/') != std::string::npos)
        return IsProgramFile(file) ? file : std::string();
    return FindOnPath(file.c_str());
}

int32_t ShellStartProcess(const CShellStart& start, bool willWait)
{
    const std::string verb = start.verb ? start.verb : "";
    if (!start.file || !*start.file) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::string file = PathToNative(start.file);
    // A bare name that is a program in the current directory wins over PATH; one found nowhere
    // stays as it is and may still be a document.
    if (file.find('/') == std::string::npos && !IsProgramFile(file)) {
        const std::string found = FindOnPath(file.c_str());
        if (!found.empty())
            file = found;
    }
    std::vector<std::string> words;
    if (!verb.empty() && verb != "open") {
        SetLastError(ERROR_NO_ASSOCIATION);
        return 0;
    }
    if (IsProgramFile(file)) {
        words.push_back(file);
        SplitCommandLine(
            start.parameters,
            [](const char* word, void* user) {
                static_cast<std::vector<std::string>*>(user)->push_back(Cp1251ToUtf8(word));
            },
            &words);
    } else {
        struct stat info {};
        if (stat(file.c_str(), &info) != 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        const std::string opener = FindOnPath("xdg-open");
        if (opener.empty()) {
            SetLastError(ERROR_NO_ASSOCIATION);
            return 0;
        }
        words = {opener, file};
    }
    // argv points into the strings of words, so words must not change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string folder = start.directory && *start.directory ? PathToNative(start.directory) : std::string();
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return 0;
    }
    // An ended child stays a zombie until someone waits for it.
    if (!willWait)
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return static_cast<int32_t>(pid);
}

int32_t ShellWaitProcess(int32_t pid)
{
    int status = 0;
    while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int32_t ShellPollProcess(int32_t pid)
{
    int status = 0;
    pid_t done;
    while ((done = waitpid(static_cast<pid_t>(pid), &status, WNOHANG)) < 0)
        if (errno != EINTR)
            return -1;
    // An exit status is at most 255, so it cannot be mistaken for STILL_ACTIVE.
    if (done == 0)
        return static_cast<int32_t>(STILL_ACTIVE);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ShellKillProcess(int32_t pid)
{
    // kill with 0 or a negative pid would signal whole process groups.
    if (pid <= 0)
        return;
    kill(static_cast<pid_t>(pid), SIGKILL);
    ShellWaitProcess(pid);
}
