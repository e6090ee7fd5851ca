// Unpacking on several threads gives what one thread gives: the same bytes
// and the same status for streams of many blocks and streams one after the
// other, and the same status for every kind of broken input (a changed
// byte, a cut, a wrong combined CRC, bytes after the end).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/files/bzipfile.h"
#include "core/files/bzipunpack.h"
#include "platform/kernel/fileapi.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace bzipunpacktest {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Lines of a package with numbers, and now and then a byte of any value.
std::string Lines(size_t n, unsigned seed)
{
    std::string s;
    s.reserve(n);
    unsigned x = seed;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += (x >> 16) % 2 ? "#REQ INSERT INTO goods VALUES (" + std::to_string(x % 100000) + ", 'Товар')\r\n"
                           : std::string(1, static_cast<char>(x >> 8));
    }
    s.resize(n);
    return s;
}

struct Outcome {
    int status = 0;
    std::string out;
    std::vector<int64_t> progress;
};

Outcome Unpack(const std::string& packed, unsigned threads, bool firstStreamOnly = false)
{
    Outcome o;
    BzipUnpackIo io;
    io.write = [&](const char* data, size_t n) {
        o.out.append(data, n);
        return true;
    };
    io.progress = [&](int64_t offset) { o.progress.push_back(offset); };
    io.firstStreamOnly = firstStreamOnly;
    o.status = BzipUnpackMemory(packed.data(), packed.size(), io, threads);
    return o;
}

class BzipUnpackTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    // The bzip2 program's stream of data at a block size.
    std::string Packed(const std::string& data, int level)
    {
        WriteFileBytes(Path("plain"), data);
        const std::string command =
            "bzip2 -" + std::to_string(level) + " -c '" + Path("plain") + "' > '" + Path("plain.bz2") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadFileBytes(Path("plain.bz2"));
    }
    std::string dir_ = testsupport::TempDir();
};

TEST_F(BzipUnpackTest, ManyThreadsGiveWhatOneThreadGivesForWholeAndBrokenInput)
{
    const std::string a = Lines(2600000, 1), b = Lines(450000, 2);
    const std::string packedA = Packed(a, 1);  // 26 blocks
    const std::string packedB = Packed(b, 2);
    const std::string empty = Packed("", 9);
    ASSERT_GT(packedA.size(), 128u * 1024);  // in memory, several threads take it from 64 KB on
    std::string changed = packedA;
    changed[changed.size() * 2 / 3] ^= 0x10;
    std::string badCrc = packedA;
    badCrc[badCrc.size() - 2] ^= 0x01;  // inside the combined CRC
    const struct {
        const char* name;
        std::string packed;
        int status;
        std::string expected;  // what a whole input unpacks to
    } cases[] = {
        {"blocks of 100 kB", packedA, 0, a},
        {"streams one after the other", packedA + packedB, 0, a + b},
        {"an empty stream between", packedB + empty + packedA, 0, b + a},
        {"bytes after the end", packedA + "not bzip2", -5, ""},
        {"a changed byte", changed, -4, ""},
        {"cut inside a block", packedA.substr(0, packedA.size() / 2), -7, ""},
        {"cut inside the combined CRC", packedA.substr(0, packedA.size() - 3), -7, ""},
        {"a wrong combined CRC", badCrc, -4, ""},
        {"not bzip2", "это не bzip2 это не bzip2", -5, ""},
        {"nothing", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome one = Unpack(c.packed, 1);
        EXPECT_EQ(one.status, c.status);
        if (c.status == 0) {
            EXPECT_TRUE(one.out == c.expected);
        }
        for (unsigned threads : {2u, 4u}) {
            SCOPED_TRACE(threads);
            const Outcome many = Unpack(c.packed, threads);
            EXPECT_EQ(many.status, one.status);
            if (c.status == 0) {
                EXPECT_TRUE(many.out == one.out);
            } else {
                // Broken input: both wrote what the input unpacks to up to
                // where they found the fault, which each finds at its own
                // step (one thread writes a block as it unpacks it).
                const size_t common = std::min(many.out.size(), one.out.size());
                EXPECT_EQ(many.out.compare(0, common, one.out, 0, common), 0);
            }
            if (c.status == 0 && !c.packed.empty()) {
                ASSERT_FALSE(many.progress.empty());
                EXPECT_EQ(many.progress.back(), static_cast<int64_t>(c.packed.size()));
                EXPECT_TRUE(std::is_sorted(many.progress.begin(), many.progress.end()));
            }
        }
    }
}

TEST_F(BzipUnpackTest, TheFirstStreamAloneLeavesWhatFollows)
{
    const std::string a = Lines(700000, 3);
    const std::string packed = Packed(a, 1) + Packed("second", 9) + "and bytes of no stream";
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        const Outcome o = Unpack(packed, threads, true);
        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(o.out == a);
    }
}

TEST_F(BzipUnpackTest, FilesUnpackOnSeveralThreadsWithProgressToTheEnd)
{
    const std::string data = Lines(2500000, 4);
    const std::string packed = Packed(data, 1) + Packed(data.substr(0, 300000), 9);
    WriteFileBytes(Path("two.bz2"), packed);
    std::vector<std::pair<int, int64_t>> seen;
    auto record = [](int kind, int64_t value, void* user) {
        static_cast<std::vector<std::pair<int, int64_t>>*>(user)->emplace_back(kind, value);
    };
    HANDLE in = CreateFileA(Path("two.bz2").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileA(Path("two.out").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_EQ(BzipDecompressFile(in, out, record, &seen), 0);
    EXPECT_TRUE(ReadFileBytes(Path("two.out")) == data + data.substr(0, 300000));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), std::make_pair(0, static_cast<int64_t>(packed.size())));
    EXPECT_EQ(seen.back(), std::make_pair(1, static_cast<int64_t>(packed.size())));
}

}  // namespace bzipunpacktest
