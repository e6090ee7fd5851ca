/*
 * Exercises CBinary, a growable byte buffer whose length is kept apart from its capacity. The
 * tests build buffers from hex text, characters, numbers and raw memory, change them, and compare
 * the bytes up to the length with literals through one helper. Calls with bad input are checked
 * twice, by what they return and by the contents they leave behind. One test makes allocations
 * fail through a process-wide hook and has to remove it again before it ends.
 */
#include "core/base/binary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/alloc.h"
#include "core/text/cstring.h"

namespace {

// Covers the bytes up to the length, not the spare capacity behind them.
std::vector<uint8_t> Bytes(const CBinary& b)
{
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetLength());
}

TEST(Binary, SetHexReadsPairsWithHighNibbleFirst)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0x1A2", {0x1A, 0x20}},  // odd last digit is a high nibble
        {"zz", {0x00}},           // non-digits read as 0
        {"0XaBc", {0xAB, 0xC0}}, {"ff00", {0xFF, 0x00}}, {"1g", {0x10}}, {"0x", {}}, {"", {}}, {"0", {0x00}},
    };
    for (const Case& c : cases) {
        CBinary b;
        b.SetHex("DEADBEEF");  // earlier contents must not leak through
        EXPECT_TRUE(b.SetHex(c.text));
        EXPECT_EQ(Bytes(b), c.bytes) << c.text;
    }

    CBinary b("0x0102");
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2}));
    // Null counts as empty text: the call succeeds and drops the two bytes held before.
    EXPECT_TRUE(b.SetHex(nullptr));
    EXPECT_TRUE(b.IsEmpty());
}

TEST(Binary, HexTextRoundTrip)
{
    const uint8_t pair[] = {0x00, 0xFF};
    EXPECT_STREQ(CBinary(pair, 2).ToHexString(), "0x00FF");
    EXPECT_STREQ(CBinary().ToHexString(), "");

    uint8_t all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    CBinary b(all, 256);
    CString hex = b.ToHexString();
    // Two characters for "0x" and two for each of the 256 bytes, 514 in all. Offset 510 below is
    // thus where the last two bytes, FE and FF, begin.
    ASSERT_EQ(hex.GetLength(), 2 + 512);
    EXPECT_EQ(std::string(hex.GetText(), 6), "0x0001");
    EXPECT_EQ(std::string(hex.GetText() + 510), "FEFF");
    CBinary back(hex.GetText());
    EXPECT_EQ(Bytes(back), Bytes(b));
}

TEST(Binary, CapacityGrowsInStepsOf32StrictlyAboveTheRequest)
{
    // The cases below run in order on this one buffer. The capacity is (n / 32 + 1) * 32, so 31
    // gives 32 but 32 already gives 64. A smaller request never shrinks it: 10 after 100 leaves
    // 128.
    CBinary b;
    EXPECT_EQ(b.GetCapacity(), 32);
    struct Case {
        int n, capacity;
    } cases[] = {{31, 32}, {32, 64}, {33, 64}, {100, 128}, {10, 128}};
    for (const Case& c : cases) {
        EXPECT_TRUE(b.Reserve(c.n));
        EXPECT_EQ(b.GetCapacity(), c.capacity) << c.n;
    }
    EXPECT_FALSE(b.Reserve(-1));
    EXPECT_EQ(CBinary(100).GetCapacity(), 128);
    EXPECT_EQ(CBinary(100).GetLength(), 0);
    EXPECT_EQ(CBinary(-4).GetCapacity(), 32);
}

TEST(Binary, GrowthAndClearZeroFill)
{
    CBinary b('\xAA', 20);
    EXPECT_EQ(b.GetLength(), 20);
    uint8_t* p = b.GetBufferSetLength(200);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(p[i], 0xAA);
    // Runs to the capacity and not just to the length of 200, since the spare bytes must be zero
    // as well.
    for (int i = 20; i < b.GetCapacity(); ++i)
        ASSERT_EQ(p[i], 0) << i;

    int capacity = b.GetCapacity();
    b.Clear();
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_EQ(b.GetCapacity(), capacity);
    for (int i = 0; i < capacity; ++i)
        ASSERT_EQ(b.GetData()[i], 0);

    // Unlike Clear, this gives the block itself back. The append that follows must allocate a new
    // one from a null pointer.
    b.FreeStorage();
    EXPECT_EQ(b.GetCapacity(), 0);
    EXPECT_EQ(b.GetData(), nullptr);
    b += "ok";
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{'o', 'k'}));
}

