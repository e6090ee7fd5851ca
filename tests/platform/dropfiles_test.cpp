// Dropped file lists: the DROPFILES block read with DragQueryFileA, blocks
// that lie about their layout, and the file URI lists of the display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/globalmem.h"
#include "platform/window/dropfiles.h"

namespace {

// Checks a dropped file list in both its forms, the DROPFILES memory block and the text list of
// file URIs. Well-formed blocks come from MakeDropFilesBlock; RawBlock wraps hand-made bytes, so
// that damaged layouts can be read too. Query fetches one path using the length the call returned,
// and each test frees the blocks it obtained.
std::string Query(HDROP drop, UINT index)
{
    char path[512] = {};
    const UINT n = DragQueryFileA(drop, index, path, sizeof path);
    return std::string(path, n);
}

// Copies the bytes as they are and adds no terminator, so a list that lacks one stays that way.
// The caller owns the block and frees it with GlobalFree.
HGLOBAL RawBlock(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

TEST(DropFiles, TheBlockHoldsThePathsInOrder)
{
    const std::vector<std::string> paths = {"/tmp/Счёт 5.txt", "/home/a/b", "/x"};
    HGLOBAL block = MakeDropFilesBlock(paths);
    ASSERT_NE(block, nullptr);
    // The index 0xFFFFFFFF asks for the number of paths. With an ordinary index and no buffer, the
    // call returns the path's length in bytes without its terminator.
    EXPECT_EQ(DragQueryFileA(block, 0xFFFFFFFFu, nullptr, 0), 3u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(Query(block, i), paths[i]);
        EXPECT_EQ(DragQueryFileA(block, i, nullptr, 0), paths[i].size());
    }
    EXPECT_EQ(DragQueryFileA(block, 3, nullptr, 0), 0u);
    // A small buffer takes what fits with its terminator.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(DragQueryFileA(block, 1, small, sizeof small), 4u);
    EXPECT_STREQ(small, "/hom");
    GlobalFree(block);
}

TEST(DropFiles, AMalformedBlockIsReadOnlyWithinItself)
{
    DROPFILES header{};
    // pFiles is the offset from the block's start to the first path, here directly behind the
    // header.
    header.pFiles = sizeof header;
    std::string head(reinterpret_cast<const char*>(&header), sizeof header);
    DROPFILES far = header;
    far.pFiles = 4000;
    std::string farHead(reinterpret_cast<const char*>(&far), sizeof far);
    DROPFILES wide = header;
    wide.fWide = TRUE;
    std::string wideHead(reinterpret_cast<const char*>(&wide), sizeof wide);
    struct Case {
        const char* what;
        std::string bytes;
        UINT count;
    };
    // The explicit lengths keep the NULs inside the strings. A path counts only once its
    // terminator is found: "/a\0/bc" holds one, while "/a\0/b\0" holds two although the extra NUL
    // that closes the list is absent.
    const Case cases[] = {
        {"shorter than its header", std::string("\x14\x00\x00", 3), 0},
        {"paths beyond the block", farHead + std::string("/a\0\0", 4), 0},
        {"the last path without terminator", head + std::string("/a\0/bc", 6), 1},
        {"no list terminator", head + std::string("/a\0/b\0", 6), 2},
        {"UTF-16 paths", wideHead + std::string("/\0a\0\0\0\0\0", 8), 1},
        {"UTF-16 cut in a unit", wideHead + std::string("/\0a", 3), 0},
    };
    for (const Case& c : cases) {
        HGLOBAL block = RawBlock(c.bytes);
        EXPECT_EQ(DragQueryFileA(block, 0xFFFFFFFFu, nullptr, 0), c.count) << c.what;
        if (c.count > 0) {
            EXPECT_EQ(Query(block, 0), "/a") << c.what;
        }
        GlobalFree(block);
    }
    EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST(DropFiles, UriListsBothWays)
{
    const std::vector<std::string> paths = {"/tmp/Счёт 5%.txt", "/a/b"};
    const std::string list = UriListOfPaths(paths);
    // Bytes outside plain ASCII are escaped one by one, the space becomes %20 and the percent sign
    // %25, while slashes stay. Every entry, the last included, ends with CR LF.
    EXPECT_EQ(list, "file:///tmp/%D0%A1%D1%87%D1%91%D1%82%205%25.txt\r\nfile:///a/b\r\n");
    EXPECT_EQ(PathsOfUriList(list), paths);
    // Comments, other schemes and hosts, bad escapes and NULs are skipped;
    // "localhost" and bare line feeds are taken.
    const std::string mixed = "# from a file manager\nhttp://example.org/a\nfile://server/share/x\n"
                              "file:///bad%zz\nfile:///nul%00x\nfile://localhost/etc/hosts\nfile:///tmp/a%20b";
    // The last entry has no line end and is still taken, with %20 turned back into a space.
    EXPECT_EQ(PathsOfUriList(mixed), (std::vector<std::string>{"/etc/hosts", "/tmp/a b"}));
    EXPECT_TRUE(PathsOfUriList("").empty());
}

}  // namespace
