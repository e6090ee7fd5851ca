/*
 * Checks how node packets and file records are laid out in bytes, and the helpers that name, find,
 * move and delete node files. The packet tests serialize a packet, read single header fields at
 * their offsets, then shorten or damage the bytes and parse them again. The file tests do the same
 * through files in a temporary folder. Tests share no objects, but the save test changes the
 * process's time zone and, for a while, its clock.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/timeapi.h"
#include "service/nodes/filerecord.h"
#include "service/nodes/nodefiles.h"
#include "service/nodes/nodepacket.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

// Serialize with no buffer returns the size it needs, which sizes the string for the second call
// that writes.
std::string Bytes(const CTRMKPacket& packet)
{
    std::string out(static_cast<size_t>(packet.Serialize(nullptr, 0)), '\0');
    packet.Serialize(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

// No bounds check is made: offset + 4 must lie within the bytes.
int32_t At(const std::string& bytes, size_t offset)
{
    return ReadNodeInt(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

}  // namespace

// The code field starts at 12 and keeps at most 19 characters, so the zero that ends it falls on
// byte 31 at the latest. Three data bytes make the total 56 + 3 = 59.
TEST(NodePacket, EmptyPacketIsFiftySixBytesAndLongCodesAreCut)
{
    const std::string empty = Bytes(CTRMKPacket(kNodeNothingMore, "", 0, nullptr));
    ASSERT_EQ(empty.size(), 56u);
    EXPECT_EQ(empty.substr(0, 4), "TRMK");
    EXPECT_EQ(At(empty, 4), 56);
    EXPECT_EQ(At(empty, 8), kNodeNothingMore);
    EXPECT_EQ(empty.substr(12, 44), std::string(44, '\0'));

    const CTRMKPacket longCode(kNodeData, "ABCDEFGHIJKLMNOPQRSTUVWXY", 3, "xyz");
    EXPECT_STREQ(longCode.GetNodeCode().GetText(), "ABCDEFGHIJKLMNOPQRS");
    const std::string bytes = Bytes(longCode);
    EXPECT_EQ(bytes[31], '\0');
    EXPECT_EQ(At(bytes, 4), 59);
    EXPECT_EQ(At(bytes, 48), 3);
    EXPECT_EQ(bytes.substr(56), "xyz");
}

TEST(NodePacket, ImpossibleDatesAreStoredEmpty)
{
    const CDateTime feb31((2024u << 16) | (2u << 8) | 31u, 0);
    // The fields are set directly, year, month and day packed into one number. Here only the date
    // is wrong (31 February) and the time is valid; in the next value the day is valid and the
    // time, 86400000 ms, is the first beyond a full day. 50709000 ms is 14:05:09.
    CDateTime raw;
    raw.date = (2024u << 16) | (2u << 8) | 31u;
    raw.time = 1000;
    CDateTime late;
    late.date = (2024u << 16) | (3u << 8) | 3u;
    late.time = 86400000;
    CDateTime good;
    good.date = (2024u << 16) | (3u << 8) | 3u;
    good.time = 50709000;
    const CTRMKPacket packet(kNodeData, "0001", raw, late, 0, nullptr);
    EXPECT_TRUE(packet.GetFirstDate().IsEmpty());
    EXPECT_TRUE(packet.GetSecondDate().IsEmpty());
    const CTRMKPacket kept(kNodeData, "0001", good, CDateTime(), 0, nullptr);
    EXPECT_EQ(kept.GetFirstDate().date, good.date);
    EXPECT_EQ(kept.GetFirstDate().time, good.time);
    (void)feb31;
}

TEST(NodePacket, ParseTakesOnlyWhatTheBufferHolds)
{
    CTRMKPacket packet;
    std::string bytes = Bytes(CTRMKPacket(kNodeErrorText, "0002", 5, "hello"));
    ASSERT_TRUE(packet.Parse(bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_EQ(packet.GetType(), kNodeErrorText);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.GetData()), 5), "hello");

    // No data: the received total field is kept as it came.
    std::string header = bytes.substr(0, 56);
    // The total still says 61 while the buffer holds 56 bytes. Parsing succeeds because the data
    // length decides what must be there, not the total.
    WriteNodeInt(reinterpret_cast<uint8_t*>(header.data()) + 48, 0);
    ASSERT_TRUE(packet.Parse(header.data(), 56));
    EXPECT_EQ(packet.GetTotalField(), 61);
    EXPECT_EQ(packet.GetDataLength(), 0);

    // A stated data length beyond the buffer, a short buffer, a wrong magic.
    EXPECT_FALSE(packet.Parse(bytes.data(), 58));
    EXPECT_FALSE(packet.Parse(bytes.data(), 55));
    bytes[0] = 'X';
    EXPECT_FALSE(packet.Parse(bytes.data(), static_cast<int32_t>(bytes.size())));
    // A failed parse empties the packet instead of keeping what it held before, so callers must
    // look at the result of Parse: IsValid is still true.
    EXPECT_TRUE(packet.IsValid());
    EXPECT_EQ(packet.GetDataLength(), 0);
    EXPECT_EQ(packet.GetType(), 0);
}

TEST(NodePacket, CopyDataAndSerializeRefuseSmallBuffers)
{
    const CTRMKPacket packet(kNodeData, "1", 4, "abcd");
    char small[3];
    char room[64];
    // With no buffer the call reports the size needed; with one that is too small it returns 0.
    // Serialize needs 56 + 4 = 60 bytes here, so 59 is refused.
    EXPECT_EQ(packet.CopyData(nullptr, 0), 4);
    EXPECT_EQ(packet.CopyData(small, 3), 0);
    EXPECT_EQ(packet.CopyData(room, 4), 4);
    EXPECT_EQ(packet.Serialize(room, 59), 0);
    EXPECT_EQ(packet.Serialize(room, 60), 60);
}

TEST(NodeFiles, SaveLoadAndNodeFileName)
{
    const std::string folder = testsupport::TempDir() + "/";
    SYSTEMTIME utc{};
    utc.wYear = 2024;
    utc.wMonth = 3;
    utc.wDay = 3;
    utc.wHour = 14;
    utc.wMinute = 5;
    utc.wSecond = 9;
    // The zone is fixed before saving so that the time in the expected file name does not depend
    // on the machine's settings. It stays set for later tests in the process.
    setenv("TZ", "UTC", 1);
    tzset();
    SetTestClock(utc);
    const CTRMKPacket packet(kNodeData, "0001", 6, "packed");
    CString path;
    ASSERT_TRUE(packet.SaveAsNodeFile("0002", folder.c_str(), &path));
    // Without this, later tests would go on seeing the fixed time.
    ClearTestClock();
    EXPECT_EQ(std::string(path.GetText()), folder + "0001_0002_20240303140509.dex");

    CTRMKPacket loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.GetType(), kNodeData);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.GetData()), 6), "packed");
    EXPECT_TRUE(loaded.LoadHeader(path));

    // A 55-byte file, and a data length larger than the file holds.
    std::string bytes = testsupport::ReadFileBytes(path.GetText());
    testsupport::WriteFileBytes(folder + "short.dex", bytes.substr(0, 55));
    EXPECT_FALSE(loaded.LoadHeader((folder + "short.dex").c_str()));
    EXPECT_FALSE(loaded.LoadFromFile((folder + "short.dex").c_str()));
    // The value lies 15 below the largest 32-bit integer, so adding the 56 header bytes to it in
    // 32 bits would overflow. The load must fail and leave no data from the earlier successful
    // load.
    WriteNodeInt(reinterpret_cast<uint8_t*>(bytes.data()) + 48, 0x7FFFFFF0);
    testsupport::WriteFileBytes(folder + "long.dex", bytes);
    EXPECT_FALSE(loaded.LoadFromFile((folder + "long.dex").c_str()));
    EXPECT_EQ(loaded.GetDataLength(), 0);
}

TEST(NodeFiles, SearchMoveAndDelete)
{
    const std::string folder = testsupport::TempDir() + "/";
    for (const char* name : {"0001_0002_1.DEX", "0001_0002_2.dex", "0001_0003_1.dex"})
        testsupport::WriteFileBytes(folder + name, "x");
    const std::string mask = folder + "0001_0002_*.dex";
    EXPECT_TRUE(FileExistsByMask(mask.c_str()));
    // A null handle starts the search. When no match is left, the call returns false, sets the
    // handle back to null and empties the name, so the loop should run to its end.
    HANDLE search = nullptr;
    CString found;
    int count = 0;
    while (FindNextFileName(search, mask.c_str(), found)) {
        EXPECT_EQ(std::string(found.GetText()).rfind(folder, 0), 0u);
        ++count;
    }
    EXPECT_EQ(count, 2);  // masks match without regard to case
    EXPECT_EQ(search, nullptr);
    EXPECT_TRUE(found.IsEmpty());

    // The target already exists and is replaced, which leaves two files, both matching the mask.
    // The delete functions return 0 for success.
    ASSERT_TRUE(MoveFileWithRetry((folder + "0001_0003_1.dex").c_str(), (folder + "0001_0002_2.dex").c_str()));
    EXPECT_EQ(DeleteFileWithRetry(mask.c_str(), true), 0u);
    EXPECT_FALSE(FileExistsByMask((folder + "*.dex").c_str()));
    EXPECT_NE(DeleteFileWithRetry((folder + "none").c_str(), false), 0u);
}

TEST(NodeFiles, NamesAndCodesFromPeersAreChecked)
{
    struct {
        const char* name;
        bool safe;
    } names[] = {{"0001_0002_20240303140509.dex", true},
                 {"a/b", false},
                 {"a\\b", false},
                 {"..", false},
                 {"x..dex", false},
                 {"*.dex", false},
                 {"a?", false},
                 {"", false},
                 {"c:x", false}};
    for (const auto& n : names)
        EXPECT_EQ(IsSafeNodeFileName(n.name, static_cast<int>(std::strlen(n.name))), n.safe) << n.name;
    // The length is passed separately so that a zero inside the name is seen; strlen would stop at
    // "a" and the name would pass.
    EXPECT_FALSE(IsSafeNodeFileName("a\0b", 3));

    // The longest code accepted has 19 characters, as many as the packet's code field keeps; 20
    // are refused.
    for (const char* good : {"0001", "A_b-9", "1234567890123456789"})
        EXPECT_TRUE(IsValidNodeCode(good)) << good;
    for (const char* bad : {"", "00*", "0'1", "a?", "12345678901234567890", "a b"})
        EXPECT_FALSE(IsValidNodeCode(bad)) << bad;

    EXPECT_STREQ(NormalizeNodeFolder(" C:\\nodes\\in ").GetText(), "C:/nodes/in/");
    EXPECT_STREQ(NormalizeNodeFolder("").GetText(), "/");

    CRMKFileRecord record;
    const auto built = CRMKFileRecord::Build("f.dex", 3, reinterpret_cast<const uint8_t*>("abc"), 3);
    ASSERT_TRUE(record.Take(built.data(), static_cast<int32_t>(built.size()), true));
    EXPECT_STREQ(record.m_name.GetText(), "f.dex");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.m_chunk), 3), "abc");
    // One byte short, the record no longer holds the 3 chunk bytes it states.
    EXPECT_FALSE(record.Take(built.data(), static_cast<int32_t>(built.size()) - 1, true));
    // Build accepts any name; the check is made in Take, on the receiving side.
    const auto escape = CRMKFileRecord::Build("../x.dex", 0);
    EXPECT_FALSE(record.Take(escape.data(), static_cast<int32_t>(escape.size()), false));
}
