// The debugger packet and its records: wire sizes, matching rules, the
// module digest beside Python's hashlib, and readers that never read past
// what was received.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/python_peer.h"
#include "core/value/evalvalue.h"
#include "net/debugpacket.h"
#include "net/debugrecords.h"
#include "net/textdigest.h"

namespace {

// Serialize is called twice: with no buffer it only returns the size needed, and with a buffer of
// exactly that size it must return 1. The size in the result is therefore the packet's own count,
// which the tests below compare with fixed numbers.
std::vector<uint8_t> Wire(const CDebugPacket& packet)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(packet.Serialize(nullptr, 0)));
    EXPECT_EQ(packet.Serialize(bytes.data(), static_cast<int32_t>(bytes.size())), 1);
    return bytes;
}

TEST(DebugPacket, EmptyAndKeepAlivePacketsHaveTheirWireForm)
{
    CDebugPacket empty;
    std::vector<uint8_t> bytes = Wire(empty);
    // 49 bytes is the bare header, the least any packet occupies; data follows it.
    ASSERT_EQ(bytes.size(), 49u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QGBD");
    // The field is little-endian, so its second byte counts 256s: 0x10 * 256 = 4096.
    EXPECT_EQ(bytes[5], 0x10);  // 4096
    for (size_t i = 33; i < 49; ++i)
        EXPECT_EQ(bytes[i], 0);

    CDebugPacket keepAlive(7, 3, kDebugKeepAlive, 0, nullptr);
    // The integer adds four data bytes to the header: 49 + 4 = 53.
    keepAlive.SetIntData(3, kDebugKeepAlive);
    bytes = Wire(keepAlive);
    ASSERT_EQ(bytes.size(), 53u);
    CDebugPacket read;
    ASSERT_TRUE(read.Parse(bytes.data(), 53));
    EXPECT_EQ(read.m_kind, kDebugKeepAlive);
    EXPECT_EQ(read.GetDataInt(), 3);
    EXPECT_EQ(read.m_header.sequence, 7);
    // One byte less than the 53 needed: Serialize reports 0 instead of writing a cut packet.
    EXPECT_EQ(keepAlive.Serialize(bytes.data(), 52), 0);

    // A total that disagrees with what arrived, or a data length past it.
    bytes[20] = 60;
    EXPECT_FALSE(read.Parse(bytes.data(), 53));
    // The total is put right again, so that the next refusal can come only from the data length, 5
    // where 4 bytes follow the header.
    bytes[20] = 53;
    bytes[25] = 5;
    EXPECT_FALSE(read.Parse(bytes.data(), 53));
}

TEST(DebugPacket, LargeValuesTravelPackedAndComeBackWhole)
{
    CEvalValue value("TEXT", std::string(5000, 'x').c_str());
    CDebugPacket packet;
    ASSERT_GT(packet.SetValueData(&value, kDebugValue), 0);
    // The unpacked length counts the whole value image, which is more than its 5000 characters,
    // while m_data holds the packed form; a run of one letter shrinks well below 1000 bytes.
    EXPECT_GT(packet.m_unpackedLength, 5000);
    EXPECT_LT(packet.m_data.GetLength(), 1000);
    std::vector<uint8_t> bytes = Wire(packet);
    CDebugPacket read;
    ASSERT_TRUE(read.Parse(bytes.data(), static_cast<int32_t>(bytes.size())));
    CBinary image;
    ASSERT_TRUE(read.GetImage(image));
    CEvalValue back;
    ASSERT_TRUE(CEvalValue::Deserialize(&back, image.GetData(), image.GetLength()));
    EXPECT_EQ(std::string(back.GetText()), std::string(5000, 'x'));
    // A stream that claims more than it unpacks to is refused.
    read.m_unpackedLength += 1;
    EXPECT_FALSE(read.GetImage(image));
}

TEST(DebugRecords, SizesAndRoundTrips)
{
    CDebugBreakpoint empty;
    empty.Clear();
    CBinary out;
    empty.Write(out);
    // 35 bytes is a breakpoint with all its texts empty, hence the smallest record; the list test
    // below divides by it.
    EXPECT_EQ(out.GetLength(), 35);
    CDebugFrame frame;
    out.Clear();
    frame.Write(out);
    EXPECT_EQ(out.GetLength(), 44);

    uint8_t digest[16];
    DebugTextDigest(digest, "a = 1");
    CDebugBreakpoint b;
    b.Set(4, "Отчёт", "t", 12, digest, "a > 1", 2);
    out.Clear();
    b.Write(out);
    CDebugBreakpoint read;
    ASSERT_TRUE(read.Parse(out.GetData(), out.GetLength()));
    EXPECT_EQ(std::string(read.moduleName.GetText()), "Отчёт");
    EXPECT_EQ(std::string(read.condition.GetText()), "a > 1");
    EXPECT_EQ(read.line, 12);
    EXPECT_EQ(CompareDigest(read.digest, digest), 0);
    // A text without its NUL inside the block, or a wrong total.
    std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetLength());
    // The block's last byte is the NUL that ends its last text. Overwriting it leaves that text
    // open, and the reader must refuse rather than search beyond the block.
    bytes.back() = 'x';
    EXPECT_FALSE(read.Parse(bytes.data(), static_cast<int32_t>(bytes.size())));
    // The untouched bytes are offered one short, so only the length disagrees.
    EXPECT_FALSE(read.Parse(out.GetData(), out.GetLength() - 1));

    CDebugState state;
    state.Assign("x = 1  \r\n", "Модуль");
    out.Clear();
    state.Write(out);
    CDebugState stateRead;
    ASSERT_TRUE(stateRead.Parse(out.GetData(), out.GetLength()));
    EXPECT_EQ(std::string(stateRead.name.GetText()), "Модуль");
    EXPECT_EQ(CompareDigest(stateRead.digest, state.digest), 0);
}

