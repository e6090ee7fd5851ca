// Cursor row store (memory block, then pages over a spill file) and the
// cursor blob file, on real temporary files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "core/cursor/rowstore.h"
#include "core/files/blobfile.h"
#include "support/pg_cluster.h"

namespace {

bool FileExists(const char* name)
{
    struct stat st;
    return stat(name, &st) == 0;
}

void PutRow(CursorRowStore& s, int32_t row, uint32_t value)
{
    uint8_t* p = s.GetRow(row, true);
    ASSERT_NE(p, nullptr) << row;
    std::memcpy(p, &value, 4);
}

uint32_t RowValue(CursorRowStore& s, int32_t row)
{
    uint8_t* p = s.GetRow(row, false);
    if (!p)
        return 0xDEADBEEF;
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A store of 8-byte rows whose page cache holds 100 * (limit / 100 + 1) rows.
void SmallPagedStore(CursorRowStore& s, int32_t limit)
{
    s.SetSpillMapping(false);
    s.SetRowSize(8);
    s.SetRowLimit(limit);
}

}  // namespace

TEST(CursorRowStore, StartsWithOneGrowthStep)
{
    CursorRowStore s;
    EXPECT_EQ(s.GetBlockSize(), 65536);
    EXPECT_EQ(s.GetGrowthShift(), 16);
    EXPECT_EQ(s.GetRowLimit(), 27000);
    EXPECT_FALSE(s.IsPaged());
    EXPECT_EQ(s.GetRow(0, true), nullptr) << "no row size yet";
}

TEST(CursorRowStore, RowSize100SwitchesAfterRow270000)
{
    CursorRowStore s;
    s.SetSpillMapping(false);
    s.SetRowSize(100);
    s.SetRowLimit(CursorRowStore::kMemoryBytes / 100);
    for (int32_t r : {0, 1, 123456, 270000})
        PutRow(s, r, static_cast<uint32_t>(r) + 7);
    EXPECT_FALSE(s.IsPaged());
    EXPECT_EQ(s.GetRowCount(), 270001);

    PutRow(s, 270001, 99);
    ASSERT_TRUE(s.IsPaged());
    EXPECT_EQ(s.GetRowsPerPage(), 40) << "pages of about 4 KiB";
    EXPECT_EQ(s.GetPageCount(), 6753) << "as many rows as the block held: 270,100 and a part page";
    EXPECT_EQ(s.GetBlockSize(), 0) << "the block is freed";
    for (int i = 0; i < s.GetPageCount(); ++i) {
        ASSERT_NE(s.GetPage(i), nullptr);
        EXPECT_EQ(s.GetPage(i)->firstRow, i * 40);
    }
    // The rows of the block moved into the pages.
    for (int32_t r : {0, 1, 123456, 270000})
        EXPECT_EQ(RowValue(s, r), static_cast<uint32_t>(r) + 7) << r;
    EXPECT_EQ(RowValue(s, 270001), 99u);
    EXPECT_EQ(RowValue(s, 17), 0u) << "untouched rows are zero";
}

TEST(CursorRowStore, BlockGrowsInRisingStepsUpTo16MB)
{
    CursorRowStore s;
    s.SetRowSize(1000);
    s.SetRowLimit(CursorRowStore::kMemoryBytes / 1000);
    struct {
        int32_t row;
        int64_t block;  // ((rows + 1) * 1000 >> shift) + 1 steps of the shift before the growth
        int32_t shift;  // after the growth
    } cases[] = {
        {0, 65536, 16},         // (2000 >> 16) + 1 = 1 step: fits the first block
        {64, 131072, 17},       // 66000 needs 2 steps of 64 KB
        {200, 262144, 18},      // 202000 >> 17 = 1, + 1 = 2 steps of 128 KB
        {300, 524288, 19},      // 302000 >> 18 = 1, 2 steps of 256 KB
        {1100, 1572864, 20},    // 1102000 >> 19 = 2, 3 steps of 512 KB
        {20000, 20971520, 21},  // 20002000 >> 20 = 19, 20 steps of 1 MB
        {20001, 20971520, 21},  // already large enough
    };
    for (const auto& c : cases) {
        ASSERT_NE(s.GetRow(c.row, true), nullptr) << c.row;
        EXPECT_EQ(s.GetBlockSize(), c.block) << c.row;
        EXPECT_EQ(s.GetGrowthShift(), c.shift) << c.row;
    }
    s.SetGrowthShift(24);
    ASSERT_NE(s.GetRow(26000, true), nullptr);
    EXPECT_EQ(s.GetGrowthShift(), 24) << "never above 24";
    EXPECT_EQ(s.GetBlockSize(), int64_t{2} << 24);

    s.ShrinkToFit();
    EXPECT_EQ(s.GetBlockSize(), int64_t{26002} * 1000);
    EXPECT_NE(s.GetRow(26000, false), nullptr);
}

TEST(CursorRowStore, PagesSpillAndReadBack)
{
    CursorRowStore s;
    SmallPagedStore(s, 999);  // 62 rows a page in 17 slots (1054 rows resident)
    const int32_t rows = 5000;
    for (int32_t r = 0; r < rows; ++r)
        PutRow(s, r, static_cast<uint32_t>(r * 3 + 1));
    ASSERT_TRUE(s.IsPaged());
    EXPECT_EQ(s.GetRowsPerPage(), 62);
    EXPECT_EQ(s.GetPageCount(), 17);
    EXPECT_GT(s.GetSpillHighWater(), 0);
    std::string spill = s.GetSpillFileName().GetText();
    EXPECT_FALSE(FileExists(spill.c_str())) << "the spill file has no name: it goes with its handle";
    for (int32_t r = rows - 1; r >= 0; --r)
        ASSERT_EQ(RowValue(s, r), static_cast<uint32_t>(r * 3 + 1)) << r;
    EXPECT_EQ(RowValue(s, 1000000), 0u) << "a page never written reads as zero";

    s.Reset(true);
    EXPECT_FALSE(s.IsPaged());
    EXPECT_EQ(s.GetBlockSize(), 65536);
}

// A row the block holds is found in line; rows past the count or past a
// limit lowered since take the full road (growing, or spilling).
TEST(CursorRowStore, HeldRowsStayTheBlocksAndALowerLimitStillSpills)
{
    CursorRowStore s;
    s.SetSpillMapping(false);
    s.SetRowSize(8);
    PutRow(s, 0, 11);
    const uint8_t* first = s.GetRow(0, false);
    EXPECT_EQ(s.GetRow(0, false), first) << "a held row is the same bytes";
    // Growing past the first block may move it: the rows come from the new one.
    PutRow(s, 20000, 22);
    EXPECT_EQ(RowValue(s, 0), 11u);
    EXPECT_EQ(RowValue(s, 20000), 22u);
    EXPECT_EQ(RowValue(s, 19999), 0u) << "a row never written reads as zero";
    EXPECT_FALSE(s.IsPaged());
    s.SetRowLimit(100);
    EXPECT_EQ(RowValue(s, 50), 0u) << "rows under the limit stay in the block";
    EXPECT_FALSE(s.IsPaged());
    RowValue(s, 20000);
    EXPECT_TRUE(s.IsPaged()) << "a row past the lowered limit spills the store";
    EXPECT_EQ(RowValue(s, 0), 11u);
}

TEST(CursorRowStore, WritingACleanResidentPageMarksItDirty)
{
    CursorRowStore s;
    SmallPagedStore(s, 999);
    for (int32_t r = 0; r < 3000; ++r)
        PutRow(s, r, 1);
    // Page row 0 in clean, then change it through a write access.
    ASSERT_EQ(RowValue(s, 0), 1u);
    const CursorPage* holder = nullptr;
    for (int i = 0; i < s.GetPageCount(); ++i)
        if (s.GetPage(i)->firstRow == 0)
            holder = s.GetPage(i);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->dirty, 0);
    PutRow(s, 0, 42);
    EXPECT_EQ(holder->dirty, 1);
    // Read enough other pages to evict every slot, then come back.
    for (int32_t r = 1000; r < 3000; r += 62)
        RowValue(s, r);
    EXPECT_EQ(RowValue(s, 0), 42u);
}

