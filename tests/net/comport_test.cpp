// Serial ports on a socat pseudo-terminal pair: the port's settings are read
// back with stty, and the device's end is read and written directly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "net/comport.h"
#include "net_helpers.h"
#include "platform/kernel/serial.h"

namespace {

using testsupport::CTestServer;

using nettest::Text;

// A pty pair with the port's end mapped to COM7.
struct Line {
    std::string dir = testsupport::TempDir();
    testsupport::CScopedEnvironment registry{"TAVRO_REGISTRY_DIR", testsupport::TempDir()};
    CTestServer pair;
    int device = -1;

    Line()
    {
        nettest::StartServer(pair, "pty_pair.py", {dir});
        nettest::SetMachineString(kSerialPortsRegistryKey, "COM7", dir + "/port");
        device = open((dir + "/device").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(device, 0);
    }
    ~Line()
    {
        if (device >= 0)
            close(device);
    }
    // stty's words for the port's end.
    std::string Stty() const
    {
        std::string output;
        EXPECT_EQ(testsupport::RunCommand("stty -a -F " + dir + "/port", &output), 0) << output;
        return output;
    }
    // Reads n bytes from the device's end (waiting up to 5 s in all).
    std::string Receive(size_t n) const
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{device, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buffer[65536];
            const ssize_t r = read(device, buffer, sizeof buffer);
            if (r > 0)
                got.append(buffer, static_cast<size_t>(r));
        }
        return got;
    }
};

bool HasWord(const std::string& stty, const std::string& word)
{
    std::istringstream in(stty);
    std::string w;
    while (in >> w) {
        if (!w.empty() && w.back() == ';')
            w.pop_back();
        if (w == word)
            return true;
    }
    return false;
}

TEST(ComPort, SettingsTextsConfigureTheDevice)
{
    Line line;
    // A pseudo-terminal keeps 8 data bits and clears the parity enable bit
    // whatever it is told; parity shows in the input check (inpck) and the
    // odd flag, the data bits in the object.
    const struct {
        const char* settings;
        std::vector<std::string> words;
        int32_t byteSize;
        int32_t parity;
        int32_t timeout;
    } cases[] = {
        {"COM7", {"115200", "-inpck", "-cstopb", "-crtscts", "-ixon"}, 8, 0, 5000},
        {"COM7 9600 7 E 2 H 2000", {"9600", "inpck", "-parodd", "cstopb", "crtscts"}, 7, 2, 2000},
        {"com7:19200,8,O,1,S", {"19200", "inpck", "parodd", "-cstopb", "ixon", "ixoff"}, 8, 1, 5000},
        {"COM7 9600 5 N 2", {"-cstopb"}, 5, 0, 5000},                          // 5 data bits refuse two stop bits
        {"COM7 9600 8 e t h", {"-inpck", "-cstopb", "-crtscts"}, 8, 0, 5000},  // lower case is not read
        {"COM7 9600 8 N 1 N -1", {"9600"}, 8, 0, 1},                           // '-' separates
    };
    for (const auto& c : cases) {
        CComPort port;
        ASSERT_TRUE(port.OpenFromSettings(c.settings, nullptr)) << c.settings;
        const std::string stty = line.Stty();
        for (const std::string& word : c.words)
            EXPECT_TRUE(HasWord(stty, word)) << c.settings << ": " << word << "\n" << stty;
        EXPECT_EQ(port.GetByteSize(), c.byteSize) << c.settings;
        EXPECT_EQ(port.GetParity(), c.parity) << c.settings;
        EXPECT_EQ(port.GetTimeout(), c.timeout) << c.settings;
        EXPECT_EQ(port.GetPending(), 0u);
    }
}

TEST(ComPort, OpeningFailures)
{
    Line line;
    CComPort empty;
    EXPECT_FALSE(empty.OpenFromSettings(" ,;", nullptr));
    EXPECT_EQ(empty.GetLastError(), 0);

    CComPort missing;
    EXPECT_FALSE(missing.OpenFromSettings("COM7X", nullptr));
    EXPECT_EQ(missing.GetLastError(), CComPort::kErrorNoPort);
    EXPECT_EQ(Text(missing.GetErrorText()), "Порт COM7X не существует");

    CComPort first;
    ASSERT_TRUE(first.OpenFromSettings("COM7", nullptr));
    CComPort second;
    EXPECT_FALSE(second.OpenFromSettings("COM7", nullptr));
    EXPECT_EQ(Text(second.GetErrorText()), "Устройство блокировано");
    first.Close();
    EXPECT_TRUE(second.OpenFromSettings("COM7", nullptr));

    EXPECT_EQ(Text(CComPort::ErrorText(4, "")), "Имтекло время ожидания");
    EXPECT_EQ(Text(CComPort::ErrorText(12, "")), "Переполнение исходящего буфера");
    EXPECT_EQ(Text(CComPort::ErrorText(18, "")), "Ошибка № 18");
    EXPECT_EQ(Text(CComPort::DeviceName("COM7")), line.dir + "/port");
    EXPECT_EQ(Text(CComPort::DeviceName("com3")), "/dev/ttyS2");
    EXPECT_EQ(Text(CComPort::DeviceName("/dev/ttyUSB0")), "/dev/ttyUSB0");
}

TEST(ComPort, BytesGoBothWaysAndAreLogged)
{
    Line line;
    const std::string log = testsupport::TempDir() + "/com.log";
    CComPort port;
    ASSERT_TRUE(port.OpenFromSettings("COM7 9600 8 N 1 N 2000", log.c_str()));
    EXPECT_EQ(port.Write("hello", 5, 1000), 5);
    EXPECT_EQ(line.Receive(5), "hello");

    ASSERT_EQ(write(line.device, "abc", 3), 3);
    char got[8] = {};
    EXPECT_EQ(port.Read(got, 3), 3);  // waits for them within the time-out
    EXPECT_EQ(std::string(got, 3), "abc");
    EXPECT_EQ(port.ReadAll().GetLength(), 0);

    ASSERT_EQ(write(line.device, "12345", 5), 5);
    ASSERT_EQ(port.Read(got, 1), 1);  // the rest is waiting now
    const CBinary two = port.ReadAvailable(2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(two.GetData()), 2), "23");
    const CBinary rest = port.ReadAll();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rest.GetData()), 2), "45");
    EXPECT_EQ(testsupport::ReadFileBytes(log), "<-hello\r\n->abc\r\n->1\r\n->23\r\n->45\r\n");

    // A time-out of -1: a read returns at once with what is there.
    port.ChangeTimeout(-1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Read(got, 8), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(ComPort, AWriteThatCannotFinishGoesOnInTheBackground)
{
    Line line;
    CComPort port;
    ASSERT_TRUE(port.OpenFromSettings("COM7", nullptr));
    // Nobody reads the device's end yet: the line fills up.
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    EXPECT_EQ(port.Write(big.data(), static_cast<int32_t>(big.size()), 0), 0);
    EXPECT_EQ(line.Receive(big.size()), big);
    EXPECT_TRUE(port.Flush());
}

}  // namespace
