// Listening sockets of the servers: the listen address, the allow-list of
// client addresses and ranges, and the start-up warning of an open port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/tcplisten.h"

namespace {

// A function that returns a value can't use ASSERT, so a bad text marks the test as failed but the
// caller still goes on with the returned address.
in_addr Address(const char* text)
{
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, text, &a), 1) << text;
    return a;
}

TEST(ClientAllowList, ParsesAddressesAndRangesAndRefusesAnythingElse)
{
    struct Case {
        const char* text;
        bool ok;
        const char* canonical;  // Text() after a good parse
        const char* bad;        // the item named after a bad one
    };
    const Case cases[] = {
        {"", true, "", nullptr},
        {" ; ;", true, "", nullptr},
        {"127.0.0.1", true, "127.0.0.1/32", nullptr},
        {" 10.1.2.3/16 ; 192.168.5.7 ", true, "10.1.0.0/16; 192.168.5.7/32", nullptr},
        {"0.0.0.0/0", true, "0.0.0.0/0", nullptr},
        {"10.0.0.0 / 8", true, "10.0.0.0/8", nullptr},
        {"10.0.0.0/33", false, nullptr, "10.0.0.0/33"},
        {"10.0.0.0/", false, nullptr, "10.0.0.0/"},
        {"10.0.0.0/-1", false, nullptr, "10.0.0.0/-1"},
        {"10.0.0.0/8x", false, nullptr, "10.0.0.0/8x"},
        {"127.0.0.1, 10.0.0.1", false, nullptr, "127.0.0.1, 10.0.0.1"},
        {"127.0.0.1;shop.example", false, nullptr, "shop.example"},
        {"10.0.0.300", false, nullptr, "10.0.0.300"},
        {"::1", false, nullptr, "::1"},
    };
    for (const Case& c : cases) {
        CClientAllowList list;
        ASSERT_TRUE(list.Parse("1.2.3.4"));
        std::string bad;
        EXPECT_EQ(list.Parse(c.text, &bad), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(list.Text(), c.canonical) << c.text;
        } else {
            EXPECT_EQ(bad, c.bad) << c.text;
            EXPECT_EQ(list.Text(), "1.2.3.4/32") << c.text << ": a bad text leaves the list as it was";
        }
    }
}

TEST(ClientAllowList, AllowsTheAddressesInsideItsRanges)
{
    CClientAllowList list;
    EXPECT_TRUE(list.Allows(Address("203.0.113.9"))) << "an empty list allows everyone";
    ASSERT_TRUE(list.Parse("127.0.0.1/32; 10.20.0.0/14; 192.168.1.77"));
    for (const char* in : {"127.0.0.1", "10.20.0.0", "10.23.255.255", "192.168.1.77"})
        EXPECT_TRUE(list.Allows(Address(in))) << in;
    for (const char* out : {"127.0.0.2", "10.24.0.0", "10.19.255.255", "192.168.1.78", "0.0.0.0"})
        EXPECT_FALSE(list.Allows(Address(out))) << out;
    // Prefix 0 is an edge of its own: shifting a 32-bit value by 32 to build the mask is undefined
    // in C++.
    ASSERT_TRUE(list.Parse("0.0.0.0/0"));
    EXPECT_TRUE(list.Allows(Address("198.51.100.1")));
}

TEST(ListenAddress, BlankIsEveryInterfaceAndOnlyDottedIpv4IsAnAddress)
{
    in_addr a{};
    ASSERT_TRUE(ParseListenAddress("  ", &a));
    EXPECT_EQ(DottedAddress(a), "0.0.0.0");
    ASSERT_TRUE(ParseListenAddress(" 127.0.0.1\t", &a));
    EXPECT_EQ(DottedAddress(a), "127.0.0.1");
    for (const char* wrong : {"localhost", "10.0.0.300", "127.1", "::1"})
        EXPECT_FALSE(ParseListenAddress(wrong, &a)) << wrong;
    EXPECT_TRUE(IsLoopbackAddress(Address("127.3.4.5")));
    EXPECT_FALSE(IsLoopbackAddress(Address("0.0.0.0")));
    EXPECT_FALSE(IsLoopbackAddress(Address("10.0.0.1")));
}

TEST(ListenAddress, AnOpenPortIsWarnedAboutOnlyBeyondLoopbackWithAnEmptyList)
{
    CClientAllowList none, some;
    ASSERT_TRUE(some.Parse("10.0.0.0/8"));
    // Either condition alone silences the warning: a loopback address with an empty list here, an
    // open address with a filled list on the next line.
    EXPECT_EQ(OpenListenerWarning(Address("127.0.0.1"), 95, none, "DSPORTS"), "");
    EXPECT_EQ(OpenListenerWarning(Address("0.0.0.0"), 95, some, "DSPORTS"), "");
    const std::string warning = OpenListenerWarning(Address("0.0.0.0"), 95, none, "DSPORTS");
    EXPECT_NE(warning.find("95 (DSPORTS)"), std::string::npos) << warning;
    EXPECT_NE(warning.find("0.0.0.0"), std::string::npos) << warning;
    EXPECT_NE(OpenListenerWarning(Address("10.0.0.5"), 95, none, "PCPORT"), "");
}

TEST(ListenAddress, TheSocketIsBoundWhereAsked)
{
    int error = 0;
    // Port 0 lets the system choose, so the real number has to be read back from the socket before
    // the second bind can ask for the same one.
    const SOCKET s = OpenListeningSocket(Address("127.0.0.1"), 0, &error);
    ASSERT_NE(s, INVALID_SOCKET) << error;
    in_addr bound{};
    int port = 0;
    ASSERT_TRUE(GetSocketEndpoint(s, &bound, &port));
    EXPECT_EQ(DottedAddress(bound), "127.0.0.1");
    EXPECT_GT(port, 0);
    // The same address and port again: in use.
    EXPECT_EQ(OpenListeningSocket(Address("127.0.0.1"), port, &error), INVALID_SOCKET);
    EXPECT_EQ(error, WSAEADDRINUSE);
    // Ports end at 65535. Cut to 16 bits, 70000 would become 4464, so it has to be refused before
    // it reaches the socket address.
    EXPECT_EQ(OpenListeningSocket(Address("127.0.0.1"), 70000, &error), INVALID_SOCKET);
    EXPECT_EQ(error, WSAEINVAL);
    closesocket(s);
}

}  // namespace
