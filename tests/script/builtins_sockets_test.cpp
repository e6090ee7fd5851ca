// The socket built-ins run through scripts against a Python peer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "../net/net_helpers.h"
#include "interp_helpers.h"

namespace {

using nettest::StartServer;
using testsupport::CTestServer;

// The peer's lines once the predicate holds for them (or after 5 s).
template <class Predicate>
std::vector<std::string> LinesWhen(CTestServer& peer, Predicate done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> lines = peer.Lines();
    // The predicate runs before the clock is looked at, so lines that are already there return
    // without waiting. Each round asks for one line more than it holds. After the deadline the
    // last list is returned even though the predicate failed, so the caller's comparison shows
    // what really came.
    while (!done(lines) && std::chrono::steady_clock::now() < end)
        lines = peer.Lines(lines.size() + 1, 100);
    return lines;
}

// The bytes the peer received, as hexadecimal text, once there are
// `length` digits of them.
std::string Received(CTestServer& peer, size_t length)
{
    std::string hex;
    // The predicate does the collecting and the returned list is dropped: `hex` is captured by
    // reference and keeps the text of the last call.
    LinesWhen(peer, [&](const std::vector<std::string>& lines) {
        // Each call gets the whole list again, so text kept from the call before would be counted
        // twice.
        hex.clear();
        // The digits after the five characters of "DATA " are joined over all such lines, so the
        // result does not depend on how TCP split the stream into reads.
        for (const std::string& line : lines)
            if (line.rfind("DATA ", 0) == 0)
                hex += line.substr(5);
        // At least, not exactly: surplus bytes end the wait too and then show up in the caller's
        // comparison.
        return hex.size() >= length;
    });
    return hex;
}

size_t Count(const std::vector<std::string>& lines, const char* what)
{
    size_t n = 0;
    // The whole line must match; the comparison adds 0 or 1.
    for (const std::string& line : lines)
        n += line == what;
    return n;
}

// The quotes are part of the result, so it can be pasted into a script as a string literal.
std::string Address(const CTestServer& peer)
{
    return "'127.0.0.1:" + std::to_string(peer.Port()) + "'";
}

TEST(SocketBuiltins, ValuesTravelAsTheirBytes)
{
    CTestServer peer;
    StartServer(peer, "tcp_peer.py");
    CEvaluate ev;
    // The address carries the peer's port and the second argument is 80, yet the connection
    // reaches the peer: the port inside the address wins. The result is the connection's id, 0 for
    // the first.
    EXPECT_EQ(Eval(ev, ("s = SOCKETCONNECT(" + Address(peer) + ", 80); s").c_str()), "3:0");
    // An integer travels as four bytes, lowest first: 258 is 0x0102, so 02 01 00 00.
    EXPECT_EQ(Eval(ev, "SOCKETSEND(s, 258)"), "11:Истина");
    // The third argument limits the length: two bytes of 'abcdef' leave, 61 62. The negative one
    // in the next call sends the whole text.
    EXPECT_EQ(Eval(ev, "СОКЕТПЕРЕДАТЬ(s, 'abcdef', 2)"), "11:Истина");
    EXPECT_EQ(Eval(ev, "SOCKETSEND(s, 'xyz', -5)"), "11:Истина");
    EXPECT_EQ(Eval(ev, "SOCKETSEND(s, 1.5)"), "11:Истина");
    // 34 digits are 17 bytes: 4 for 258, 2 for 'ab', 3 for 'xyz' and 8 for the double 1.5. The
    // four sends arrive as one stream.
    EXPECT_EQ(Received(peer, 34), "02010000"
                                  "6162"
                                  "78797a"
                                  "000000000000f83f");
    EXPECT_EQ(Eval(ev, "SOCKETCLOSE(s)"), "11:Истина");
    // The peer notices the close in its own time, so the line is waited for rather than read once.
    EXPECT_EQ(Count(LinesWhen(peer, [](const auto& l) { return Count(l, "CLOSED") == 1; }), "CLOSED"), 1u);

    // Sending on a closed id, or a value without bytes, is refused.
    EXPECT_EQ(Eval(ev, "SOCKETSEND(s, 'x')"), "11:Ложь");
    EXPECT_EQ(LastText(ev), "Неправильное количество или тип параметров функции 'SocketSend - указано неправильное "
                            "соединение.'");
    // Closing a number that was not opened still gives true, while a text as the id, in the list
    // below, is an E003.
    EXPECT_EQ(Eval(ev, "SOCKETCLOSE(99)"), "11:Истина");
    ExpectE003(std::initializer_list<const char*>{"SOCKETCONNECT()", "SOCKETCONNECT('h', 1, 5)", "SOCKETSEND(0)",
                                                  "SOCKETSEND('0', 'x')", "SOCKETRECIEVE(0, 4, 5)",
                                                  "SOCKETRECIEVE(0, {01.01.2024})", "SOCKETCLOSE('0')"});
}

TEST(SocketBuiltins, ReceivedBytesBecomeValuesOfTheChosenType)
{
    CTestServer peer;
    StartServer(peer, "tcp_peer.py", {"--echo"});
    CEvaluate ev;
    ASSERT_EQ(Eval(ev, ("s = SOCKETCONNECT(" + Address(peer) + "); s").c_str()), "3:0");
    // The cases share one connection to an echoing peer, so each has to read back exactly what it
    // sent; a leftover byte would become the start of the next case's answer. In the last one 'AB'
    // is 41 42, and with two zero bytes added it reads as 0x4241, which is 16961.
    const EvalCase cases[] = {
        {"SOCKETSEND(s, 258); SOCKETRECIEVE(s, 4, 'I')", "3:258"},
        {"SOCKETSEND(s, -2.25); SOCKETRECIEVE(s, 8, 'f')", "5:-2.25000000"},
        {"SOCKETSEND(s, {07.03.2024 13:05:09}); SOCKETRECIEVE(s, 8, 'D')", "7:07.03.24 13:05:09"},
        {"SOCKETSEND(s, true); SOCKETRECIEVE(s, 1, 'L')", "11:Истина"},
        {"SOCKETSEND(s, 'one' + CHR(13) + CHR(10) + 'two' + CHR(13) + CHR(10)); "
         "SOCKETRECIEVE(s, CHR(13) + CHR(10), 'S') + '|' + SOCKETRECIEVE(s, CHR(13) + CHR(10), 'S')",
         "30:one\r\n|two\r\n"},
        {"SOCKETSEND(s, 'ab' + CHR(0) + 'c'); TRANSLATE(SOCKETRECIEVE(s, 4), 'ANSI', 'BASE64')", "30:YWIAYw=="},
        {"SOCKETSEND(s, 'ab' + CHR(0) + 'c'); SOCKETRECIEVE(s, 4, 'S')", "30:ab"},
        // Fewer bytes than the type needs: the missing ones read as zero.
        {"SOCKETSEND(s, 'AB'); SOCKETRECIEVE(s, 4, 'I', 200)", "3:16961"},
    };
    for (const EvalCase& c : cases)
        EXPECT_EQ(Eval(ev, c.text), c.expected) << c.text;

    // A length of zero gives false and a message, but the script goes on; compare the E003 calls
    // of the test above.
    EXPECT_EQ(Eval(ev, "SOCKETRECIEVE(s, 0)"), "11:Ложь");
    EXPECT_EQ(LastText(ev), "Неправильное количество или тип параметров функции 'SocketRecieve - указано "
                            "неправильное соединение или длина получаемых данных.'");
    EXPECT_EQ(Eval(ev, "SOCKETSEND(s, 'q'); SOCKETRECIEVE(s, 1, 'X')"), "11:Ложь");
    EXPECT_EQ(LastCode(ev), "E019");
    EXPECT_EQ(LastText(ev), "'SocketRecieve указан неправильный тип данных: X'");
    // Silence: the bytes that came (none), no message.
    const int before = LogCount(ev);
    // The expected length of zero also shows that the 'q' echoed for the refused type 'X' is no
    // longer waiting in the stream.
    EXPECT_EQ(Eval(ev, "LEN(TRANSLATE(SOCKETRECIEVE(s, 10, 'B', 300), 'ANSI', 'BASE64'))"), "3:0");
    EXPECT_EQ(LogCount(ev), before);
}

TEST(SocketBuiltins, ConnectFailuresAndLogsAndTheEvaluatorsEnd)
{
    CTestServer peer;
    StartServer(peer, "tcp_peer.py");
    char old[4096];
    // The logs are created in the working directory, which belongs to the whole process, so the
    // old one is kept for the end of the test.
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    const std::string dir = testsupport::TempDir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    {
        // The block ends the evaluator while the peer is still running, so the peer can report the
        // sockets closed by it.
        CEvaluate ev;
        const std::string port = std::to_string(peer.Port());
        // With true as the third argument the log is named after the host, its dots turned into
        // underscores: 127_0_0_1.log.
        EXPECT_EQ(Eval(ev, ("SOCKETCONNECT('127.0.0.1', " + port + ", true)").c_str()), "3:0");
        EXPECT_EQ(Eval(ev, ("SOCKETCONNECT('127.0.0.1:" + port + "', 1, 'c:\\logs\\dev.txt')").c_str()), "3:1");
        EXPECT_EQ(Eval(ev, "SOCKETSEND(0, 'zero') AND SOCKETSEND(1, 'one')"), "11:Истина");
        // Id 0 is given up first, so the later successful call can show its reuse. A connection
        // that fails returns -1 and takes no id.
        EXPECT_EQ(Eval(ev, "SOCKETCLOSE(0); SOCKETCONNECT('127.0.0.1', 1)"), "3:-1");
        EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:-1");
        // Only the beginning is compared; the text may go on after the code.
        EXPECT_EQ(Var(ev, "_ERRORDESCRIPTION").rfind("30:Ошибка при установке соединения.Код ошибки: 10061", 0), 0u);
        EXPECT_EQ(Eval(ev, ("SOCKETCONNECT('127.0.0.1', " + port + ")").c_str()), "3:0");  // the free id again
    }
    // The evaluator's end closed its sockets.
    EXPECT_EQ(Count(LinesWhen(peer, [](const auto& l) { return Count(l, "CLOSED") == 3; }), "CLOSED"), 3u);
    // The log holds the payload alone. The second connection with id 0 was opened without a log,
    // so it adds nothing here. Of the three closes counted above, one is the script's and two are
    // the evaluator's.
    EXPECT_EQ(testsupport::ReadFileBytes(dir + "/127_0_0_1.log"), "zero");
    // The drive prefix of c:_logs_dev_txt.log is dropped like any other.
    EXPECT_EQ(testsupport::ReadFileBytes(dir + "/_logs_dev_txt.log"), "one");
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace
