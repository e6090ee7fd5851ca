// Mail transport jobs of the extension library against the loopback SMTP
// server (aiosmtpd) and POP3 server (dovecot): one server slot per server
// whatever the letter case, jobs of a slot in order, the attempts of a
// send, receive and clear through the filters, TLS checked against the
// authority setting, the stop signal, and protocol logs without the
// password.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "calvex_host.h"
#include "message_recorder.h"
#include "support/mail_servers.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

namespace fs = std::filesystem;
using calvextest::Library;
using ByIndex = int32_t(int32_t);
using Text = const char*(int32_t);
using Create = void*(const char*, const char*, const char*);
using Send = int32_t(const char*, void*, const char*, const char*, const char*, bool, int32_t, const char*, int32_t,
                     int32_t);
using Receive = int32_t(const char*, const char*, const char*, const char*, bool, int32_t, const char*);
using Clear = int32_t(const char*, const char*, const char*, bool, int32_t, const char*);
using AddFilter = bool(const char*, const char*, const char*, const char*, const char*, const char*, int32_t);

// A listener on loopback that accepts every connection and closes it at
// once, counting them.
class DroppingListener {
public:
    DroppingListener()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
        listen(m_socket, 8);
        m_thread = std::thread([this] {
            for (;;) {
                const int c = accept(m_socket, nullptr, nullptr);
                if (c < 0 || m_stop.load()) {
                    if (c >= 0)
                        close(c);
                    return;
                }
                ++m_accepted;
                close(c);
            }
        });
    }
    ~DroppingListener()
    {
        m_stop.store(true);
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        m_thread.join();
    }
    int Port() const { return m_port; }
    int Accepted() const { return m_accepted.load(); }

private:
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

class CalvexMailJobs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        smtp = new mailtest::SmtpServer();
        pop3 = new mailtest::Pop3Server();
    }
    static void TearDownTestSuite()
    {
        delete smtp;
        delete pop3;
        smtp = nullptr;
        pop3 = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        m_dir = testsupport::TempDir();
        for (const auto& entry : fs::recursive_directory_iterator(pop3->Maildir()))
            if (entry.is_regular_file())
                fs::remove(entry.path());
    }

    template <typename F>
    F* Fn(const char* name)
    {
        return m_lib.Function<F>(name);
    }

    void* Message(const char* subject, const char* text)
    {
        void* m = Fn<Create>("kz_smtp_createmessage")("branch@x.test", "head@x.test", "Главный офис");
        Fn<void(void*, const char*)>("kz_smtp_addsubject")(m, subject);
        EXPECT_TRUE(Fn<bool(void*, const char*)>("kz_smtp_addtext")(m, text));
        return m;
    }
    int32_t SendTo(void* message, const std::string& host, const char* user, int32_t wait = 0, int32_t repeat = 1,
                   const char* log = nullptr)
    {
        return Fn<Send>("kz_smtp_send")("", message, host.c_str(), user, mailtest::kPassword, false, 0, log, wait,
                                        repeat);
    }

    // Waits for the job to finish; its result.
    int32_t Finish(int32_t index, int timeoutMs = 20000)
    {
        for (int i = 0; i < timeoutMs / 10 && Fn<ByIndex>("kz_exchangeservice_status")(index) != 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_status")(index), 2);
        return Fn<ByIndex>("kz_exchangeservice_currentresult")(index);
    }
    std::string Said(int32_t index)
    {
        return Fn<const char*(int32_t, int32_t)>("kz_exchangeservice_currentmessage")(index, 1);
    }
    void Fill(const std::string& names)
    {
        pop3->BuildMaildir(mailtest::ReadFile(testsupport::SupportScript("build_maildir.py")), names);
    }
    std::string PopHost() const { return "127.0.0.1:" + std::to_string(pop3->pop3Port); }

    static mailtest::SmtpServer* smtp;
    static mailtest::Pop3Server* pop3;
    Library m_lib;
    std::string m_dir;
};

