// The designer's switches: a table of command lines and the members they
// fill, the tokens of forwarded lines, parameter files (at their place in
// the line, unreadable ones, ones that name themselves) and whether a line
// names the running connection.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "designer/cmdline.h"
#include "support/pg_cluster.h"

namespace {

// Turns a CString into a std::string, which EXPECT_EQ compares by content and prints readably on
// failure.
std::string S(const CString& text)
{
    return text.GetText();
}

// Parses arguments as the program gets them at start, one switch to an element. Each call fills a
// fresh StartupSwitches, so a member that no switch names shows its default. The parser is a
// temporary and its error is lost; tests that check errors make their own parser.
StartupSwitches FromArguments(const std::vector<std::string>& arguments)
{
    StartupSwitches s;
    SwitchParser(s).ParseArguments(arguments);
    return s;
}

// Parses one line of text as another instance hands it over. The line is first cut into tokens,
// and brackets around a value are removed, which does not happen to arguments at start.
StartupSwitches Forwarded(const char* text)
{
    StartupSwitches s;
    SwitchParser(s).ParseForwarded(text);
    return s;
}

// Writes the bytes as they are, with no change to line ends. The stream is a temporary that closes
// at the end of the statement, so the file is complete when the parser opens it.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(DesignerCommandLine, SwitchesFillTheirMembers)
{
    // What "/sdSRV:SHOP" expands to: the text before the colon is the server, the text after it
    // the database. Without a colon the server is "(local)"; with nothing before the colon it is
    // empty. Port, user and password stay as placeholders, to be filled in when the string is
    // completed.
    const std::string sd = "DRIVER=SQL SERVER;SERVER=SRV%PORT%;UID=%USERNAME%;PWD=%PASSWORD%;DATABASE=SHOP;"
                           "AutoTranslate=No";
    // Each row lists the arguments and then the expected value of every member, including those
    // that must stay empty, 0 or false. That way a switch that also changes a member it should
    // leave alone is caught.
    const struct {
        std::vector<std::string> arguments;
        // The rows are filled by position. These strings all have one type, so exchanging two
        // names here would still compile and compare the wrong members.
        std::string connect, server, user, password, port, templateCode, reportCode, parameters, log, output;
        int copies;
        uint32_t caller;
        // These flags have switches without a value, which must match whole: "/pr" sets one, while
        // "/prx" sets nothing.
        bool preview, print, sheet, hidden, allow, maximized;
    } cases[] = {
        {{"/sdSRV:SHOP"}, sd, "SRV", "", "", "", "", "", "", "", "", 0, 0, false, false, false, false, false, false},
        {{"/sdSHOP"},
         "DRIVER=SQL SERVER;SERVER=(local)%PORT%;UID=%USERNAME%;PWD=%PASSWORD%;DATABASE=SHOP;AutoTranslate=No",
         "(local)",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         false},
        {{"/sd:SHOP"},
         "DRIVER=SQL SERVER;SERVER=%PORT%;UID=%USERNAME%;PWD=%PASSWORD%;DATABASE=SHOP;AutoTranslate=No",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         false},
        // A database name cannot add items of its own.
        {{"/sdSRV:a;UID=x"},
         "DRIVER=SQL SERVER;SERVER=SRV%PORT%;UID=%USERNAME%;PWD=%PASSWORD%;DATABASE={a;UID=x};AutoTranslate=No",
         "SRV",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         false},
        // /c after /sd wins, quotes dropped; /o is a DSN.
        {{"/sdSRV:SHOP", "/c\"DSN=a;UID=b\""},
         "DSN=a;UID=b",
         "SRV",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         false},
        {{"/c\"DSN=a", "/oSHOPDSN"},
         "DSN=SHOPDSN",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         false},
        {{"/uivan", "/psse;cret", "/pt1433", "/tcT01", "/rcR02", "/rp\"a=1; b=2\"", "/elog.txt", "/n\"out file.htm\"",
          "/pc3", "/f4711"},
         "",
         "",
         "ivan",
         "se;cret",
         "1433",
         "T01",
         "R02",
         "a=1; b=2",
         "log.txt",
         "out file.htm",
         3,
         4711,
         false,
         false,
         false,
         false,
         false,
         false},
        {{"/pv", "/pr", "/xl", "/sh", "/al", "/sm"},
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         0,
         0,
         true,
         true,
         true,
         true,
         true,
         true},
        // Non-numbers give 0; unknown, upper-case and bare words are left.
        {{"/pcxyz", "/fabc", "/PV", "/TCx", "/zz", "plain", "/", "/prx"},
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         false},
        // The later switch wins.
        {{"/tcA", "/tcB", "/uX", "/uY"},
         "",
         "",
         "Y",
         "",
         "",
         "B",
         "",
         "",
         "",
         "",
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         false},
    };
    for (const auto& c : cases) {
        const StartupSwitches s = FromArguments(c.arguments);
        // Rows have no names, so the first argument labels a failure.
        const std::string what = c.arguments.empty() ? "" : c.arguments[0];
        EXPECT_EQ(S(s.connect), c.connect) << what;
        EXPECT_EQ(S(s.server), c.server) << what;
        EXPECT_EQ(S(s.user), c.user) << what;
        EXPECT_EQ(S(s.password), c.password) << what;
        EXPECT_EQ(S(s.port), c.port) << what;
        EXPECT_EQ(S(s.templateCode), c.templateCode) << what;
        EXPECT_EQ(S(s.reportCode), c.reportCode) << what;
        EXPECT_EQ(S(s.reportParameters), c.parameters) << what;
        EXPECT_EQ(S(s.logFile), c.log) << what;
        EXPECT_EQ(S(s.outputFile), c.output) << what;
        EXPECT_EQ(s.copies, c.copies) << what;
        EXPECT_EQ(s.callerWindow, c.caller) << what;
        EXPECT_EQ(s.preview, c.preview) << what;
        EXPECT_EQ(s.print, c.print) << what;
        EXPECT_EQ(s.exportSheet, c.sheet) << what;
        EXPECT_EQ(s.hidden, c.hidden) << what;
        EXPECT_EQ(s.allowLoginChanges, c.allow) << what;
        EXPECT_EQ(s.maximized, c.maximized) << what;
    }
}

// A forwarded line may group a value in brackets or double quotes, so that blanks inside it do not
// end the token. Only the outer pair is removed: "/rp[a = 'b c']" gives "a = 'b c'" with its
// single quotes.
TEST(DesignerCommandLine, ForwardedLinesTakeBracketsAndIgnoreThePort)
{
    StartupSwitches s = Forwarded("/c[DSN=x;UID=y] /pt1433 /rp[a = 'b c'] /e\"my log.txt\" /tcT01");
    EXPECT_EQ(S(s.connect), "DSN=x;UID=y");
    // /pt is skipped in a forwarded line, though the same switch fills the port at start.
    EXPECT_EQ(S(s.port), "");
    EXPECT_EQ(S(s.reportParameters), "a = 'b c'");
    EXPECT_EQ(S(s.logFile), "my log.txt");
    EXPECT_EQ(S(s.templateCode), "T01");
    // At start the brackets and the quotes around /e stay.
    s = FromArguments({"/c[DSN=x]", "/e[log]"});
    // At start the command line is already split into arguments, so brackets are part of the value
    // and are kept.
    EXPECT_EQ(S(s.connect), "[DSN=x]");
    EXPECT_EQ(S(s.logFile), "[log]");
}

// NextToken returns one token and moves the cursor behind it; an empty token means the end.
// Spaces, tabs and the byte A0, the no-break space of code page 1251, separate tokens. Brackets
// and both kinds of quotes hold a group together.
TEST(DesignerCommandLine, TokensKeepGroupsAndNeverReadPastTheText)
{
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"  /tcA\t/rcB\xA0/pv ", {"/tcA", "/rcB", "/pv"}},
        {"/rp[a b] /c\"x y\" 'q r'", {"/rp[a b]", "/c\"x y\"", "'q r'"}},
        // A token in double quotes loses them.
        {"\"/n out.htm\" x", {"/n out.htm", "x"}},
        // Unbalanced groups run to the end of the text.
        {"/rp[a b /tcX", {"/rp[a b /tcX"}},
        {"/c\"DSN=x /pv", {"/c\"DSN=x /pv"}},
        {"'", {"'"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> tokens;
        const char* cursor = c.text;
        // The loop relies on a token never being empty before the end. A lone quote is therefore
        // returned as a token of its own, not as an empty one.
        for (CString t = NextToken(&cursor); !t.IsEmpty(); t = NextToken(&cursor))
            tokens.push_back(t.GetText());
        EXPECT_EQ(tokens, c.tokens) << c.text;
        // After the last token the cursor stands on the terminating zero, also behind trailing
        // blanks and unclosed groups, so one more call is still within the text.
        EXPECT_EQ(*cursor, '\0') << c.text;
    }
    // An over-long token is one token, whole.
    const std::string longToken = "/tc" + std::string(100000, 'x');
    // The token is 100003 characters long; without the three of "/tc" the code must have exactly
    // 100000, so no fixed buffer may cut it.
    const StartupSwitches s = Forwarded(longToken.c_str());
    EXPECT_EQ(s.templateCode.GetLength(), 100000);
}

// JoinArguments has to produce a line that ParseForwarded splits into the same switches, since
// this is how a second start passes its arguments on.
TEST(DesignerCommandLine, ArgumentsJoinForAHandOverAndSplitBack)
{
    const std::vector<std::string> arguments = {"/c\"DSN=a\"", "/rpx = 1", "/tcT01", "/n\"my file.htm\""};
    const std::string line = JoinArguments(arguments);
    // Only an argument with a blank outside quotes gets quotes around it. "/rpx = 1" is wrapped
    // whole, and the tokenizer takes the quotes off again; the blank in /n"my file.htm" is already
    // inside quotes, so that argument goes in unchanged.
    EXPECT_EQ(line, "/c\"DSN=a\" \"/rpx = 1\" /tcT01 /n\"my file.htm\"");
    const StartupSwitches s = Forwarded(line.c_str());
    EXPECT_EQ(S(s.connect), "DSN=a");
    EXPECT_EQ(S(s.reportParameters), "x = 1");
    EXPECT_EQ(S(s.templateCode), "T01");
    EXPECT_EQ(S(s.outputFile), "my file.htm");
}

TEST(DesignerCommandLine, ParameterFilesApplyAtTheirPlace)
{
    const std::string dir = testsupport::TempDir();
    // Written in code page 1251 by iconv, as another program writes it.
    const std::string utf8 = dir + "/params.utf8", file = dir + "/params.txt";
    // The u8 prefix fixes the bytes as UTF-8, which iconv is told to expect, whatever encoding
    // plain literals have. The cast is needed where u8 literals are made of char8_t. The two lines
    // end differently, so both line ends are tried as separators.
    WriteFile(utf8, reinterpret_cast<const char*>(u8"/tcОтчёт1 /uпользователь\r\n/pv /c[DSN=склад]\n"));
    ASSERT_EQ(std::system(("iconv -f UTF-8 -t CP1251 " + utf8 + " > " + file).c_str()), 0);
    // The file's switches act where /pf stands: its template code replaces BEFORE, and its user is
    // in turn replaced by AFTER, which comes later.
    StartupSwitches s = FromArguments({"/tcBEFORE", "/pf" + file, "/uAFTER"});
    EXPECT_EQ(S(s.templateCode), "Отчёт1");
    EXPECT_EQ(S(s.user), "AFTER");
    EXPECT_TRUE(s.preview);
    // The brackets are gone, so the text of a file follows the rules of a forwarded line even when
    // /pf itself was an argument at start.
    EXPECT_EQ(S(s.connect), "DSN=склад");
    // The quotes around the path are dropped. With /tcLATER behind the file only the template code
    // changes; the user still comes from the file.
    s = FromArguments({"/pf\"" + file + "\"", "/tcLATER"});
    EXPECT_EQ(S(s.templateCode), "LATER");
    EXPECT_EQ(S(s.user), "пользователь");
    // Named in a forwarded line, in brackets.
    s = Forwarded(("/pf[" + file + "]").c_str());
    EXPECT_EQ(S(s.templateCode), "Отчёт1");
}

TEST(DesignerCommandLine, UnreadableAndSelfNamingParameterFilesAreErrors)
{
    const std::string dir = testsupport::TempDir();
    {
        StartupSwitches s;
        SwitchParser parser(s);
        parser.ParseArguments({"/pf" + dir + "/missing.txt", "/tcX"});
        // An unreadable file is recorded as an error but does not stop the parsing: /tcX behind it
        // is still applied, so callers must ask Failed() and not judge by the filled members.
        ASSERT_TRUE(parser.Failed());
        EXPECT_NE(parser.Error().find("missing.txt"), std::string::npos) << parser.Error();
        EXPECT_EQ(S(s.templateCode), "X");
    }
    {
        StartupSwitches s;
        SwitchParser parser(s);
        // /pf without a name is an error as well, not a switch to be ignored.
        parser.ParseArguments({"/pf"});
        EXPECT_TRUE(parser.Failed());
    }
    // A file that names itself, and a loop through a second file.
    WriteFile(dir + "/self.txt", "/tcSELF /pf" + dir + "/self.txt");
    WriteFile(dir + "/a.txt", "/uA /pf" + dir + "/b.txt");
    // Names a.txt by a detour: for a directory /tmp/x the path is /tmp/x/../x/a.txt. The loop must
    // be found although the text of the path differs from the one first given.
    WriteFile(dir + "/b.txt", "/rcB /pf" + dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/a.txt");
    for (const char* name : {"self.txt", "a.txt"}) {
        StartupSwitches s;
        SwitchParser parser(s);
        parser.ParseArguments({"/pf" + dir + "/" + name});
        ASSERT_TRUE(parser.Failed()) << name;
        EXPECT_NE(parser.Error().find("names itself"), std::string::npos) << parser.Error();
    }
    // Nesting deeper than the limit.
    for (int i = 0; i <= kMaxParameterFileDepth; ++i)
        WriteFile(dir + "/n" + std::to_string(i) + ".txt",
                  "/pc" + std::to_string(i) + " /pf" + dir + "/n" + std::to_string(i + 1) + ".txt");
    // Closes the chain: n0 names n1, and so on up to this file, which alone sets a template code.
    // Each file sets /pc to its own number before naming the next, so the copies tell which file
    // was read last.
    WriteFile(dir + "/n" + std::to_string(kMaxParameterFileDepth + 1) + ".txt", "/tcDEEP");
    StartupSwitches s;
    SwitchParser parser(s);
    parser.ParseArguments({"/pf" + dir + "/n0.txt"});
    ASSERT_TRUE(parser.Failed());
    EXPECT_NE(parser.Error().find("deeper"), std::string::npos) << parser.Error();
    EXPECT_EQ(S(s.templateCode), "");
    // The limit counts the files read, the first included. With a limit of 4, n0 to n3 would be
    // read and n4 refused, leaving copies at 3; the template code stays empty because the last
    // file is never reached.
    EXPECT_EQ(s.copies, kMaxParameterFileDepth - 1);
}

// Decides whether a line may go to an instance running on the given connection. A line that names
// no connection fits any; one that does is compared without regard to case or trailing blanks.
// /oshop stands for "DSN=shop".
TEST(DesignerCommandLine, MatchesConnectionComparesTheNamedConnection)
{
    const std::string dir = testsupport::TempDir();
    // The connection stands behind another switch, so the whole file has to be searched. A file
    // that cannot be read counts as no match, as nothing shows which connection it would name.
    WriteFile(dir + "/other.txt", "/tcX /c[DSN=other]");
    WriteFile(dir + "/same.txt", "/tcX /oshop");
    const CString running = "DSN=SHOP";
    const struct {
        std::string text;
        bool matches;
    } cases[] = {
        {"/tcT01", true},
        {"", true},
        {"/c\"dsn=shop \"", true},
        {"/c[DSN=SHOP]", true},
        {"/oshop", true},
        {"/c[DSN=other]", false},
        {"/pf" + dir + "/other.txt", false},
        {"/pf" + dir + "/same.txt", true},
        // /pc, /ps and /pt name no connection.
        {"/pc2 /psx /pt1", true},
        {"/pf" + dir + "/missing.txt", false},
    };
    for (const auto& c : cases) {
        StartupSwitches s;
        EXPECT_EQ(SwitchParser(s).MatchesConnection(c.text.c_str(), running), c.matches) << c.text;
    }
}

// A run is unattended with /sh, /xl, /pr or /n, but a preview asked for together with /n needs
// someone to look at it.
TEST(DesignerCommandLine, UnattendedRunsAndResetDocuments)
{
    EXPECT_TRUE(FromArguments({"/sh"}).IsUnattended());
    EXPECT_TRUE(FromArguments({"/xl"}).IsUnattended());
    EXPECT_TRUE(FromArguments({"/pr"}).IsUnattended());
    EXPECT_TRUE(FromArguments({"/nout.htm"}).IsUnattended());
    EXPECT_FALSE(FromArguments({"/nout.htm", "/pv"}).IsUnattended());
    EXPECT_FALSE(FromArguments({"/tcT01", "/pv"}).IsUnattended());
    StartupSwitches s = FromArguments({"/tcA", "/rcB", "/rpC", "/pv", "/pr", "/xl", "/sh", "/uU", "/cDSN=x", "/nF"});
    // Clears what belongs to a single document: codes, report parameters and the flags for
    // preview, print, export and hiding. User, connection and output file are kept.
    s.ResetDocuments();
    // The three strings are joined so that one comparison covers them: the sum is empty only if
    // each of them is.
    EXPECT_EQ(S(s.templateCode) + S(s.reportCode) + S(s.reportParameters), "");
    EXPECT_FALSE(s.preview || s.print || s.exportSheet || s.hidden);
    EXPECT_EQ(S(s.user), "U");
    EXPECT_EQ(S(s.connect), "DSN=x");
    EXPECT_EQ(S(s.outputFile), "F");
}
