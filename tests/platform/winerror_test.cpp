/*
 * Checks the translation of errno values to Win32 error codes, and the system message texts
 * fetched by code. The first test walks a table of pairs; the second calls FormatMessageA, where a
 * failure is a result of 0 with its reason in GetLastError, read before the next call can replace
 * it.
 */
#include <gtest/gtest.h>

#include "platform/kernel/winerror.h"

#include <cerrno>
#include <cstring>

TEST(WinError, ErrnoMapping)
{
    struct Case {
        int error;
        DWORD expected;
    } cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EBADF, ERROR_INVALID_HANDLE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EEXIST, ERROR_FILE_EXISTS},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENOSPC, ERROR_DISK_FULL},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EROFS, ERROR_WRITE_PROTECT},
        {EXDEV, ERROR_NOT_SAME_DEVICE},
        {EAGAIN, ERROR_LOCK_VIOLATION},
        {EPIPE, ERROR_BROKEN_PIPE},
        {ETIMEDOUT, ERROR_TIMEOUT},
        {EHOSTUNREACH, ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrnoToWin32Error(c.error), c.expected) << c.error;
}

TEST(WinError, SystemMessages)
{
    char buffer[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
                             0, buffer, sizeof buffer, nullptr);
    EXPECT_STREQ(buffer, "Не удается найти указанный файл.\r\n");
    // The count leaves out the terminating null but includes the closing line break.
    EXPECT_EQ(n, std::strlen(buffer));
    // Four bytes cannot hold the message, so the call must fail rather than return a shortened
    // text.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, 4, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 987654, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}
