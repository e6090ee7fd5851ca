// The executable's own file name.
#include "platform/kernel/fileapi.h"
#include "platform/kernel/winerror.h"
#include "platform/window/winuser.h"

#include <gtest/gtest.h>

#include <string>

TEST(ModuleFileName, IsTheRunningExecutableInTheFileFunctionsForm)
{
    char path[1024] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n, std::string(path).size());
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(std::string(path).find("platform_tests"), std::string::npos);
    // The name opens as a file through the file functions.
    EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);

    // A short buffer takes what fits and says so.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(path, 4));
    // Only the process's own module is known.
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1234), path, sizeof path), 0u);
}
