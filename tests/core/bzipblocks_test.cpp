// Packing on several threads writes the very bytes of the one-thread packer
// (block ends inside runs of one byte included), which the bzip2 program
// and our unpacker read back; progress and failures are those of one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/files/bzipblocks.h"
#include "core/files/bzipfile.h"
#include "cpu_mask.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "support/pg_cluster.h"

namespace {

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

HANDLE OpenFile(const std::string& path, bool write)
{
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct Lcg {
    unsigned x;
    unsigned Next()
    {
        x = x * 1103515245u + 12345u;
        return x >> 8;
    }
};

// Package-like lines with numbers.
std::string Lines(size_t n)
{
    std::string s;
    Lcg r{7};
    while (s.size() < n)
        s += "#REQ INSERT INTO benchline ( ic, nn, goods ) VALUES ( " + std::to_string(r.Next() % 100000) + ", 'G" +
             std::to_string(r.Next() % 10) + "' )\r\n";
    s.resize(n);
    return s;
}

// Runs of random bytes of random lengths up to 600: block ends fall inside
// runs, at runs of exactly 255 and right after the four bytes of a run.
std::string Runs(size_t n)
{
    std::string s;
    Lcg r{11};
    while (s.size() < n) {
        const unsigned kind = r.Next() % 4;
        const size_t len = kind == 0 ? 255 : kind == 1 ? 4 : 1 + r.Next() % 600;
        s.append(len, static_cast<char>(r.Next() % 5));
    }
    s.resize(n);
    return s;
}

// A run of four, then one other byte: the first step's worst growth.
std::string Fours(size_t n)
{
    std::string s;
    for (unsigned k = 0; s.size() < n; ++k)
        s += std::string(4, static_cast<char>('a' + k % 3)) + static_cast<char>('x' + k % 2);
    s.resize(n);
    return s;
}

std::string Noise(size_t n)
{
    std::string s(n, '\0');
    Lcg r{3};
    for (char& c : s)
        c = static_cast<char>(r.Next());
    return s;
}

using Seen = std::vector<std::pair<int, int64_t>>;

void Record(int kind, int64_t value, void* user)
{
    static_cast<Seen*>(user)->emplace_back(kind, value);
}

class BzipBlocksTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return dir_ + "/" + name; }

    std::string PackOne(Seen* seen)
    {
        EXPECT_EQ(BzipCompressFile(OpenFile(Path("plain"), false), OpenFile(Path("one.bz2"), true), 9, 30,
                                   seen ? Record : nullptr, seen),
                  0);
        return ReadFileText(Path("one.bz2"));
    }

    std::string PackMany(unsigned threads, Seen* seen)
    {
        EXPECT_EQ(BzipCompressFileParallel(OpenFile(Path("plain"), false), OpenFile(Path("many.bz2"), true), 9, 30,
                                           seen ? Record : nullptr, seen, threads),
                  0);
        return ReadFileText(Path("many.bz2"));
    }

    std::string dir_ = testsupport::TempDir();
};

TEST_F(BzipBlocksTest, StreamsEqualTheOneThreadPackersAndUnpackToTheText)
{
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"one read step", Lines(64 * 1024)},
        {"one block of text", Lines(850000)},
        {"text of several blocks", Lines(3300000)},
        {"runs of one byte", Runs(4000000)},
        {"runs of four", Fours(2000000)},
        {"a single run", std::string(3000000, 'z')},
        {"noise", Noise(2000000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(Path("plain"), c.data);
        const std::string one = PackOne(nullptr);
        for (unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            const std::string many = PackMany(threads, nullptr);
            EXPECT_EQ(many.size(), one.size());
            EXPECT_TRUE(many == one);
        }
        ASSERT_EQ(std::system(("bzip2 -dc '" + Path("many.bz2") + "' > '" + Path("cli.out") + "'").c_str()), 0);
        EXPECT_TRUE(ReadFileText(Path("cli.out")) == c.data);
        ASSERT_EQ(
            BzipDecompressFile(OpenFile(Path("many.bz2"), false), OpenFile(Path("ours.out"), true), nullptr, nullptr),
            0);
        EXPECT_TRUE(ReadFileText(Path("ours.out")) == c.data);
    }
}

// Bytes that libbz2's first step keeps as they are, then a run placed so
// that the block fills up at the run: libbz2 holds at most
// 100,000 x block size - 19 bytes in a block.
std::string FilledAt(int blockSize, size_t before, const std::string& run)
{
    std::string s;
    const size_t limit = static_cast<size_t>(blockSize) * 100000 - 19;
    for (size_t k = 0; k + before < limit; ++k)
        s += static_cast<char>('a' + k % 2);
    return s + run + Lines(3000);
}

