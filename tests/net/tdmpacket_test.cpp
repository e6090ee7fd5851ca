// Data-management packets: wire sizes and layout, the packing rule of
// images, and refusal of packets that run past what was received.
#include <gtest/gtest.h>

#include <bzlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/tables/table.h"
#include "net/tdmpacket.h"
#include "support/alloc_watch.h"
#include "support/pg_cluster.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Serialize is called twice: with no buffer it returns the size needed, and with a buffer of that
// size it writes the packet and returns 1. Nothing here sets the header's total length, so a test
// that reads the bytes back has to set it first.
Bytes Wire(const CTDMPacket& p)
{
    Bytes b(static_cast<size_t>(p.Serialize(nullptr, 0)));
    EXPECT_EQ(p.Serialize(b.data(), static_cast<int32_t>(b.size())), 1);
    return b;
}

int32_t IntAt(const Bytes& b, size_t at)
{
    // Copied with memcpy because fields follow strings of any length and so fall on unaligned
    // offsets, such as 25 in the layout test. The value is in the host's byte order, and the
    // caller must keep at + 4 within the buffer.
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void PutInt(Bytes& b, size_t at, int32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// Reads a wire image back the way a receiver does.
bool ReadBack(const Bytes& wire, CTDMPacket& out, int32_t received = -1)
{
    // The header takes 20 bytes and SetHeader gets no length, so a shorter buffer has to be turned
    // away before the call.
    if (wire.size() < 20 || !out.SetHeader(wire.data()))
        return false;
    // A negative count stands for the whole buffer. The header has to be set first, as Parse gets
    // only the bytes and the count received.
    return out.Parse(wire.data(), received < 0 ? static_cast<int32_t>(wire.size()) : received) == 1;
}

// Bytes that bzip2 shrinks well, and bytes it cannot shrink.
Bytes Repetitive(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>('a' + i % 7);
    return b;
}

Bytes Noise(size_t n)
{
    Bytes b(n);
    // The fixed seed gives the same bytes on every run, so a case using them cannot pass one day
    // and fail the next.
    uint32_t x = 12345;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods, which a packer could exploit.
        c = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

TEST(TdmPacket, WireSizesOfTheProtocolsPackets)
{
    const int32_t id = 0x01020304;
    CTDMPacket empty;
    CTDMPacket keepAlive(0, id, kTdmKeepAlive, 4, &id);
    CTDMPacket request;
    request.SetTextData("SELECT 1", kTdmSqlRequest);
    CTDMPacket stamped(request);
    stamped.m_sender = "001";
    // An empty packet is 45 bytes: 20 of header, four string lengths of 4, one kind byte, and two
    // 4-byte lengths before the data. The rest adds up from there: 45 + 4 = 49 for the id, 45 + 9
    // = 54 for the text with its terminator, and 54 + 3 = 57 with the sender.
    struct Case {
        const char* name;
        const CTDMPacket& packet;
        int32_t size;
    } cases[] = {{"default", empty, 45},
                 {"keep-alive", keepAlive, 49},
                 {"SELECT 1", request, 54},
                 {"SELECT 1 from 001", stamped, 57}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.packet.Serialize(nullptr, 0), c.size);
        EXPECT_EQ(c.packet.BodyLength() + 20, c.size);
        // A buffer one byte too small must give 0, which a caller can tell from the 1 of a
        // completed write.
        Bytes small(static_cast<size_t>(c.size - 1));
        EXPECT_EQ(c.packet.Serialize(small.data(), c.size - 1), 0);
    }
    EXPECT_EQ(request.m_dataLength, 9);
}

TEST(TdmPacket, LayoutOnTheWire)
{
    CTDMPacket p;
    p.m_header.sequence = 7;
    p.m_header.headerKind = kTdmSqlRequest;
    p.m_header.sessionId = -5;
    p.m_tag = "t";
    p.m_sender = "001";
    p.m_answeredTag = "";
    p.m_recipient = "02";
    p.SetTextData("SELECT 1", kTdmSqlRequest);
    // The total comes after the last change to a string or the data, since BodyLength counts them
    // all. Setting it earlier would leave a stale length in the header.
    p.m_header.totalLength = p.BodyLength() + 20;
    const Bytes w = Wire(p);
    // 45 fixed bytes plus tag, sender, empty answered tag, recipient and nine bytes of text make
    // 60. The offsets below hold only for these string lengths: a tag one byte longer would move
    // everything from 25 on.
    ASSERT_EQ(w.size(), 45u + 1 + 3 + 0 + 2 + 9);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "QMDT");
    EXPECT_EQ(IntAt(w, 4), 7);
    EXPECT_EQ(IntAt(w, 8), 2);
    EXPECT_EQ(IntAt(w, 12), -5);
    EXPECT_EQ(IntAt(w, 16), static_cast<int32_t>(w.size()));
    EXPECT_EQ(IntAt(w, 20), 1);
    EXPECT_EQ(w[24], 't');
    EXPECT_EQ(IntAt(w, 25), 3);
    EXPECT_EQ(std::string(w.begin() + 29, w.begin() + 32), "001");
    // An empty string still takes its 4-byte length, so the recipient's length follows at 36.
    EXPECT_EQ(IntAt(w, 32), 0);
    EXPECT_EQ(IntAt(w, 36), 2);
    EXPECT_EQ(std::string(w.begin() + 40, w.begin() + 42), "02");
    EXPECT_EQ(w[42], 2);
    EXPECT_EQ(IntAt(w, 43), 9);
    EXPECT_EQ(IntAt(w, 47), 0);
    // The explicit count of 9 takes in the terminating zero, which travels as part of the text.
    EXPECT_EQ(std::string(w.begin() + 51, w.end()), std::string("SELECT 1", 9));

    CTDMPacket back;
    ASSERT_TRUE(ReadBack(w, back));
    EXPECT_EQ(back.m_tag, "t");
    EXPECT_EQ(back.m_sender, "001");
    EXPECT_TRUE(back.m_answeredTag.IsEmpty());
    EXPECT_EQ(back.m_recipient, "02");
    EXPECT_EQ(back.m_kind, kTdmSqlRequest);
    EXPECT_EQ(back.GetDataText(), "SELECT 1");
    EXPECT_EQ(back.m_header.sessionId, -5);
    // Writing the parsed packet again must give the same bytes, which also covers fields not
    // compared above, such as the sequence and the total.
    EXPECT_EQ(Wire(back), w);
}

TEST(TdmPacket, AlternativeMagicReadsTheSame)
{
    CTDMPacket p;
    p.SetTextData("x", kTdmErrorText);
    p.m_header.totalLength = p.BodyLength() + 20;
    Bytes w = Wire(p);
    // Both magics are four bytes, so patching them in place leaves the lengths and offsets valid.
    std::memcpy(w.data(), "PMDT", 4);
    CTDMPacket back;
    ASSERT_TRUE(ReadBack(w, back));
    EXPECT_EQ(back.m_header.magic, kTdmMagicAlt);
    EXPECT_TRUE(back.HasKnownMagic());
    EXPECT_EQ(back.GetDataText(), "x");
    std::memcpy(w.data(), "QMDX", 4);
    // The result of SetHeader is not looked at here; the unknown magic has to show through
    // HasKnownMagic.
    back.SetHeader(w.data());
    EXPECT_FALSE(back.HasKnownMagic());
}

TEST(TdmPacket, CopiesOwnTheirData)
{
    CTDMPacket a;
    a.SetTextData("abc", kTdmNotice);
    a.m_recipient = "R";
    CTDMPacket b(a);
    CTDMPacket c;
    c = a;
    // The source changes only after both the copy constructor and the assignment have run, so a
    // buffer shared with either copy would show up below.
    a.SetTextData("zzzzzz", kTdmErrorText);
    for (const CTDMPacket* p : {&b, &c}) {
        EXPECT_NE(p->m_data, a.m_data);
        EXPECT_EQ(p->GetDataText(), "abc");
        EXPECT_EQ(p->m_kind, kTdmNotice);
        EXPECT_EQ(p->m_recipient, "R");
    }
    // A text taken from the packet's own data survives the replacement.
    CTDMPacket self;
    self.SetTextData("own text", kTdmNotice);
    // The argument points into the buffer this call replaces, so the new text has to be copied
    // before the old buffer is released.
    self.SetTextData(reinterpret_cast<const char*>(self.m_data), kTdmErrorText);
    EXPECT_EQ(self.GetDataText(), "own text");
    // A null text returns 0, yet the packet still takes the new kind.
    EXPECT_EQ(self.SetTextData(nullptr, kTdmErrorText), 0);
    EXPECT_EQ(self.m_kind, kTdmErrorText);
}

TEST(TdmPacket, PackingThresholdAndIncompressibleImages)
{
    struct Case {
        const char* name;
        Bytes image;
        bool packed;
    } cases[] = {
        {"1000 bytes stay unpacked", Repetitive(1000), false},
        {"1001 bytes are packed", Repetitive(1001), true},
        {"noise that does not shrink", Noise(5000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTDMPacket p;
        const int32_t n = static_cast<int32_t>(c.image.size());
        // The return value is the number of bytes stored, packed or not. Packing is told by
        // m_unpackedLength: the original size for a packed image, 0 for one stored as it is.
        const int32_t d = p.SetImageData(c.image.data(), n, kTdmTableImage);
        EXPECT_EQ(p.m_kind, kTdmTableImage);
        EXPECT_EQ(d, p.m_dataLength);
        if (c.packed) {
            EXPECT_LT(d, n);
            EXPECT_EQ(p.m_unpackedLength, n);
            // An independent decoder reads the stream back.
            Bytes out(c.image.size());
            unsigned outLen = static_cast<unsigned>(out.size());
            ASSERT_EQ(BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &outLen,
                                                 reinterpret_cast<char*>(p.m_data), static_cast<unsigned>(d), 0, 0),
                      BZ_OK);
            EXPECT_EQ(out, c.image);
        } else {
            EXPECT_EQ(d, n);
            EXPECT_EQ(p.m_unpackedLength, 0);
        }
        CTDMPacket back;
        p.m_header.totalLength = p.BodyLength() + 20;
        ASSERT_TRUE(ReadBack(Wire(p), back));
        CBinary image;
        // Unpack has to serve both forms, so the receiver need not know whether the sender packed
        // the image.
        ASSERT_EQ(back.Unpack(image), CTDMPacket::kUnpackOk);
        EXPECT_EQ(Bytes(image.GetData(), image.GetData() + image.GetLength()), c.image);
    }
}

TEST(TdmPacket, TableImageTravelsPackedAndLoads)
{
    CTable t;
    const std::string path = testsupport::TempDir() + "/packet_table";
    ASSERT_EQ(t.Create((path + "(n int, s char)").c_str(), true), 0);
    int32_t n = 0;
    CString s;
    t.SetFieldVariablePointer(0, &n, false);
    t.SetFieldVariablePointer(1, &s, false);
    for (n = 0; n < 200; ++n) {
        s = CString("row ") + IntToString(n);
        ASSERT_EQ(t.Append(true), 0);
    }
    // The variables are declared after the table and so are destroyed before it. Unbinding them
    // leaves the table without pointers to dead locals.
    t.SetFieldVariablePointer(0, nullptr, false);
    t.SetFieldVariablePointer(1, nullptr, false);

    CTDMPacket p;
    const int32_t d = p.SetTableData(&t, kTdmTableImage);
    ASSERT_GT(d, 0);
    // SaveImage without a buffer gives the size of the image, which is what the packet must
    // declare as its unpacked length.
    EXPECT_EQ(p.m_unpackedLength, t.SaveImage(nullptr));
    EXPECT_LT(d, p.m_unpackedLength);
    p.m_header.totalLength = p.BodyLength() + 20;
    CTDMPacket back;
    ASSERT_TRUE(ReadBack(Wire(p), back));
    CTable loaded;
    ASSERT_TRUE(back.LoadTable(&loaded));
    EXPECT_EQ(loaded.GetRecCount(), 200);
    // Records count from 0 here: the row appended with n = 123 is the 124th, and Go(123) reaches
    // it.
    loaded.Go(123);
    EXPECT_EQ(loaded.GetFieldText(1).GetText(), std::string("row 123"));

    CTDMPacket none;
    none.SetTextData("keep", kTdmErrorText);
    // A null table returns 0 and leaves the earlier data in place.
    EXPECT_EQ(none.SetTableData(nullptr, kTdmTableImage), 0);
    EXPECT_EQ(none.GetDataText(), "keep");
}

TEST(TdmPacket, CountedStringsWithLengthZeroOrBelowAreEmpty)
{
    CTDMPacket p;
    // With the tag empty, the sender's length sits at 24. Finding "abc" again proves that the
    // reader went on from there and did not move by the negative length.
    p.m_sender = "abc";
    p.m_header.totalLength = p.BodyLength() + 20;
    Bytes w = Wire(p);
    // Tag length -7: empty, and the reader moves over the 4 bytes only.
    PutInt(w, 20, -7);
    CTDMPacket back;
    ASSERT_TRUE(ReadBack(w, back));
    EXPECT_TRUE(back.m_tag.IsEmpty());
    EXPECT_EQ(back.m_sender, "abc");
}

// Every way a received packet can lie about its lengths is refused.
TEST(TdmPacket, ParseRefusesPacketsRunningPastWhatWasReceived)
{
    CTDMPacket good;
    good.m_sender = "001";
    good.SetTextData("SELECT 1", kTdmSqlRequest);
    good.m_header.totalLength = good.BodyLength() + 20;
    const Bytes wire = Wire(good);
    const int32_t size = static_cast<int32_t>(wire.size());
    // The tag is empty, so the sender's length is at 24. The data length follows after that length
    // (4), "001" (3), two empty strings (4 + 4) and the kind (1), at 40. The data starts at 48 and
    // ends at 57, the packet's size, so declaring 10 bytes runs one past the end. A length of
    // INT32_MAX would overflow if added to a 32-bit position.
    const size_t senderLen = 24, dataLen = 24 + 4 + 3 + 4 + 4 + 1;

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int32_t received;
    } cases[] = {
        {"total below 25", [](Bytes& w) { PutInt(w, 16, 24); }, -1},
        {"total above what was received", [&](Bytes& w) { PutInt(w, 16, size + 1); }, -1},
        {"total above the cap", [](Bytes& w) { PutInt(w, 16, INT32_MAX); }, -1},
        {"string past the total", [=](Bytes& w) { PutInt(w, senderLen, size); }, -1},
        {"string length huge", [=](Bytes& w) { PutInt(w, senderLen, INT32_MAX); }, -1},
        {"data past the total", [=](Bytes& w) { PutInt(w, dataLen, 10); }, -1},
        {"negative data length", [=](Bytes& w) { PutInt(w, dataLen, -1); }, -1},
        {"total shorter than the body", [=](Bytes& w) { PutInt(w, 16, size - 1); }, -1},
        {"total under the fixed body", [](Bytes& w) { PutInt(w, 16, 30); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes w = wire;
        c.damage(w);
        CTDMPacket back;
        // The text put in beforehand shows that a refused parse leaves the packet's data alone.
        back.SetTextData("untouched", kTdmNotice);
        EXPECT_FALSE(ReadBack(w, back, c.received));
        EXPECT_EQ(back.GetDataText(), "untouched");
    }
    // The undamaged bytes must still parse, otherwise the refusals above could have some other
    // cause.
    CTDMPacket back;
    EXPECT_TRUE(ReadBack(wire, back));
}

TEST(TdmPacket, UnpackDemandsTheDeclaredLength)
{
    const Bytes image = Repetitive(3000);
    CTDMPacket packed;
    packed.SetImageData(image.data(), 3000, kTdmTableImage);
    ASSERT_EQ(packed.m_unpackedLength, 3000);
    struct Case {
        const char* name;
        int32_t unpacked;
        int32_t truncateTo;  // data bytes kept, -1 all
        CTDMPacket::UnpackResult result;
    } cases[] = {
        {"exact", 3000, -1, CTDMPacket::kUnpackOk},
        {"declared longer than the stream", 3001, -1, CTDMPacket::kUnpackFailed},
        {"declared shorter than the stream", 2999, -1, CTDMPacket::kUnpackFailed},
        {"declared above the cap", INT32_MAX, -1, CTDMPacket::kUnpackFailed},
        {"stream cut short", 3000, 20, CTDMPacket::kUnpackFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTDMPacket p(packed);
        // Only the declared length or the stored length changes; the stream itself stays intact.
        // One byte too many or too few must fail just like a cut stream.
        p.m_unpackedLength = c.unpacked;
        if (c.truncateTo >= 0)
            p.m_dataLength = c.truncateTo;
        CBinary out;
        EXPECT_EQ(p.Unpack(out), c.result);
        if (c.result != CTDMPacket::kUnpackOk) {
            EXPECT_EQ(out.GetLength(), 0);
        }
    }
    // Garbage that is not a bzip2 stream.
    CTDMPacket garbage;
    const Bytes noise = Noise(64);
    garbage.SetRawData(noise.data(), 64, kTdmTableImage);
    // Raw data is stored without packing, so a nonzero unpacked length is what makes Unpack treat
    // the noise as a packed stream.
    garbage.m_unpackedLength = 100;
    CBinary out;
    EXPECT_EQ(garbage.Unpack(out), CTDMPacket::kUnpackFailed);
    CTable t;
    // Starts as success, so the check below fails if LoadTable does not pass on the reason.
    CTDMPacket::UnpackResult rc = CTDMPacket::kUnpackOk;
    EXPECT_FALSE(garbage.LoadTable(&t, &rc));
    EXPECT_EQ(rc, CTDMPacket::kUnpackFailed);
}

// A packet that declares far more than its stream unpacks to costs only
// what the stream gives: the buffer grows with the output.
TEST(TdmPacket, UnpackAllocatesOnlyWhatTheStreamGives)
{
    const Bytes image = Repetitive(300000);
    CTDMPacket packed;
    packed.SetImageData(image.data(), static_cast<int32_t>(image.size()), kTdmTableImage);
    ASSERT_EQ(packed.m_unpackedLength, 300000);
    ASSERT_LT(packed.m_dataLength, 1000);
    for (const int32_t declared : {400 * 1024 * 1024, 300001, 299999}) {
        SCOPED_TRACE(declared);
        CTDMPacket lying(packed);
        lying.m_unpackedLength = declared;
        testsupport::LargestAllocationWatch largest;
        CBinary out;
        EXPECT_EQ(lying.Unpack(out), CTDMPacket::kUnpackFailed);
        // The limit of 1 MB leaves room for a buffer that grows in steps to the 300000 bytes
        // really produced, but not for one sized from the declared 400 MB.
        EXPECT_LE(largest.Get(), 1024u * 1024u);
    }
    CBinary out;
    ASSERT_EQ(packed.Unpack(out), CTDMPacket::kUnpackOk);
    EXPECT_EQ(out.GetLength(), 300000);
    EXPECT_EQ(std::memcmp(out.GetData(), image.data(), image.size()), 0);
}

// An image of many blocks is packed on several threads into the stream the
// one-thread packer writes, byte for byte, and unpacks again; a stream cut
// or changed in a later block fails as on one thread.
TEST(TdmPacket, ImagesOfManyBlocksTravelAsTheOneThreadStream)
{
    Bytes image;
    // The numbers vary the lines so that the text is not one short repeat, and every seventh line
    // ends in bytes above 0x7F. The product i * 7919 stays within int: lines of nearly 30 bytes
    // reach the size after some 50000 rounds, and overflow would need over 270000.
    for (int i = 0; image.size() < 1500000; ++i) {
        const std::string line = "invoice " + std::to_string(i * 7919 % 100003) + " store " + std::to_string(i % 13) +
                                 (i % 7 ? " paid\r\n" : " \xD2\xEE\xE2\xE0\xF0\r\n");
        image.insert(image.end(), line.begin(), line.end());
    }
    const int32_t n = static_cast<int32_t>(image.size());
    Bytes oneThread(image.size());
    unsigned oneThreadLength = static_cast<unsigned>(oneThread.size());
    // The third argument from the end, 2, sets blocks of 200000 bytes, so this image fills about
    // eight. The packer has to use the same block size, or the streams could not match byte for
    // byte. The output buffer is only as large as the input, which is enough because this text
    // shrinks.
    ASSERT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(oneThread.data()), &oneThreadLength,
                                       reinterpret_cast<char*>(image.data()), static_cast<unsigned>(n), 2, 0, 30),
              BZ_OK);
    oneThread.resize(oneThreadLength);

    CTDMPacket p;
    ASSERT_EQ(p.SetImageData(image.data(), n, kTdmTableImage), static_cast<int32_t>(oneThreadLength));
    EXPECT_EQ(Bytes(p.m_data, p.m_data + p.m_dataLength), oneThread);
    CBinary out;
    ASSERT_EQ(p.Unpack(out), CTDMPacket::kUnpackOk);
    EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetLength()), image);

    CTDMPacket changed(p);
    // Three quarters of the way in, earlier blocks are still good. The flipped bit must be caught
    // by the later block's own decoding or checksum.
    changed.m_data[changed.m_dataLength * 3 / 4] ^= 0x20;
    CTDMPacket cut(p);
    cut.m_dataLength = p.m_dataLength * 3 / 4;
    for (CTDMPacket* broken : {&changed, &cut}) {
        CBinary none;
        EXPECT_EQ(broken->Unpack(none), CTDMPacket::kUnpackFailed);
        // The blocks unpacked before the damage must not be handed out as a partial image.
        EXPECT_EQ(none.GetLength(), 0);
    }
}

}  // namespace
