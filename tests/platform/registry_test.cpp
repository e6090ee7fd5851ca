/*
 * Exercises the registry functions against a store kept in files, one per root key, below the
 * folder named by TAVRO_REGISTRY_DIR. The fixture sets that variable before each test and restores
 * it afterwards, so no test sees the keys of another. Most tests create a key through the fixture,
 * act on it through one or more handles and compare status codes, sizes and data. Child processes
 * are forked where a test must show that data reaches other processes through the files.
 */
#include <gtest/gtest.h>

#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Points the registry at a fresh temporary folder for each test.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tavro-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        folder = m_root + "/nested/registry";  // created on first write
        const char* old = std::getenv("TAVRO_REGISTRY_DIR");
        if (old)
            m_old = old;
        // An unset variable and one set to an empty string both leave m_old empty, and this flag
        // tells them apart when TearDown restores the environment.
        m_hadOld = old != nullptr;
        setenv("TAVRO_REGISTRY_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadOld)
            setenv("TAVRO_REGISTRY_DIR", m_old.c_str(), 1);
        else
            unsetenv("TAVRO_REGISTRY_DIR");
        std::filesystem::remove_all(m_root);
    }

    // Opens the key if it exists and creates it otherwise, with full access. The caller closes the
    // handle. EXPECT is used because the ASSERT macros return without a value and do not compile
    // in a function that returns one.
    HKEY Create(const char* path, HKEY root = HKEY_CURRENT_USER)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        return key;
    }

    // Runs a function in a child process and returns its exit status.
    template <class F>
    int InChild(F&& body)
    {
        pid_t pid = fork();
        // _exit ends the child at once, without running exit handlers or flushing stdio buffers
        // copied from the parent, so the child does not go on with the test run.
        if (pid == 0)
            _exit(body());
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal gives -1, which no normal exit can give, since an exit status
        // is between 0 and 255.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string folder;

private:
    std::string m_root, m_old;
    bool m_hadOld = false;
};

// The data is held as std::string with an explicit length because NUL bytes count: "abc" set as
// three bytes is expected back as four.
struct StoredValue {
    const char* name;
    DWORD type;
    std::string data;    // as set
    std::string stored;  // as read back
};

// Builds the cases shared by the writing process and the child that reads them back. Text types
// that lack their terminators gain them: the four bytes "a\0bb" come back as six, one NUL to end
// the string and one to end the list. Binary and number types must come back unchanged. The empty
// name and "@" are two separate values, so the file format must not confuse them, and the name
// with a line break, a tab and "=" must survive being written.
std::vector<StoredValue> EveryType()
{
    std::string allBytes;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    const DWORD dword = 0xDEADBEEF;
    const ULONGLONG qword = 0x0123456789ABCDEFull;
    // sizeof counts the final NUL too, so this text is set already terminated.
    static const char kText[] = "Привет, мир";  // code page 1251 bytes
    return {
        {"Text", REG_SZ, std::string(kText, sizeof kText), std::string(kText, sizeof kText)},
        {"Unterminated", REG_SZ, "abc", std::string("abc\0", 4)},
        {"Path", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9), std::string("%TEMP%\\x\0", 9)},
        {"Bytes", REG_BINARY, allBytes, allBytes},
        {"Empty", REG_BINARY, "", ""},
        {"Number", REG_DWORD, std::string(reinterpret_cast<const char*>(&dword), 4),
         std::string(reinterpret_cast<const char*>(&dword), 4)},
        {"Big", REG_QWORD, std::string(reinterpret_cast<const char*>(&qword), 8),
         std::string(reinterpret_cast<const char*>(&qword), 8)},
        {"List", REG_MULTI_SZ, std::string("a\0bb\0\0", 6), std::string("a\0bb\0\0", 6)},
        {"ListNoEnd", REG_MULTI_SZ, std::string("a\0bb", 4), std::string("a\0bb\0\0", 6)},
        {"", REG_SZ, std::string("default\0", 8), std::string("default\0", 8)},
        {"odd name @%\n\t=", REG_DWORD, std::string("\x01\x00\x00\x00", 4), std::string("\x01\x00\x00\x00", 4)},
        {"@", REG_SZ, std::string("at\0", 3), std::string("at\0", 3)},
    };
}