TEST(Binary, AssignAndAppend)
{
    CBinary b;
    b = "text";
    EXPECT_EQ(b.GetLength(), 4);  // without the NUL
    // 0x21 and 0x22 are the characters ! and " in the expected text.
    b += CBinary("0x2122");
    b += "#";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), b.GetLength()), "text!\"#");

    CBinary sum = CBinary("0x01") + CBinary("0x0203");
    EXPECT_EQ(Bytes(sum), (std::vector<uint8_t>{1, 2, 3}));

    // Numbers are stored as they lie in memory, lowest byte first: four bytes for an int, eight
    // for a double, where 1.0 is 0x3FF0000000000000.
    b = 0x01020304;
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{4, 3, 2, 1}));
    b = 1.0;
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    b = 'z';
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{'z'}));
    b = static_cast<const char*>(nullptr);
    EXPECT_TRUE(b.IsEmpty());

    // The copy has storage of its own, so appending to it leaves sum at three bytes.
    CBinary copy(sum);
    copy += "x";
    EXPECT_EQ(sum.GetLength(), 3);
    sum = copy;
    EXPECT_EQ(Bytes(sum), Bytes(copy));
    sum = sum;
    EXPECT_EQ(Bytes(sum), Bytes(copy));
}

TEST(Binary, SourceInsideTheBufferSurvivesGrowth)
{
    CBinary b;
    std::string text(30, 'q');
    // 30 bytes fit the first block of 32, while 60 do not. The append must copy from the old block
    // before that block is released.
    b.Assign(text.data(), 30);
    // Appending the buffer to itself moves it to a larger block.
    EXPECT_TRUE(b.Append(b.GetData(), b.GetLength()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), b.GetLength()), std::string(60, 'q'));

    b = "abcdef";
    // Source and destination overlap in the same block: bytes 2 to 4 move to the front.
    EXPECT_TRUE(b.Assign(b.GetData() + 2, 3));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), b.GetLength()), "cde");
}

TEST(Binary, BadInputKeepsTheBuffer)
{
    CBinary b("0x0102");
    EXPECT_FALSE(b.Assign("zz", -1));
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2}));
    // Append treats null data or a negative length as nothing to do and reports success, whereas
    // Assign refuses a negative length.
    EXPECT_TRUE(b.Append(nullptr, 5));
    EXPECT_TRUE(b.Append("zz", -5));
    b += static_cast<const char*>(nullptr);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(b.GetBufferSetLength(-1), b.GetData());
    EXPECT_EQ(b.GetLength(), 2);
    b.ReleaseBuffer(-1);
    EXPECT_EQ(b.GetLength(), 2);
    b.ReleaseBuffer(1000);  // clamped to the capacity
    EXPECT_EQ(b.GetLength(), b.GetCapacity());

    // Null data with a length only sets the length.
    EXPECT_TRUE(b.Assign(nullptr, 5));
    EXPECT_EQ(b.GetLength(), 5);

    EXPECT_TRUE(CBinary(nullptr, 10).IsEmpty());
    EXPECT_TRUE(CBinary("ab", -1).IsEmpty());
    EXPECT_TRUE(CBinary('x', -3).IsEmpty());
    EXPECT_TRUE(CBinary(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(Binary, OutOfMemoryLeavesTheBufferUnchanged)
{
    CBinary b("0x0102");
    // The hook gets the requested size and makes the allocation fail when it returns true. The
    // four calls below need at least 100 bytes each, so they all exceed the 64 allowed. SetHex
    // needs 150 for its 300 digits.
    SetMemFailHook([](size_t n) { return n > 64; });
    EXPECT_FALSE(b.Reserve(1000));
    EXPECT_FALSE(b.Append(std::string(100, 'x').data(), 100));
    EXPECT_EQ(b.GetBufferSetLength(500), nullptr);
    EXPECT_FALSE(b.SetHex(std::string(300, 'F').c_str()));
    SetMemFailHook(nullptr);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(b.GetCapacity(), 32);
}

TEST(Binary, CommonPrefixAndByteAccess)
{
    // Only the shorter length is compared, so 0 does not mean equal values. 0x80 ranks above 0x7F
    // because bytes compare as unsigned.
    struct Case {
        const char *a, *b;
        int result;
    } cases[] = {
        {"0x0102", "0x010203", 0},  // a prefix equals the longer value
        {"0x0180", "0x017F", 1},    // unsigned bytes
        {"0x00", "0xFF", -1},
        {"", "0x05", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBinary(c.a).CompareCommonPrefix(CBinary(c.b)), c.result) << c.a << " " << c.b;

    CBinary b("0x0102");
    EXPECT_EQ(b.GetByteAt(1), 2);
    EXPECT_EQ(b.GetByteAt(2), 0);
    EXPECT_EQ(b.GetByteAt(-1), 0);
    // Returns the byte that was there before, here 2.
    EXPECT_EQ(b.SetByteAt(1, 9), 2);
    b.ReleaseBuffer(1);  // byte 1 stays in the buffer beyond the length
    // Writing beyond the end extends the length to 4. The 9 left at position 1 must not reappear:
    // the gap is filled with zeros.
    EXPECT_EQ(b.SetByteAt(3, 7), 0);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 0, 0, 7}));
    EXPECT_EQ(b.SetByteAt(-1, 7), 0);
    EXPECT_EQ(b.GetLength(), 4);
}

TEST(Binary, AnswersTheObjectClassRecord)
{
    CBinary b;
    EXPECT_EQ(b.GetRuntimeClass(), &CObject::classCObject);
}

}  // namespace
