/*
 * Runs a Win32-style file API against real files, mostly in a fresh temporary folder per test, and
 * compares each outcome with what the standard library sees on disk. The fixture's helpers split
 * the work: plain streams prepare and read back contents, while handles come from CreateFileA, so
 * an error in the API is not hidden by checking it with itself. Many tests walk a table of cases
 * and compare both the result and the last-error code, which has to be read before another API
 * call replaces it. Two tests also fork, because locks and delete-on-close have effects that only
 * a second process can show.
 */
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder, so tests can reuse short names such as "a.txt" without meeting
// each other's files, and an empty folder can be taken as the starting state.
class FileApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the six X's over in place, so the pattern has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/fileapi_testXXXXXX";
        // A failure here ends SetUp, and gtest then skips the test body, so no test runs without
        // its folder.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    // Removes the tree recursively, so a test may leave files and subfolders behind. The folder
    // must no longer be the current one by then, which is why the test that enters it goes back
    // first.
    void TearDown() override { fs::remove_all(m_dir); }

    // Joins with a forward slash and does not look at the name, so "sub/w.txt" reaches into a
    // subfolder and "missing/" keeps its trailing slash.
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Creates the file or replaces its contents, without going through the API under test.
    void WriteText(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary, destroyed at the end of the statement. That flushes and
        // closes it, so the text is on disk before the caller opens the file by handle.
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    // Returns the bytes unchanged. A missing file gives an empty string just as an empty one does,
    // so a test that cares about the difference has to check existence separately.
    std::string ReadText(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Opens with share mode 0 and no template. The result is returned unchecked,
    // INVALID_HANDLE_VALUE included, because several tests expect the open to fail; the caller
    // closes what it gets.
    HANDLE Open(const std::string& path, DWORD access, DWORD creation) const
    {
        return CreateFileA(path.c_str(), access, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Absolute path of the test's folder, with no trailing slash; comparisons of path lengths
    // below depend on that.
    std::string m_dir;
};

// Pairs the creation modes with a present or absent file and checks success, last error and what
// is left on disk.
TEST_F(FileApiTest, CreationDispositions)
{
    // One run of the loop: the state before the open, and the expected outcome after it.
    struct Case {
        const char* name;
        DWORD creation;
        bool exists;
        bool ok;
        DWORD error;
        const char* contentAfter;  // null: file absent afterwards
    };
    // The error column counts for successful opens too. CREATE_ALWAYS and OPEN_ALWAYS succeed on
    // an existing file yet report ERROR_ALREADY_EXISTS, which is how a caller learns that the file
    // was there before.
    const Case cases[] = {
        {"CREATE_NEW on a new name", CREATE_NEW, false, true, NO_ERROR, ""},
        {"CREATE_NEW on an existing file", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"CREATE_ALWAYS truncates", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"CREATE_ALWAYS on a new name", CREATE_ALWAYS, false, true, NO_ERROR, ""},
        {"OPEN_EXISTING on a missing file", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"OPEN_EXISTING keeps the contents", OPEN_EXISTING, true, true, NO_ERROR, "old"},
        {"OPEN_ALWAYS keeps the contents", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"OPEN_ALWAYS creates", OPEN_ALWAYS, false, true, NO_ERROR, ""},
        {"TRUNCATE_EXISTING", TRUNCATE_EXISTING, true, true, NO_ERROR, ""},
        {"TRUNCATE_EXISTING on a missing file", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the file, whatever the previous one left; removing a name that
        // does not exist is not an error here.
        fs::remove(Path("f.dat"));
        if (c.exists)
            WriteText("f.dat", "old");
        // An arbitrary earlier value. Cases expecting NO_ERROR pass only if a successful open
        // resets the code, not if it merely leaves it alone.
        SetLastError(12345);
        HANDLE h = Open(Path("f.dat"), GENERIC_READ | GENERIC_WRITE, c.creation);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok);
        // Read before CloseHandle and the file checks, which could change the last error.
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        // Existence is compared first, because ReadText would return "" for a missing file and
        // make it look like a truncated one.
        EXPECT_EQ(fs::exists(Path("f.dat")), c.contentAfter != nullptr);
        if (c.contentAfter) {
            EXPECT_EQ(ReadText("f.dat"), c.contentAfter);
        }
    }
}

// Text written to a terminal a person reads comes out in UTF-8; a file
// keeps the system's code page 1251 bytes.
TEST_F(FileApiTest, ATerminalGetsUtf8AndAFileTheBytes)
{
    // Six letters are six bytes here and twelve in UTF-8, so the two forms cannot be confused by
    // length.
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет"
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    // A pseudo-terminal stands in for the screen: the API writes to the slave side and the test
    // reads what arrived from the master. O_NOCTTY keeps it from becoming the test process's
    // controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname returns a pointer to storage that a later call may overwrite, so the name is copied.
    const std::string slave = ptsname(master);
    {
        // Raw: the line discipline passes the bytes as they are.
        const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios mode{};
        tcgetattr(fd, &mode);
        cfmakeraw(&mode);
        // The mode belongs to the terminal and not to this descriptor, so it still holds when the
        // slave is opened again by its path below.
        tcsetattr(fd, TCSANOW, &mode);
        close(fd);
    }
    const struct {
        std::string path;
        bool terminal;
    } cases[] = {{slave, true}, {Path("text.txt"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The terminal is a device that already exists, so it is opened as it is; the text file
        // has yet to be created.
        HANDLE h = Open(c.path, GENERIC_WRITE, c.terminal ? OPEN_EXISTING : CREATE_ALWAYS);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, cp1251.data(), static_cast<DWORD>(cp1251.size()), &written, nullptr));
        // The count is in the caller's bytes: 6 for both targets, although the terminal receives
        // 12. A caller comparing it with the length it passed would otherwise see a wrong count.
        EXPECT_EQ(written, cp1251.size());
        if (c.terminal) {
            std::string got;
            char buffer[64];
            pollfd ready{master, POLLIN, 0};
            // A read may deliver only part of the text, so the loop collects until all 12 bytes
            // are there. The two-second limit turns missing output into a failed comparison
            // instead of a hang.
            while (got.size() < utf8.size() && poll(&ready, 1, 2000) > 0) {
                const ssize_t n = read(master, buffer, sizeof buffer);
                ASSERT_GT(n, 0);
                got.append(buffer, static_cast<size_t>(n));
            }
            EXPECT_EQ(got, utf8);
        }
        // Closed only after the master has been read, since a master whose slave is no longer open
        // reports a hang-up. The file is the other way round: it is checked once its handle is
        // closed.
        CloseHandle(h);
        if (!c.terminal) {
            EXPECT_EQ(ReadText("text.txt"), cp1251);
        }
    }
    close(master);
}

// Opening distinguishes a missing last component from a missing folder on the way to it. A folder
// itself is refused with ERROR_ACCESS_DENIED for reading as well as writing, and an empty path
// counts as a path that was not found.
TEST_F(FileApiTest, OpenErrorsTellMissingFolderFromMissingFile)
{
    fs::create_directory(Path("sub"));
    struct Case {
        std::string path;
        DWORD access;
        DWORD error;
    };
    const Case cases[] = {
        {Path("missing.txt"), GENERIC_READ, ERROR_FILE_NOT_FOUND},
        {Path("nodir/missing.txt"), GENERIC_READ, ERROR_PATH_NOT_FOUND},
        {Path("sub"), GENERIC_READ, ERROR_ACCESS_DENIED},
        {Path("sub"), GENERIC_WRITE, ERROR_ACCESS_DENIED},
        {"", GENERIC_READ, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Open(c.path, c.access, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// One handle runs through all the steps, so each expected position follows from the step before;
// inserting a read or seek changes the numbers after it.
TEST_F(FileApiTest, ReadWriteSeekAndSize)
{
    HANDLE h = Open(Path("rw.dat"), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    // Starts at a nonzero value so that the check for 0 proves the high part was written.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);

    // Four back from the end of 10 bytes is position 6, so the read that follows gets "6789" and
    // stops there although 16 bytes were asked for.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    // Zero-filled, so the four bytes read are followed by a terminator and can be compared as a C
    // string.
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(h, buffer, sizeof(buffer), &n, nullptr));
    EXPECT_EQ(n, 4u);
    EXPECT_STREQ(buffer, "6789");
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(h, buffer, sizeof(buffer), &n, nullptr));
    EXPECT_EQ(n, 0u);

    // A seek before the start fails and leaves the pointer.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // A move by 0 asks for the current position. It is still 10, and success has to clear the
    // error left by the failed seek: a caller can tell a failure from a valid low part of
    // 0xFFFFFFFF only by the last error.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));

    // 64-bit positions through the high part and the Ex form.
    LONG moveHigh = 1;
    // The high part 1 and low part 5 make position 4294967301, far beyond the 10 bytes. Seeking
    // there is allowed, and both halves of the new position come back.
    EXPECT_EQ(SetFilePointer(h, 5, &moveHigh, FILE_BEGIN), 5u);
    EXPECT_EQ(moveHigh, 1);
    // Without a high part the position must stay within 32 bits.
    EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_BEGIN), 0x7FFFFFFFu);
    // Twice 0x7FFFFFFF is 0xFFFFFFFE, the last position that can be returned without a high part.
    // One more would be 0xFFFFFFFF, the same value as INVALID_SET_FILE_POINTER, so the next seek
    // is refused.
    EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    LARGE_INTEGER where{};
    LARGE_INTEGER distance{};
    distance.QuadPart = 3;
    ASSERT_TRUE(SetFilePointerEx(h, distance, &where, FILE_BEGIN));
    EXPECT_EQ(where.QuadPart, 3);

    // Cuts the file at the current pointer, which the seek above put at 3: of "0123456789" only
    // "012" remains.
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 3);
    EXPECT_TRUE(FlushFileBuffers(h));

    // The offset in the OVERLAPPED replaces the file pointer for this one read: two bytes from
    // offset 1 are "12".
    OVERLAPPED at{};
    at.Offset = 1;
    ASSERT_TRUE(ReadFile(h, buffer, 2, &n, &at));
    // Built from the count, because the buffer still holds bytes from the earlier reads and is not
    // terminated after the second one.
    EXPECT_EQ(std::string(buffer, n), "12");
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 3u) << "a positioned read leaves the pointer";
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(ReadText("rw.dat"), "012");
}

// Checks calls that the handle's access does not allow, then calls on a handle that is closed or
// was never valid.
TEST_F(FileApiTest, AccessAndHandleErrors)
{
    WriteText("ro.txt", "abc");
    HANDLE h = Open(Path("ro.txt"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A nonzero start shows that a failed write still sets the count to 0.
    DWORD n = 99;
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(n, 0u);
    // Changing the file's length needs write access just as writing does.
    EXPECT_FALSE(SetEndOfFile(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // CloseHandle closes files; the handle is dead afterwards.
    EXPECT_TRUE(CloseHandle(h));
    char c;
    EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &c, 1, &n, nullptr));
}

// A duplicate refers to the same open file, so the two handles move one pointer, and the file
// stays open until both are closed.
TEST_F(FileApiTest, DuplicateSharesThePositionAndOutlivesTheOriginal)
{
    WriteText("d.txt", "abcdef");
    // Taken before the first open, so the comparison at the end shows that both the original and
    // the copy gave up their entries.
    size_t before = OpenHandleCount();
    HANDLE h = Open(Path("d.txt"), GENERIC_READ, OPEN_EXISTING);
    HANDLE copy = nullptr;
    // With DUPLICATE_SAME_ACCESS the access argument is ignored, hence the 0.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    char buffer[3] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h, buffer, 2, &n, nullptr));
    EXPECT_TRUE(CloseHandle(h));
    // The original read "ab" and was then closed. The copy goes on at position 2 and gets "cd";
    // with a pointer of its own it would have read "ab" again.
    ASSERT_TRUE(ReadFile(copy, buffer, 2, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "cd");
    EXPECT_TRUE(CloseHandle(copy));
    EXPECT_EQ(OpenHandleCount(), before);
}

// Windows-style paths are mapped to native ones: the drive letter is dropped and backslashes
// become slashes.
TEST_F(FileApiTest, BackslashesAndDriveLetters)
{
    fs::create_directory(Path("sub"));
    // After the loop this looks like "C:\tmp\...\sub\w.txt", with no forward slash left, so every
    // separator has to be converted by the API.
    std::string windows = "C:" + m_dir + "\\sub\\w.txt";
    for (char& c : windows) {
        if (c == '/')
            c = '\\';
    }
    HANDLE h = Open(windows, GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, "w", 1, &n, nullptr);
    CloseHandle(h);
    // Read through the native path, which shows where the file really went.
    EXPECT_EQ(ReadText("sub/w.txt"), "w");
    EXPECT_EQ(GetFileAttributesA(windows.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    // The letter itself does not matter, but what follows it does: "d:\a\b.txt" becomes absolute,
    // while "d:rel.txt" has no separator after the colon and stays relative.
    EXPECT_EQ(PathToNative("d:\\a\\b.txt"), "/a/b.txt");
    EXPECT_EQ(PathToNative("d:rel.txt"), "rel.txt");
}

// File names are code page 1251 bytes on the API's side and UTF-8 on disk; creating, finding and
// deleting have to convert in the matching direction.
TEST_F(FileApiTest, CyrillicNamesRoundTrip)
{
    const char* name = "Отчёт за Май.txt";  // code page 1251 bytes
    // Guards the test itself: the literal must be compiled to code page 1251, where its first
    // letter is the single byte 0xCE. In UTF-8 it would start with another byte and the checks
    // below would mean something else.
    ASSERT_EQ(static_cast<unsigned char>(name[0]), 0xCE);
    std::string path = m_dir + "/" + name;
    HANDLE h = Open(path, GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    // On disk the name is UTF-8.
    EXPECT_TRUE(fs::exists(fs::path(m_dir) / fs::path(u8"Отчёт за Май.txt")));

    WIN32_FIND_DATAA data;
    // The upper-case extension must find the lower-case ".txt".
    std::string pattern = m_dir + "/*.TXT";
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // The name comes back in code page 1251, so it equals the bytes the file was created with and
    // can be passed to the API again.
    EXPECT_STREQ(data.cFileName, name);
    // The folder holds one file, so the search ends after the first result; running out has its
    // own error code.
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));

    // Case-insensitive matching covers Cyrillic letters too.
    std::string upper = m_dir + "/ОТЧЁТ*";
    find = FindFirstFileA(upper.c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, name);
    FindClose(find);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// Covers pattern matching, the errors of a search without results, and the size and attributes a
// search reports.
TEST_F(FileApiTest, FindFilesWithWildcards)
{
    WriteText("a.txt", "1");
    WriteText("B.TXT", "22");
    WriteText("c.dat", "333");
    fs::create_directory(Path("dir"));
    // Collects all names a pattern finds, as a set because directory order is not fixed. When
    // nothing matches it returns at once, leaving the last error of FindFirstFileA for the caller
    // to check.
    auto names = [&](const std::string& pattern) {
        std::set<std::string> found;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(Path(pattern).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return found;
        do {
            found.insert(data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
        return found;
    };
    using Names = std::set<std::string>;
    EXPECT_EQ(names("*.txt"), (Names{"a.txt", "B.TXT"}));
    // "?" stands for one character, so "c.dat" fits, but "dir" has no dot in second place.
    EXPECT_EQ(names("?.d*"), (Names{"c.dat"}));
    // "*.*" finds every entry, even "dir", which has no dot, and includes the "." and ".."
    // entries.
    EXPECT_EQ(names("*.*"), (Names{".", "..", "a.txt", "B.TXT", "c.dat", "dir"}));
    EXPECT_EQ(names("c.dat"), (Names{"c.dat"}));
    // No match in an existing folder gives ERROR_FILE_NOT_FOUND; a missing folder, tried next,
    // gives ERROR_PATH_NOT_FOUND.
    EXPECT_TRUE(names("*.xyz").empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(names("nodir/*").empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(Path("c.dat").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // Matches the three bytes written to "c.dat"; a name without wildcards works as a query for a
    // single file.
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    FindClose(find);
    find = FindFirstFileA(Path("dir").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(find);
}

// Byte-range locks belong to a handle, so two handles in one process exclude each other just as
// two processes do.
TEST_F(FileApiTest, LocksExcludeOtherHandlesAndProcesses)
{
    WriteText("l.dat", std::string(100, 'x'));
    HANDLE a = Open(Path("l.dat"), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    HANDLE b = Open(Path("l.dat"), GENERIC_READ, OPEN_EXISTING);
    // Offset 10 and length 10 cover bytes 10 to 19. The calls below are placed around these edges.
    ASSERT_TRUE(LockFile(a, 10, 0, 10, 0));
    EXPECT_FALSE(LockFile(a, 15, 0, 1, 0)) << "a second lock of the same bytes fails, as on Windows";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    // Bytes 0 to 10 overlap the lock in byte 10 alone, which is enough to refuse the whole range.
    // The next range starts at 20, just past the lock, and is granted.
    EXPECT_FALSE(LockFile(b, 0, 0, 11, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(LockFile(b, 20, 0, 5, 0));

    // Another process is kept out by the kernel.
    pid_t child = fork();
    // The child opens the file itself, then tries byte 12, inside the parent's lock, and byte 50,
    // which nobody holds. It reports through its exit status, since gtest results recorded in the
    // child would not reach the parent.
    if (child == 0) {
        HANDLE c =
            CreateFileA(Path("l.dat").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        bool blocked = !LockFile(c, 12, 0, 1, 0) && GetLastError() == ERROR_LOCK_VIOLATION;
        bool freeRange = LockFile(c, 50, 0, 1, 0);
        // _exit skips destructors and the fixture's TearDown, which would delete the folder while
        // the parent still uses it.
        _exit(blocked && freeRange ? 0 : 1);
    }
    int status = 0;
    // Waiting here keeps the parent's lock in place until the child has tried it.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_FALSE(UnlockFile(a, 10, 0, 5, 0)) << "unlocking needs the exact range";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_FALSE(UnlockFile(b, 10, 0, 10, 0)) << "only the holder unlocks";
    // The exact range through the handle that locked it is accepted, after which the other handle
    // can take the same bytes.
    EXPECT_TRUE(UnlockFile(a, 10, 0, 10, 0));
    EXPECT_TRUE(LockFile(b, 10, 0, 10, 0));
    // Closing a handle drops its locks.
    CloseHandle(b);
    // Covers bytes 0 to 99, including 10 to 19 and 20 to 24 that the closed handle held; it
    // succeeds only if both of those locks are gone.
    EXPECT_TRUE(LockFile(a, 0, 0, 100, 0));
    CloseHandle(a);
}

// Sets and reads back a write time, then checks how attributes follow from the native file's type,
// name and permissions.
TEST_F(FileApiTest, FileTimesAndAttributes)
{
    WriteText("t.txt", "t");
    HANDLE h = Open(Path("t.txt"), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    // 2001-02-03 04:05:06 UTC.
    FILETIME written = UnixTimeToFileTime(981173106, 0);
    // The null arguments leave the creation and access times alone; only the write time is set.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
    FILETIME created{}, accessed{}, read{};
    ASSERT_TRUE(GetFileTime(h, &created, &accessed, &read));
    EXPECT_EQ(read.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(read.dwHighDateTime, written.dwHighDateTime);
    // The two halves form one count of 100-nanosecond ticks since 1601. Here 981173106 +
    // 11644473600 seconds, the distance from 1601 to 1970, make 12625646706, times ten million.
    uint64_t ticks = (static_cast<uint64_t>(read.dwHighDateTime) << 32) | read.dwLowDateTime;
    EXPECT_EQ(ticks, 126256467060000000ULL);
    CloseHandle(h);

    fs::create_directory(Path("dir"));
    WriteText(".hidden", "");
    WriteText("readonly", "");
    // Takes away the write permission, which is what shows up as FILE_ATTRIBUTE_READONLY.
    fs::permissions(Path("readonly"), fs::perms::owner_read);
    EXPECT_EQ(GetFileAttributesA(Path("dir").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // The leading dot alone makes a file hidden.
    EXPECT_EQ(GetFileAttributesA(Path(".hidden").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesA(Path("readonly").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(Path("none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Runs a fixed sequence of copy, move, create, remove and delete calls, mixing failures with the
// successes that set up the next steps.
TEST_F(FileApiTest, FolderAndFileOperations)
{
    WriteText("a.txt", "a");
    WriteText("b.txt", "b");
    std::string a = Path("a.txt"), b = Path("b.txt"), c = Path("c.txt"), d = Path("d");
    struct Step {
        const char* what;
        // The call is stored and runs only in the loop. It captures the path strings by reference,
        // so they have to outlive the table.
        std::function<BOOL()> call;
        bool ok;
        DWORD error;
    };
    // The order matters, as each step relies on the files left before it. "copy over" turns b.txt
    // into "a", "move" turns a.txt into c.txt, which makes the next move fail for lack of a
    // source, and c.txt later fills the folder so that removing it is refused until the file is
    // deleted.
    const Step steps[] = {
        {"copy onto an existing file, fail if exists", [&] { return CopyFileA(a.c_str(), b.c_str(), TRUE); }, false,
         ERROR_FILE_EXISTS},
        {"copy a missing file", [&] { return CopyFileA(c.c_str(), b.c_str(), FALSE); }, false, ERROR_FILE_NOT_FOUND},
        {"copy over", [&] { return CopyFileA(a.c_str(), b.c_str(), FALSE); }, true, 0},
        {"move onto an existing file", [&] { return MoveFileA(a.c_str(), b.c_str()); }, false, ERROR_ALREADY_EXISTS},
        {"move", [&] { return MoveFileA(a.c_str(), c.c_str()); }, true, 0},
        {"move a missing file", [&] { return MoveFileA(a.c_str(), c.c_str()); }, false, ERROR_FILE_NOT_FOUND},
        {"create a folder", [&] { return CreateDirectoryA(d.c_str(), nullptr); }, true, 0},
        {"create it again", [&] { return CreateDirectoryA(d.c_str(), nullptr); }, false, ERROR_ALREADY_EXISTS},
        {"create in a missing folder", [&] { return CreateDirectoryA(Path("x/y").c_str(), nullptr); }, false,
         ERROR_PATH_NOT_FOUND},
        {"delete a folder as a file", [&] { return DeleteFileA(d.c_str()); }, false, ERROR_ACCESS_DENIED},
        {"move into the folder", [&] { return MoveFileA(c.c_str(), (d + "/c.txt").c_str()); }, true, 0},
        {"remove a folder that is not empty", [&] { return RemoveDirectoryA(d.c_str()); }, false, ERROR_DIR_NOT_EMPTY},
        {"remove a file as a folder", [&] { return RemoveDirectoryA(b.c_str()); }, false, ERROR_DIRECTORY},
        {"delete", [&] { return DeleteFileA((d + "/c.txt").c_str()); }, true, 0},
        {"delete a missing file", [&] { return DeleteFileA((d + "/c.txt").c_str()); }, false, ERROR_FILE_NOT_FOUND},
        {"remove the folder", [&] { return RemoveDirectoryA(d.c_str()); }, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        SetLastError(0);
        // A BOOL may be any nonzero value on success, so it is reduced to true or false first.
        EXPECT_EQ(s.call() != FALSE, s.ok);
        // The error column is checked for failures only; the 0 beside a successful step is not
        // compared.
        if (!s.ok) {
            EXPECT_EQ(GetLastError(), s.error);
        }
    }
    // Holds the text of the one successful copy, so the refused move and the refused folder
    // removal did not touch it.
    EXPECT_EQ(ReadText("b.txt"), "a");
    EXPECT_FALSE(fs::exists(d));
}

TEST_F(FileApiTest, TemporaryFolderAndNames)
{
    const char* old = std::getenv("TMPDIR");
    // Copied, because the pointer from getenv may become invalid when setenv changes the variable.
    std::string saved = old ? old : "";
    setenv("TMPDIR", m_dir.c_str(), 1);
    char buffer[MAX_PATH];
    DWORD n = GetTempPathA(sizeof(buffer), buffer);
    // The result ends in a slash although TMPDIR has none, so a file name can be appended
    // directly.
    EXPECT_EQ(std::string(buffer), m_dir + "/");
    EXPECT_EQ(n, m_dir.size() + 1);
    // On success the length excludes the terminator, giving the folder plus 1. For a buffer of 3
    // it is the size to allocate, folder plus slash plus terminator, hence plus 2.
    EXPECT_EQ(GetTempPathA(3, buffer), m_dir.size() + 2) << "too small: the size needed";
    // Restored before the first ASSERT, which could leave the test early. A variable that was not
    // set is removed again and not set to an empty string.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    char name[MAX_PATH];
    // The number 0 asks for a free one, and the file is created to reserve the name. Only three
    // characters of the prefix are used, so "abcdef" becomes "abc", followed by the number in
    // upper-case hexadecimal.
    UINT unique = GetTempFileNameA(m_dir.c_str(), "abcdef", 0, name);
    ASSERT_NE(unique, 0u);
    char expected[MAX_PATH];
    std::snprintf(expected, sizeof(expected), "%s/abc%X.TMP", m_dir.c_str(), unique);
    EXPECT_STREQ(name, expected);
    EXPECT_TRUE(fs::exists(name));
    char second[MAX_PATH];
    EXPECT_NE(GetTempFileNameA(m_dir.c_str(), "abc", 0, second), 0u);
    // The first file still exists, so the second call has to pick another number.
    EXPECT_STRNE(name, second);

    EXPECT_EQ(GetTempFileNameA(m_dir.c_str(), "q", 0x1A2B, name), 0x1A2Bu);
    EXPECT_EQ(std::string(name), m_dir + "/q1A2B.TMP");
    EXPECT_FALSE(fs::exists(name)) << "a given number creates nothing";
}

// The current folder belongs to the whole process, so it is saved first and restored at the end,
// before TearDown deletes the folder. The checks in between are all EXPECTs, which do not leave
// the test early.
TEST_F(FileApiTest, FullPathsAndCurrentFolder)
{
    char saved[MAX_PATH * 4];
    ASSERT_GT(GetCurrentDirectoryA(sizeof(saved), saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(m_dir.c_str()));
    char cwd[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof(cwd), cwd), m_dir.size());
    EXPECT_EQ(std::string(cwd), m_dir);

    struct Case {
        std::string in;
        std::string out;
    };
    // Paths are resolved as text: "sub" does not exist, yet "sub\..\b.txt" is accepted. A ".." at
    // the root stays at the root, the drive letter goes, and a trailing slash is kept.
    const Case cases[] = {
        {"a.txt", m_dir + "/a.txt"},   {"sub\\..\\b.txt", m_dir + "/b.txt"},
        {"./x/./y/", m_dir + "/x/y/"}, {"C:\\one\\two\\..\\three.txt", "/one/three.txt"},
        {"/../../etc", "/etc"},        {"/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char full[MAX_PATH];
        char* filePart = nullptr;
        DWORD n = GetFullPathNameA(c.in.c_str(), sizeof(full), full, &filePart);
        EXPECT_EQ(std::string(full), c.out);
        EXPECT_EQ(n, c.out.size());
        // A path ending in a slash names a folder and has no file part, so the pointer is null;
        // otherwise it points at the last component.
        if (c.out.back() == '/') {
            EXPECT_EQ(filePart, nullptr);
        } else {
            EXPECT_STREQ(filePart, c.out.substr(c.out.rfind('/') + 1).c_str());
        }
    }
    char tiny[4];
    // The size needed is the folder plus "/a.txt", 6 characters, plus the terminator, which makes
    // 7 more than the folder's length.
    EXPECT_EQ(GetFullPathNameA("a.txt", sizeof(tiny), tiny, nullptr), m_dir.size() + 7);
    EXPECT_EQ(GetFullPathNameA("", sizeof(tiny), tiny, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    ASSERT_TRUE(SetCurrentDirectoryA(saved));
}

TEST_F(FileApiTest, VolumeInformationAndTitles)
{
    DWORD flags = 0, serial = 0, maxLength = 0;
    char fsName[32] = {};
    // The volume name is not wanted, so its buffer is null with size 0.
    ASSERT_TRUE(GetVolumeInformationA("/", nullptr, 0, &serial, &maxLength, &flags, fsName, sizeof(fsName)));
    EXPECT_TRUE(flags & FS_CASE_IS_PRESERVED);
    EXPECT_TRUE(flags & FS_UNICODE_STORED_ON_DISK);
    // Only lower bounds and non-empty text are checked, since the type of the file system depends
    // on the machine.
    EXPECT_GE(maxLength, 255u);
    EXPECT_STRNE(fsName, "");
    EXPECT_FALSE(GetVolumeInformationA(Path("missing/").c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0));

    struct Case {
        const char* in;
        SHORT result;
        const char* title;
    };
    // The title is what follows the last slash, backslash or colon. A path that ends in a
    // separator, is empty or holds a wildcard has none and gives -1.
    const Case cases[] = {
        {"C:\\dir\\report.txt", 0, "report.txt"},
        {"/tmp/a.b.c", 0, "a.b.c"},
        {"c:name", 0, "name"},
        {"plain", 0, "plain"},
        {"C:\\dir\\", -1, nullptr},
        {"", -1, nullptr},
        {"/tmp/*.txt", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char title[MAX_PATH] = {};
        EXPECT_EQ(GetFileTitleA(c.in, title, sizeof(title)), c.result);
        if (c.title) {
            EXPECT_STREQ(title, c.title);
        }
    }
    char small[3];
    // "abcdef" needs 7 characters with its terminator. A buffer of 3 is too small, and the
    // positive result states the size needed, apart from 0 for success and -1 for a bad name.
    EXPECT_EQ(GetFileTitleA("/x/abcdef", small, sizeof(small)), 7);
}

}  // namespace

// Tries a delete-on-close file twice: once shared for deleting and closed normally, once unshared
// in a process that ends without closing it.
TEST_F(FileApiTest, DeleteOnCloseFilesLeaveNothingBehind)
{
    // Shared for deleting, the name stays until the last handle closes.
    const DWORD temporary = FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY;
    HANDLE shared = CreateFileA(Path("shared.tmp").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                CREATE_ALWAYS, temporary, nullptr);
    ASSERT_NE(shared, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs::exists(Path("shared.tmp")));
    EXPECT_TRUE(CloseHandle(shared));
    EXPECT_FALSE(fs::exists(Path("shared.tmp")));

    // Not shared, nobody could open it again: a process killed while
    // holding it leaves no file, and the handle works as before.
    pid_t child = fork();
    // Checked before the branch, so a failed fork is not taken for a running child.
    ASSERT_GE(child, 0);
    // The child leaves through _exit with the handle still open, so no CloseHandle can do the
    // deleting.
    if (child == 0) {
        HANDLE h = CreateFileA(Path("own.tmp").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               temporary, nullptr);
        char data[4096] = {'a'};
        DWORD n = 0;
        // Writes 4096 bytes, goes back to the start and reads one byte, with the count checked
        // after each transfer. The chain stops at the first failure, so a bad handle is never
        // used.
        bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, data, sizeof data, &n, nullptr) && n == sizeof data &&
                  SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 && ReadFile(h, data, 1, &n, nullptr) && n == 1 &&
                  data[0] == 'a';
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Covers both names at once, as well as any helper file the API might have left in the folder.
    EXPECT_TRUE(fs::is_empty(m_dir));
}
