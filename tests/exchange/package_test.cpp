// The exchange package file: escaping, the condition wrapper, the reader's
// line split and key codes, the file names, and the bzip2 container read
// and written beside the bzip2 program and Python's bz2.
#include "exchange/package.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exchange/exchangein.h"
#include "exchange_test_util.h"
#include "support/pg_cluster.h"
#include "support/shell_command.h"

using exchangetest::ReadAll;
using exchangetest::WriteAll;

namespace {

// Runs a command line and returns the status RunShell gives. The output is collected in a local
// string and handed over by assignment even after a failing command, so one target can serve
// several calls without text from an earlier one staying in it.
int Shell(const std::string& command, std::string* output = nullptr)
{
    std::string out;
    const int status = testsupport::RunShell(command, out);
    if (output)
        *output = out;
    return status;
}

TEST(PackageFormat, ValuesAreEscapedInOrder)
{
    // The numbers in the markers are crossed against the character codes: LF (10) is written as
    // CHR(13) and CR (13) as CHR(10). The reader undoes the same crossing, so both sides have to
    // change together. A TAB becomes one blank, and a bare '$$' in a value passes through without
    // being escaped itself.
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"a\nb", "a$$CHR(13)$$b"},
        {"a\rb", "a$$CHR(10)$$b"},
        // CR LF of a multi-line batch: the marker naming 10 first, then 13.
        {"SELECT 1\r\nGO", "SELECT 1$$CHR(10)$$$$CHR(13)$$GO"},
        {"a\tb\t", "a b "},
        // Long values go eight bytes at a time: TABs at every place of a
        // word, beside bytes that differ from TAB in one bit only.
        {"\t\t\t\t\t\t\t\t\t\x08\x0b\x19\x89\tx\t\t\t\t\t\t\t\ty\t", "         \x08\x0b\x19\x89 x        y "},
        {"", ""},
        {"no change '$$'", "no change '$$'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapePackageValue(c.value), c.written) << c.value;
    // The answer package keeps TABs.
    EXPECT_EQ(EscapePackageValue("a\tb\n", true), "a\tb$$CHR(13)$$");
    // With TABs kept and no line break there is nothing to replace, so the value must come back
    // unchanged.
    EXPECT_EQ(EscapePackageValue("a\tb", true), "a\tb");
}

TEST(PackageFormat, RequestsComeBackButTabsDoNot)
{
    for (const char* value : {"SELECT 1\r\nGO\r\n", "a\nb\rc", "\r\n\r\n"})
        EXPECT_EQ(UnescapeRequest(EscapePackageValue(value)), value);
    // A TAB leaves no marker behind, only a blank, so the reader cannot tell it from a blank that
    // was there before.
    EXPECT_EQ(UnescapeRequest(EscapePackageValue("a\tb")), "a b");
    // Line feeds are read first, then carriage returns: markers that share
    // their "$$" keep that order.
    EXPECT_EQ(UnescapeRequest("$$CHR(10)$$CHR(13)$$"), "$$CHR(10)\n");
    // The first pass takes "$$CHR(13)$$" as a line feed together with the "$$" it shares, which
    // leaves "CHR(10)$$" without its opening and so as plain text. In the case above the same pass
    // takes the second marker and leaves "$$CHR(10)" without its closing.
    EXPECT_EQ(UnescapeRequest("$$CHR(13)$$CHR(10)$$"), "\nCHR(10)$$");
    // Markers with a "$$" of their own on both sides are both read. CHR(9) is not a marker the
    // reader knows, so it stays as text.
    EXPECT_EQ(UnescapeRequest("x$$CHR(13)$$$$CHR(10)$$y$$CHR(9)$$"), "x\n\ry$$CHR(9)$$");
    // A request of a few megabytes with a line break every few bytes.
    std::string lines;
    for (int i = 0; i < 300000; ++i)
        lines += "GO\r\n";
    // 1,200,000 bytes grow to 7,200,000 when escaped: each "GO" with its CR LF goes from 4 bytes
    // to 24, two letters and two markers of 11.
    EXPECT_EQ(UnescapeRequest(EscapePackageValue(lines)), lines);
}

TEST(PackageFormat, ConditionWrapper)
{
    // Condition 0 is a real condition and is wrapped like 12, while -1 leaves the request alone.
    // The blank after the opening parenthesis and the one after END belong to the expected text.
    EXPECT_EQ(ConditionWrapped("DELETE t", 0), "IF dbo.fn_exchangecondition ( 0) > 0 BEGIN DELETE t END ");
    EXPECT_EQ(ConditionWrapped("X", 12), "IF dbo.fn_exchangecondition ( 12) > 0 BEGIN X END ");
    EXPECT_EQ(ConditionWrapped("X", -1), "X");
    // An empty request stays empty under a condition, so no IF around an empty block is written.
    EXPECT_EQ(ConditionWrapped("", 3), "");
    // Wrapped first, then escaped.
    EXPECT_EQ(PackageLine("req", "a\r\nb", 1),
              "#REQ IF dbo.fn_exchangecondition ( 1) > 0 BEGIN a$$CHR(10)$$$$CHR(13)$$b END \r\n");
    // The blank stands also before an empty value.
    EXPECT_EQ(PackageLine("period", ""), "#PERIOD \r\n");
    // Lines appended one after the other.
    std::string lines = "#TABLE t\r\n";
    // The text already in the string must stay in front, and the appended line gets the same
    // treatment as in PackageLine: key in upper case, wrapper, escaping, then CR LF.
    AppendPackageLine(lines, "req", "a\tb", 2);
    EXPECT_EQ(lines, "#TABLE t\r\n#REQ IF dbo.fn_exchangecondition ( 2) > 0 BEGIN a b END \r\n");
}

TEST(PackageFormat, LinesSplitIntoKeyAndValue)
{
    // The key runs from after the '#' to the first blank and keeps its case. Blanks, TABs and the
    // byte A0 before the value are skipped, while blanks after it are kept. The '#' has to be the
    // very first character, so a leading blank makes it no key line.
    const struct {
        const char* line;
        bool keyLine;
        const char* key;
        const char* value;
    } cases[] = {
        {"#TYPE COMMAND", true, "TYPE", "COMMAND"},
        {"#type command", true, "type", "command"},
        {"#REQ \t \xA0 SELECT 1  ", true, "REQ", "SELECT 1  "},
        {"#SOURCE ", true, "SOURCE", ""},
        {"#SOURCE", true, "SOURCE", ""},
        // A TAB does not end the key.
        {"#KEY\tX value", true, "KEY\tX", "value"},
        {"", false, "", ""},
        {"TYPE COMMAND", false, "", ""},
        {" #TYPE COMMAND", false, "", ""},
    };
    for (const auto& c : cases) {
        // Declared anew for each case, so that a line refused by the split is seen with an empty
        // key and value and not with those of the case before.
        std::string_view key, value;
        EXPECT_EQ(SplitPackageLine(c.line, key, value), c.keyLine) << c.line;
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST(PackageFormat, KeyCodes)
{
    // An unknown key gets the same code as TABLE, so the code alone does not tell them apart; the
    // table flag does. The match ignores case but takes the whole key, so REQX is unknown and not
    // REQ.
    const struct {
        const char* key;
        int code;
        bool table;
    } cases[] = {
        {"TABLE", kKeyTable, true},
        {"table", kKeyTable, true},
        {"REQ", kKeyReq, false},
        {"Name", kKeyName, false},
        {"TIME", kKeyTime, false},
        {"source", kKeySource, false},
        {"DESTINATION", kKeyDestination, false},
        {"type", kKeyType, false},
        {"PERIOD", kKeyPeriod, false},
        {"BASEVER", kKeyBaseVer, false},
        {"rule_name", kKeyRuleName, false},
        {"SENDERID", kKeySenderId, false},
        {"RULE_CODE", kKeyRuleCode, false},
        {"COMMENT", kKeyTable, false},
        {"", kKeyTable, false},
        {"REQX", kKeyTable, false},
    };
    for (const auto& c : cases) {
        // Set to the opposite of the expected answer, so a call that did not write the flag would
        // fail the check.
        bool table = !c.table;
        EXPECT_EQ(PackageKeyCode(c.key, &table), c.code) << c.key;
        EXPECT_EQ(table, c.table) << c.key;
    }
    // Leading blanks are skipped and reading stops at the first character that is no digit, which
    // gives -12 here. Text without digits gives 0, the same as a written zero.
    EXPECT_EQ(PackageInteger("  -12abc"), -12);
    EXPECT_EQ(PackageInteger("abc"), 0);
    // Blanks go from both ends, and the bytes E0 and E1, lower-case letters in code page 1251,
    // become C0 and C1, so upper-casing ASCII alone would not be enough.
    EXPECT_EQ(PackageUpperTrim("  b01 \xE0\xE1 "), "B01 \xC0\xC1");
}

TEST(PackageFormat, FileNames)
{
    // Only the part after the last '.' is replaced, so "a.b.c" keeps "a.b". The unpacked name has
    // two endings: .sql when the name had a '.', .out when it had none.
    const struct {
        const char* name;
        const char* packed;
        const char* text;
        const char* unpacked;
    } cases[] = {
        {"out", "out.zip", "out.txt", "out.out"},
        {"pkg.dat", "pkg.zip", "pkg.txt", "pkg.sql"},
        {"a.b.c", "a.b.zip", "a.b.txt", "a.b.sql"},
        {"/tmp/x/out.txt", "/tmp/x/out.zip", "/tmp/x/out.txt", "/tmp/x/out.sql"},
        // The last '.' is searched in the whole path.
        {"dir.x/file", "dir.zip", "dir.txt", "dir.sql"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackedPackageName(c.name), c.packed) << c.name;
        EXPECT_EQ(TextPackageName(c.name), c.text) << c.name;
        EXPECT_EQ(UnpackedPackageName(c.name), c.unpacked) << c.name;
    }
}

class PackageContainer : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::TempDir();
        text.clear();
        // Each line carries a different number and an escaped CR LF; 3000 of them make well over
        // 200,000 bytes, enough for at least 40 progress steps of 5000 bytes.
        for (int i = 0; i < 3000; ++i)
            text += PackageLine("REQ", "INSERT INTO t (n, s) VALUES (" + std::to_string(i) + ", 'строка\r\n')");
        WriteAll(Path("pkg.txt"), text);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
    std::string text;
};

TEST_F(PackageContainer, PackedFilesAreReadByBzip2AndPython)
{
    int steps = 0;
    // The lambda captures nothing; the counter reaches it through the user pointer. Calls of
    // another kind are not counted.
    auto progress = [](int kind, int64_t, void* user) {
        if (kind == 1)
            ++*static_cast<int*>(user);
    };
    ASSERT_EQ(PackPackageFile(Path("pkg.txt").c_str(), Path("pkg.zip").c_str(), progress, &steps), 0);
    // 5000-byte steps.
    EXPECT_GE(steps, static_cast<int>(text.size() / 5000));
    EXPECT_EQ(Shell("bzip2 -t '" + Path("pkg.zip") + "'"), 0);
    std::string out;
    // Read through standard input, so the .zip ending plays no part in how the program treats the
    // file.
    EXPECT_EQ(Shell("bunzip2 -c < '" + Path("pkg.zip") + "'", &out), 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both long texts.
    EXPECT_TRUE(out == text);
    // Python compares the bytes itself and writes its answer without a line end, so the output
    // must be exactly True; the exit status alone would not show a difference.
    EXPECT_EQ(Shell("python3 -c \"import bz2,sys; sys.stdout.write(str(bz2.decompress(open('" + Path("pkg.zip") +
                        "','rb').read()) == open('" + Path("pkg.txt") + "','rb').read()))\"",
                    &out),
              0);
    EXPECT_EQ(out, "True");
    // One stream: Python's single-stream reader sees no data after it.
    EXPECT_EQ(Shell("python3 -c \"import bz2,sys; d=bz2.BZ2Decompressor(); d.decompress(open('" + Path("pkg.zip") +
                        "','rb').read()); sys.stdout.write(str(d.eof and d.unused_data == b''))\"",
                    &out),
              0);
    EXPECT_EQ(out, "True");
}

TEST_F(PackageContainer, FilesOfTheBzip2ProgramAndConcatenatedStreamsUnpack)
{
    ASSERT_EQ(Shell("bzip2 -9 -c '" + Path("pkg.txt") + "' > '" + Path("a.bz2") + "'"), 0);
    ASSERT_EQ(UnpackPackageFile(Path("a.bz2").c_str(), Path("a.out").c_str(), nullptr, nullptr), 0);
    EXPECT_TRUE(ReadAll(Path("a.out")) == text);

    WriteAll(Path("b.txt"), "#TYPE COMMAND\r\n");
    WriteAll(Path("plain.txt"), "#TYPE COMMAND\r\n");
    ASSERT_EQ(Shell("bzip2 -c '" + Path("b.txt") + "' > '" + Path("b.bz2") + "' && cat '" + Path("a.bz2") + "' '" +
                    Path("b.bz2") + "' > '" + Path("ab.bz2") + "'"),
              0);
    // Unpacking has to go on after the first stream ends and give both texts in the order of the
    // streams.
    ASSERT_EQ(UnpackPackageFile(Path("ab.bz2").c_str(), Path("ab.out").c_str(), nullptr, nullptr), 0);
    EXPECT_TRUE(ReadAll(Path("ab.out")) == text + "#TYPE COMMAND\r\n");
    // The loader's unpacking, with the name it derives when given none.
    CExchangeIN in(nullptr, "", -1);
    // An empty target makes the loader derive the name from the packed one: ab.bz2 unpacks to
    // ab.sql in the same folder.
    ASSERT_TRUE(in.Decompress(Path("ab.bz2").c_str(), ""));
    EXPECT_TRUE(ReadAll(Path("ab.sql")) == text + "#TYPE COMMAND\r\n");
    EXPECT_FALSE(in.Decompress(Path("plain.txt").c_str(), Path("p.out").c_str()));
    // The loader has a code of its own for a failed unpacking, unlike the -5 that
    // UnpackPackageFile itself returns for plain text.
    EXPECT_EQ(in.GetResult(), -14);
}

// A text packed without a file, in memory or (past the memory it may hold)
// on in a temporary file, is the file that packing the same text gives,
// with the same progress; a target that cannot be made or written is left
// behind by neither, and past the memory with no temporary folder the
// packing fails as out of memory.
TEST_F(PackageContainer, ATextPackedWithoutAFileIsThePackOfTheFile)
{
    std::string big;
    for (int64_t i = 0; big.size() < 3000000; ++i)
        big += PackageLine("REQ", "INSERT INTO t VALUES (" + std::to_string(i * 7919 % 1000003) + ", " +
                                      std::to_string(i * 104729 % 99991) + ")");
    WriteAll(Path("big.txt"), big);
    using Seen = std::vector<std::pair<int, int64_t>>;
    auto record = [](int kind, int64_t value, void* user) { static_cast<Seen*>(user)->emplace_back(kind, value); };
    Seen fromFile;
    ASSERT_EQ(PackPackageFile(Path("big.txt").c_str(), Path("big.zip").c_str(), record, &fromFile), 0);
    const std::string expected = ReadAll(Path("big.zip"));
    const std::string temp = Path("tmp");
    std::filesystem::create_directory(temp);
    // Where the temporary file goes.
    const char* before = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the text getenv pointed to. The pointer
    // itself is later used only to tell a set variable from an unset one.
    const std::string saved = before ? before : "";
    setenv("TMPDIR", temp.c_str(), 1);
    // The default limit holds the whole text, a limit of 1 is passed by the first piece, and
    // 300000 is passed partway: 73 pieces of 4093 bytes make 298,789 and the 74th reaches 302,882.
    // The packed bytes must not depend on which case it is.
    for (const size_t memory : {kPackageStreamMemory, size_t{1}, size_t{300000}}) {
        SCOPED_TRACE(memory);
        {
            PackageTextStream stream(memory);
            for (size_t at = 0; at < big.size(); at += 4093)
                ASSERT_EQ(stream.Append(big.data() + at, std::min<size_t>(4093, big.size() - at)), 0);
            EXPECT_EQ(stream.Size(), static_cast<int64_t>(big.size()));
            Seen seen;
            ASSERT_EQ(stream.Finish(Path("streamed.zip").c_str(), record, &seen), 0);
            EXPECT_TRUE(ReadAll(Path("streamed.zip")) == expected);
            // Kind and value of each call are compared in order, so the stream must report the
            // same steps as the pack from a file, not just as many.
            EXPECT_EQ(seen, fromFile);
        }
        // Two ways to fail: the first target cannot be created because its folder is absent, the
        // second opens but refuses the data, as /dev/full answers writes with a full disk. They
        // give different codes.
        for (const std::string& target : {Path("no/such/dir/x.zip"), Path("full.zip")}) {
            SCOPED_TRACE(target);
            // symlink fails when the name already exists, so a link left by an earlier turn is
            // taken away first.
            std::filesystem::remove(Path("full.zip"));
            ASSERT_EQ(symlink("/dev/full", Path("full.zip").c_str()), 0);
            PackageTextStream stream(memory);
            ASSERT_EQ(stream.Append(big.data(), big.size()), 0);
            EXPECT_EQ(stream.Finish(target.c_str(), nullptr, nullptr),
                      target == Path("full.zip") ? -6 : kPackageOpenFailed);
            // symlink_status looks at the link itself, so the check asks whether the name is gone
            // from the folder, not whether the device behind it exists.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
        }
    }
    setenv("TMPDIR", Path("no/such/dir").c_str(), 1);
    for (const size_t memory : {kPackageStreamMemory, size_t{1}}) {
        SCOPED_TRACE(memory);
        PackageTextStream stream(memory);
        int status = 0;
        // Stops at the first refusal and keeps its status for the check. With a limit of 1 the
        // text must leave memory and finds no folder for it; with the default limit no folder is
        // needed.
        for (size_t at = 0; status == 0 && at < big.size(); at += 65536)
            status = stream.Append(big.data() + at, std::min<size_t>(65536, big.size() - at));
        EXPECT_EQ(status, memory == 1 ? -3 : 0);
    }
    // An unset variable and an empty one differ, so it is removed again if it was unset at the
    // start.
    if (before)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(PackageContainer, BrokenFilesFailAndLeaveNoOutput)
{
    ASSERT_EQ(PackPackageFile(Path("pkg.txt").c_str(), Path("pkg.zip").c_str(), nullptr, nullptr), 0);
    const std::string packed = ReadAll(Path("pkg.zip"));
    // Half an archive starts like a good one and then runs out of data (-7), while the plain text
    // below is no bzip2 data at all (-5).
    WriteAll(Path("half.zip"), packed.substr(0, packed.size() / 2));
    WriteAll(Path("plain.zip"), text);
    const struct {
        const char* name;
        int result;
    } cases[] = {{"half.zip", -7}, {"plain.zip", -5}};
    for (const auto& c : cases) {
        EXPECT_EQ(UnpackPackageFile(Path(c.name).c_str(), Path("broken.out").c_str(), nullptr, nullptr), c.result)
            << c.name;
        // A size of -1 stands for a file that is not there: output begun before the data ran out
        // has to be gone after the failure.
        EXPECT_EQ(PackageFileSize(Path("broken.out").c_str()), -1) << c.name;
    }
    EXPECT_EQ(UnpackPackageFile(Path("missing.zip").c_str(), Path("m.out").c_str(), nullptr, nullptr),
              kPackageOpenFailed);
    EXPECT_EQ(PackPackageFile(Path("pkg.txt").c_str(), Path("no/such/dir/x.zip").c_str(), nullptr, nullptr),
              kPackageOpenFailed);
}

}  // namespace
