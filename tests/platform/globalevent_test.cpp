// Events of the "Global\" namespace: another process opens, sets and waits
// for them; the name goes away with the last handle.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/kernel/globalevent.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/winerror.h"

namespace {

// A name of this test program's own, so that parallel runs do not meet.
std::u16string Name(const char* what)
{
    std::u16string name = u"Global\\TavroTest";
    for (const char c : std::to_string(getpid()) + what)
        name.push_back(static_cast<char16_t>(c));
    return name;
}

// Runs body in a child process; its exit code.
template <class Body>
int InChild(Body body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GlobalEvent, AnotherProcessOpensSetsAndWaits)
{
    const std::u16string name = Name("a");
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE again = CreateEventW(nullptr, FALSE, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);  // the first one's state and mode
    CloseHandle(again);

    // Anyone may open it.
    struct stat info = {};
    ASSERT_EQ(stat(("/dev/shm" + GlobalEventShmName(name.substr(7))).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);

    EXPECT_EQ(InChild([&] {
                  HANDLE e = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
                  return e && SetEvent(e) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ResetEvent(event);
    EXPECT_EQ(InChild([&] {
                  HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
                  return WaitForSingleObject(e, 0) == WAIT_TIMEOUT ? 0 : 1;
              }),
              0);

    // A wait that includes a process-local event still sees a set made
    // elsewhere, and a set that was reset at once still ends a wait on the
    // event alone.
    HANDLE local = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const pid_t setter = fork();
    if (setter == 0) {
        HANDLE e = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
        usleep(100000);
        SetEvent(e);
        usleep(300000);
        ResetEvent(e);
        usleep(100000);
        SetEvent(e);
        ResetEvent(e);
        _exit(0);
    }
    const HANDLE both[2] = {local, event};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(event, 1000), WAIT_OBJECT_0);  // still set
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);  // the pulse-like set
    waitpid(setter, nullptr, 0);
    CloseHandle(local);

    CloseHandle(event);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(GlobalEvent, AutoResetReleasesOneWait)
{
    const std::u16string name = Name("b");
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, name.c_str());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(InChild([&] {
                  HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
                  return WaitForSingleObject(e, 1000) == WAIT_OBJECT_0 ? 0 : 1;
              }),
              0);
    EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
    CloseHandle(event);
}

}  // namespace
