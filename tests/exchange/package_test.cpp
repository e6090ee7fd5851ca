// The exchange package file: escaping, the condition wrapper, the reader's
// line split and key codes, the file names, and the bzip2 container read
// and written beside the bzip2 program and Python's bz2.
#include "exchange/package.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "exchange/exchangein.h"
#include "exchange_test_util.h"
#include "support/pg_cluster.h"
#include "support/shell_command.h"

using exchangetest::ReadAll;
using exchangetest::WriteAll;

namespace {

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
    EXPECT_EQ(EscapePackageValue("a\tb", true), "a\tb");
}

TEST(PackageFormat, RequestsComeBackButTabsDoNot)
{
    for (const char* value : {"SELECT 1\r\nGO\r\n", "a\nb\rc", "\r\n\r\n"})
        EXPECT_EQ(UnescapeRequest(EscapePackageValue(value)), value);
    EXPECT_EQ(UnescapeRequest(EscapePackageValue("a\tb")), "a b");
}

TEST(PackageFormat, ConditionWrapper)
{
    EXPECT_EQ(ConditionWrapped("DELETE t", 0), "IF dbo.fn_exchangecondition ( 0) > 0 BEGIN DELETE t END ");
    EXPECT_EQ(ConditionWrapped("X", 12), "IF dbo.fn_exchangecondition ( 12) > 0 BEGIN X END ");
    EXPECT_EQ(ConditionWrapped("X", -1), "X");
    EXPECT_EQ(ConditionWrapped("", 3), "");
    // Wrapped first, then escaped.
    EXPECT_EQ(PackageLine("req", "a\r\nb", 1),
              "#REQ IF dbo.fn_exchangecondition ( 1) > 0 BEGIN a$$CHR(10)$$$$CHR(13)$$b END \r\n");
    // The blank stands also before an empty value.
    EXPECT_EQ(PackageLine("period", ""), "#PERIOD \r\n");
    // Lines appended one after the other.
    std::string lines = "#TABLE t\r\n";
    AppendPackageLine(lines, "req", "a\tb", 2);
    EXPECT_EQ(lines, "#TABLE t\r\n#REQ IF dbo.fn_exchangecondition ( 2) > 0 BEGIN a b END \r\n");
}

TEST(PackageFormat, LinesSplitIntoKeyAndValue)
{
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
        std::string_view key, value;
        EXPECT_EQ(SplitPackageLine(c.line, key, value), c.keyLine) << c.line;
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST(PackageFormat, KeyCodes)
{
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
        bool table = !c.table;
        EXPECT_EQ(PackageKeyCode(c.key, &table), c.code) << c.key;
        EXPECT_EQ(table, c.table) << c.key;
    }
    EXPECT_EQ(PackageInteger("  -12abc"), -12);
    EXPECT_EQ(PackageInteger("abc"), 0);
    EXPECT_EQ(PackageUpperTrim("  b01 \xE0\xE1 "), "B01 \xC0\xC1");
}

TEST(PackageFormat, FileNames)
{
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
    auto progress = [](int kind, int64_t, void* user) {
        if (kind == 1)
            ++*static_cast<int*>(user);
    };
    ASSERT_EQ(PackPackageFile(Path("pkg.txt").c_str(), Path("pkg.zip").c_str(), progress, &steps), 0);
    // 5000-byte steps.
    EXPECT_GE(steps, static_cast<int>(text.size() / 5000));
    EXPECT_EQ(Shell("bzip2 -t '" + Path("pkg.zip") + "'"), 0);
    std::string out;
    EXPECT_EQ(Shell("bunzip2 -c < '" + Path("pkg.zip") + "'", &out), 0);
    EXPECT_TRUE(out == text);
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
    ASSERT_EQ(UnpackPackageFile(Path("ab.bz2").c_str(), Path("ab.out").c_str(), nullptr, nullptr), 0);
    EXPECT_TRUE(ReadAll(Path("ab.out")) == text + "#TYPE COMMAND\r\n");
    // The loader's unpacking, with the name it derives when given none.
    CExchangeIN in(nullptr, "", -1);
    ASSERT_TRUE(in.Decompress(Path("ab.bz2").c_str(), ""));
    EXPECT_TRUE(ReadAll(Path("ab.sql")) == text + "#TYPE COMMAND\r\n");
    EXPECT_FALSE(in.Decompress(Path("plain.txt").c_str(), Path("p.out").c_str()));
    EXPECT_EQ(in.GetResult(), -14);
}

TEST_F(PackageContainer, BrokenFilesFailAndLeaveNoOutput)
{
    ASSERT_EQ(PackPackageFile(Path("pkg.txt").c_str(), Path("pkg.zip").c_str(), nullptr, nullptr), 0);
    const std::string packed = ReadAll(Path("pkg.zip"));
    WriteAll(Path("half.zip"), packed.substr(0, packed.size() / 2));
    WriteAll(Path("plain.zip"), text);
    const struct {
        const char* name;
        int result;
    } cases[] = {{"half.zip", -7}, {"plain.zip", -5}};
    for (const auto& c : cases) {
        EXPECT_EQ(UnpackPackageFile(Path(c.name).c_str(), Path("broken.out").c_str(), nullptr, nullptr), c.result)
            << c.name;
        EXPECT_EQ(PackageFileSize(Path("broken.out").c_str()), -1) << c.name;
    }
    EXPECT_EQ(UnpackPackageFile(Path("missing.zip").c_str(), Path("m.out").c_str(), nullptr, nullptr),
              kPackageOpenFailed);
    EXPECT_EQ(PackPackageFile(Path("pkg.txt").c_str(), Path("no/such/dir/x.zip").c_str(), nullptr, nullptr),
              kPackageOpenFailed);
}

}  // namespace