// 0 when every value reads back as stored, else the index of the first
// mismatch + 1.
int CheckValues(HKEY key, const std::vector<StoredValue>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const StoredValue& v = values[i];
        DWORD type = 0, size = 0;
        // A null buffer asks only for type and size. The size must match before the data is
        // fetched, as it decides how large the string below is made.
        if (RegQueryValueExA(key, v.name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != v.type ||
            size != v.stored.size())
            return static_cast<int>(i) + 1;
        std::string data(size, '\0');
        if (RegQueryValueExA(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
                ERROR_SUCCESS ||
            data != v.stored)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace

TEST_F(Registry, EveryTypeRoundTripsAndPersists)
{
    const std::vector<StoredValue> values = EveryType();
    HKEY key = Create("Software\\Tavro\\Round trip");
    ASSERT_NE(key, nullptr);
    for (const StoredValue& v : values) {
        ASSERT_EQ(RegSetValueExA(key, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                                 static_cast<DWORD>(v.data.size())),
                  ERROR_SUCCESS)
            << v.name;
    }
    EXPECT_EQ(CheckValues(key, values), 0);
    // A null name is the default value.
    char text[16];
    DWORD size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "default");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Another process reads the values from the file.
    EXPECT_EQ(InChild([&] {
                  HKEY k = nullptr;
                  // The path is spelled in another case than at creation and must still find the
                  // key. The result 100 stays clear of CheckValues, whose failures run from 1 to
                  // 12 for the twelve values.
                  if (RegOpenKeyExA(HKEY_CURRENT_USER, "software\\TAVRO\\round TRIP", 0, KEY_READ, &k) != ERROR_SUCCESS)
                      return 100;
                  return CheckValues(k, values);
              }),
              0);

    struct stat info;
    ASSERT_EQ(stat((folder + "/HKEY_CURRENT_USER.reg").c_str(), &info), 0);
    // The mask drops the file type bits. Only the owner may read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Other roots are separate.
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tavro", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, MissingKeysAndValues)
{
    // Starts as a non-null dummy, so the check below proves that a failed open sets the handle to
    // null.
    HKEY key = reinterpret_cast<HKEY>(1);
    // Nothing written yet: the folder need not exist.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // Opening for reading must not create the folder; only a write does.
    EXPECT_FALSE(std::filesystem::exists(folder));

    HKEY app = Create("Software\\App");
    DWORD size = 4, value = 0;
    EXPECT_EQ(RegQueryValueExA(app, "Missing", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(app, "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(app, "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(app, "Missing\\Deeper", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // A leading backslash makes the path invalid, while the trailing one in the next call is
    // accepted.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software\\App", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\App\\", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // An event is a valid handle of the wrong kind, so the registry calls have to check what the
    // handle refers to and not just that it exists.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(RegQueryValueExA(static_cast<HKEY>(event), "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(static_cast<HKEY>(event)), ERROR_INVALID_HANDLE);
    CloseHandle(event);
    RegCloseKey(app);
    // The first close made the handle invalid, so closing it again fails. A predefined root is
    // different: closing it succeeds.
    EXPECT_EQ(RegCloseKey(app), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(Registry, BufferSizes)
{
    HKEY key = Create("Software\\App");
    const char text[] = "0123456789";
    RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "TEXT", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    // Ten digits and the NUL make 11 bytes.
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    char buffer[16] = "untouched";
    // With room for only 5 of the 11 bytes the call copies nothing, leaves the old buffer text
    // alone and reports the full size needed.
    size = 5;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);
    EXPECT_STREQ(buffer, "untouched");
    // A buffer without a size pointer is refused, since the call could not know how much fits.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), nullptr),
              ERROR_INVALID_PARAMETER);
    // Null data is an error here because the length claims four bytes.
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);

    char name[4];
    DWORD nameSize = sizeof name;
    // "Text" needs five bytes with its NUL, so four are too few. On success the size comes back as
    // 4, without the NUL.
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    nameSize = 5;
    char name5[5];
    EXPECT_EQ(RegEnumValueA(key, 0, name5, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(nameSize, 4u);
    EXPECT_STREQ(name5, "Text");
    RegCloseKey(key);
}

TEST_F(Registry, NamesIgnoreCaseIncludingCyrillic)
{
    HKEY key = Create("Software\\Тест Ёлка");
    DWORD disposition = 0;
    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\тест ёлка", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again,
                              &disposition),
              ERROR_SUCCESS);
    // The lower-case path, including ё for Ё, must open the key created above and not make a
    // second one.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    const DWORD one = 1, two = 2;
    RegSetValueExA(key, "Имя", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegSetValueExA(again, "иМЯ", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);  // same value
    DWORD count = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // Both handles name one key, and "Имя" and "иМЯ" are one value, so the second write replaced
    // the first.
    EXPECT_EQ(count, 1u);
    char name[32];
    DWORD nameSize = sizeof name;
    DWORD value = 0, size = 4;
    ASSERT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Имя");  // the first spelling stays
    EXPECT_EQ(value, 2u);

    HKEY software = nullptr;
    RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software);
    nameSize = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(software, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Like the value name, the key name keeps the spelling it was created with.
    EXPECT_STREQ(name, "Тест Ёлка");
    RegCloseKey(software);
    RegCloseKey(again);
    RegCloseKey(key);
}

TEST_F(Registry, EnumerationAndInfo)
{
    HKEY key = Create("Software\\Enum");
    // "ALPHA\\Child" goes through the existing Alpha and adds a key one level deeper, so the
    // number of direct subkeys stays at three.
    for (const char* sub : {"beta", "Alpha", "gamma", "ALPHA\\Child"})
        RegCloseKey(Create(sub, key));
    // Only the first character is passed, without a NUL, so each value is stored as two bytes.
    for (const char* name : {"z", "a", "Middle"})
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), 1);

    std::vector<std::string> keys;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // The size is both input and output, so it is set again each round. After "Alpha" it would
        // hold 5, which leaves no room for the NUL of "gamma".
        DWORD size = sizeof name;
        FILETIME written{};
        LSTATUS status = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, &written);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        // FILETIME counts 100 ns steps from 1601, so any present-day time has a nonzero high half.
        // Zero would mean that the time was not filled in.
        EXPECT_NE(written.dwHighDateTime, 0u);
        keys.push_back(name);
    }
    // Subkeys come back sorted without regard to case, not in the order of creation. Values,
    // checked further down, keep the order in which they were set.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));

    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name, type = 0;
        BYTE data[8];
        DWORD dataSize = sizeof data;
        LSTATUS status = RegEnumValueA(key, i, name, &size, nullptr, &type, data, &dataSize);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        EXPECT_EQ(dataSize, 2u);  // one character and the added NUL
        values.push_back(name);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "Middle"}));

    DWORD subKeys = 0, maxSubKey = 0, count = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &count, &maxName,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    // Name lengths leave out the NUL: 5 for "Alpha" and "gamma", 6 for "Middle". The longest data,
    // 2 bytes, includes it.
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 2u);
    RegCloseKey(key);
}

