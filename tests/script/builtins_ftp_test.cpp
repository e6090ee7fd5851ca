// The FTP built-ins and the connection handles of scripts, run through
// scripts against pyftpdlib on loopback.
#include <gtest/gtest.h>

#include <string>

#include "../net/net_helpers.h"
#include "interp_helpers.h"
#include "script/builtins/net_connections.h"

namespace {

using nettest::StartServer;
using testsupport::CTestServer;

// Constructor and destructor keep alive equal to the number of live objects, so the test can see
// when the list creates and destroys its entries.
struct Counted {
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(ConnectionHandles, TheLowestFreeSlotIsTakenAgain)
{
    {
        // The inner braces end the list's life before the last count of alive is taken.
        CEvalHandleList<Counted> list;
        EXPECT_EQ(list.Get(1), nullptr);
        EXPECT_EQ(list.Add(), 1);
        EXPECT_EQ(list.Add(), 2);
        EXPECT_EQ(list.Add(), 3);
        list.Remove(2);
        list.Remove(2);  // nothing left to remove
        EXPECT_EQ(list.Get(2), nullptr);
        // Three were added and one removed twice: a count of 2 shows that the second Remove(2)
        // destroyed nothing more.
        EXPECT_EQ(Counted::alive, 2);
        EXPECT_EQ(list.Add(), 2);
        // Handles start at 1, so 0 and -1 are below the range. 4 lies within the capacity of 10
        // but holds nothing yet, and also gives a null pointer.
        for (int h : {0, -1, 4})
            EXPECT_EQ(list.Get(h), nullptr) << h;
        EXPECT_EQ(list.GetCapacity(), 10);
        // Handles 1 to 3 are in use, so 4 to 10 fill the first ten slots and 11 forces the list to
        // grow.
        for (int i = 4; i <= 11; ++i)
            EXPECT_EQ(list.Add(), i);
        EXPECT_EQ(list.GetCapacity(), 20);  // grows in steps of 10
    }
    // Eleven objects were still in the list when the block ended; its destructor has to free them
    // all.
    EXPECT_EQ(Counted::alive, 0);

    CEvalFtpConnection fresh;
    EXPECT_EQ(std::string(fresh.GetErrorText().GetText()), "Нет ошибок.");
    EXPECT_FALSE(fresh.HasError());
}

// An evaluator with a server whose root holds some files, and the FTPCONNECT
// text that reaches it.
struct FtpScript {
    std::string root = testsupport::TempDir();
    std::string local = testsupport::TempDir();
    CTestServer server;
    // Members are destroyed in reverse order, so the evaluator goes before the server that its
    // scripts connect to.
    CEvaluate ev;