TEST(CursorRowStore, EvictsThePageUsedLeastRecently)
{
    CursorRowStore s;
    SmallPagedStore(s, 999);
    const int32_t perPage = 62;
    PutRow(s, 1000, 5);  // the switch: page i in slot i, the last page used last
    ASSERT_TRUE(s.IsPaged());
    EXPECT_EQ(s.GetOldestSlot(), 0);
    // Page 0 used again: page 1 is the next to go, and page 0 stays.
    PutRow(s, 0, 7);
    EXPECT_EQ(s.GetOldestSlot(), 1);
    PutRow(s, 17 * perPage, 9);  // a page not resident takes slot 1
    EXPECT_EQ(s.GetPage(1)->firstRow, 17 * perPage);
    EXPECT_EQ(s.GetPage(0)->firstRow, 0);
    // A walk over many pages, and back: every row kept its value.
    for (int32_t r = 0; r < 200 * perPage; r += perPage / 2)
        PutRow(s, r, static_cast<uint32_t>(r) + 11);
    for (int32_t r = 200 * perPage - perPage / 2; r >= 0; r -= perPage / 2)
        ASSERT_EQ(RowValue(s, r), static_cast<uint32_t>(r) + 11) << r;
    EXPECT_EQ(RowValue(s, 1000), 5u);
}

