// FTP transport jobs of the extension library against the loopback FTP
// server: put (the server's copy compared byte for byte), count and get,
// delete without any transfer, a wrong folder or password that ends the
// job with a negative result, and indexes that are never reused.
#include <chrono>
#include <string>
#include <thread>

#include "calvex_host.h"
#include "message_recorder.h"
#include "support/pg_cluster.h"
#include "support/shell_command.h"
#include "support/test_server.h"

namespace {

using calvextest::Library;
using FtpCall = int32_t(const char*, const char*, const char*, const char*, int32_t, const char*, const char*,
                        const char*);
using ClearCall = int32_t(const char*, const char*, const char*, int32_t, const char*, const char*);
using ByIndex = int32_t(int32_t);
using Text = const char*(int32_t);

class CalvexFtpJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        m_root = testsupport::TempDir();
        m_local = testsupport::TempDir();
        std::string error;
        ASSERT_EQ(Shell("mkdir -p '" + m_root + "/in' '" + m_local + "/got'"), 0);
        ASSERT_TRUE(m_server.StartScript("ftp_server.py", {"--root", m_root, "--glob"}, &error)) << error;
        m_host = "127.0.0.1:" + std::to_string(m_server.Port());
    }

    int Shell(const std::string& command)
    {
        std::string out;
        return testsupport::RunShell(command, out);
    }
    std::string Listing(const std::string& folder)
    {
        return testsupport::CommandOutput("ls '" + folder + "' | tr '\\n' ' '");
    }

    template <typename F>
    F* Fn(const char* name)
    {
        return m_lib.Function<F>(name);
    }

    // Waits for the job to finish; its result.
    int32_t Finish(int32_t index)
    {
        for (int i = 0; i < 3000 && Fn<ByIndex>("kz_exchangeservice_status")(index) != 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_status")(index), 2);
        return Fn<ByIndex>("kz_exchangeservice_currentresult")(index);
    }
    std::string Message(int32_t index)
    {
        return Fn<const char*(int32_t, int32_t)>("kz_exchangeservice_currentmessage")(index, 1);
    }

    Library m_lib;
    testsupport::CTestServer m_server;
    std::string m_root, m_local, m_host;
};

// A package goes up under the name given, byte for byte; the job tells
// its kind, server and local text.
TEST_F(CalvexFtpJobs, PutSendsTheFileUnderItsRemoteName)
{
    ASSERT_EQ(Shell("head -c 3000000 /dev/urandom > '" + m_local + "/pkg.zip'"), 0);
    const int32_t n = Fn<FtpCall>("kz_ftp_put")("", m_host.c_str(), "tester", "secret", 0,
                                                (m_local + "/pkg.zip").c_str(), "in", "b1_0001.zip");
    ASSERT_GE(n, 0);
    EXPECT_EQ(Finish(n), 1) << Message(n);
    EXPECT_EQ(Shell("cmp '" + m_local + "/pkg.zip' '" + m_root + "/in/b1_0001.zip'"), 0);
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_gettype")(n), 2);
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_getdirection")(n), 1);
    EXPECT_STREQ(Fn<Text>("kz_exchangeservice_getname")(n), m_host.c_str());
    EXPECT_EQ(std::string(Fn<Text>("kz_exchangeservice_getnote")(n)), m_local + "/pkg.zip");
    EXPECT_TRUE(Fn<bool(int32_t)>("kz_exchangeservice_exists")(n));
    EXPECT_FALSE(Fn<bool(int32_t)>("kz_exchangeservice_running")(n));
}