    explicit FtpScript(std::vector<std::string> args = {})
    {
        // The root option goes in front and the caller's own options follow it.
        args.insert(args.begin(), {"--root", root});
        StartServer(server, "ftp_server.py", args);
        // Each file holds its own name as content, so a downloaded copy shows which file it came
        // from.
        for (const char* name : {"a1.txt", "b2.txt", "c3.log"})
            testsupport::WriteFileBytes(root + "/" + name, name);
    }
    // The extra text is pasted in just before the closing parenthesis, so it has to begin with a
    // comma.
    std::string Connect(const std::string& extra = "") const
    {
        return "FTPCONNECT('127.0.0.1:" + std::to_string(server.Port()) + "', 'tester', 'secret'" + extra + ")";
    }
    // Results read as a type number, a colon and the value: 3 for whole numbers, 11 for logical
    // values, 30 for strings. The evaluator is shared, so script variables such as h last from one
    // Run to the next.
    std::string Run(const std::string& text) { return Eval(ev, text.c_str()); }
};

TEST(FtpBuiltins, HandlesAreReusedAndUnknownOnesReportE021)
{
    FtpScript s;
    EXPECT_EQ(s.Run("FTPCLOSE(1)"), "11:Ложь");  // no list yet
    EXPECT_EQ(LastCode(s.ev), "E021");
    EXPECT_EQ(LastText(s.ev), "Указан неверный идентификатор соединения '1'");
    EXPECT_EQ(Var(s.ev, "_ERRORCODE"), "3:-21");
    EXPECT_EQ(s.Run("h1 = " + s.Connect() + "; h2 = " + s.Connect() + "; h3 = " + s.Connect() + "; h3"), "3:3");
    EXPECT_EQ(s.Run("FTPCLOSE(2)"), "11:Истина");
    EXPECT_EQ(s.Run(s.Connect()), "3:2");
    // The first close frees the handle just made and the second finds it gone, so the AND gives
    // false.
    EXPECT_EQ(s.Run("FTPCLOSE(2) AND FTPCLOSE(2)"), "11:Ложь");
    EXPECT_EQ(LastText(s.ev), "Указан неверный идентификатор соединения '2'");
    // An unknown handle does not stop the script. Each call returns a neutral value of its own
    // result type (false, an empty string or -1 for a count) and logs E021. Only handles 1 and 3
    // are open here.
    const EvalCase neutral[] = {
        {"FTPERROR(0)", "11:Ложь"},
        {"FTPERRORTEXT(-1)", "30:"},
        {"FTPFILESCOUNT(9)", "3:-1"},
        {"FTPGETCURRENTDIR(9)", "30:"},
        {"FTPPUTFILE(9, 'a', 'b')", "11:Ложь"},
        {"FTPDELETEDIRECTORY(9, 'x')", "11:Ложь"},
    };
    for (const EvalCase& c : neutral) {
        EXPECT_EQ(s.Run(c.text), c.expected) << c.text;
        EXPECT_EQ(LastCode(s.ev), "E021") << c.text;
    }
    // Wrong argument counts and wrong types both give E003, for example a string where the logical
    // mode or the numeric port belongs.
    ExpectE003(std::initializer_list<const char*>{"FTPCONNECT('a', 'b')", "FTPCONNECT('a', 'b', 'c', 'x')",
                                                  "FTPCONNECT('a', 'b', 'c', true, '21')", "FTPCONNECT(1, 'b', 'c')",
                                                  "FTPPUTFILE(1, 'a')", "FTPFILESCOUNT(1, 2)", "FTPCLOSE('1')",
                                                  "FTPGETCURRENTDIR(1, 'x')"});
}

TEST(FtpBuiltins, TransfersAndTheirErrorState)
{
    FtpScript s;
    testsupport::WriteFileBytes(s.local + "/up.txt", "uploaded");
    ASSERT_EQ(s.Run("h = " + s.Connect() + "; h"), "3:1");
    EXPECT_EQ(s.Run("FTPERRORTEXT(h)"), "30:Подключение к серверу FTP произведено.");
    EXPECT_EQ(s.Run("FTPPUTFILE(h, '" + s.local + "/up.txt', 'up.txt')"), "11:Истина");
    EXPECT_EQ(s.Run("FTPERROR(h)"), "11:Ложь");
    // The text describes the last operation even when it succeeded, and its wording follows the
    // number: "1 файл" here, "3 файла" in the table below.
    EXPECT_EQ(s.Run("FTPERRORTEXT(h)"), "30:Доставка завершена успешно. Доставлен 1 файл.");
    EXPECT_EQ(testsupport::ReadFileBytes(s.root + "/up.txt"), "uploaded");

    // The rows run in order on one connection and build on each other. The first count is 4
    // because up.txt joined the three starting files. '*.txt' then fetches a1, b2 and up, which
    // makes 3. Deleting '*.txt,' leaves only c3.log, so the later count is 1: the empty mask after
    // the comma matches nothing. A template without matches returns false, yet FTPERROR stays
    // false; a missing single file sets it.
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {"FTPFILESCOUNT(h)", "3:4"},
        {"ФТПКОЛИЧЕСТВОФАЙЛОВ(h, 'a*.txt,b*.txt')", "3:2"},
        {"FTPFILESCOUNT(h, '*.none')", "3:0"},
        {"FTPERRORTEXT(h)", "30:Не найдено ни одного файла. 0 файлов."},
        {"FTPGETFILEBYTEMPLATE(h, '*.none', '" + s.local + "')", "11:Ложь"},
        {"FTPERROR(h)", "11:Ложь"},
        {"FTPERRORTEXT(h)", "30:Не найдено ни одного файла для загрузки на сервере FTP."},
        {"FTPGETFILEBYTEMPLATE(h, '*.txt', '" + s.local + "')", "11:Истина"},
        {"FTPERRORTEXT(h)", "30:Доставка завершена успешно. Доставлено 3 файла."},
        {"FTPGETFILE(h, 'c3.log', '" + s.local + "/copy.log')", "11:Истина"},
        {"FTPCREATEDIRECTORY(h, 'sub') AND FTPSETCURRENTDIR(h, 'sub')", "11:Истина"},
        {"FTPGETCURRENTDIR(h)", "30:/sub"},
        {"FTPSETCURRENTDIR(h, '/') AND FTPDELETEDIRECTORY(h, 'sub')", "11:Истина"},
        {"FTPDELETEFILE(h, '*.txt,')", "11:Истина"},
        {"FTPFILESCOUNT(h)", "3:1"},
        {"FTPGETFILE(h, 'gone.txt', '" + s.local + "/gone.txt')", "11:Ложь"},
        {"FTPERROR(h)", "11:Истина"},
        {"LEFT(FTPERRORTEXT(h), 16)", "30:Код ошибки: 78 '"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.Run(c.text), c.expected) << c.text;
    // This file arrived through the template and kept its name, while copy.log was named by the
    // call.
    EXPECT_EQ(testsupport::ReadFileBytes(s.local + "/b2.txt"), "b2.txt");
    EXPECT_EQ(testsupport::ReadFileBytes(s.local + "/copy.log"), "c3.log");
    EXPECT_EQ(Var(s.ev, "_ERRORCODE"), "3:0");  // transfers report no message
}

TEST(FtpBuiltins, PortsModesAndServersThatDoNotAnswer)
{
    FtpScript s;
    const std::string port = std::to_string(s.server.Port());
    // The port comes from the fifth argument, as the server text has none. The false before it
    // asks for active mode, and the listing needs a data connection, which makes the server report
    // the mode.
    EXPECT_EQ(s.Run("h = FTPCONNECT('127.0.0.1', 'tester', 'secret', false, " + port + "); FTPFILESCOUNT(h)"), "3:3");
    EXPECT_EQ(s.server.Lines(1).front(), "ACTIVE");
    EXPECT_EQ(s.Run("FTPERROR(h)"), "11:Ложь");

    // Nobody listens: the handle still comes, FTPERROR tells.
    EXPECT_EQ(s.Run("g = FTPCONNECT('127.0.0.1', 'u', 'p', true, 1); g"), "3:2");
    EXPECT_EQ(s.Run("FTPERROR(g)"), "11:Истина");
    EXPECT_EQ(s.Run("LEFT(FTPERRORTEXT(g), 15)"), "30:Код ошибки: 7 '");
    // A failed count is -1, which keeps it apart from the 0 of a mask without matches.
    EXPECT_EQ(s.Run("FTPFILESCOUNT(g)"), "3:-1");
    // The count replaced the text of the failed connect, so a script must read that text before
    // its next call on the handle.
    EXPECT_EQ(s.Run("FTPERRORTEXT(g)"), "30:Подключение к серверу FTP не было произведено.");
    // The handle itself is valid, so nothing is logged as it would be for an unknown one.
    EXPECT_EQ(Var(s.ev, "_ERRORCODE"), "3:0");
}

}  // namespace