// Mapped: the block's rows move into the file, rows of later chunks map
// their chunk when first touched, rows never written read as zero, and a
// row's bytes stay where they are across the calls.
TEST(CursorRowStore, SpilledRowsLiveInTheMappedFile)
{
    CursorRowStore s;
    s.SetRowSize(12);
    s.SetRowLimit(999);
    s.SetMapChunkBytes(100000);  // 8333 rows a chunk, 131072 bytes apart
    for (int32_t r = 0; r < 1000; ++r)
        PutRow(s, r, static_cast<uint32_t>(r) + 5);
    EXPECT_FALSE(s.IsPaged());
    PutRow(s, 1000, 77);
    ASSERT_TRUE(s.IsMapped());
    EXPECT_EQ(s.GetBlockSize(), 0) << "the block is freed";
    EXPECT_EQ(s.GetRowsPerChunk(), 8333);
    uint8_t* first = s.GetRow(8332, true);
    PutRow(s, 8333, 9);    // first row of the second chunk
    PutRow(s, 50000, 11);  // a chunk far away; those between stay unmapped
    EXPECT_EQ(s.GetRow(8332, false), first);
    EXPECT_EQ(s.GetSpillHighWater(), int64_t{50000 / 8333} * 131072 + (50000 % 8333 + 1) * 12);
    for (int32_t r = 0; r < 1000; ++r)
        ASSERT_EQ(RowValue(s, r), static_cast<uint32_t>(r) + 5) << r;
    EXPECT_EQ(RowValue(s, 1000), 77u);
    EXPECT_EQ(RowValue(s, 8333), 9u);
    EXPECT_EQ(RowValue(s, 50000), 11u);
    for (int32_t r : {1001, 8331, 16666, 49999, 100000})
        EXPECT_EQ(RowValue(s, r), 0u) << r;
    s.Reset(true);
    EXPECT_FALSE(s.IsPaged());
    EXPECT_FALSE(s.IsMapped());
}