// Counting first gives the server's number of matching files, which are
// then downloaded; a mask that matches nothing counts 0 and downloads
// nothing; clearing deletes the matching files and transfers none.
TEST_F(CalvexFtpJobs, CountGetAndClear)
{
    for (const char* name : {"a.txt", "b.txt", "c.dat"})
        ASSERT_TRUE(testsupport::WriteFileBytes(m_root + "/in/" + name, std::string("file ") + name));
    const std::string got = m_local + "/got";
    const int32_t counted =
        Fn<FtpCall>("kz_ftp_getcount")("", m_host.c_str(), "tester", "secret", 0, got.c_str(), "in", "*.txt");
    EXPECT_EQ(Finish(counted), 1) << Message(counted);
    EXPECT_EQ(Fn<ByIndex>("kz_ftp_count")(counted), 2);
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_getdirection")(counted), 2);
    EXPECT_EQ(Listing(got), "a.txt b.txt ");
    EXPECT_EQ(testsupport::ReadFileBytes(got + "/b.txt"), "file b.txt");

    const int32_t none =
        Fn<FtpCall>("kz_ftp_getcount")("", m_host.c_str(), "tester", "secret", 0, got.c_str(), "in", "*.xyz");
    Finish(none);
    EXPECT_EQ(Fn<ByIndex>("kz_ftp_count")(none), 0);
    EXPECT_EQ(Listing(got), "a.txt b.txt ");

    const int32_t cleared = Fn<ClearCall>("kz_ftp_clear")(m_host.c_str(), "tester", "secret", 0, "in", "*.txt");
    EXPECT_EQ(Finish(cleared), 1) << Message(cleared);
    EXPECT_EQ(Listing(m_root + "/in"), "c.dat ");
    EXPECT_STREQ(Fn<Text>("kz_exchangeservice_getnote")(cleared), "удаление файлов");
    EXPECT_EQ(Listing(got), "a.txt b.txt ") << "clearing transfers nothing";
    EXPECT_EQ(Fn<ByIndex>("kz_ftp_count")(cleared), 0);
}

// Failures end the job (status 2) with a negative result and a text, and
// nothing moves; every call takes a new index, also after a clear.
TEST_F(CalvexFtpJobs, FailuresAndIndexes)
{
    ASSERT_TRUE(testsupport::WriteFileBytes(m_root + "/in/a.txt", "a"));
    ASSERT_TRUE(testsupport::WriteFileBytes(m_local + "/up.zip", "up"));
    const std::string got = m_local + "/got";
    struct Case {
        const char* name;
        std::string host;
        const char* password;
        const char* folder;
        bool receive;
    };
    const Case cases[] = {
        {"wrong folder, get", m_host, "secret", "nosuchfolder", true},
        {"wrong folder, put", m_host, "secret", "nosuchfolder", false},
        {"wrong password", m_host, "wrong", "in", true},
        {"nothing listens", "127.0.0.1:" + std::to_string(testsupport::FreePort()), "secret", "in", true},
    };
    // The table may hold jobs of earlier tests when the library stayed loaded.
    int32_t expected = Fn<int32_t()>("kz_exchangeservice_count")();
    for (const Case& c : cases) {
        const int32_t n = c.receive ? Fn<FtpCall>("kz_ftp_get")("", c.host.c_str(), "tester", c.password, 0,
                                                                got.c_str(), c.folder, "*")
                                    : Fn<FtpCall>("kz_ftp_put")("", c.host.c_str(), "tester", c.password, 0,
                                                                (m_local + "/up.zip").c_str(), c.folder, "up.zip");
        EXPECT_EQ(n, expected++) << c.name;
        EXPECT_LT(Finish(n), 0) << c.name;
        EXPECT_FALSE(Message(n).empty()) << c.name;
        EXPECT_EQ(Message(n).find("secret"), std::string::npos) << c.name;
        EXPECT_TRUE(Fn<bool(int32_t)>("kz_exchangeservice_clear")(n));
        EXPECT_FALSE(Fn<bool(int32_t)>("kz_exchangeservice_exists")(n)) << c.name;
        EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_status")(n), 2) << c.name;
    }
    EXPECT_EQ(Listing(got), "");
    EXPECT_EQ(Listing(m_root + "/in"), "a.txt ");
    EXPECT_EQ(Fn<int32_t()>("kz_exchangeservice_count")(), expected);

    // Unusable indexes.
    for (int32_t bad : {-1, expected, 1000}) {
        EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_status")(bad), 0);
        EXPECT_STREQ(Fn<Text>("kz_exchangeservice_getname")(bad), "");
        EXPECT_STREQ(Fn<const char*(int32_t, int32_t)>("kz_exchangeservice_currentmessage")(bad, 1), "");
        EXPECT_FALSE(Fn<bool(int32_t)>("kz_exchangeservice_clear")(bad));
        EXPECT_EQ(Fn<ByIndex>("kz_ftp_count")(bad), 0);
    }
}

