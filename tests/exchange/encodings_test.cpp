// The mail transfer encodings: the edge cases of their line layout and
// buffer checks, and Python's uu, binascii, quopri and email.header as the
// independent readers and writers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../core/python_peer.h"
#include "core/text/base64.h"
#include "exchange/encodings.h"

namespace {

// Wrapper for the uu encoder. length is the capacity going in and the number of characters written
// coming out. The 300 extra characters leave room for a "begin" line with a long name, so the
// wrapper does not fail for lack of space.
std::string Uuencode(const std::string& src, const char* name, int32_t flags)
{
    std::vector<char> out(static_cast<size_t>(UuencodedLength(static_cast<int32_t>(src.size())) + 300));
    int32_t length = static_cast<int32_t>(out.size());
    EXPECT_TRUE(UuencodeLines(reinterpret_cast<const uint8_t*>(src.data()), static_cast<int32_t>(src.size()),
                              out.data(), &length, name, flags));
    return std::string(out.data(), static_cast<size_t>(length));
}

// Uses the maximum length, not the stated bound, because input made of bytes that all need escapes
// can exceed the bound.
std::string QpEncode(const std::string& src, int32_t flags)
{
    std::vector<char> out(static_cast<size_t>(QuotedPrintableMaxLength(static_cast<int32_t>(src.size())) + 64));
    int32_t length = static_cast<int32_t>(out.size());
    EXPECT_TRUE(QuotedPrintableEncode(reinterpret_cast<const uint8_t*>(src.data()), static_cast<int32_t>(src.size()),
                                      out.data(), &length, flags));
    return std::string(out.data(), static_cast<size_t>(length));
}

bool Uudecode(const std::string& text, std::string& out)
{
    // Decoded data cannot be longer than the text, so its size is enough; the extra byte keeps the
    // buffer non-empty for an empty text.
    std::vector<uint8_t> buffer(text.size() + 1);
    int32_t n = 0;
    // On failure out keeps its old value, so callers look at it only after true.
    if (!UudecodeText(text.data(), static_cast<int32_t>(text.size()), buffer.data(), &n))
        return false;
    out.assign(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(n));
    return true;
}

bool QpDecode(const std::string& text, std::string& out)
{
    std::vector<uint8_t> buffer(text.size() + 1);
    int32_t n = 0;
    if (!QuotedPrintableDecode(text.data(), static_cast<int32_t>(text.size()), buffer.data(), &n, 0))
        return false;
    out.assign(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(n));
    return true;
}

// Hexadecimal digits of the bytes; "-" for none.
std::string Hex(const std::string& s)
{
    static const char* digits = "0123456789abcdef";
    // The records exchanged with Python are split at blanks. An empty field would disappear and
    // shift the ones after it, hence the "-".
    std::string out = s.empty() ? "-" : "";
    // unsigned char matters: a negative char shifted right would give a negative index into
    // digits.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Unhex(const std::string& s)
{
    std::string out;
    // The "-" of an empty string gives no bytes.
    for (size_t i = 0; s != "-" && i + 1 < s.size(); i += 2)
        out += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<std::string> Samples()
{
    // The fixed seed gives the same samples on each call, which lets a test call Samples again to
    // compare the count.
    std::mt19937 random(36);
    std::vector<std::string> samples = {"", "a", ".begins with a dot\r\n.and again", "Привет, мир!\r\n= \t \r\n"};
    // 44, 45 and 46 lie around the 45 bytes of a full uu line, and 135 is exactly three such
    // lines. The random bytes bring in control characters and values above 127.
    for (size_t n : {44u, 45u, 46u, 135u, 1000u, 6000u}) {
        std::string s(n, '\0');
        for (char& c : s)
            c = static_cast<char>(random());
        samples.push_back(s);
    }
    // A long run of blanks puts blanks right before the soft breaks of quoted-printable, where
    // they must be escaped.
    samples.push_back(std::string(200, ' ') + "end");
    return samples;
}

}  // namespace

TEST(Uuencode, LinesOfTheEdgeCases)
{
    // Even empty input gets a line of count zero, the grave accent, between "begin" and "end".
    EXPECT_EQ(Uuencode("", "pkg.bz2", kUuBegin | kUuEnd), "begin 666 pkg.bz2\r\n`\r\nend\r\n");
    // The "begin" line carries the file name, never the folders of the path.
    EXPECT_EQ(Uuencode("", "C:\\out\\sub/pkg.bz2", kUuBegin), "begin 666 pkg.bz2\r\n");

    const std::string text = Uuencode(std::string(46, 'A'), nullptr, 0);
    // 46 bytes make a full line and a line of one byte: 1 + 60 + 2 and 1 + 4 + 2, together 70. The
    // count character is the number of bytes plus 32, so 45 gives "M" (77) and 1 gives "!" (33).
    ASSERT_EQ(text.size(), 1u + 60 + 2 + 1 + 4 + 2);
    EXPECT_EQ(text[0], 'M');
    EXPECT_EQ(text.substr(61, 2), "\r\n");
    // One byte 'A' and two fill blanks: 0x41 0x20 0x20 gives 16, 18, 0, 32.
    EXPECT_EQ(text.substr(63), "!02`@\r\n");

    // A zero six-bit value is the grave accent, never a blank.
    EXPECT_EQ(Uuencode(std::string(3, '\0'), nullptr, 0), "#````\r\n");
    // A line of 14 bytes has "." as its length character: doubled for SMTP.
    EXPECT_EQ(Uuencode(std::string(14, 'x'), nullptr, kUuDoubleDots).substr(0, 3), "..>");
    // 14 + 32 = 46 is the dot. The ">" after it is the first six bits of "x", 30 + 32 = 62.
    EXPECT_EQ(Uuencode(std::string(14, 'x'), nullptr, 0).substr(0, 2), ".>");
}

TEST(Uuencode, ShortBuffersWriteNothing)
{
    const std::string src(100, 'z');
    const int32_t bound = UuencodedLength(100);
    // In integer arithmetic 133 + 6 + 281 = 420. One character less than that is refused below,
    // and the "#" filling shows that nothing was written before the check.
    EXPECT_EQ(bound, 4 * 100 / 3 + 3 * 2 + 281);
    std::vector<char> out(static_cast<size_t>(bound), '#');
    int32_t length = bound - 1;
    EXPECT_FALSE(UuencodeLines(reinterpret_cast<const uint8_t*>(src.data()), 100, out.data(), &length, "f", 0));
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(static_cast<size_t>(bound), '#'));
    // The bound holds for a short name but not for the longest one: the
    // exact size decides.
    const std::string longName(259, 'n');
    // The text needs 271 characters for "begin" with 259 letters, 7 for the data line, 3 for the
    // grave accent line and 5 for "end", 286 in all, more than the bound gives for one byte.
    length = UuencodedLength(1);
    std::vector<char> small(static_cast<size_t>(length), '#');
    EXPECT_FALSE(UuencodeLines(reinterpret_cast<const uint8_t*>("x"), 1, small.data(), &length, longName.c_str(),
                               kUuBegin | kUuEnd));
    EXPECT_EQ(small.front(), '#');
    // Space is no longer the reason here: a name of 260 characters is over the limit, and a
    // "begin" line cannot be written without a name.
    length = 10000;
    std::vector<char> big(10000);
    EXPECT_FALSE(UuencodeLines(reinterpret_cast<const uint8_t*>("x"), 1, big.data(), &length,
                               std::string(260, 'n').c_str(), kUuBegin));
    EXPECT_FALSE(UuencodeLines(reinterpret_cast<const uint8_t*>("x"), 1, big.data(), &length, nullptr, kUuBegin));
}

TEST(Uudecode, RefusesLinesShorterThanTheirCount)
{
    std::string out;
    // "M" promises 45 bytes, which take 60 characters, but only 40 follow.
    std::string line = "M" + std::string(40, '!') + "\r\n";
    EXPECT_FALSE(Uudecode(line, out));
    EXPECT_FALSE(Uudecode("M!!!", out));  // cut by the end of the text
    // Here the mode is 644, not the 666 that the encoder writes, and "END" is in capitals; both
    // are accepted. "#" counts three bytes, and "86)C" is 24, 22, 9, 35, which gives "abc".
    ASSERT_TRUE(Uudecode("begin 644 a.txt\r\n#86)C\r\n`\r\nEND\r\n", out));
    EXPECT_EQ(out, "abc");
    ASSERT_TRUE(Uudecode("#86)C", out));  // no line end at all
    EXPECT_EQ(out, "abc");
}

TEST(QuotedPrintable, LineLayout)
{
    const std::string letters(70, 'q');
    // The soft break comes once a line has reached 65 characters.
    EXPECT_EQ(QpEncode(letters, 0), std::string(65, 'q') + "=\r\n" + std::string(5, 'q'));
    // The blank is the 64th character and "b" the 65th, so the blank may stay. The break is
    // written even though no input follows.
    EXPECT_EQ(QpEncode(std::string(63, 'a') + " b", 0), std::string(63, 'a') + " b=\r\n");
    // One letter more and the blank would be the last character before the break, so it becomes
    // "=20". That makes the longest line: 64 + 3 + 1 = 68.
    EXPECT_EQ(QpEncode(std::string(64, 'a') + " b", 0), std::string(64, 'a') + "=20=\r\nb");
    // Line ends in the input are data and get escaped, so they do not start a new line in the
    // output.
    EXPECT_EQ(QpEncode("a=b\r\n.c\xFF", 0), "a=3Db=0D=0A.c=FF");
    EXPECT_EQ(QpEncode(".x", kQpDoubleDots | kQpSoftBreakEnd), "..x=\r\n");
    // Goes through lengths 0 to 299 and every byte value, plain and escaped, to catch a line that
    // outgrows the limit. getline removes the LF but leaves the CR.
    for (size_t i = 0; i < 2000; ++i) {
        const std::string line = QpEncode(std::string(i % 300, static_cast<char>(i)), kQpDoubleDots);
        std::istringstream lines(line);
        std::string l;
        while (std::getline(lines, l))
            ASSERT_LE(l.size(), 69u);  // 68 characters and the CR
    }
}

TEST(QuotedPrintable, BinaryInputNeedsMoreThanTheStatedBound)
{
    // Every byte encoded: three characters each and a soft break every 22
    // bytes pass 3(3n/68 + n + 1) for long inputs; the exact size decides.
    const std::string src(7600, '\xEE');
    // By the formula above the bound is 3 * (335 + 7600 + 1) = 23808. The encoder needs 22800
    // characters for the bytes and 345 breaks of three, 23835 in all, so a buffer of the bound's
    // size is refused.
    const int32_t bound = QuotedPrintableEncodedLength(7600);
    std::vector<char> out(static_cast<size_t>(bound), '#');
    int32_t length = bound;
    EXPECT_FALSE(QuotedPrintableEncode(reinterpret_cast<const uint8_t*>(src.data()), 7600, out.data(), &length, 0));
    EXPECT_EQ(out.front(), '#');
    const std::string encoded = QpEncode(src, 0);
    EXPECT_LE(static_cast<int32_t>(encoded.size()), QuotedPrintableMaxLength(7600));
    std::string back;
    ASSERT_TRUE(QpDecode(encoded, back));
    EXPECT_EQ(back, src);
}

TEST(QuotedPrintable, DecodingRefusesMalformedEscapes)
{
    std::string out;
    // Soft breaks disappear, and the hex digits may be in either case.
    ASSERT_TRUE(QpDecode("ab=\r\ncd=3D=0d=0A", out));
    EXPECT_EQ(out, "abcd=\r\n");
    ASSERT_TRUE(QpDecode("soft=\nbreak", out));
    EXPECT_EQ(out, "softbreak");
    // In turn: one digit and then the line end, a first digit that is not hexadecimal, "=" at the
    // end of the text, a bad second digit, and a CR without its LF.
    for (const char* bad : {"=A\r\n", "=G1", "x=", "=Az", "=\rx"})
        EXPECT_FALSE(QpDecode(bad, out)) << bad;
}

TEST(EncodedWords, QAndB)
{
    // The literal is in a single-byte code page: six letters and the line end make 8 bytes. CR, LF
    // and, in the next check, the tab do not count, while DEL and \x01 do.
    EXPECT_EQ(CountNonPrintable("АБВГДЕ\r\n", 8), 6);
    EXPECT_EQ(CountNonPrintable("\t\x7F\x01", 3), 2);
    EXPECT_EQ(CountNonPrintable(nullptr, 5), 0);

    char out[200];
    // length is overwritten with the size of the result, so it has to be set again before the next
    // call.
    int32_t length = sizeof out;
    int32_t eightBit = -1;
    ASSERT_TRUE(EncodeWordQ("a b?_=", 6, out, &length, "utf-8", &eightBit));
    // Blank, "?", "_" and "=" have a meaning of their own inside a Q word and are therefore
    // escaped.
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), "=?utf-8?Q?a=20b=3F=5F=3D?=");
    // The terminating zero is written as well but not counted in length.
    EXPECT_EQ(out[length], '\0');
    // The value was -1 before the call, so 0 proves that it was set and not left alone.
    EXPECT_EQ(eightBit, 0);
    length = sizeof out;
    ASSERT_TRUE(EncodeWordQ("Яa", 2, out, &length, "windows-1251", &eightBit));
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), "=?windows-1251?Q?=DFa?=");
    EXPECT_EQ(eightBit, 1);

    length = sizeof out;
    ASSERT_TRUE(EncodeWordB("Да", 2, out, &length, "windows-1251"));
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), "=?windows-1251?B?xOA=?=");

    // Capacities below the stated bounds fail before anything is written.
    std::memset(out, '#', sizeof out);
    // The finished word "=?utf-8?Q?ab?=" has 14 characters and would fit easily. Here the stated
    // bound decides, unlike in QuotedPrintableEncode, which goes by the exact size.
    length = QuotedPrintableEncodedLength(2) + 56;
    EXPECT_FALSE(EncodeWordQ("ab", 2, out, &length, "utf-8", nullptr));
    length = static_cast<int32_t>(Base64EncodedLength(2, 0)) + 56;
    EXPECT_FALSE(EncodeWordB("ab", 2, out, &length, "utf-8"));
    EXPECT_EQ(out[0], '#');
}