// Large chunks lie on 2 MB boundaries of the file, so that they may be
// mapped with big pages; rows read back what was written whichever chunk
// they fall in, also when read again and again in between.
TEST(CursorRowStore, LargeChunksLieOnBigPageBoundaries)
{
    CursorRowStore s;
    s.SetRowSize(1000);
    s.SetRowLimit(999);
    s.SetMapChunkBytes(34000000);  // 34,000 rows a chunk, 34 MiB apart
    for (int32_t r = 0; r <= 1000; ++r)
        PutRow(s, r, static_cast<uint32_t>(r) * 3);
    ASSERT_TRUE(s.IsMapped());
    EXPECT_EQ(s.GetRowsPerChunk(), 34000);
    PutRow(s, 34000, 17);  // first row of the second chunk
    EXPECT_EQ(s.GetSpillHighWater(), (int64_t{34} << 20) + 1000);
    PutRow(s, 33999, 16);
    EXPECT_EQ(RowValue(s, 34001), 0u);
    for (int32_t r : {1000, 33999, 34000, 0, 34000, 34000, 33999, 500})
        ASSERT_EQ(RowValue(s, r), r == 34000 ? 17u : r == 33999 ? 16u : static_cast<uint32_t>(r) * 3) << r;
    // Emptied, the store forgets the rows it mapped, the one read last too.
    s.Reset(true);
    s.SetRowSize(1000);
    EXPECT_EQ(RowValue(s, 500), 0u);
    EXPECT_FALSE(s.IsMapped());
}

// Without a spill file the store cannot map: it goes on in the page cache,
// which needs the file only once a page is evicted.
TEST(CursorRowStore, UnmappableSpillFallsBackToPages)
{
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    setenv("TMPDIR", "/nonexistent-folder-for-tests/", 1);
    CursorRowStore s;
    s.SetRowSize(8);
    s.SetRowLimit(999);
    for (int32_t r = 0; r <= 1000; ++r)
        PutRow(s, r, static_cast<uint32_t>(r));
    EXPECT_TRUE(s.IsPaged());
    EXPECT_FALSE(s.IsMapped());
    EXPECT_EQ(RowValue(s, 999), 999u);
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(CursorRowStore, SpillFileThatCannotBeCreatedFailsTheRow)
{
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    setenv("TMPDIR", "/nonexistent-folder-for-tests/", 1);
    CursorRowStore s;
    SmallPagedStore(s, 999);
    for (int32_t r = 0; r < 1000; ++r)
        PutRow(s, r, 1);
    // The pages hold rows: the first one evicted needs the spill file.
    EXPECT_EQ(s.GetRow(5000, true), nullptr);
    EXPECT_NE(s.GetLastSystemError(), 0u);
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_NE(s.GetRow(5000, true), nullptr) << "a later page-in may still succeed";
}

TEST(CursorBlobFile, AppendsAndReadsBack)
{
    CursorBlobFile f;
    CursorBlobRef ref;
    ref.length = 3;
    EXPECT_FALSE(f.Append(ref, "abc")) << "no file";
    ASSERT_TRUE(f.Open());
    std::string name = f.GetFileName().GetText();
    EXPECT_FALSE(FileExists(name.c_str())) << "no name: the file goes with its handle";

    CursorBlobRef empty;
    EXPECT_TRUE(f.Append(empty, "")) << "length 0 needs no file access";
    CursorBlobRef a{0, 1};  // an empty text: its terminating zero
    ASSERT_TRUE(f.Append(a, ""));
    CursorBlobRef b{0, 6};
    ASSERT_TRUE(f.Append(b, "hello"));
    EXPECT_EQ(a.offset, 0);
    EXPECT_EQ(b.offset, 1);
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    ASSERT_TRUE(f.Read(b, buffer));
    EXPECT_STREQ(buffer, "hello");
    ASSERT_TRUE(f.Read(a, buffer));
    EXPECT_EQ(buffer[0], 0);
    CursorBlobRef past{100, 4};
    EXPECT_FALSE(f.Read(past, buffer)) << "fewer bytes than asked";

    // The stored reference: 64-bit offset, low word first, then the length.
    CursorBlobRef big{0x0000000100000002LL, 7};
    uint8_t raw[12];
    std::memcpy(raw, &big, 12);
    const uint8_t expected[12] = {2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(std::memcmp(raw, expected, 12), 0);

    f.Close();
    EXPECT_FALSE(FileExists(name.c_str())) << "deleted on close";
}
