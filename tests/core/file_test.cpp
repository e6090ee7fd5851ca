/*
 * Drives CFile and its helpers through disk files, files kept in memory, range locks, failure
 * reports and path texts. The fixture gives each of its tests a folder and points TMPDIR at it, so
 * temporary names and spilled memory files land where leftovers can be counted. Failures are
 * provoked with an allocation hook, a missing temporary folder or a file size limit; the limit
 * stays on the process, so those tests run in a child and answer with an exit code. Several
 * failures are checked twice: by return value with exceptions off, then by the CFileException
 * thrown after SetExceptions(true).
 */
#include "core/base/exception.h"
#include "core/files/file.h"
#include "core/text/alloc.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/winerror.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test starts with an empty folder of its own. Since TMPDIR is changed for the whole process,
// the old value is saved in SetUp and put back in TearDown.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and is copied only after the call.
        char pattern[] = "/tmp/file_testXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // The text is copied because setenv below may invalidate the pointer getenv returned. The
        // flag separates an unset variable from an empty one, which a string alone could not do.
        const char* tmp = std::getenv("TMPDIR");
        m_hadTmp = tmp != nullptr;
        if (tmp)
            m_savedTmp = tmp;
        // Temporary files of the tests go to the test's own folder.
        setenv("TMPDIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT has left a test early, so a hook that makes
        // allocations fail cannot survive into the next test.
        SetMemFailHook(nullptr);
        if (m_hadTmp)
            setenv("TMPDIR", m_savedTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(m_dir);
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    void WriteText(const std::string& name, const std::string& text) const
    {
        // The temporary stream is destroyed at the end of the statement, which closes the file, so
        // the text is on disk when the function returns. Binary mode keeps line ends as given.
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string ReadText(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    size_t FilesInFolder() const
    {
        // Counts the direct entries of the folder, subfolders included as one each. Zero means
        // that a test left nothing behind.
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    // Runs body in a child process and returns its exit code (-1 when it
    // did not exit normally).
    static int InChild(const std::function<int()>& body)
    {
        // The child gets its own copy of the process, so limits and signal settings changed in
        // body do not reach the test runner. _exit skips the runner's cleanup in the child. A
        // failed EXPECT there would go unseen by the parent, hence the numbered exit codes, which
        // must fit into 0 to 255.
        pid_t child = fork();
        if (child == 0)
            _exit(body());
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    // Limits the size of files this process may write; writes past it stop
    // short instead of raising a signal.
    static void LimitFileSize(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit
        // returns an error that CFile can handle.
        signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are lowered, and an ordinary process cannot raise the
        // hard one again. Call this only inside InChild.
        struct rlimit limit {
            bytes, bytes
        };
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    // Holds no trailing slash; Path adds the separator.
    std::string m_dir;
    std::string m_savedTmp;
    bool m_hadTmp = false;
};

// A pattern byte for position i of test data.
char PatternByte(int64_t i)
{
    // i * 7 alone would repeat every 256 bytes, so swapped 64 KiB blocks would look alike. The i /
    // 251 term shifts the sequence by 5 or 6 from one such block to the next. For i = 300 the sum
    // is 2100 + 1 = 2101, and its low byte is 53.
    return static_cast<char>((i * 7 + i / 251) & 0xFF);
}

// Data made in pieces equals data made at once, as each byte depends only on its absolute
// position: Pattern(5, 2) holds bytes 5 and 6 of Pattern(0, 7).
std::vector<char> Pattern(int64_t from, size_t n)
{
    std::vector<char> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = PatternByte(from + static_cast<int64_t>(i));
    return data;
}

TEST_F(FileTest, OpenFlagsDecideCreationAndTruncation)
{
    struct Case {
        const char* what;
        unsigned flags;
        bool exists;
        bool ok;
        // The expected content after closing, or null when the file must not exist.
        const char* after;
    };
    // modeCreate alone empties an existing file, modeNoTruncate keeps its content, and without
    // modeCreate a missing file is an error and is not made.
    const Case cases[] = {
        {"create without truncation keeps", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, true,
         true, "old"},
        {"create without truncation makes", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, false, true,
         ""},
        {"create truncates", CFile::modeCreate | CFile::modeReadWrite, true, true, ""},
        {"plain open keeps", CFile::modeRead, true, true, "old"},
        {"binary bit is ignored", CFile::modeRead | CFile::typeBinary, true, true, "old"},
        {"plain open needs the file", CFile::modeRead, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the previous case is removed first, so that exists alone decides the
        // starting state.
        fs::remove(Path("f.txt"));
        if (c.exists)
            WriteText("f.txt", "old");
        CFile file;
        EXPECT_EQ(file.Open(Path("f.txt").c_str(), c.flags), c.ok);
        EXPECT_EQ(file.IsOpen(), c.ok);
        // Close also runs after a failed Open and must do no harm there. For open files it comes
        // before the content is read back from disk.
        file.Close();
        EXPECT_EQ(fs::exists(Path("f.txt")), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(ReadText(Path("f.txt")), c.after);
        }
    }
}

TEST_F(FileTest, FailedOpenFillsTheException)
{
    struct Case {
        std::string name;
        int32_t cause;
        int32_t osError;
    };
    // The three cases keep apart a missing file, a missing folder on the way to it, and a folder
    // opened as if it were a file.
    fs::create_directory(Path("dir"));
    const Case cases[] = {
        {Path("missing.txt"), CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {Path("nodir/missing.txt"), CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {Path("dir"), CFileException::accessDenied, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.name.c_str(), CFile::modeRead, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_osError, c.osError);
        // The exception carries the path exactly as it was passed to Open.
        EXPECT_STREQ(error.m_fileName, c.name.c_str());
        EXPECT_FALSE(file.IsOpen());
    }
    // The constructor that opens never throws.
    CFile quiet(Path("missing.txt").c_str(), CFile::modeRead);
    EXPECT_FALSE(quiet.IsOpen());
}

TEST_F(FileTest, DiskFileOperations)
{
    // The number of open handles is taken first, so that the check after Close finds a leaked one.
    size_t handles = OpenHandleCount();
    CFile file;
    ASSERT_TRUE(file.Create(Path("d.txt").c_str()));
    EXPECT_EQ(file.GetFilePath(), Path("d.txt").c_str());
    EXPECT_EQ(file.GetFileName(), "d.txt");
    // The title keeps the extension, so here it is the same as the name.
    EXPECT_EQ(file.GetFileTitle(), "d.txt");
    // WriteLine adds CR and LF: 5 + 2 = 7 bytes. The 6 bytes of the next write bring position and
    // length to 13.
    EXPECT_EQ(file.WriteLine("first"), 7u);
    EXPECT_EQ(file.Write("second", 6), 6u);
    EXPECT_EQ(file.GetPosition(), 13);
    EXPECT_EQ(file.GetLength(), 13);
    EXPECT_EQ(file.GetPosition(), 13) << "GetLength keeps the position";
    // Six bytes back from the end of 13 gives position 7, the start of "second".
    EXPECT_EQ(file.Seek(-6, CFile::end), 7);
    char buffer[16] = {};
    // More is asked for than is left, so Read returns the 6 bytes there are. The zeroed buffer
    // ends the text, as Read adds no terminator.
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 6u);
    EXPECT_STREQ(buffer, "second");
    // Cutting to 5 bytes drops the line end as well, which is why the file finally reads "first".
    EXPECT_TRUE(file.SetLength(5));
    EXPECT_EQ(file.GetLength(), 5);
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(file.Seek(-1, CFile::begin), -1) << "failure value without exceptions";
    // A disk file offers no direct access to a buffer, and the answer is 0.
    EXPECT_EQ(file.GetBufferPointer(0, 10, nullptr, nullptr), 0u);
    file.Close();
    EXPECT_EQ(OpenHandleCount(), handles);
    EXPECT_EQ(ReadText(Path("d.txt")), "first");
    EXPECT_EQ(file.GetFilePath(), Path("d.txt").c_str()) << "Close keeps the path";

    // A closed file answers with nothing.
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_FALSE(file.LockRange(0, 1));
}

TEST_F(FileTest, CyrillicPaths)
{
    std::string name = Path("Счёт №5.txt");
    {
        // The inner scope closes the file before it is opened again for reading.
        CFile file;
        ASSERT_TRUE(file.Create(name.c_str()));
        EXPECT_EQ(file.GetFileName(), "Счёт №5.txt");
        file.WriteLine("Итого");
    }
    // The u8 literal spells the name as the disk must hold it, while the plain literal passed to
    // Create has one byte per letter. The check fails if the path is handed to the system
    // unconverted.
    EXPECT_TRUE(fs::exists(fs::path(m_dir) / fs::path(u8"Счёт №5.txt")));
    CFile again(name.c_str(), CFile::modeRead);
    char buffer[16] = {};
    // Five letters and the line end make 7 bytes, so the text is written with one byte per letter;
    // only paths are converted, not content.
    EXPECT_EQ(again.Read(buffer, sizeof(buffer)), 7u);
    EXPECT_STREQ(buffer, "Итого\r\n");
}

TEST_F(FileTest, HandlesOwnershipDuplicateAndAbort)
{
    WriteText("h.txt", "abcdef");
    HANDLE handle = CreateFileA(Path("h.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    {
        // A CFile built from a handle borrows it: its destructor must leave the handle open, which
        // GetFileSize confirms after the scope. The test closes it itself.
        CFile borrowed(handle);
        EXPECT_FALSE(borrowed.OwnsHandle());
        char c;
        EXPECT_EQ(borrowed.Read(&c, 1), 1u);
    }
    DWORD size = GetFileSize(handle, nullptr);
    EXPECT_EQ(size, 6u) << "a borrowed handle stays open";
    CloseHandle(handle);

    CFile file(Path("h.txt").c_str(), CFile::modeRead);
    ASSERT_TRUE(file.OwnsHandle());
    // The duplicate starts at the shared position 2 and reads "cd", which moves the original to 4
    // as well. Code that reads through both objects has to seek before each read.
    file.Seek(2, CFile::begin);
    CFile* copy = file.Duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->OwnsHandle());
    EXPECT_EQ(copy->GetFilePath(), file.GetFilePath());
    char buffer[3] = {};
    EXPECT_EQ(copy->Read(buffer, 2), 2u);
    EXPECT_STREQ(buffer, "cd");
    EXPECT_EQ(file.GetPosition(), 4) << "the duplicate shares the file position";
    // Duplicate returns a new object that belongs to the caller. Deleting it closes its own handle
    // and leaves the original open.
    delete copy;

    // Abort also clears the path, whereas Close keeps it.
    file.Abort();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.GetFilePath().IsEmpty());

    CFile memory;
    // A file held in memory cannot be duplicated, and neither can one that was never opened; both
    // answer null.
    ASSERT_TRUE(memory.Open(nullptr, CFile::modeTempMemory));
    EXPECT_EQ(memory.Duplicate(), nullptr);
    EXPECT_EQ(CFile().Duplicate(), nullptr);
}

TEST_F(FileTest, LockRanges)
{
    WriteText("l.txt", std::string(64, ' '));
    // The two objects open the file separately, so their locks oppose each other although they
    // live in one process.
    CFile a(Path("l.txt").c_str(), CFile::modeReadWrite);
    CFile b(Path("l.txt").c_str(), CFile::modeReadWrite);
    EXPECT_TRUE(a.LockRange(0, 10));
    // Bytes 5 to 14 overlap the 0 to 9 held by a, so the lock is refused. The next request, 10 to
    // 19, only touches that range and succeeds.
    EXPECT_FALSE(b.LockRange(5, 10));
    EXPECT_TRUE(b.LockRange(10, 10));
    EXPECT_TRUE(a.UnlockRange(0, 10));
    EXPECT_TRUE(b.LockRange(0, 10));
    // The range now belongs to b, and a cannot release a lock it does not hold.
    EXPECT_FALSE(a.UnlockRange(0, 10));

    // A memory file has no other opener to keep out, so locking and unlocking simply report
    // success.
    CFile memory;
    memory.Open(nullptr, CFile::modeTempMemory);
    EXPECT_TRUE(memory.LockRange(0, 10));
    EXPECT_TRUE(memory.UnlockRange(0, 10));
}

TEST_F(FileTest, MemoryFileBasics)
{
    CFile file;
    // The memory flag overrides the given name and the create flag: nothing called "ignored" is
    // made.
    ASSERT_TRUE(file.Open("ignored", CFile::modeTempMemory | CFile::modeCreate));
    EXPECT_TRUE(file.IsMemoryMode());
    // The first block, 64 KiB, is there right after opening.
    EXPECT_EQ(file.GetMemoryCapacity(), 1 << 16);
    std::string path = file.GetFilePath().GetText();
    // rfind with start 0 can match only at the beginning, so this tests for a prefix. The file
    // already has a path in the temporary folder, although nothing exists there yet.
    EXPECT_EQ(path.rfind(m_dir + "/", 0), 0u) << path;
    EXPECT_FALSE(fs::exists(path));

    EXPECT_EQ(file.WriteLine("line"), 6u);
    EXPECT_EQ(file.Write("abc", 3), 3u);
    EXPECT_EQ(file.GetLength(), 9);
    EXPECT_EQ(file.Seek(0, CFile::begin), 0);
    char buffer[32] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 9u);
    EXPECT_STREQ(buffer, "line\r\nabc");
    EXPECT_EQ(file.Read(buffer, 1), 0u);

    // A seek past the end reads back as zeros.
    EXPECT_EQ(file.Seek(100, CFile::begin), 100);
    EXPECT_EQ(file.GetLength(), 100);
    // Back to the end of the written data: bytes 9 to 99 are the gap, 91 in all.
    file.Seek(9, CFile::begin);
    char gap[91];
    // Filled with something other than zero, so that the zeros counted below must come from Read.
    std::memset(gap, 'x', sizeof(gap));
    EXPECT_EQ(file.Read(gap, sizeof(gap)), 91u);
    EXPECT_EQ(std::count(gap, gap + 91, '\0'), 91);

    // A failed seek returns -1 and leaves the position at 100, where the last read ended.
    EXPECT_EQ(file.Seek(-1, CFile::begin), -1);
    EXPECT_EQ(file.GetPosition(), 100);

    // SetLength shortens a memory file as it shortens a disk file.
    EXPECT_TRUE(file.SetLength(4));
    EXPECT_EQ(file.GetLength(), 4);
    file.Seek(0, CFile::begin);
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 4u);

    CFileStatus status;
    EXPECT_TRUE(file.GetStatus(status));
    EXPECT_STREQ(status.m_szFullName, path.c_str());
    // For a memory file the status gives the path but not the size, which stays 0 although the
    // file holds 4 bytes. GetLength is the call that knows.
    EXPECT_EQ(status.m_size, 0);
    file.Close();
    EXPECT_FALSE(file.IsMemoryMode());
    // From opening to closing, the memory file put nothing on disk.
    EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(FileTest, MemoryBlocksGrowFromShift16UpTo24)
{
    CFile file;
    ASSERT_TRUE(file.Open(nullptr, CFile::modeTempMemory));
    EXPECT_EQ(file.GetMemoryBlockShift(), 16);
    // Growth by one block keeps the block size.
    for (int i = 0; i < 3 * 65536; i += 4096)
        file.Write(Pattern(i, 4096).data(), 4096);
    // Three blocks were filled in 4 KiB steps, and the capacity is four blocks: it stays above the
    // length even when the data ends exactly at a block border.
    EXPECT_EQ(file.GetMemoryBlockShift(), 16);
    EXPECT_EQ(file.GetMemoryCapacity(), 4 * 65536);
    // Each growth by more than one block doubles the block size for the
    // next one, up to 16 MiB blocks.
    int32_t target = 300000;
    for (int expected = 17; expected <= 25; ++expected) {
        target *= 2;
        ASSERT_EQ(file.Seek(target, CFile::begin), target);
        EXPECT_EQ(file.GetMemoryBlockShift(), std::min(expected, 24)) << target;
        EXPECT_GT(file.GetMemoryCapacity(), target);
    }
    EXPECT_TRUE(file.IsMemoryMode()) << "seeking alone never moves the file to disk";
}

TEST_F(FileTest, MemoryFileMovesToDiskPastTheLimit)
{
    const int64_t limit = CFile::kMemorySpillLimit;
    size_t handles = OpenHandleCount();
    CFile file;
    ASSERT_TRUE(file.Open(nullptr, CFile::modeTempMemory));
    std::string path = file.GetFilePath().GetText();
    // 5 MiB is not a power of two, so writes also cross the borders of memory blocks. The last
    // chunk is cut to make the total exactly the limit.
    const size_t chunk = 5 << 20;
    for (int64_t at = 0; at < limit; at += chunk) {
        size_t n = static_cast<size_t>(std::min<int64_t>(chunk, limit - at));
        ASSERT_EQ(file.Write(Pattern(at, n).data(), static_cast<uint32_t>(n)), n);
    }
    EXPECT_TRUE(file.IsMemoryMode());
    EXPECT_EQ(file.GetLength(), limit);
    EXPECT_FALSE(fs::exists(path)) << "exactly the limit stays in memory";

    // The extra byte continues the pattern, so the comparison below also covers the byte that
    // caused the move to disk.
    char last = PatternByte(limit);
    EXPECT_EQ(file.Write(&last, 1), 1u);
    EXPECT_FALSE(file.IsMemoryMode());
    // After the move the object holds a real handle and owns it; closing must release it, as the
    // final handle count checks.
    EXPECT_TRUE(file.OwnsHandle());
    EXPECT_FALSE(fs::exists(path)) << "the disk file has no name: it goes with its handle";
    EXPECT_EQ(file.GetLength(), limit + 1);
    EXPECT_EQ(file.GetPosition(), limit + 1);

    // Every byte arrived in order.
    ASSERT_EQ(file.Seek(0, CFile::begin), 0);
    std::vector<char> data(static_cast<size_t>(limit + 1));
    ASSERT_EQ(file.Read(data.data(), static_cast<uint32_t>(data.size())), data.size());
    EXPECT_EQ(data, Pattern(0, data.size()));

    file.Close();
    EXPECT_EQ(OpenHandleCount(), handles);
}

TEST_F(FileTest, SpillKeepsTheWritePosition)
{
    // Writing in the middle of a full memory file: the spill keeps the data
    // after the position and writes the new bytes over the old ones.
    const int64_t limit = CFile::kMemorySpillLimit;
    CFile file;
    ASSERT_TRUE(file.Open(nullptr, CFile::modeTempMemory));
    std::vector<char> data = Pattern(0, static_cast<size_t>(limit));
    ASSERT_EQ(file.Write(data.data(), static_cast<uint32_t>(limit)), static_cast<uint32_t>(limit));
    // Two bytes before the end, the three new ones overwrite two and add one, which takes the file
    // just past the limit and forces the move.
    ASSERT_EQ(file.Seek(limit - 2, CFile::begin), limit - 2);
    EXPECT_EQ(file.Write("XYZ", 3), 3u);
    EXPECT_FALSE(file.IsMemoryMode());
    EXPECT_EQ(file.GetLength(), limit + 1);
    file.Seek(limit - 3, CFile::begin);
    // Reading starts one byte before "XYZ": the first byte must still be the old one, and the
    // other three show that the position survived the move.
    char tail[4] = {};
    EXPECT_EQ(file.Read(tail, 4), 4u);
    EXPECT_EQ(tail[0], data[static_cast<size_t>(limit - 3)]);
    EXPECT_EQ(std::string(tail + 1, 3), "XYZ");
}

// Hook for SetMemFailHook: returning true makes the allocation fail, whatever its size.
bool FailEveryAllocation(size_t)
{
    return true;
}

TEST_F(FileTest, FailedMemoryGrowthKeepsTheData)
{
    CFile file;
    ASSERT_TRUE(file.Open(nullptr, CFile::modeTempMemory));
    ASSERT_EQ(file.Write("keep", 4), 4u);
    // Set only after the first write, so the file already has a block with data that can be lost.
    SetMemFailHook(FailEveryAllocation);

    // Position 1000000 lies beyond the first 65536 bytes, so the seek needs memory. When it gets
    // none, position and length stay at 4.
    EXPECT_EQ(file.Seek(1000000, CFile::begin), -1);
    EXPECT_EQ(file.GetPosition(), 4);
    EXPECT_EQ(file.GetLength(), 4);
    std::vector<char> big(200000, 'b');
    // The current block still has room for 65532 bytes, yet none are written: the growth comes
    // first, and without it the write is refused as a whole.
    EXPECT_EQ(file.Write(big.data(), static_cast<uint32_t>(big.size())), 0u);
    EXPECT_EQ(file.GetLength(), 4);

    // The same two calls again, now with exceptions on, must fail for the same reason and throw.
    file.SetExceptions(true);
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"seek", [&] { file.Seek(1000000, CFile::begin); }},
        {"write", [&] { file.Write(big.data(), static_cast<uint32_t>(big.size())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool thrown = false;
        try {
            c.call();
        } catch (CException& e) {
            thrown = true;
            // Caught through the base class, so a CException of another kind is reported by the
            // ASSERT and does not escape from the test.
            auto* fe = dynamic_cast<CFileException*>(&e);
            ASSERT_NE(fe, nullptr);
            EXPECT_EQ(fe->m_cause, CFileException::genericException);
            EXPECT_EQ(fe->m_osError, ERROR_NOT_ENOUGH_MEMORY);
        }
        EXPECT_TRUE(thrown);
    }
    // From here on allocations work again, and the old data must still be readable through the
    // same object.
    SetMemFailHook(nullptr);
    file.SetExceptions(false);
    EXPECT_EQ(file.GetPosition(), 4);
    file.Seek(0, CFile::begin);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 4u);
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(FileTest, FailedSpillKeepsTheMemoryFile)
{
    const int64_t limit = CFile::kMemorySpillLimit;
    // The temporary folder cannot hold the file.
    setenv("TMPDIR", Path("missing-folder").c_str(), 1);
    CFile file;
    // Opening succeeds although the temporary folder is missing, because a memory file takes only
    // a name from it.
    ASSERT_TRUE(file.Open(nullptr, CFile::modeTempMemory));
    std::vector<char> data = Pattern(0, static_cast<size_t>(limit));
    ASSERT_EQ(file.Write(data.data(), static_cast<uint32_t>(limit)), static_cast<uint32_t>(limit));

    // This byte would pass the limit, so the file has to move to disk and cannot. The write
    // reports 0 and the file stays in memory at its full length.
    EXPECT_EQ(file.Write("+", 1), 0u);
    EXPECT_TRUE(file.IsMemoryMode());
    EXPECT_EQ(file.GetLength(), limit);

    file.SetExceptions(true);
    try {
        file.Write("+", 1);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badPath);
        // The exception names the path chosen at opening, although no file was ever created there.
        EXPECT_EQ(e.m_fileName, file.GetFilePath());
    }
    file.SetExceptions(false);

    // Room again: the next write moves everything to disk.
    fs::create_directory(Path("missing-folder"));
    // Each write past the limit tries the move anew, so the object recovers without being
    // reopened.
    EXPECT_EQ(file.Write("+", 1), 1u);
    EXPECT_FALSE(file.IsMemoryMode());
    file.Seek(0, CFile::begin);
    std::vector<char> back(static_cast<size_t>(limit));
    EXPECT_EQ(file.Read(back.data(), static_cast<uint32_t>(limit)), static_cast<uint32_t>(limit));
    EXPECT_EQ(back, data);
}

TEST_F(FileTest, SpillThatCannotWriteEverythingLeavesNoFile)
{
    // The child cannot use EXPECT, so each failing step returns a code of its own from 10 to 17,
    // and 0 means that all passed.
    int code = InChild([this] {
        const int64_t limit = CFile::kMemorySpillLimit;
        CFile file;
        if (!file.Open(nullptr, CFile::modeTempMemory))
            return 10;
        std::vector<char> data = Pattern(0, static_cast<size_t>(limit));
        if (file.Write(data.data(), static_cast<uint32_t>(limit)) != limit)
            return 11;
        // Set once the memory file is full, so the limit strikes only the copy on disk, which
        // breaks off partway.
        LimitFileSize(1000000);
        if (file.Write("+", 1) != 0)
            return 12;
        if (!file.IsMemoryMode() || file.GetLength() != limit)
            return 13;
        if (fs::exists(file.GetFilePath().GetText()))
            return 14;  // the partial file must be gone
        file.SetExceptions(true);
        try {
            file.Write("+", 1);
            return 15;
        } catch (const CFileException& e) {
            // Running into the size limit is reported as a full disk.
            bool diskFull = e.m_cause == CFileException::diskFull;
            if (!diskFull)
                return 16;
        }
        // After two failed moves the last byte must still be readable from memory.
        file.Seek(limit - 1, CFile::begin);
        char c = 0;
        return file.Read(&c, 1) == 1 && c == data.back() ? 0 : 17;
    });
    EXPECT_EQ(code, 0);
    // The child worked in the same folder, so the parent can check here that no partial file was
    // left.
    EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(FileTest, ShortWriteThrowsDiskFullWithThePath)
{
    std::string path = Path("short.bin");
    int code = InChild([path] {
        // The limit of 1000 bytes lets the first write of 600 through whole and cuts the second to
        // 400.
        LimitFileSize(1000);
        CFile file;
        if (!file.Create(path.c_str()))
            return 10;
        std::vector<char> data(1500, 'x');
        // Without exceptions the short count is the answer.
        if (file.Write(data.data(), 600) != 600 || file.Write(data.data(), 600) != 400)
            return 11;
        // Emptying the file makes room for 1000 bytes again, so the next write of 1500 is cut
        // short and not refused outright.
        file.SetLength(0);
        file.SetExceptions(true);
        try {
            file.Write(data.data(), 1500);
            return 12;
        } catch (const CFileException& e) {
            // A partial write is a success for the system, so there is no OS error to pass on and
            // m_osError is -1. The cause and the path still tell what happened.
            bool ok = e.m_cause == CFileException::diskFull && e.m_osError == -1 && e.m_fileName == path.c_str();
            if (!ok)
                return 13;
        }
        // Nothing at all written: the OS error of the failed call.
        try {
            file.WriteLine("more");
            return 14;
        } catch (const CFileException& e) {
            bool ok = e.m_cause == CFileException::diskFull && e.m_osError == ERROR_DISK_FULL;
            if (!ok)
                return 15;
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(FileTest, ExceptionsSwitch)
{
    WriteText("r.txt", "read only");
    CFile file(Path("r.txt").c_str(), CFile::modeRead);
    EXPECT_FALSE(file.GetExceptions());
    // Exceptions are off at first, so a write without the right to do so just returns 0.
    EXPECT_EQ(file.Write("x", 1), 0u);
    file.SetExceptions(true);
    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t cause;
        // Whether the exception carries the path. A bad seek leaves the file name empty, unlike
        // the failed write and SetLength.
        bool named;
    };
    const Case cases[] = {
        {"write on a read handle", [&] { file.Write("x", 1); }, CFileException::accessDenied, true},
        {"seek before the start", [&] { file.Seek(-5, CFile::begin); }, CFileException::badSeek, false},
        {"set length on a read handle", [&] { file.SetLength(0); }, CFileException::accessDenied, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
            EXPECT_EQ(e.m_fileName, c.named ? file.GetFilePath().GetText() : "");
        }
    }
    // The switch belongs to the object, not to one open file.
    file.Close();
    // Close does not reset the switch, so a reused object keeps throwing.
    EXPECT_TRUE(file.GetExceptions());
}

TEST_F(FileTest, GetStatus)
{
    WriteText("s.txt", "12345");
    CFile file(Path("s.txt").c_str(), CFile::modeReadWrite);
    FILETIME written = UnixTimeToFileTime(981173106, 0);  // 2001-02-03 04:05:06 UTC
    // Only the time of the last write is set; the null arguments leave the creation and access
    // times alone.
    ASSERT_TRUE(SetFileTime(file.GetHandle(), nullptr, nullptr, &written));
    CFileStatus status;
    // A stale value, so that the 5 below can only come from GetStatus.
    status.m_size = 99;
    ASSERT_TRUE(file.GetStatus(status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_EQ(status.m_attribute, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_STREQ(status.m_szFullName, Path("s.txt").c_str());
    // The expected value goes through the same conversion, so the test does not depend on the time
    // zone. The fixed year is fine too, as a day in early February falls in 2001 everywhere.
    CDateTime expected;
    expected.SetFromFileTime(written);
    EXPECT_EQ(status.m_mtime.date, expected.date);
    EXPECT_EQ(status.m_mtime.time, expected.time);
    EXPECT_EQ(status.m_mtime.GetYear(), 2001);
    EXPECT_FALSE(status.m_ctime.IsEmpty());
    EXPECT_FALSE(status.m_atime.IsEmpty());

    // No handle: only the path.
    CFile closed;
    // status still holds the 5 bytes and the times of the file above. For an object without a
    // handle GetStatus must succeed and clear them, giving just the path.
    closed.SetFilePath("/some/where.txt");
    ASSERT_TRUE(closed.GetStatus(status));
    EXPECT_STREQ(status.m_szFullName, "/some/where.txt");
    EXPECT_EQ(status.m_size, 0);
    EXPECT_TRUE(status.m_mtime.IsEmpty());
}

TEST_F(FileTest, GetStatusReplacesAMissingCreationTime)
{
    // Process files have no birth time: the creation time reads as zero.
    CFile file("/proc/self/stat", CFile::modeRead);
    ASSERT_TRUE(file.IsOpen());
    // Starts as non-zero, so the zeros checked below must have been written by GetFileTime. That
    // check secures the premise: with a real creation time the fallback would not be tested.
    FILETIME created{1, 1};
    ASSERT_TRUE(GetFileTime(file.GetHandle(), &created, nullptr, nullptr));
    ASSERT_EQ(created.dwLowDateTime | created.dwHighDateTime, 0u);
    CFileStatus status;
    ASSERT_TRUE(file.GetStatus(status));
    EXPECT_FALSE(status.m_mtime.IsEmpty());
    // With no creation time to report, GetStatus uses the time of the last write.
    EXPECT_EQ(status.m_ctime.date, status.m_mtime.date);
    EXPECT_EQ(status.m_ctime.time, status.m_mtime.time);
}

TEST(FileException, OsErrorsToCauses)
{
    struct Case {
        int32_t osError;
        int32_t cause;
    };
    // Pairs of OS error and expected cause. 0 means no error and stays 0; codes without a mapping,
    // such as -1 and 100000, fall back to the general cause 1.
    const Case cases[] = {
        {0, 0},   {2, 2},    {6, 2},   {3, 3},    {267, 3}, {123, 3}, {4, 4},   {5, 5},   {183, 5},    {999, 5},
        {11, 6},  {193, 6},  {16, 7},  {145, 7},  {62, 8},  {25, 9},  {131, 9}, {21, 10}, {997, 10},   {32, 11},
        {33, 12}, {167, 12}, {39, 13}, {112, 13}, {38, 14}, {998, 1}, {1, 1},   {-1, 1},  {100000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.osError), c.cause) << c.osError;
}

TEST(FileException, ErrnoToCauses)
{
    struct Case {
        int err;
        int32_t cause;
    };
    // EFBIG, the error of a write past the process's file size limit, and EDQUOT share the cause
    // of ENOSPC. An errno without a mapping, like EINTR, gives 1.
    const Case cases[] = {
        {0, 0},        {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},  {EACCES, 5},
        {EPERM, 5},    {EROFS, 5},   {EBADF, 6},   {ENOTEMPTY, 7},    {ESPIPE, 9},  {EIO, 10},
        {ETXTBSY, 11}, {EAGAIN, 12}, {ENOSPC, 13}, {EFBIG, 13},       {EDQUOT, 13}, {EINTR, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileException::ErrnoToException(c.err), c.cause) << c.err;
}

TEST(FileException, ThrowHelpers)
{
    // OS error 0 means success, so a caller may pass the last error without testing it first.
    EXPECT_NO_THROW(ThrowFileExceptionFromOsError(0, "x"));
    try {
        ThrowFileExceptionFromOsError(32, "name.txt");
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        // Thrown by value: the handler sees the file error whole.
        ASSERT_TRUE(e.IsKindOf(CG_RUNTIME_CLASS(CFileException)));
        // The cast relies on the IsKindOf check above, which leaves the test if the object is of
        // another class.
        const auto& fe = static_cast<const CFileException&>(e);
        EXPECT_EQ(fe.m_cause, CFileException::sharingViolation);
        EXPECT_EQ(fe.m_osError, 32);
        EXPECT_EQ(fe.m_fileName, "name.txt");
    }
}

struct ShownBox {
    std::string text;
    std::string caption;
    UINT type = 0;
    int calls = 0;
};
// Global because the handler is a plain function and has no other place to leave what it saw.
ShownBox g_shown;

// Takes the place of the message box. It answers IDRETRY, which is neither 0 nor -1, so
// ReportError can be seen to pass the user's choice on.
int RecordBox(HWND, const char* text, const char* caption, UINT type)
{
    g_shown.text = text;
    g_shown.caption = caption;
    g_shown.type = type;
    ++g_shown.calls;
    return IDRETRY;
}

TEST(FileException, ReportErrorShowsTheLibraryText)
{
    g_shown = ShownBox();
    // The handler applies to the whole process, so the previous one is kept and restored at the
    // end.
    MessageBoxHandler previous = SetMessageBoxHandler(RecordBox);
    CFileException error(CFileException::fileNotFound, 2, "a.txt");
    EXPECT_EQ(error.ReportError(MB_ICONERROR | MB_RETRYCANCEL), IDRETRY);
    // The text comes from the C library for error 2, not from a table of messages in the program.
    EXPECT_EQ(g_shown.text, std::strerror(2));
    EXPECT_EQ(g_shown.caption, "Исключение");
    EXPECT_EQ(g_shown.type, MB_ICONERROR | MB_RETRYCANCEL);

    // Room for four characters and the terminator, so the message must be cut and still be closed.
    // The 7 in context must be overwritten with 0.
    char small[5];
    unsigned context = 7;
    EXPECT_TRUE(error.GetErrorMessage(small, sizeof(small), &context));
    EXPECT_EQ(std::string(small), std::string(std::strerror(2)).substr(0, 4));
    EXPECT_EQ(context, 0u);

    // The base class has no message and shows nothing.
    CException plain;
    // The buffer starts with text, because a failing GetErrorMessage must still empty it.
    char buffer[8] = "junk";
    EXPECT_FALSE(plain.GetErrorMessage(buffer, sizeof(buffer), &context));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(plain.ReportError(), -1);
    // Still one call in total, the one made for the file error: the base class returned -1 without
    // showing a box.
    EXPECT_EQ(g_shown.calls, 1);
    SetMessageBoxHandler(previous);
}

TEST(FilePath, NamesAndTitles)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // Slash, backslash and drive colon all end the folder part, and the last of them counts. A
    // path that ends in a separator has an empty name.
    const Case cases[] = {
        {"C:\\dir\\file.txt", "file.txt"},
        {"/tmp/a/b.c", "b.c"},
        {"c:file", "file"},
        {"mixed/dir\\x", "x"},
        {"dir\\", ""},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Without a buffer the function returns the size needed, terminator included: 9 for
        // "file.txt". With a buffer that is large enough it returns 0.
        EXPECT_EQ(GetFileNameFromPath(c.path, nullptr, 0), static_cast<int>(std::strlen(c.name)) + 1);
        char out[MAX_PATH];
        EXPECT_EQ(GetFileNameFromPath(c.path, out, sizeof(out)), 0);
        EXPECT_STREQ(out, c.name);
        if (*c.name) {
            EXPECT_EQ(GetFileTitleText(c.path, out, sizeof(out)), 0);
            EXPECT_STREQ(out, c.name);
        }
    }
    // A short buffer gets as much as fits and is still terminated: three of six characters.
    char cut[4];
    GetFileNameFromPath("/x/abcdef", cut, sizeof(cut));
    EXPECT_STREQ(cut, "abc");
}

TEST(FilePath, VolumeRoots)
{
    struct Case {
        const char* path;
        const char* root;
    };
    // A network root reaches to the end of the share and keeps the separator if the path has one.
    // Without a root the result ends after the first separator, as in "dir/", and a bare name
    // comes back whole.
    const Case cases[] = {
        {"C:\\dir\\file.txt", "C:\\"},
        {"\\\\server\\share\\dir\\file.txt", "\\\\server\\share\\"},
        {"//server/share/dir", "//server/share/"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"/tmp/x.txt", "/"},
        {"dir/file", "dir/"},
        {"file.txt", "file.txt"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[MAX_PATH];
        GetVolumeRoot(c.path, out);
        EXPECT_STREQ(out, c.root) << c.path;
    }
}

TEST_F(FileTest, FullPathsAndTemporaryNames)
{
    char out[MAX_PATH];
    // Backslashes become slashes and ".." removes the folder before it, although neither "sub" nor
    // the file exists. The letter case of the name is kept.
    EXPECT_TRUE(GetFullPathCaseCorrect(out, (m_dir + "\\sub\\..\\Name.TXT").c_str()));
    EXPECT_EQ(std::string(out), m_dir + "/Name.TXT");
    EXPECT_FALSE(GetFullPathCaseCorrect(out, ""));
    EXPECT_STREQ(out, "");
    std::string tooLong(400, 'a');
    // A path that does not fit is reported as a failure, yet the buffer is filled with its
    // beginning, up to MAX_PATH - 1 characters. An empty path leaves it empty.
    EXPECT_FALSE(GetFullPathCaseCorrect(out, tooLong.c_str()));
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(MAX_PATH - 1));

    CString first = MakeTempFileName();
    CString second = MakeTempFileName();
    EXPECT_EQ(std::string(first.GetText()).rfind(m_dir + "/", 0), 0u) << first.GetText();
    // The two names must differ although neither file was created, so the names cannot get their
    // uniqueness from files already present in the folder.
    EXPECT_NE(first, second);
    EXPECT_EQ(FilesInFolder(), 0u) << "names only: nothing is created";
}

}  // namespace