// The last group of a uuencoded line is filled with blanks, which
// binascii.a2b_uu alone calls trailing garbage; Python's uu reader cuts each
// line to its count first, as every uudecoder does.
TEST(EncodingsPeer, PythonReadsOurs)
{
    // One record per line: the kind, the source bytes and our encoding of them, both in hex so
    // that binary data and line ends survive the text file.
    std::ostringstream input;
    for (const std::string& s : Samples()) {
        input << "uu " << Hex(s) << ' ' << Hex(Uuencode(s, "x.bin", kUuBegin | kUuEnd)) << '\n';
        input << "qp " << Hex(s) << ' ' << Hex(QpEncode(s, 0)) << '\n';
        // With a soft break at the end the decoder must still return the source exactly, with no
        // line end added.
        input << "qpchunk " << Hex(s) << ' ' << Hex(QpEncode(s, kQpSoftBreakEnd)) << '\n';
    }
    for (const char* word : {"Тема письма", "Re: отчёт", "plain", "Кое-что ?_= here"}) {
        char q[300], b[300];
        int32_t ql = sizeof q, bl = sizeof b;
        const int32_t n = static_cast<int32_t>(std::strlen(word));
        ASSERT_TRUE(EncodeWordQ(word, n, q, &ql, "windows-1251", nullptr));
        ASSERT_TRUE(EncodeWordB(word, n, b, &bl, "windows-1251"));
        input << "word " << Hex(word) << ' ' << Hex(std::string(q, static_cast<size_t>(ql))) << '\n';
        input << "word " << Hex(word) << ' ' << Hex(std::string(b, static_cast<size_t>(bl))) << '\n';
    }
    // Each record is decoded with Python's own module for its kind and compared with the source.
    // The asserts also check the frame, that is the "begin" line, the closing lines and the
    // charset, which the decoders themselves would not report.
    const char* script = R"PY(
import io, quopri, sys, warnings
from email.header import decode_header
warnings.simplefilter("ignore", DeprecationWarning)
import uu
bad = 0
for line in open(sys.argv[1]):
    kind, src, enc = line.split()
    src, enc = [bytes.fromhex(x.strip("-")) for x in (src, enc)]
    if kind == "uu":
        lines = enc.split(b"\r\n")
        assert lines[0] == b"begin 666 x.bin", lines[0]
        assert lines[-3:] == [b"`", b"end", b""], lines[-3:]
        out = io.BytesIO()
        uu.decode(io.BytesIO(enc), out, quiet=True)
        got = out.getvalue()
    elif kind.startswith("qp"):
        got = quopri.decodestring(enc)
    else:
        (text, charset), = decode_header(enc.decode("ascii"))
        assert charset == "windows-1251", charset
        got = text
    if got != src:
        bad += 1
        print(kind, src[:40], got[:40])
print("bad", bad)
)PY";
    std::string output;
    ASSERT_TRUE(python_peer::Run(script, input.str(), output)) << output;
    // A mismatch prints a line of its own before the count, so comparing the whole output shows
    // which record failed.
    EXPECT_EQ(output, "bad 0\n");
}