TEST_F(BzipBlocksTest, BlocksEndWhereTheOneThreadPackerEndsThem)
{
    const struct {
        const char* name;
        size_t before;
        std::string run;
    } cases[] = {
        // The 255 bytes of a long run fill the block: its rest opens the next.
        {"inside a long run", 3, std::string(300, 'c')},
        {"after a run of exactly 255", 3, std::string(255, 'c')},
        // A run of four and its count fill the block exactly.
        {"after a run of four", 5, "cccc"},
        {"after single bytes", 0, "c"},
        {"one byte short", 1, "c"},
    };
    for (int blockSize : {1, 9}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at block size " + std::to_string(blockSize));
            const std::string data = FilledAt(blockSize, c.before, c.run);
            WriteFileText(Path("plain"), data);
            ASSERT_EQ(BzipCompressFile(OpenFile(Path("plain"), false), OpenFile(Path("one.bz2"), true), blockSize, 30,
                                       nullptr, nullptr),
                      0);
            ASSERT_EQ(BzipCompressFileParallel(OpenFile(Path("plain"), false), OpenFile(Path("many.bz2"), true),
                                               blockSize, 30, nullptr, nullptr, 3),
                      0);
            EXPECT_TRUE(ReadFileText(Path("many.bz2")) == ReadFileText(Path("one.bz2")));
            ASSERT_EQ(std::system(("bzip2 -dc '" + Path("many.bz2") + "' > '" + Path("cli.out") + "'").c_str()), 0);
            EXPECT_TRUE(ReadFileText(Path("cli.out")) == data);
        }
    }
}

TEST_F(BzipBlocksTest, ProgressReportsTheOneThreadPackersSteps)
{
    for (size_t size : {size_t{0}, size_t{5000}, size_t{12000}, size_t{2500001}}) {
        SCOPED_TRACE(size);
        WriteFileText(Path("plain"), Lines(size));
        Seen one, many;
        PackOne(&one);
        PackMany(4, &many);
        EXPECT_EQ(many, one);
        ASSERT_FALSE(many.empty());
        EXPECT_EQ(many.front(), std::make_pair(0, static_cast<int64_t>(size)));
    }
}

TEST_F(BzipBlocksTest, AStreamFedLineByLineKeepsItsBlocksUntilTheOutputIsNamed)
{
    const std::string data = Lines(2500000) + Runs(500000);
    WriteFileText(Path("plain"), data);
    Seen one;
    const std::string expected = PackOne(&one);
    BzipBlockStream stream(9, 30, 4);
    Seen during;
    for (size_t at = 0; at < data.size(); at += 777)
        ASSERT_EQ(stream.Append(data.data() + at, std::min<size_t>(777, data.size() - at), Record, &during), 0);
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(data.size()));
    Seen finishing;
    HANDLE late = OpenFile(Path("late.bz2"), true);
    ASSERT_EQ(stream.Finish(late, Record, &finishing), 0);
    CloseHandle(late);
    EXPECT_TRUE(ReadFileText(Path("late.bz2")) == expected);
    // Every step of the one-thread packer, once, in order.
    during.insert(during.end(), finishing.begin(), finishing.end());
    EXPECT_EQ(during, Seen(one.begin() + 1, one.end()));

    // A packed stream larger than the memory it may hold fails.
    BzipBlockStream small(9, 30, 2, nullptr, 1000);
    const std::string noise = Noise(2000000);
    int status = 0;
    for (size_t at = 0; status == 0 && at < noise.size(); at += 65536)
        status = small.Append(noise.data() + at, std::min<size_t>(65536, noise.size() - at));
    if (status == 0)
        status = small.Finish(nullptr, nullptr, nullptr);
    EXPECT_EQ(status, -3);
    EXPECT_EQ(small.Status(), -3);
}

TEST_F(BzipBlocksTest, FailuresAreThoseOfOneThread)
{
    WriteFileText(Path("plain"), Lines(300000));
    // An input that cannot be read (opened for writing only).
    HANDLE unreadable =
        CreateFileA(Path("plain").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(unreadable, INVALID_HANDLE_VALUE);
    EXPECT_EQ(BzipCompressFileParallel(unreadable, OpenFile(Path("out"), true), 9, 30, nullptr, nullptr, 4), -6);
    EXPECT_EQ(
        BzipCompressFileParallel(OpenFile(Path("plain"), false), OpenFile(Path("out"), true), 10, 30, nullptr, nullptr),
        -2);
    // A full disk.
    HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    EXPECT_EQ(BzipCompressFileParallel(OpenFile(Path("plain"), false), full, 9, 30, nullptr, nullptr, 4), -6);
}

// Threads 0 packs on one thread per CPU the process may run on: under a
// mask of one CPU no worker starts, under two, two do.
TEST_F(BzipBlocksTest, PacksOnTheCpusTheAffinityMaskLeaves)
{
    const auto threadsNow = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    for (const size_t cpus : {size_t{1}, size_t{2}}) {
        SCOPED_TRACE(cpus);
        cpumask::OnCpus(cpus, [&] {
            // Packers start as blocks come; on one CPU the caller packs.
            const auto before = threadsNow();
            BzipBlockStream stream(1, 30);
            const std::string data = Lines(2000000);
            ASSERT_EQ(stream.Append(data.data(), data.size()), 0);
            EXPECT_EQ(threadsNow() - before, cpus == 1 ? 0 : static_cast<long>(cpus));
            std::string packed;
            EXPECT_EQ(stream.Finish(packed), 0);
        });
    }
}

}  // namespace
