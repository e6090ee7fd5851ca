// Log files: rotation at 10 MiB into real bzip2 streams checked with the
// bzip2 program, lines appended by several threads, and the delimited
// record reader and counter over real files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/process.h"
#include "core/logs/errorlog.h"
#include "core/logs/logfile.h"
#include "core/text/datetime.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/timeapi.h"
#include "support/pg_cluster.h"
#include "test_clock.h"

namespace {

// Binary mode keeps CR LF as written. A file that cannot be opened gives an empty string, not an
// error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is flushed and closed when it goes out of scope, so the data is in the file before
// the code under test opens it.
void WriteAll(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// A file of n bytes of varied text, so that the packing does real work.
std::string SampleBytes(size_t n)
{
    // The seed is fixed and unsigned arithmetic wraps, so each run gives the same bytes. The last
    // line may pass n and is cut by the resize, which makes the size exact for the tests at the
    // limit.
    std::string s;
    s.reserve(n);
    unsigned x = 12345;
    while (s.size() < n) {
        x = x * 1103515245 + 12345;
        s += "line " + std::to_string(x % 100000) + " of the log\r\n";
    }
    s.resize(n);
    return s;
}

// Returns the status of std::system unchanged; 0 means that the command succeeded.
int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// Stops the clock at a known second, so that a test can compute the rotated name after the fact
// and still get the same one. The clock is given back after each test, or later tests would go on
// with the frozen time.
class LogClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTestClock(MakeSystemTime(2020, 8, 19, 16, 20, 51));
        dir = testsupport::TempDir();
    }
    void TearDown() override { ClearTestClock(); }
    std::string dir;
};

TEST(LogFileName, RotatedNames)
{
    const uint32_t date = MakeDate(2020, 8, 19);
    // Milliseconds from midnight: 57600 + 1200 + 51 = 58851 seconds, times 1000. The stamp
    // replaces the extension but keeps its dot, which is why "srv.log" gives "srv._2020..." and
    // "noext" gets no dot before the underscore.
    const int32_t time = (16 * 3600 + 20 * 60 + 51) * 1000;
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"srv.log", "srv._20200819162051.bak"},
        {"/var/log/srv.log", "/var/log/srv._20200819162051.bak"},
        {"archive.2020.txt", "archive.2020._20200819162051.bak"},
        {"noext", "noext_20200819162051.bak"},
        // A dot of a folder is not the file's own.
        {"/tmp/a.d/srv", "/tmp/a.d/srv_20200819162051.bak"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(RotatedLogName(c.name, date, time).GetText(), c.expected) << c.name;
}

TEST_F(LogClock, RotationAtTheLimitMakesARealBzip2Stream)
{
    const std::string log = dir + "/srv.log";
    // Exactly the limit must already rotate; the next test covers one byte less.
    const std::string original = SampleBytes(static_cast<size_t>(kLogRotateSize));
    WriteAll(log, original);

    // The write itself triggers the rotation, before the line is appended, so the new log holds
    // this line alone.
    WriteErrorLog(nullptr, log.c_str(), nullptr, nullptr, "first after rotation", "E204");

    const CDateTime now(false);
    const std::string moved = RotatedLogName(log.c_str(), now.date, now.time).GetText();
    const std::string packed = moved + ".zip";
    EXPECT_FALSE(Exists(moved)) << "the moved file is deleted once packed";
    ASSERT_TRUE(Exists(packed));
    // Despite the .zip ending the file is a plain bzip2 stream, as its signature shows, so the
    // bzip2 tools can read it.
    EXPECT_EQ(ReadAll(packed).substr(0, 4), "BZh9");  // block size 9
    EXPECT_EQ(Shell("bzip2 -t '" + packed + "'"), 0);
    ASSERT_EQ(Shell("bunzip2 -c '" + packed + "' > '" + dir + "/unpacked'"), 0);
    // Compared as a condition, so a mismatch does not print two texts of 10 MiB.
    EXPECT_TRUE(ReadAll(dir + "/unpacked") == original);
    EXPECT_EQ(ReadAll(log), "first after rotation\r\n");
}