// The job's client posts its progress to the owner window with the job's
// index as lParam; an owner set afterwards takes over.
TEST_F(CalvexFtpJobs, ProgressMessagesCarryTheIndex)
{
    HWND window = calvextest::MakeRecordingWindow();
    ASSERT_NE(window, nullptr);
    std::vector<calvextest::PostedMessage>& posted = calvextest::RecordedMessages();
    posted.clear();
    ASSERT_TRUE(testsupport::WriteFileBytes(m_root + "/in/a.txt", "a"));
    const std::string got = m_local + "/got";
    const int32_t n = Fn<FtpCall>("kz_ftp_get")("", m_host.c_str(), "tester", "secret",
                                                calvextest::WindowNumber(window), got.c_str(), "in", "*.txt");
    EXPECT_EQ(Finish(n), 1) << Message(n);
    calvextest::PumpMessages();
    ASSERT_FALSE(posted.empty());
    bool status = false, result = false;
    for (const calvextest::PostedMessage& p : posted) {
        EXPECT_EQ(p.lParam, n) << p.message;
        status = status || p.message == 1154;
        result = result || (p.message == 1155 && p.wParam == 1);
    }
    EXPECT_TRUE(status);
    EXPECT_TRUE(result);
    EXPECT_FALSE(Fn<bool(int32_t, int32_t)>("kz_exchangeservice_sethwndowner")(n, 0)) << "the job has ended";
    DestroyWindow(window);
}

// The message copy changes only when the host asks for a refresh.
TEST_F(CalvexFtpJobs, MessageCopyIsRefreshedOnRequest)
{
    ASSERT_TRUE(testsupport::WriteFileBytes(m_local + "/up.zip", "up"));
    const int32_t n = Fn<FtpCall>("kz_ftp_put")("", m_host.c_str(), "tester", "secret", 0,
                                                (m_local + "/up.zip").c_str(), "in", "up.zip");
    EXPECT_STREQ(Fn<const char*(int32_t, int32_t)>("kz_exchangeservice_currentmessage")(n, 0), "");
    EXPECT_EQ(Finish(n), 1);
    EXPECT_STREQ(Fn<const char*(int32_t, int32_t)>("kz_exchangeservice_currentmessage")(n, 0), "");
    const std::string last = Message(n);
    EXPECT_FALSE(last.empty());
    EXPECT_EQ(std::string(Fn<const char*(int32_t, int32_t)>("kz_exchangeservice_currentmessage")(n, 0)), last);
}

// At most 99 filters; a clear makes room for 99 again. The stop signal
// answers at once when no mail server slot exists.
TEST_F(CalvexFtpJobs, FiltersAndStop)
{
    using Add = bool(const char*, const char*, const char*, const char*, const char*, const char*, int32_t);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Fn<int32_t()>("kz_pop_msgfilterclear")(), 0);
        for (int i = 1; i <= 99; ++i)
            EXPECT_TRUE(Fn<Add>("kz_pop_msgfilteradd")("a@b", nullptr, "Пакет %", "", "", "", 1)) << i;
        EXPECT_FALSE(Fn<Add>("kz_pop_msgfilteradd")("a@b", "", "", "", "", "", 1)) << "the 100th";
    }
    EXPECT_EQ(Fn<int32_t()>("kz_exchangeservice_servercount")(), 0);
    EXPECT_TRUE(Fn<bool(bool)>("kz_exchangeservice_stop")(true));
    EXPECT_TRUE(Fn<bool()>("kz_exchangeservice_terminate")());
    // FTP jobs do not look at the stop signal.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_local + "/up.zip", "up"));
    const int32_t n = Fn<FtpCall>("kz_ftp_put")("", m_host.c_str(), "tester", "secret", 0,
                                                (m_local + "/up.zip").c_str(), "in", "up.zip");
    EXPECT_EQ(Finish(n), 1);
}

}  // namespace