mailtest::SmtpServer* CalvexMailJobs::smtp = nullptr;
mailtest::Pop3Server* CalvexMailJobs::pop3 = nullptr;

// Messages are built from their parts; blank recipients or senders give
// no message, and blank parts are refused.
TEST_F(CalvexMailJobs, MessagesRefuseBlankParts)
{
    EXPECT_EQ(Fn<Create>("kz_smtp_createmessage")("a@x.test", " ", ""), nullptr);
    EXPECT_EQ(Fn<Create>("kz_smtp_createmessage")(nullptr, "b@x.test", ""), nullptr);
    void* m = Fn<Create>("kz_smtp_createmessage")("a@x.test", "b@x.test", nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(Fn<bool(void*, const char*)>("kz_smtp_addtext")(m, "  "));
    EXPECT_FALSE(Fn<bool(void*, const char*)>("kz_smtp_addfile")(m, ""));
    EXPECT_FALSE(Fn<bool(void*, const char*)>("kz_smtp_addtext")(nullptr, "text"));
    Fn<void(void*, const char*)>("kz_smtp_addsubject")(nullptr, "s");
    Fn<void(void*)>("kz_smtp_deletemessage")(m);
    Fn<void(void*)>("kz_smtp_deletemessage")(nullptr);
    EXPECT_EQ(SendTo(nullptr, "127.0.0.1:1", "u"), -1);
}

// Two sends to one server, its user in other letter case, share one slot
// and run in the order they were made, each logging in with its own user
// (the server refuses the second spelling); a third for the first user
// arrives after the first. The job tells recipient and subject; the
// attachment travels under its base name. The owner window hears the
// job's messages with its index.
TEST_F(CalvexMailJobs, SendsOfOneServerShareASlotAndKeepTheirOrder)
{
    const std::string host = "127.0.0.1:" + std::to_string(smtp->plainPort);
    const int before = smtp->MessageCount();
    HWND window = calvextest::MakeRecordingWindow();
    calvextest::RecordedMessages().clear();
    ASSERT_TRUE(testsupport::WriteFileBytes(m_dir + "/b1_0001.zip", "PK package bytes"));
    void* first = Message("Первое", "body one");
    ASSERT_TRUE(Fn<bool(void*, const char*)>("kz_smtp_addfile")(first, (m_dir + "/b1_0001.zip").c_str()));
    const int32_t a = Fn<Send>("kz_smtp_send")("", first, host.c_str(), "user", mailtest::kPassword, false,
                                               calvextest::WindowNumber(window), nullptr, 0, 1);
    const int32_t b = SendTo(Message("Второе", "body two"), host, "USER");
    const int32_t c = SendTo(Message("Третье", "body three"), host, "user");
    ASSERT_GE(a, 0);
    ASSERT_EQ(b, a + 1);
    EXPECT_EQ(Fn<int32_t()>("kz_exchangeservice_servercount")(), 1);
    EXPECT_EQ(Finish(a), 1) << Said(a);
    EXPECT_EQ(Finish(b), -2) << Said(b);
    EXPECT_EQ(Finish(c), 1) << Said(c);
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_gettype")(a), 1);
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_getdirection")(a), 1);
    EXPECT_NE(std::string(Fn<Text>("kz_exchangeservice_getname")(a)).find("branch@x.test"), std::string::npos);
    EXPECT_STREQ(Fn<Text>("kz_exchangeservice_getnote")(a), "Первое");
    EXPECT_EQ(Fn<ByIndex>("kz_pop_recievedcount")(a), 0);

    mailtest::SmtpServer::Received one, two;
    ASSERT_TRUE(smtp->Message(before + 1, one));
    ASSERT_TRUE(smtp->Message(before + 2, two));
    EXPECT_NE(one.content.find("body one"), std::string::npos);
    EXPECT_NE(one.content.find("b1_0001.zip"), std::string::npos);
    EXPECT_EQ(one.content.find(m_dir), std::string::npos) << "the attachment's folders stay home";
    EXPECT_NE(two.content.find("body three"), std::string::npos);

    calvextest::PumpMessages();
    bool sawResult = false;
    for (const calvextest::PostedMessage& m : calvextest::RecordedMessages()) {
        EXPECT_EQ(m.lParam, a);
        sawResult = sawResult || m.message == 1155;
    }
    EXPECT_TRUE(sawResult);
    DestroyWindow(window);
}

// Three attempts against a server that drops every connection make
// exactly three connections and end with a negative result; repeat
// count 0 connects never and is no success either.
TEST_F(CalvexMailJobs, AttemptsFollowTheRepeatCount)
{
    DroppingListener listener;
    const std::string host = "127.0.0.1:" + std::to_string(listener.Port());
    const int32_t three = SendTo(Message("s", "t"), host, "user", 0, 3);
    EXPECT_LT(Finish(three), 0);
    EXPECT_EQ(listener.Accepted(), 3);
    const int32_t none = SendTo(Message("s", "t"), host, "user", 0, 0);
    EXPECT_LT(Finish(none), 0);
    EXPECT_EQ(listener.Accepted(), 3);
    EXPECT_FALSE(Said(none).empty());
}

// The SMTP protocol log holds the dialogue but never the password, in
// clear or encoded.
TEST_F(CalvexMailJobs, ProtocolLogHoldsNoPassword)
{
    const std::string host = "127.0.0.1:" + std::to_string(smtp->plainPort);
    // The log is named after the host, in the current folder.
    const fs::path home = fs::current_path();
    fs::current_path(m_dir);
    const int32_t n = SendTo(Message("log", "text"), host, "user", 0, 1, "1");
    ASSERT_GE(n, 0);
    EXPECT_EQ(Finish(n), 1) << Said(n);
    const std::string byHost = Fn<Text>("kz_exchangeservice_getlogname")(n);
    fs::current_path(home);
    ASSERT_FALSE(byHost.empty());
    const std::string text = mailtest::ReadFile(m_dir + "/" + byHost);
    EXPECT_NE(text.find("AUTH"), std::string::npos) << text;
    for (const char* secret : {"secret", "c2VjcmV0", "AHVzZXIAc2VjcmV0", "dXNlcgBzZWNyZXQ"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_STREQ(Fn<Text>("kz_exchangeservice_getlogname")(n + 100), "");
}

// Receiving through the filters: a sender filter and a subject pattern
// download their messages; with 4 they go from the server, a clear (68)
// deletes without downloading and leaves the stored filters as they were.
TEST_F(CalvexMailJobs, ReceiveAndClearThroughTheFilters)
{
    Fill("report uu script");
    const std::string got = m_dir + "/got";
    fs::create_directories(got);
    Fn<int32_t()>("kz_pop_msgfilterclear")();
    ASSERT_TRUE(Fn<AddFilter>("kz_pop_msgfilteradd")("office@head.test", "", "", got.c_str(), "", "", 2));
    ASSERT_TRUE(Fn<AddFilter>("kz_pop_msgfilteradd")("", "", "uu%", got.c_str(), "", "", 2 | 4));
    const std::string host = PopHost();
    const int32_t r =
        Fn<Receive>("kz_pop_recieve")("", host.c_str(), mailtest::kUser, mailtest::kPassword, false, 0, nullptr);
    ASSERT_GE(r, 0);
    EXPECT_EQ(Finish(r), 1) << Said(r);
    EXPECT_EQ(Fn<ByIndex>("kz_pop_recievedcount")(r), 2);
    EXPECT_EQ(Fn<ByIndex>("kz_pop_failedcount")(r), 0);
    EXPECT_STREQ(Fn<Text>("kz_exchangeservice_getnote")(r), "доставка электронной почты");
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_getdirection")(r), 2);
    EXPECT_EQ(pop3->MessageCount(), 2) << "the uu message was deleted";
    EXPECT_FALSE(fs::is_empty(got));

    // Clearing: the matching report goes unread.
    const std::string cleared = m_dir + "/cleared";
    fs::create_directories(cleared);
    Fn<int32_t()>("kz_pop_msgfilterclear")();
    ASSERT_TRUE(Fn<AddFilter>("kz_pop_msgfilteradd")("office@head.test", "", "", cleared.c_str(), "", "", 2));
    const int32_t c = Fn<Clear>("kz_pop_clear")(host.c_str(), mailtest::kUser, mailtest::kPassword, false, 0, nullptr);
    Finish(c);
    EXPECT_STREQ(Fn<Text>("kz_exchangeservice_getnote")(c), "очистка почтового ящика электронной почты");
    EXPECT_EQ(pop3->MessageCount(), 1);
    EXPECT_TRUE(fs::is_empty(cleared));

    // The stored filter still downloads (and keeps) what it matches.
    Fill("report");
    const int32_t again =
        Fn<Receive>("kz_pop_recieve")("", host.c_str(), mailtest::kUser, mailtest::kPassword, false, 0, nullptr);
    Finish(again);
    EXPECT_EQ(Fn<ByIndex>("kz_pop_recievedcount")(again), 1);
    EXPECT_FALSE(fs::is_empty(cleared));
    EXPECT_EQ(pop3->MessageCount(), 2);
}

// TLS through "tls#": the server's certificate is checked. Without the
// authority setting the test authority is unknown and nothing is sent;
// with TAVRO_MAIL_CAFILE naming it, a send after STARTTLS and a receive
// from the POP3S port succeed.
TEST_F(CalvexMailJobs, TlsJobsCheckTheServerAgainstTheAuthoritySetting)
{
    const std::string startTls = "tls#127.0.0.1:" + std::to_string(smtp->startTlsPort);
    const int before = smtp->MessageCount();
    {
        testsupport::CScopedEnvironment none("TAVRO_MAIL_CAFILE", "");
        const int32_t refused = Fn<Send>("kz_smtp_send")("", Message("s", "untrusted"), startTls.c_str(), "user",
                                                         mailtest::kPassword, true, 0, nullptr, 0, 1);
        EXPECT_LT(Finish(refused), 0) << Said(refused);
    }
    EXPECT_EQ(smtp->MessageCount(), before);

    testsupport::CScopedEnvironment authority("TAVRO_MAIL_CAFILE", mailtest::TestCertificates().caFile);
    const int32_t sent = Fn<Send>("kz_smtp_send")("", Message("s", "over tls"), startTls.c_str(), "user",
                                                  mailtest::kPassword, true, 0, nullptr, 0, 1);
    EXPECT_EQ(Finish(sent), 1) << Said(sent);
    mailtest::SmtpServer::Received got;
    ASSERT_TRUE(smtp->Message(before + 1, got));
    EXPECT_NE(got.content.find("over tls"), std::string::npos);

    Fill("report");
    const std::string tlsFolder = m_dir + "/tls";
    fs::create_directories(tlsFolder);
    Fn<int32_t()>("kz_pop_msgfilterclear")();
    ASSERT_TRUE(Fn<AddFilter>("kz_pop_msgfilteradd")("office@head.test", "", "", tlsFolder.c_str(), "", "", 2 | 4));
    const std::string pop3s = "127.0.0.1:" + std::to_string(pop3->pop3sPort);
    const int32_t r =
        Fn<Receive>("kz_pop_recieve")("", pop3s.c_str(), mailtest::kUser, mailtest::kPassword, true, 0, nullptr);
    EXPECT_EQ(Finish(r), 1) << Said(r);
    EXPECT_EQ(Fn<ByIndex>("kz_pop_recievedcount")(r), 1);
    EXPECT_FALSE(fs::is_empty(tlsFolder));
    EXPECT_EQ(pop3->MessageCount(), 0);
    Fn<int32_t()>("kz_pop_msgfilterclear")();
}

// A refused login ends the job with a negative result and a text.
TEST_F(CalvexMailJobs, RefusedLoginIsNoSuccess)
{
    const std::string host = PopHost();
    const int32_t r = Fn<Receive>("kz_pop_recieve")("", host.c_str(), mailtest::kUser, "wrong", false, 0, nullptr);
    EXPECT_LT(Finish(r), 0);
    EXPECT_FALSE(Said(r).empty());
    const int32_t s =
        Fn<Send>("kz_smtp_send")("", Message("s", "t"), ("127.0.0.1:" + std::to_string(smtp->plainPort)).c_str(),
                                 "user", "wrong", false, 0, nullptr, 0, 1);
    EXPECT_LT(Finish(s), 0);
}

// After the stop signal a known server's new job stays waiting; indexes
// are still new, and a cleared job no longer exists but keeps its status.
TEST_F(CalvexMailJobs, StoppedServersLeaveNewJobsWaiting)
{
    const std::string host = "127.0.0.1:" + std::to_string(smtp->plainPort);
    const int32_t first = SendTo(Message("a", "t"), host, "user");
    EXPECT_EQ(Finish(first), 1);
    EXPECT_TRUE(Fn<bool(bool)>("kz_exchangeservice_stop")(false));
    const int32_t later = SendTo(Message("b", "t"), host, "user");
    EXPECT_EQ(later, first + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_status")(later), 0);
    EXPECT_TRUE(Fn<bool(int32_t)>("kz_exchangeservice_running")(later));
    EXPECT_TRUE(Fn<bool(int32_t)>("kz_exchangeservice_clear")(first));
    EXPECT_FALSE(Fn<bool(int32_t)>("kz_exchangeservice_exists")(first));
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_status")(first), 2);
    EXPECT_EQ(Fn<int32_t()>("kz_exchangeservice_count")(), later + 1);
}

// Terminate ends the SMTP attempt and the POP3 receive being served at
// their next read, long before the silent servers would time them out
// (100 s): both jobs end stopped, and no further attempt is made.
TEST_F(CalvexMailJobs, TerminateEndsTheJobsBeingServed)
{
    mailtest::MailPeer peer({"silent-data", "pop-silent-list"});
    const std::string smtpHost = "127.0.0.1:" + std::to_string(peer.Port("silent-data"));
    const std::string popHost = "127.0.0.1:" + std::to_string(peer.Port("pop-silent-list"));
    const int32_t send = SendTo(Message("s", "t"), smtpHost, "user", 0, 3);
    const int32_t receive =
        Fn<Receive>("kz_pop_recieve")("", popHost.c_str(), mailtest::kUser, mailtest::kPassword, false, 0, nullptr);
    ASSERT_GE(send, 0);
    ASSERT_GE(receive, 0);
    // A minute at most: the jobs start at once on an idle machine, but a
    // loaded one may give the service's thread its turn much later.
    auto heard = [&](const char* mode, const std::string& text) {
        for (int i = 0; i < 6000; ++i) {
            for (const std::string& line : peer.Lines(mode))
                if (line.rfind(text, 0) == 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    // Both servers have gone silent: the jobs wait for a reply.
    ASSERT_TRUE(heard("silent-data", "<data"));
    ASSERT_TRUE(heard("pop-silent-list", "LIST"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_status")(send), 1);
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_status")(receive), 1);

    EXPECT_TRUE(Fn<bool()>("kz_exchangeservice_terminate")());
    EXPECT_EQ(Finish(send, 20000), -1);
    EXPECT_EQ(Said(send), "Ошибка: задание остановлено.");
    EXPECT_EQ(Finish(receive, 20000), -1);
    EXPECT_EQ(Said(receive), "Ошибка: задание остановлено.");
    int mailCommands = 0;
    for (const std::string& line : peer.Lines("silent-data"))
        mailCommands += line.rfind("MAIL", 0) == 0 ? 1 : 0;
    EXPECT_EQ(mailCommands, 1);
}

}  // namespace