TEST_F(Registry, DeletingKeys)
{
    HKEY parent = Create("Software\\Parent");
    HKEY child = Create("Child", parent);
    const DWORD one = 1;
    RegSetValueExA(child, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Parent"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteKeyA(parent, "child"), ERROR_SUCCESS);

    // The open handle now names a deleted key, also after the path is made again.
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    HKEY recreated = Create("Child", parent);
    EXPECT_EQ(RegSetValueExA(child, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_KEY_DELETED);
    // The new key starts empty: neither the old value nor the write just refused through the stale
    // handle may show up in it.
    EXPECT_EQ(RegQueryValueExA(recreated, "v", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(child);
    RegCloseKey(recreated);

    EXPECT_EQ(RegDeleteValueA(parent, "none"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(parent, ""), ERROR_SUCCESS);  // the key of the handle itself
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Parent", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    // An empty subkey name means the key of the handle itself, and a root key cannot be deleted.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    RegCloseKey(parent);
}

TEST_F(Registry, AccessRightsOfAHandle)
{
    RegCloseKey(Create("Software\\Rights"));
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    const DWORD one = 1;
    // The rights asked for at opening stay with the handle, so writing through this one fails
    // although the same user may open the key for writing.
    EXPECT_EQ(RegSetValueExA(readOnly, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(readOnly, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);

    HKEY queryOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_QUERY_VALUE, &queryOnly), ERROR_SUCCESS);
    char name[8];
    DWORD size = sizeof name;
    // KEY_QUERY_VALUE covers reading values but not listing subkeys, which needs a right of its
    // own.
    EXPECT_EQ(RegEnumKeyExA(queryOnly, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(queryOnly);

    HKEY created = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Rights\\New", 0, nullptr, 0, KEY_WRITE, nullptr, &created,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // KEY_WRITE is enough to set a value in the key just created; full access is not required.
    EXPECT_EQ(RegSetValueExA(created, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(created);
}

TEST_F(Registry, UnreadableFileIsReportedAndLeftAlone)
{
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/HKEY_CURRENT_USER.reg";
    {
        // The block closes the stream, which puts the text on disk before the registry reads the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << "not a registry file\n";
    }
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
    // Creating a key must fail as opening does. Going on as if the file were empty would overwrite
    // the contents on the next save.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_REGISTRY_CORRUPT);
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "not a registry file\n");
    // The other roots still work.
    HKEY machine = Create("Software", HKEY_LOCAL_MACHINE);
    EXPECT_NE(machine, nullptr);
    RegCloseKey(machine);
}

TEST_F(Registry, ConcurrentWritersLoseNothing)
{
    // The key is made before any writer starts, because the writers only open it.
    RegCloseKey(Create("Software\\Shared"));
    constexpr int kThreads = 4, kProcesses = 3, kEach = 25;
    struct Args {
        int writer;
    } args[kThreads];
    // Returns 0 on success, 1 if the key cannot be opened and 2 if a write fails. Writer number
    // and index go into both name and value, so no two writers share a name and a mixed-up value
    // is noticed: writer 102 at index 24 stores 102024 as "w102_24".
    auto writeValues = [](int writer) -> int {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return 1;
        for (int i = 0; i < kEach; ++i) {
            const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
            const DWORD value = static_cast<DWORD>(writer * 1000 + i);
            if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) !=
                ERROR_SUCCESS)
                return 2;
        }
        RegCloseKey(key);
        return 0;
    };
    // Processes first (forked before this test starts threads of its own).
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        if (pid == 0)
            _exit(writeValues(100 + p));
        children.push_back(pid);
    }
    // A thread start routine is a plain function pointer, and only a lambda without captures
    // converts to one. The static pointer lets it reach writeValues without a capture.
    static decltype(writeValues)* s_write = nullptr;
    s_write = &writeValues;
    HANDLE threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        // Each thread gets its own element, which outlives it because the test waits for the
        // threads before returning. The address of t would change under a running thread.
        args[t].writer = t;
        threads[t] = CreateThread(
            nullptr, 0, [](LPVOID p) -> DWORD { return static_cast<DWORD>((*s_write)(static_cast<Args*>(p)->writer)); },
            &args[t], 0, nullptr);
    }
    ASSERT_EQ(WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    for (HANDLE t : threads) {
        // 9 is a code that no writer returns, so a failed GetExitCodeThread would show up as a
        // mismatch.
        DWORD code = 9;
        GetExitCodeThread(t, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(t);
    }
    // The children are collected only now, so that they can write at the same time as the threads.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD count = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr);
    // Seven writers with 25 values each make 175. A lower count means that one writer saved over
    // the work of another.
    EXPECT_EQ(count, static_cast<DWORD>((kThreads + kProcesses) * kEach));
    // Samples the first and last writer of each group, the threads and the processes, at their
    // last index.
    for (int writer : {0, 3, 100, 102}) {
        const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(kEach - 1);
        DWORD value = 0, size = 4;
        EXPECT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, static_cast<DWORD>(writer * 1000 + kEach - 1));
    }
    RegCloseKey(key);
}