TEST_F(LogClock, OneByteBelowTheLimitIsNotRotated)
{
    const std::string log = dir + "/small.log";
    const std::string original = SampleBytes(static_cast<size_t>(kLogRotateSize - 1));
    WriteAll(log, original);
    // An empty result means that no packed file was made.
    EXPECT_TRUE(RotateLogFile(log.c_str()).IsEmpty());
    WriteErrorLog(nullptr, log.c_str(), nullptr, nullptr, "appended", nullptr);
    const std::string now = ReadAll(log);
    // Ten bytes are the eight letters of "appended" plus CR LF.
    ASSERT_EQ(now.size(), original.size() + 10);
    EXPECT_EQ(now.substr(original.size()), "appended\r\n");
}

TEST_F(LogClock, FailedPackingLeavesTheMovedFile)
{
    // The packed name is taken by a folder: packing fails, nothing is lost.
    const std::string log = dir + "/busy.log";
    WriteAll(log, SampleBytes(static_cast<size_t>(kLogRotateSize)));
    const CDateTime now(false);
    const std::string moved = RotatedLogName(log.c_str(), now.date, now.time).GetText();
    ASSERT_TRUE(CreateDirectoryA((moved + ".zip").c_str(), nullptr));
    // The result is empty here as well, although the log has been moved. A caller cannot conclude
    // from it that the log is still under its old name.
    EXPECT_TRUE(RotateLogFile(log.c_str()).IsEmpty());
    EXPECT_TRUE(Exists(moved));
    EXPECT_EQ(ReadAll(moved).size(), static_cast<size_t>(kLogRotateSize));
}

