// Whole-file bzip2 packing against the bzip2 program both ways, streams
// written one after the other, input that is not bzip2, progress, and a
// read error that must not pass for success.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/files/bzipfile.h"
#include "platform/kernel/fileapi.h"
#include "support/pg_cluster.h"

namespace {

// A path that cannot be opened reads as an empty string, not as an error; binary mode keeps "\r\n"
// and bytes of every value as they are.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& data)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the next step opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// CREATE_ALWAYS empties an output left by an earlier step, which lets tests use one name again.
// The handle is not checked here, so a failed open reaches the callee as INVALID_HANDLE_VALUE.
HANDLE Open(const std::string& path, bool write)
{
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Pack(const std::string& from, const std::string& to)
{
    return BzipCompressFile(Open(from, false), Open(to, true), 9, 30, nullptr, nullptr);
}

int Unpack(const std::string& from, const std::string& to)
{
    return BzipDecompressFile(Open(from, false), Open(to, true), nullptr, nullptr);
}

// Text that compresses, and bytes of every value.
std::string Sample(size_t n, unsigned seed)
{
    std::string s;
    s.reserve(n);
    unsigned x = seed;
    while (s.size() < n) {
        // Unsigned arithmetic wraps by definition, so one seed gives the same bytes on every run.
        x = x * 1103515245u + 12345u;
        // Remainders 1 and 2 add a line of text, remainder 0 adds a single byte taken from bits 8
        // to 15.
        s += (x >> 16) % 3 ? "Накладная № " + std::to_string(x % 1000) + "\r\n"
                           : std::string(1, static_cast<char>(x >> 8));
    }
    // The last line may run past n; the cut may split a UTF-8 letter, which does not matter as the
    // data is compared as bytes.
    s.resize(n);
    return s;
}

class BzipFileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    std::string dir_ = testsupport::TempDir();
};

TEST_F(BzipFileTest, TheBzip2ProgramReadsWhatIsPackedAndTheOtherWayRound)
{
    // The empty file, a single byte, both sides of the 5000-byte piece, and a size that takes 60
    // pieces.
    for (size_t size : {size_t{0}, size_t{1}, size_t{4999}, size_t{5001}, size_t{300000}}) {
        SCOPED_TRACE(size);
        const std::string data = Sample(size, static_cast<unsigned>(size));
        WriteAll(Path("plain"), data);
        ASSERT_EQ(Pack(Path("plain"), Path("packed.bz2")), 0);
        ASSERT_EQ(std::system(("bzip2 -dc " + Path("packed.bz2") + " > " + Path("cli.out")).c_str()), 0);
        EXPECT_EQ(ReadAll(Path("cli.out")), data);

        // The other direction starts from the same plain file and not from our packed one, so a
        // fault in packing cannot hide one in unpacking.
        ASSERT_EQ(std::system(("bzip2 -c " + Path("plain") + " > " + Path("cli.bz2")).c_str()), 0);
        ASSERT_EQ(Unpack(Path("cli.bz2"), Path("unpacked")), 0);
        EXPECT_EQ(ReadAll(Path("unpacked")), data);
    }
}

TEST_F(BzipFileTest, StreamsWrittenOneAfterTheOtherUnpackToBothContents)
{
    // Both small (together below one 5000-byte piece), then both large.
    for (size_t size : {size_t{100}, size_t{200000}}) {
        SCOPED_TRACE(size);
        // Different seeds and lengths make a lost, repeated or swapped stream show in the
        // comparison with a + b.
        const std::string a = Sample(size, 1), b = Sample(size + 7, 2);
        WriteAll(Path("a"), a);
        WriteAll(Path("b"), b);
        ASSERT_EQ(std::system(("bzip2 -c " + Path("a") + " > " + Path("a.bz2")).c_str()), 0);
        // The second stream comes from Pack and the first from the bzip2 program, so the joined
        // file mixes both writers.
        ASSERT_EQ(Pack(Path("b"), Path("b.bz2")), 0);
        ASSERT_EQ(std::system(("cat " + Path("a.bz2") + " " + Path("b.bz2") + " > " + Path("ab.bz2")).c_str()), 0);
        ASSERT_EQ(Unpack(Path("ab.bz2"), Path("ab")), 0);
        EXPECT_EQ(ReadAll(Path("ab")), a + b);
    }
}

TEST_F(BzipFileTest, BadInputAndReadErrorsAreFailures)
{
    WriteAll(Path("text"), "это не bzip2");
    // -5 is libbz2's BZ_DATA_ERROR_MAGIC: the input does not begin with a bzip2 header.
    EXPECT_EQ(Unpack(Path("text"), Path("out")), -5);

    // A stream cut short.
    WriteAll(Path("plain"), Sample(50000, 3));
    ASSERT_EQ(Pack(Path("plain"), Path("packed.bz2")), 0);
    const std::string packed = ReadAll(Path("packed.bz2"));
    WriteAll(Path("cut.bz2"), packed.substr(0, packed.size() / 2));
    // The header is intact and the end is missing; the test asks only for a failure, not for a
    // particular code.
    EXPECT_NE(Unpack(Path("cut.bz2"), Path("out")), 0);

    // An input that cannot be read (opened for writing only).
    HANDLE unreadable =
        CreateFileA(Path("plain").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(unreadable, INVALID_HANDLE_VALUE);
    // The open succeeds and the reading fails, which must come back as -6, libbz2's BZ_IO_ERROR,
    // and not be taken for an empty input.
    EXPECT_EQ(BzipCompressFile(unreadable, Open(Path("out"), true), 9, 30, nullptr, nullptr), -6);
    unreadable = CreateFileA(Path("packed.bz2").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(BzipDecompressFile(unreadable, Open(Path("out"), true), nullptr, nullptr), -6);
    // Both files are usable here, so -2 (BZ_PARAM_ERROR) can only come from the block size: bzip2
    // allows 1 to 9.
    EXPECT_EQ(BzipCompressFile(Open(Path("plain"), false), Open(Path("out"), true), 10, 30, nullptr, nullptr), -2);
}

TEST_F(BzipFileTest, ProgressGoesFromTheTotalToTheEnd)
{
    const std::string data = Sample(12000, 4);
    WriteAll(Path("plain"), data);
    std::vector<std::pair<int, int64_t>> seen;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the user argument.
    auto record = [](int kind, int64_t value, void* user) {
        static_cast<std::vector<std::pair<int, int64_t>>*>(user)->emplace_back(kind, value);
    };
    ASSERT_EQ(BzipCompressFile(Open(Path("plain"), false), Open(Path("packed.bz2"), true), 9, 30, record, &seen), 0);
    // One call of kind 0 with the total, then one of kind 1 after each piece: 12000 bytes go as
    // 5000, 5000 and 2000, which makes four.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(0, int64_t{12000}));
    EXPECT_EQ(seen[1], std::make_pair(1, int64_t{5000}));
    EXPECT_EQ(seen[3], std::make_pair(1, int64_t{12000}));

    seen.clear();
    const int64_t packedSize = static_cast<int64_t>(ReadAll(Path("packed.bz2")).size());
    ASSERT_EQ(BzipDecompressFile(Open(Path("packed.bz2"), false), Open(Path("out"), true), record, &seen), 0);
    // How many steps unpacking reports is left open; only the total at the start and the full
    // packed size at the end are fixed. Both count packed bytes, not unpacked ones.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), std::make_pair(0, packedSize));
    EXPECT_EQ(seen.back(), std::make_pair(1, packedSize));
}

}  // namespace