TEST(EncodingsPeer, OursReadPython)
{
    std::ostringstream input;
    for (const std::string& s : Samples())
        input << Hex(s) << '\n';
    // Python's uu lines end in a bare LF and the closing line of count zero is a blank, where our
    // encoder writes CRLF and a grave accent; the decoder has to take both. quotetabs=True adds a
    // form in which blanks and tabs inside a line are escaped too.
    const char* script = R"PY(
import binascii, quopri, sys
for line in open(sys.argv[1]):
    src = bytes.fromhex(line.strip().strip("-"))
    uu = b"begin 644 data\n" + b"".join(binascii.b2a_uu(src[i:i + 45]) for i in range(0, len(src), 45))
    uu += b" \nend\n"
    qp, qptabs = quopri.encodestring(src), quopri.encodestring(src, quotetabs=True)
    print(src.hex() or "-", uu.hex(), qp.hex() or "-", qptabs.hex() or "-")
)PY";
    std::string output;
    ASSERT_TRUE(python_peer::Run(script, input.str(), output)) << output;
    std::istringstream lines(output);
    std::string src, uu, qp, qpTabs;
    int count = 0;
    while (lines >> src >> uu >> qp >> qpTabs) {
        std::string decoded;
        ASSERT_TRUE(Uudecode(Unhex(uu), decoded)) << Unhex(uu);
        EXPECT_EQ(Hex(decoded), src);
        ASSERT_TRUE(QpDecode(Unhex(qp), decoded));
        EXPECT_EQ(Hex(decoded), src);
        ASSERT_TRUE(QpDecode(Unhex(qpTabs), decoded));
        EXPECT_EQ(Hex(decoded), src);
        ++count;
    }
    // Without this check a script that printed nothing would pass, since the loop would simply not
    // run.
    EXPECT_EQ(count, static_cast<int>(Samples().size()));
}