// A session or line of -1 matches any, on either side. When both sides name a module, the names
// decide, without regard to case, and the digest is ignored; when either name is blank, the
// digests decide.
TEST(DebugRecords, MatchingRules)
{
    uint8_t mine[16];
    uint8_t other[16];
    DebugTextDigest(mine, "a = 1");
    DebugTextDigest(other, "b = 2");
    CDebugBreakpoint byDigest;
    byDigest.Set(-1, "", "", 3, mine, "", 0);
    CDebugBreakpoint byName;
    byName.Set(5, "ОТЧЕТ", "", -1, other, "", 0);
    const struct {
        const CDebugBreakpoint* b;
        int32_t session;
        const char* module;
        const uint8_t* digest;
        int32_t line;
        bool match;
    } cases[] = {
        {&byDigest, 9, "any", mine, 3, true},  // a breakpoint without a module name compares digests
        {&byDigest, 9, "", mine, 3, true},       {&byDigest, 9, "", other, 3, false},
        {&byDigest, 9, "", mine, 4, false},      {&byDigest, 9, "", mine, -1, true},
        {&byName, 5, "отчет", mine, 40, true},   {&byName, 6, "отчет", mine, 40, false},
        {&byName, -1, "Отчет", mine, 1, true},   {&byName, 5, "", other, 1, true},
        {&byName, 5, "Другой", other, 1, false},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.b->Matches(c.session, c.module, c.digest, c.line), c.match) << i;
    }
    CDebugBreakpointList list{byName, byDigest};
    // byName is passed over, since its session is 5 and its digest differs, so the result is the
    // zero-based index of byDigest. Line comes before digest here, unlike in Matches.
    EXPECT_EQ(FindDebugBreakpoint(list, 1, "", 3, mine), 1);
    EXPECT_EQ(FindDebugBreakpoint({}, 1, "", 3, mine), -1);
}

TEST(DebugRecords, BreakpointListsAreBoundedByWhatArrived)
{
    CDebugBreakpointList list(2);
    list[0].Set(-1, "M", "", 3, nullptr, "", 0);
    list[1].Set(-1, "N", "", 4, nullptr, "", 0);
    CBinary out;
    WriteBreakpointList(list, out);
    CDebugBreakpointList read;
    ASSERT_TRUE(ParseBreakpointList(out.GetData(), out.GetLength(), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].line, 4);

    std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetLength());
    const int32_t huge = 0x7FFFFFFF;
    // The record count sits at offset 4. Multiplied by a record size, this one would overflow 32
    // bits, so a bounds check must not rely on that product.
    std::memcpy(bytes.data() + 4, &huge, 4);
    EXPECT_FALSE(ParseBreakpointList(bytes.data(), static_cast<int32_t>(bytes.size()), read));
    // The list still held two records from the successful read; a refusal must also empty it.
    EXPECT_TRUE(read.empty());
    const int32_t three = 3;  // more than the two records present, within what 79 bytes could hold
    std::memcpy(bytes.data() + 4, &three, 4);
    const int32_t n = static_cast<int32_t>(bytes.size());
    // Eight bytes precede the records and each takes at least 35, so a count of 3 is acceptable
    // only from 8 + 3 * 35 = 113 bytes up.
    const int32_t fits = (n - 8) / 35;
    EXPECT_EQ(ParseBreakpointList(bytes.data(), n, read), three <= fits);
    const int32_t negative = -1;
    std::memcpy(bytes.data() + 4, &negative, 4);
    EXPECT_FALSE(ParseBreakpointList(bytes.data(), n, read));
}

TEST(DebugRecords, ModuleDigestAgreesWithHashlib)
{
    // Only the blanks at the end are dropped, the single byte 0xA0 among them; the inner line
    // break and the indent before x stay and count in the digest.
    const std::string text = "ПЕРЕМ = 1;\r\n  x = 2 \t\r\n\xA0 ";
    std::string output;
    ASSERT_TRUE(python_peer::Run("import hashlib,sys\n"
                                 "t=open(sys.argv[1],'rb').read().rstrip(b' \\t\\r\\n\\x0b\\x0c\\xa0')\n"
                                 "sys.stdout.write(hashlib.md5(t).hexdigest())\n",
                                 text, output))
        << output;
    CDebugState state;
    state.Assign(text.c_str(), "m");
    // Each pass writes two digits and a NUL that the next pass overwrites; the last NUL takes the
    // 33rd place.
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", state.digest[i]);
    EXPECT_EQ(std::string(hex), output);
    // Nothing is left of an all-blank text after trimming, and its digest equals that of a newly
    // made state.
    state.Assign(" \r\n", "m");
    EXPECT_EQ(CompareDigest(state.digest, CDebugState().digest), 0);
}

}  // namespace
