// File mappings on real files: views share the file's bytes, the mapping
// grows the file, and bad offsets, sizes and addresses fail with their codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/filemap.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, removed with its contents afterwards, so every file opened
// here starts out new and empty.
class FileMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/filemap_testXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // OPEN_ALWAYS creates the file on first use, with length 0, so any size seen later comes from
    // the mapping.
    HANDLE Open(const char* name, DWORD access)
    {
        return CreateFileA((m_dir + "/" + name).c_str(), access, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }

    std::string m_dir;
};

}  // namespace

TEST_F(FileMapTest, ViewsShareTheFileAndOutliveTheMapping)
{
    // Counted before anything is opened; the equal count at the end shows that neither the view
    // nor the mapping kept a handle.
    size_t handles = OpenHandleCount();
    HANDLE file = Open("m.bin", GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const DWORD size = 3 * kAllocationGranularity;
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(fs::file_size(m_dir + "/m.bin"), size) << "the mapping extends the file";
    // The view starts one granule into a mapping of three. Size 0 means up to the end, so it
    // covers two granules.
    auto* second = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, kAllocationGranularity, 0));
    ASSERT_NE(second, nullptr);
    // Only the mapping's handle goes away here. The view stays usable until UnmapViewOfFile, as
    // the accesses below show.
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_EQ(second[0], 0) << "new bytes read as zero";
    std::memcpy(second + 10, "view", 4);
    EXPECT_EQ(second[2 * kAllocationGranularity - 1], 0) << "a view of size 0 reaches the mapping's end";
    EXPECT_TRUE(FlushViewOfFile(second, 0));

    char read[4] = {};
    DWORD n = 0;
    // Offset 10 in the view is one granule plus 10 in the file.
    SetFilePointer(file, static_cast<LONG>(kAllocationGranularity + 10), nullptr, FILE_BEGIN);
    ASSERT_TRUE(ReadFile(file, read, 4, &n, nullptr));
    EXPECT_EQ(std::string(read, n), "view") << "what the view holds is the file's";
    EXPECT_TRUE(UnmapViewOfFile(second));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(OpenHandleCount(), handles);
}

// Each refused call is followed at once by its last-error check, before another call can replace
// the code.
TEST_F(FileMapTest, BadRequestsFailWithTheirCodes)
{
    HANDLE file = Open("b.bin", GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The file is still empty, so size 0, meaning the file's own size, would give an empty
    // mapping. This has to come before the mapping that grows the file.
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID)) << "an empty file with size 0";
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 100, "Global\\name"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 100, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "read-only cannot grow the file";

    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 2 * kAllocationGranularity, nullptr);
    ASSERT_NE(mapping, nullptr);
    // The offsets are measured against a mapping of two granules. 4096 is not a multiple of the
    // granularity, two granules is the very end and leaves nothing to map, and the last case asks
    // for one byte too many.
    struct {
        DWORD offset;
        SIZE_T bytes;
        DWORD error;
    } cases[] = {
        {4096, 0, ERROR_MAPPED_ALIGNMENT},
        {2 * kAllocationGranularity, 0, ERROR_ACCESS_DENIED},
        {kAllocationGranularity, kAllocationGranularity + 1, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, c.offset, c.bytes), nullptr) << c.offset;
        EXPECT_EQ(GetLastError(), c.error) << c.offset;
    }
    // An address that no view starts at, here a local variable, is refused.
    char local = 0;
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(CloseHandle(mapping));
    // Without a file behind it, a mapping is refused as well.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr), nullptr);
    EXPECT_TRUE(CloseHandle(file));
}