TEST(LogFileAppend, LinesOfManyThreadsStayWhole)
{
    const std::string log = testsupport::TempDir() + "/shared.log";
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop variable changes while the threads run. The
        // log name is taken by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i);
                WriteErrorLog(nullptr, log.c_str(), nullptr, nullptr, line.c_str(), "W204");
            }
        });
    }
    for (auto& th : threads)
        th.join();
    std::istringstream in(ReadAll(log));
    std::string line;
    int count = 0;
    // getline removes the LF and leaves the CR at the end. Lines that ran into each other would
    // break the prefix check or the total of 8 * 200 = 1600.
    while (std::getline(in, line)) {
        ASSERT_EQ(line.back(), '\r');
        ASSERT_EQ(line.rfind("thread ", 0), 0u) << line;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

// Lines are written while another thread holds the global lock (a long
// operation of some other part): logging never waits for it.
TEST(LogFileAppend, LinesDoNotWaitForTheGlobalLock)
{
    const std::string log = testsupport::TempDir() + "/unlocked.log";
    // This thread keeps the lock while another one writes, so a writer that needed the lock would
    // be stuck until it is released.
    EnterGlobalLock();
    auto written = std::async(std::launch::async, [&] {
        WriteErrorLog(nullptr, log.c_str(), nullptr, nullptr, "while the lock is held", "W204");
    });
    // The wait is bounded and the lock is released before the final wait. If logging did depend on
    // the lock, the test would fail after five seconds instead of blocking forever.
    const bool done = written.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    LeaveGlobalLock();
    written.wait();
    EXPECT_TRUE(done);
    EXPECT_EQ(ReadAll(log), "while the lock is held\r\n");
}

TEST(LogFileAppend, BlankOrUnwritableNamesAreSkipped)
{
    // Run in an empty folder: a blank name must not become a file in the
    // current folder, and a missing folder must not be created.
    const std::filesystem::path dir = testsupport::TempDir();
    // The current folder belongs to the whole process, so it is put back before the checks;
    // otherwise later tests would run in the temporary folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    WriteErrorLog(nullptr, "   ", nullptr, nullptr, "nowhere", nullptr);
    WriteErrorLog(nullptr, "", nullptr, nullptr, "nowhere", nullptr);
    WriteErrorLog(nullptr, (dir / "missing/folder/x.log").c_str(), nullptr, nullptr, "nowhere", nullptr);
    // A folder in place of the file: it stays a folder and nothing is written.
    std::filesystem::create_directory(dir / "taken.log");
    WriteErrorLog(nullptr, (dir / "taken.log").c_str(), nullptr, nullptr, "nowhere", nullptr);
    std::filesystem::current_path(previous);
    // Lists everything below the folder, so a file made from a blank name or a newly created
    // "missing" folder would appear here as an extra entry.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        entries.push_back(entry.path().lexically_relative(dir).string());
    EXPECT_EQ(entries, std::vector<std::string>{"taken.log"});
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.log"));
    // The same call with a usable name writes.
    WriteErrorLog(nullptr, (dir / "x.log").c_str(), nullptr, nullptr, "somewhere", nullptr);
    EXPECT_EQ(ReadAll((dir / "x.log").string()), "somewhere\r\n");
}

// --- delimited records ---

class RecordFile : public ::testing::Test {
protected:
    // Writes the data and opens it for reading. The fixture owns the handle, so it is closed even
    // when an assertion ends the test early. A test that closes it by itself must set it back to
    // INVALID_HANDLE_VALUE, or TearDown would close it a second time.
    HANDLE Open(const std::string& data)
    {
        path = testsupport::TempDir() + "/records.txt";
        WriteAll(path, data);
        handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        return handle;
    }
    // Each round needs a new record, because ReadFileRecord appends to the text it gets. The copy
    // goes by length, so a zero byte inside a record would not shorten it.
    std::vector<std::string> ReadAllRecords(const char* delimiter, int maxBytes, char quote)
    {
        std::vector<std::string> out;
        for (;;) {
            CString record;
            if (!ReadFileRecord(handle, record, delimiter, maxBytes, quote))
                break;
            out.emplace_back(record.GetText(), static_cast<size_t>(record.GetLength()));
        }
        return out;
    }
    // Moving by zero from the current position reports it without changing it.
    int64_t Position()
    {
        LARGE_INTEGER zero{};
        LARGE_INTEGER pos{};
        SetFilePointerEx(handle, zero, &pos, FILE_CURRENT);
        return pos.QuadPart;
    }
    void TearDown() override
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    std::string path;
    HANDLE handle = INVALID_HANDLE_VALUE;
};

TEST_F(RecordFile, ReadsRecordsByDelimiterAndQuotes)
{
    using V = std::vector<std::string>;
    // Quotes stay in the record and only hide delimiters. A doubled quote closes and reopens the
    // quoted part, so the semicolon after it is still inside. A null or empty delimiter means CR,
    // with a following LF taken along. A delimiter at the very end of the file adds no empty
    // record.
    struct Case {
        const char* name;
        std::string data;
        const char* delimiter;
        char quote;
        V expected;
    } cases[] = {
        {"quoted delimiter", "a;\"b;c\";d", ";", '"', V{"a", "\"b;c\"", "d"}},
        {"doubled quote stays inside", "\"x\"\";y\";z", ";", '"', V{"\"x\"\";y\"", "z"}},
        {"no quote character", "a;\"b;c\"", ";", 0, V{"a", "\"b", "c\""}},
        {"CR LF lines", "one\r\ntwo\r\n\r\nthree", nullptr, 0, V{"one", "two", "", "three"}},
        {"empty delimiter is CR", "one\rtwo", "", 0, V{"one", "two"}},
        {"LF outside quotes dropped", "a\nb;'c\nd'", ";", '\'', V{"ab", "'c\nd'"}},
        {"text delimiter", "a<>b<c<>", "<>", 0, V{"a", "b<c"}},
        {"delimiter split from its LF", "x\r", nullptr, 0, V{"x"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.data);
        EXPECT_EQ(ReadAllRecords(c.delimiter, 0, c.quote), c.expected);
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
}

TEST_F(RecordFile, PositionIsLeftAfterTheDelimiter)
{
    // The offsets follow from this text: the first semicolon is at 2, the second at 3, CR at 6 and
    // LF at 7, so the reads must stop at 3, 4 and 8.
    Open("ab;;cd\r\nef");
    CString r;
    ASSERT_TRUE(ReadFileRecord(handle, r, ";", 0, 0));
    EXPECT_EQ(Position(), 3);
    EXPECT_STREQ(r.GetText(), "ab");
    ASSERT_TRUE(ReadFileRecord(handle, r, ";", 0, 0));  // empty record, appended to r
    EXPECT_STREQ(r.GetText(), "ab");
    EXPECT_EQ(Position(), 4);
    CString line;
    ASSERT_TRUE(ReadFileRecord(handle, line, nullptr, 0, 0));
    EXPECT_STREQ(line.GetText(), "cd");
    EXPECT_EQ(Position(), 8);  // the LF after CR belongs to the delimiter
}

TEST_F(RecordFile, MaxBytesBoundsTheRead)
{
    // The limit ends a record without a delimiter, and the next read goes on from there: five
    // bytes, then "fgh" up to the semicolon. A limit of 0 means none.
    Open("abcdefgh;ij");
    CString r;
    ASSERT_TRUE(ReadFileRecord(handle, r, ";", 5, 0));
    EXPECT_STREQ(r.GetText(), "abcde");
    EXPECT_EQ(Position(), 5);
    CString rest;
    ASSERT_TRUE(ReadFileRecord(handle, rest, ";", 0, 0));
    EXPECT_STREQ(rest.GetText(), "fgh");
}

TEST_F(RecordFile, QuotedPartsAndDelimitersSpanChunks)
{
    // The quoted part starts in the first 2048-byte chunk and ends in the
    // third; a two-byte delimiter straddles a chunk boundary.
    const std::string first = std::string(2040, 'a') + "\"" + std::string(3000, ';') + "\"";
    std::string data = first + "||";
    // So far data has 5042 + 2 = 5044 bytes, which leaves 6144 - 1 - 5044 = 1099 letters. The
    // first bar then falls on the last byte of the third chunk and the second on the first byte of
    // the fourth.
    const std::string second(3 * 2048 - 1 - data.size(), 'b');  // the next "||" sits at 6143..6144
    data += second + "||end";
    Open(data);
    const auto records = ReadAllRecords("||", 0, '"');
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], first);
    EXPECT_EQ(records[1], second);
    EXPECT_EQ(records[2], "end");
}

TEST_F(RecordFile, CountsDelimitersOutsideQuotesAndRestoresPosition)
{
    // The expected numbers count delimiters from the start of the data. Quotes hide one semicolon
    // in the first case, and the lone "<" at the end is only half a delimiter.
    struct Case {
        std::string data;
        const char* delimiter;
        char quote;
        int expected;
    } cases[] = {
        {"a;\"b;c\";d", ";", '"', 2},
        {"a;\"b;c\";d", ";", 0, 3},
        {"1\r\n2\r\n3\r\n", nullptr, 0, 3},
        {"x<>y<>z<", "<>", 0, 2},
        {"", ";", 0, 0},
        {std::string(5000, ';'), ";", 0, 5000},
    };
    for (const Case& c : cases) {
        Open(c.data);
        if (!c.data.empty()) {
            CString skip;
            // The data has no \x01, so only the limit of one byte ends this read.
            ReadFileRecord(handle, skip, "\x01", 1, 0);  // moves to position 1
        }
        const int64_t before = Position();
        const int counted = CountFileRecords(handle, c.delimiter, c.quote);
        // Counting starts at position 1, so a delimiter in the first byte is already behind: 5000
        // semicolons give 4999.
        const int fromStart = c.data.empty() ? 0 : c.expected - (c.data[0] == ';' ? 1 : 0);
        EXPECT_EQ(counted, fromStart) << c.data.substr(0, 20);
        // The count reads to the end but must put the position back, so that a caller can go on
        // reading records where it was.
        EXPECT_EQ(Position(), before);
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
}

TEST_F(RecordFile, WriteFileLineEndsWithCrLf)
{
    path = testsupport::TempDir() + "/lines.txt";
    // Opened without sharing, so the handle has to be closed before the file is read back.
    handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteFileLine(handle, "one"));
    // An empty line still writes its CR LF.
    EXPECT_TRUE(WriteFileLine(handle, ""));
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    EXPECT_EQ(ReadAll(path), "one\r\n\r\n");
}

}  // namespace
