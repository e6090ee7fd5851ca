// The COM port built-ins run through scripts on a socat pseudo-terminal
// pair mapped to COM7.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "../net/net_helpers.h"
#include "interp_helpers.h"
#include "platform/kernel/serial.h"

namespace {

// Gives each test a serial line with two ends: scripts open one as COM7, and the test reads and
// writes the other through device. The constructor starts the helper that makes the pair in dir,
// maps the port names in the registry, then opens the test's end. COM8 is mapped to a path with no
// device, for the failing open. Send and Receive then play the remote side, while Run passes
// script text to the one evaluator, so a handle stored in h stays usable between calls.
struct ComScript {
    std::string dir = testsupport::TempDir();
    testsupport::CScopedEnvironment registry{"TAVRO_REGISTRY_DIR", testsupport::TempDir()};
    testsupport::CTestServer pair;
    int device = -1;
    CEvaluate ev;

    ComScript()
    {
        nettest::StartServer(pair, "pty_pair.py", {dir});
        nettest::SetMachineString(kSerialPortsRegistryKey, "COM7", dir + "/port");
        nettest::SetMachineString(kSerialPortsRegistryKey, "COM8", dir + "/none");
        device = open((dir + "/device").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // gtest's ASSERT macros cannot be used in a constructor, so a failed open is only recorded
        // and device stays negative.
        EXPECT_GE(device, 0);
    }
    ~ComScript()
    {
        if (device >= 0)
            close(device);
    }
    // Collects until n bytes have come, since one read may bring only part of them. Each wait
    // lasts up to 5 seconds; on a timeout or read error the shorter text is returned and the
    // caller's comparison fails.
    std::string Receive(size_t n) const
    {
        std::string got;
        pollfd p{device, POLLIN, 0};
        while (got.size() < n && poll(&p, 1, 5000) > 0) {
            char buffer[256];
            const ssize_t r = read(device, buffer, sizeof buffer);
            if (r <= 0)
                break;
            got.append(buffer, static_cast<size_t>(r));
        }
        return got;
    }
    void Send(const std::string& bytes) const
    {
        ASSERT_EQ(write(device, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string Run(const std::string& text) { return Eval(ev, text.c_str()); }
};

TEST(ComPortBuiltins, OpenWriteReadAndClose)
{
    ComScript s;
    const std::string log = testsupport::TempDir() + "/com.log";
    EXPECT_EQ(s.Run("COMOPEN('COM8')"), "3:-1");  // no such device: no message
    EXPECT_EQ(LogCount(s.ev), 0);
    ASSERT_EQ(s.Run("h = COMOPEN('COM7:9600,8,N,1,N,500', '" + log + "'); h"), "3:1");  // the failed one's handle
    EXPECT_EQ(s.Run("COMOPEN('COM7')"), "3:-1");                                        // held by this port
    EXPECT_EQ(s.Run("COMWRITE(h, 'hello', 1000)"), "3:5");
    EXPECT_EQ(s.Receive(5), "hello");
    // A number is sent as its four bytes, lowest first: 258 is 0x0102, so 02 01 00 00.
    EXPECT_EQ(s.Run("COMЗАПИСАТЬ(h, 258, 1000)"), "3:4");
    EXPECT_EQ(s.Receive(4), std::string("\x02\x01\0\0", 4));

    s.Send("abcdef");
    // The interval is waited first; then only what is waiting is taken.
    EXPECT_EQ(s.Run("TRANSLATE(COMREAD(h, 2, 200), 'ANSI', 'BASE64')"), "30:YWI=");
    EXPECT_EQ(s.Run("TRANSLATE(COMREAD(h), 'ANSI', 'BASE64')"), "30:Y2RlZg==");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s.Run("LEN(TRANSLATE(COMREAD(h, 10), 'ANSI', 'BASE64'))"), "3:0");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));  // never waits for bytes
    // The log is compared while the port is still open. Writes are marked <- and reads ->, and the
    // empty read leaves no line. The length 31 is given because the text holds zero bytes.
    EXPECT_EQ(testsupport::ReadFileBytes(log), std::string("<-hello\r\n<-\x02\x01\0\0\r\n->ab\r\n->cdef\r\n", 31));

    EXPECT_EQ(s.Run("COMCLOSE(h)"), "11:Истина");
    EXPECT_EQ(s.Run("COMCLOSE(h)"), "11:Ложь");
    EXPECT_EQ(LastText(s.ev), "Указан неверный идентификатор соединения '1'");
    // Using a closed handle logs E021 and gives 0 or nothing, but the script does not fail.
    EXPECT_EQ(s.Run("COMWRITE(h, 'x')"), "3:0");
    EXPECT_EQ(LastCode(s.ev), "E021");
    EXPECT_EQ(s.Run("LEN(TRANSLATE(COMREAD(h), 'ANSI', 'BASE64'))"), "3:0");
    EXPECT_EQ(s.Run("COMOPEN('COM7')"), "3:1");  // free for the next opener
    ExpectE003(std::initializer_list<const char*>{"COMOPEN()", "COMOPEN(7)", "COMOPEN('COM7', 1)", "COMREAD('1')",
                                                  "COMREAD(1, 'a')", "COMWRITE(1)", "COMWRITE(1, 'x', 'y')",
                                                  "COMCLOSE('1')"});
}

TEST(ComPortBuiltins, AFailedWriteWarnsWithThePortsError)
{
    ComScript s;
    ASSERT_EQ(s.Run("h = COMOPEN('COM7'); h"), "3:1");
    close(s.device);
    // Keeps the destructor from closing the same descriptor twice.
    s.device = -1;
    s.pair.Stop();  // the line is gone
    EXPECT_EQ(s.Run("COMWRITE(h, 'lost', 100)"), "3:0");
    EXPECT_EQ(LastCode(s.ev), "");
    EXPECT_EQ(Var(s.ev, "_WARNINGDESCRIPTION"), "30: W005 14 Ошибка записи данных ");
}

}  // namespace
