// The FTP client against pyftpdlib on loopback with a temporary root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "net/ftpclient.h"
#include "net_helpers.h"

namespace {

using nettest::StartServer;
using testsupport::CTestServer;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

using nettest::Text;

// A server with its root folder and a connected client that records every
// progress message with the owner's integers at that moment.
struct Session {
    // The server serves `root` and the client's own files live in `local`. With two separate
    // temporary folders, the place where a file turns up shows which way it travelled.
    std::string root = testsupport::TempDir();
    std::string local = testsupport::TempDir();
    CTestServer server;
    CFtpClient client;
    // The start value -7 is none of the values the tests expect, so an integer the client failed
    // to write shows up as a mismatch.
    int32_t total = -7, index = -7, result = -7;
    CString status;
    struct Event {
        int32_t message, total, index, result;
    };
    std::vector<Event> events;

    // Pass connect = false when the test itself must make the first connection, for example to
    // check a failure or to give the port inside the address.
    explicit Session(std::vector<std::string> args = {}, bool connect = true, bool passive = true)
    {
        args.insert(args.begin(), {"--root", root});
        StartServer(server, "ftp_server.py", args);
        // The targets are set before Connect, so the status text of the connection attempt itself
        // can be checked and is shown when the expectation below fails.
        client.SetProgressTarget(&total, &index, &status, &result);
        // The callback's data is a 32-bit number: the session is found
        // through a static pointer.
        Current() = this;
        client.m_callback = [](int32_t, int32_t message, int32_t, int32_t, int32_t* t, int32_t* i, CString*, int32_t* r,
                               int32_t) {
            // The integers are copied at once because the client goes on changing them: after a
            // mask download the total and the index are back at 0.
            Current()->events.push_back({message, *t, *i, *r});
            return 0;
        };
        // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
        // constructor.
        if (connect) {
            EXPECT_TRUE(client.Connect("127.0.0.1", "tester", "secret", passive, server.Port())) << Text(status);
        }
    }
    // One pointer serves all sessions and the latest constructor wins. Two sessions alive together
    // would both record into the newer one, so a test keeps one at a time.
    static Session*& Current()
    {
        static Session* current = nullptr;
        return current;
    }
    // Writes straight into the server's folder without the client, so a test of listing or
    // download does not depend on uploads working.
    void Put(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(WriteFileBytes(root + "/" + name, bytes));
    }
    // The messages other than status changes, as "message:value".
    std::vector<std::string> Results() const
    {
        std::vector<std::string> out;
        // Each message is paired with the one integer it is about: 1152 with the total, 1153 with
        // the index, 1155 with the result. An event {1153, 3, 2, 1} becomes "file:2"; other
        // message numbers are dropped.
        for (const Event& e : events) {
            if (e.message == 1152)
                out.push_back("found:" + std::to_string(e.total));
            else if (e.message == 1153)
                out.push_back("file:" + std::to_string(e.index));
            else if (e.message == 1155)
                out.push_back("result:" + std::to_string(e.result));
        }
        return out;
    }
};

TEST(FtpMasks, ListsOfMasksMatchLikeTheFileSystem)
{
    // The rows with "100%_done.txt" show that '%' and '_' are plain characters: as wildcards they
    // would let "100x-done.txt" through. '?' stands for exactly one character, letter case is
    // ignored, a comma at the end adds no mask, and an empty list matches nothing.
    const struct {
        const char* name;
        const char* masks;
        bool match;
    } cases[] = {
        {"a.txt", "*.txt, *.DBF", true},
        {"b.dbf", "*.txt, *.DBF", true},
        {"c.log", "*.txt, *.DBF", false},
        {"100%_done.txt", "100%_done.txt,", true},
        {"100x-done.txt", "100%_done.txt,", false},
        {"file1.txt", "file?.txt,", true},
        {"file12.txt", "file?.txt,", false},
        {"report1.txt", " Report 1.TXT", true},  // blanks in a mask are skipped
        {"x", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchFtpFileMask(c.name, c.masks), c.match) << c.name << " / " << c.masks;
}

TEST(FtpClient, FilesTravelBothWaysUnchanged)
{
    Session s;
    EXPECT_EQ(Text(s.status), "Подключение к серверу FTP произведено.");
    EXPECT_EQ(Text(s.client.GetCurrentDirectory()), "/");
    // Every byte value once, then mixed line ends, 260 bytes in all. A transfer that converted
    // line ends or stopped at a zero byte would not give the same content back.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    bytes += "\r\n\n\r";
    ASSERT_TRUE(WriteFileBytes(s.local + "/up.bin", bytes));
    ASSERT_TRUE(s.client.PutFile((s.local + "/up.bin").c_str(), "отчет.bin"));
    EXPECT_EQ(Text(s.status), "Доставка завершена успешно. Доставлен 1 файл.");
    EXPECT_EQ(s.result, 1);
    // Names go to the server as their code page 1251 bytes.
    EXPECT_EQ(ReadFileBytes(s.root + "/отчет.bin"), bytes);

    // The local name differs from the remote one, so the upload's source file cannot be mistaken
    // for the downloaded copy.
    ASSERT_TRUE(s.client.GetFileAs("отчет.bin", (s.local + "/down.bin").c_str()));
    EXPECT_EQ(ReadFileBytes(s.local + "/down.bin"), bytes);

    // A failed download leaves the local file as it was, and no partial file.
    EXPECT_FALSE(s.client.GetFileAs("missing.bin", (s.local + "/down.bin").c_str()));
    EXPECT_EQ(ReadFileBytes(s.local + "/down.bin"), bytes);
    EXPECT_FALSE(std::filesystem::exists(s.local + "/down.bin.part~"));
    // rfind with position 0 tests for a prefix. The text starts with the error code, the server's
    // own 550 reply follows inside it, and the result integer is that code negated: 78 gives -78.
    EXPECT_EQ(Text(s.status).rfind("Код ошибки: 78 '", 0), 0u) << Text(s.status);
    EXPECT_NE(Text(s.status).find("(550 "), std::string::npos) << Text(s.status);
    EXPECT_EQ(s.result, -78);
}

TEST(FtpClient, DirectoriesAreCreatedEnteredAndRemoved)
{
    Session s;
    ASSERT_TRUE(s.client.CreateDirectory("in"));
    EXPECT_EQ(Text(s.status), "Каталог создан успешно.");
    EXPECT_EQ(s.result, 1);
    // The directory entered here is the base for the relative name in the PutFile below, which is
    // why the file is expected in root/in.
    ASSERT_TRUE(s.client.SetCurrentDirectory("in"));
    EXPECT_EQ(Text(s.status), "Рабочий каталог установлен успешно.");
    EXPECT_EQ(Text(s.client.GetCurrentDirectory()), "/in");
    ASSERT_TRUE(WriteFileBytes(s.local + "/f.txt", "x"));
    ASSERT_TRUE(s.client.PutFile((s.local + "/f.txt").c_str(), "f.txt"));
    EXPECT_EQ(ReadFileBytes(s.root + "/in/f.txt"), "x");

    // A refused change must leave the working directory alone: it is still "/in" afterwards, and
    // the ".." below relies on that to reach "/".
    EXPECT_FALSE(s.client.SetCurrentDirectory("nowhere"));
    EXPECT_EQ(Text(s.status).rfind("Код ошибки: 9 'Отказано в доступе к удаленному ресурсу.", 0), 0u);
    EXPECT_EQ(Text(s.client.GetCurrentDirectory()), "/in");

    ASSERT_TRUE(s.client.SetCurrentDirectory(".."));
    EXPECT_EQ(Text(s.client.GetCurrentDirectory()), "/");
    EXPECT_FALSE(s.client.RemoveDirectory("in"));  // not empty
    // The directory has to be emptied before it can be removed, and left again first, so the steps
    // are enter, delete, go back to "/", remove.
    ASSERT_TRUE(s.client.SetCurrentDirectory("/in"));
    ASSERT_TRUE(s.client.DeleteFiles("f.txt"));
    ASSERT_TRUE(s.client.SetCurrentDirectory("/"));
    ASSERT_TRUE(s.client.RemoveDirectory("in"));
    EXPECT_FALSE(std::filesystem::exists(s.root + "/in"));
}

TEST(FtpClient, MasksSelectFilesOnTheServerOrHere)
{
    // The same expectations run against a server started with and without --glob, so the selection
    // must come out the same whichever side does the matching.
    for (bool serverGlobs : {false, true}) {
        Session s(serverGlobs ? std::vector<std::string>{"--glob"} : std::vector<std::string>{});
        for (const char* name :
             {"a.txt", "b.DBF", "c.log", "100%_done.txt", "100x-done.txt", "file1.txt", "file12.txt"})
            s.Put(name, name);
        CString names;
        // Five names end in .txt and b.DBF matches the second mask in spite of its case, which
        // makes 6; only c.log is left out.
        EXPECT_EQ(s.client.ListNames(names, "*.txt, *.dbf"), 6);
        // A mask without a match adds nothing to the list and is no error. The single name comes
        // back without a separator after it.
        EXPECT_EQ(s.client.ListNames(names, "100%_done.txt, nothing"), 1);
        EXPECT_EQ(Text(names), "100%_done.txt");
        EXPECT_EQ(s.client.ListNames(names, "file?.txt"), 1);
        EXPECT_EQ(Text(names), "file1.txt");
        // A single mask goes to the server as it is.
        bool sent = false;
        for (const std::string& line : s.server.Lines())
            sent = sent || line == "NLST file?.txt";
        EXPECT_TRUE(sent);

        // A null mask counts everything, all 7 files. A mask that finds nothing is still a
        // successful count, with 0 in the status.
        ASSERT_TRUE(s.client.CountFiles(nullptr));
        EXPECT_EQ(s.client.m_fileCount, 7);
        ASSERT_TRUE(s.client.CountFiles("*.xyz"));
        EXPECT_EQ(Text(s.status), "Не найдено ни одного файла. 0 файлов.");
    }
    // A fresh server holding n0 to n10. "*.*" must also take names without a dot, and 11 needs the
    // plural "файлов" although its last digit is 1.
    Session s;
    for (int i = 0; i < 11; ++i)
        s.Put("n" + std::to_string(i), "");
    ASSERT_TRUE(s.client.CountFiles("*.*"));
    EXPECT_EQ(Text(s.status), "Подсчет осуществлен успешно. 11 файлов.");
}

TEST(FtpClient, GettingFilesByMaskReportsEveryStep)
{
    Session s;
    for (const char* name : {"1.dat", "2.dat", "3.dat", "x.txt"})
        s.Put(name, std::string("content of ") + name);
    // Drops what was recorded while connecting, so the list compared below holds the steps of
    // GetFiles alone.
    s.events.clear();
    ASSERT_TRUE(s.client.GetFiles("*.dat,", s.local.c_str()));
    EXPECT_EQ(Text(s.status), "Доставка завершена успешно. Доставлено 3 файла.");
    // First the number found, then for each file its index and its own result, then one more
    // result for the whole call. The last two entries are the total and the index set back to 0.
    const std::vector<std::string> expected = {"found:3", "file:1",   "result:1", "file:2",  "result:1",
                                               "file:3",  "result:1", "result:1", "found:0", "file:0"};
    EXPECT_EQ(s.Results(), expected);
    EXPECT_EQ(ReadFileBytes(s.local + "/2.dat"), "content of 2.dat");
    EXPECT_FALSE(std::filesystem::exists(s.local + "/x.txt"));

    s.events.clear();
    // Finding nothing makes the call return false, yet the result stays 1 and is not a negative
    // code; callers tell the case by the return value and the status text.
    EXPECT_FALSE(s.client.GetFiles("*.none", s.local.c_str()));
    EXPECT_EQ(Text(s.status), "Не найдено ни одного файла для загрузки на сервере FTP.");
    EXPECT_EQ(s.result, 1);

    EXPECT_FALSE(s.client.GetFile("  ", s.local.c_str()));
    EXPECT_EQ(Text(s.status), "Не найден файл для загрузки.");
    EXPECT_EQ(s.result, 1);

    ASSERT_TRUE(s.client.DeleteFiles("*.dat"));
    EXPECT_EQ(Text(s.status), "Удаление завершено успешно. Удалено 3 файла.");
    EXPECT_FALSE(std::filesystem::exists(s.root + "/1.dat"));
    EXPECT_TRUE(std::filesystem::exists(s.root + "/x.txt"));
}

TEST(FtpClient, ListedNamesNeverWriteOutsideTheFolder)
{
    // The listing contains names with a parent step, a backslash and a drive prefix beside one
    // ordinary file.
    Session s({"--inject", "../escape.txt", "--inject", "sub\\up.txt", "--inject", "c:evil.txt"});
    s.Put("good.txt", "good");
    // The target is one level below `local`, so a file written through "../" would land in
    // `local`, where the check below sees it.
    const std::string folder = s.local + "/in";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The refused names make the whole call fail, but the ordinary file is still fetched.
    EXPECT_FALSE(s.client.GetFiles("*.*", folder.c_str()));
    EXPECT_EQ(ReadFileBytes(folder + "/good.txt"), "good");
    std::vector<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(s.local))
        present.push_back(entry.path().filename().string());
    EXPECT_EQ(present, std::vector<std::string>{"in"});
    // Counts every entry of the folder, subfolders included, so a "sub" directory or a file with
    // an odd name would raise it above 1.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(FtpClient, ActiveModeAndPortsFromTheAddress)
{
    // The constructor passes the port as an argument, so it must not connect here: this test puts
    // the port into the address and asks for active mode.
    Session s({}, false);
    ASSERT_TRUE(
        s.client.ConnectTo(("127.0.0.1:" + std::to_string(s.server.Port())).c_str(), "tester", "secret", false));
    CString names;
    // The root is empty, so 0 names is the right answer; the listing is requested to make the
    // server open a data connection and record its mode.
    EXPECT_EQ(s.client.ListNames(names, "*.*"), 0);
    const auto lines = s.server.Lines(1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "ACTIVE");
}

TEST(FtpClient, FailuresBeforeAndAtConnect)
{
    Session s({}, false);
    CFtpClient& c = s.client;
    // Without a connection each call fails with the same result -1, and the current directory
    // reads as an empty text.
    ASSERT_FALSE(c.PutFile("x", "y"));
    EXPECT_EQ(Text(s.status), "Подключение к серверу FTP не было произведено.");
    EXPECT_EQ(s.result, -1);
    EXPECT_FALSE(c.GetFiles("*", s.local.c_str()));
    EXPECT_FALSE(c.CountFiles("*"));
    EXPECT_EQ(Text(c.GetCurrentDirectory()), "");
    EXPECT_EQ(s.result, -1);

    // A refused login leaves the client unconnected but usable: the same object connects again
    // further down. The code is negated as before, 67 to -67.
    EXPECT_FALSE(c.Connect("127.0.0.1", "tester", "wrong", true, s.server.Port()));
    EXPECT_EQ(Text(s.status).rfind("Код ошибки: 67 'Login denied (530 ", 0), 0u) << Text(s.status);
    EXPECT_EQ(s.result, -67);
    EXPECT_FALSE(c.IsConnected());

    // A server that accepts and never greets: given up after the time-out.
    CTestServer silent;
    StartServer(silent, "http_server.py", {"--silent"});
    // Both waits are shortened on the existing client so that the test ends quickly; the bound of
    // 5 seconds leaves room for a slow machine.
    c.m_connectTimeout = 1;
    c.m_replyTimeout = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.Connect("127.0.0.1", "u", "p", true, silent.Port()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(s.result, -28);
}

}  // namespace
