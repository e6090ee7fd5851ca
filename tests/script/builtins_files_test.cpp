// The file built-ins run through scripts on real files; what they write is
// read back by Python and the bzip2 program, what they read was written by
// them or by the test in code page 1251 and UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "platform/kernel/fileapi.h"
#include "python_reader.h"
#include "script/uiservices.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

struct FileScript {
    std::string dir = testsupport::TempDir();
    CEvaluate ev;

    std::string Run(const std::string& text) { return Eval(ev, text.c_str()); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // The code runs inside the test directory, so it can open files by their bare names.
    std::string Python(const std::string& code) const { return RunPython(dir, code); }
};

TEST(FileBuiltins, TypedWritesAreReadBackByPython)
{
    FileScript s;
    ASSERT_EQ(s.Run("h = FILECREATE('" + s.Path("data.bin") + "'); h > 0"), "11:Истина");
    EXPECT_EQ(s.Run("FILEWRITE(h, 'abcdef', 3)"), "3:3");  // the count only shortens
    // The type of the value decides how many bytes are written: 8 for a floating number, 4 for an
    // integer, 1 for a logical value, and the characters alone for a text.
    EXPECT_EQ(s.Run("FILEWRITE(h, 1.5)"), "3:8");
    EXPECT_EQ(s.Run("FILEWRITE(h, 258)"), "3:4");
    EXPECT_EQ(s.Run("FILEWRITE(h, TRUE)"), "3:1");
    EXPECT_EQ(s.Run("FILEWRITE(h, 'xy', 100)"), "3:2");
    EXPECT_EQ(s.Run("FILEWRITESTRING(h, 'строка')"), "11:Истина");
    // FILEWRITESTRING writes a number as text, unlike FILEWRITE: '2.50000000' and the line end
    // make 12 bytes.
    EXPECT_EQ(s.Run("FILEWRITESTRING(h, 2.5)"), "11:Истина");
    EXPECT_EQ(s.Run("FILEGETSIZE(h)"), "3:" + std::to_string(3 + 8 + 4 + 1 + 2 + 8 + 12));
    EXPECT_EQ(s.Run("FILECLOSE(h)"), "11:Истина");
    // The '<' format has no padding, so the typed part is 3 + 8 + 4 + 1 + 2 = 18 bytes and the two
    // text lines start at offset 18. The last empty item shows that the second line also ends in a
    // line break.
    EXPECT_EQ(s.Python("b = open('data.bin', 'rb').read()\n"
                       "print(struct.unpack('<3sdi?2s', b[:18]), b[18:].decode('cp1251').split('\\r\\n'))\n"),
              "(b'abc', 1.5, 258, True, b'xy') ['строка', '2.50000000', '']\n");
}

TEST(FileBuiltins, ReadsNeverRunPastTheirData)
{
    FileScript s;
    const std::string file = s.Path("read.bin");
    // "line one\r\n", then 4 bytes of 7, 8 bytes of 2.25, then 2 bytes only.
    std::string bytes = "line one\r\nsecond\r\n";
    const int32_t seven = 7;
    const double quarter = 2.25;
    // The two lines take 10 + 8 bytes, so the integer starts at 18, the floating number at 22 and
    // the last two bytes at 30, for 32 bytes in total.
    bytes.append(reinterpret_cast<const char*>(&seven), 4);
    bytes.append(reinterpret_cast<const char*>(&quarter), 8);
    bytes += "\x05\x01";
    ASSERT_TRUE(testsupport::WriteFileBytes(file, bytes));
    ASSERT_EQ(s.Run("h = FILEOPEN('" + file + "'); h > 0"), "11:Истина");
    EXPECT_EQ(s.Run("FILEREAD(h)"), "30:line one");
    EXPECT_EQ(s.Run("FILEREAD(h, 'S', 4)"), "30:seco");
    EXPECT_EQ(s.Run("FILEREAD(h, 's', 10, 'd')"), "30:n");  // up to a delimiter of its own
    // Jumps over what is left of the second line to the binary part.
    EXPECT_EQ(s.Run("FILESETPOINTER(h, 18)"), "11:Истина");
    EXPECT_EQ(s.Run("FILEREAD(h, 'I')"), "3:7");
    // The count of 100 is ignored for a number: 8 bytes are read, which the next integer read
    // depends on.
    EXPECT_EQ(s.Run("FILEREAD(h, 'F', 100)"), "5:2.25000000");
    EXPECT_EQ(s.Run("FILEEOF(h)"), "11:Ложь");
    // Two bytes left: the integer's missing bytes are zero, nothing beyond.
    EXPECT_EQ(s.Run("FILEREAD(h, 'I')"), "3:261");
    EXPECT_EQ(s.Run("FILEEOF(h)"), "11:Истина");
    // The short read stops at the file's end: the position is 32, not the 34 that four full bytes
    // would give.
    EXPECT_EQ(s.Run("FILEGETPOINTER(h)"), "3:32");
    // The offset is passed as a low and a high half, and -1 in the high half carries the sign of
    // -2.
    EXPECT_EQ(s.Run("FILESETPOINTER(h, -2, -1, 2)"), "11:Истина");  // 2 before the end
    // A read of no bytes gives an empty binary value and leaves a warning, which the next two
    // checks look up in the log.
    EXPECT_EQ(s.Run("FILEREAD(h, 'B', 0)"), "65:");
    EXPECT_EQ(LastCode(s.ev), "W001");
    EXPECT_EQ(std::string(s.ev.GetErrorLog()->GetAt(LogCount(s.ev) - 1)->source.GetText()), "funcREADFILE( 0 байт )");
    EXPECT_EQ(s.Run("FILESETPOINTER(h, 28)"), "11:Истина");
    // From offset 28 only 4 bytes remain, so the other 6 of the 10 are zeros.
    EXPECT_EQ(s.Run("LEN(FILEREAD(h, 'B', 10))"), "3:10");  // past the end reads as zero
    EXPECT_EQ(s.Run("FILESETPOINTER(h, 0)"), "11:Истина");
    // Only the two line breaks count; the 14 binary bytes after them have none and add no line.
    EXPECT_EQ(s.Run("FILELINESCOUNT(h)"), "3:2");
    EXPECT_EQ(s.Run("FILEGETSIZE(h, TRUE)"), "3:0");
    EXPECT_EQ(s.Run("FILECLOSE(h)"), "11:Истина");
    // By name: opened and closed within the call.
    EXPECT_EQ(s.Run("FILEREAD('" + file + "', 'S', -1)").substr(0, 11), "30:line one");
    // The result is a plain 0, the same as for a file that holds a zero.
    EXPECT_EQ(s.Run("FILEREAD('" + s.Path("missing") + "', 'I')"), "3:0");
    ExpectE003(std::initializer_list<const char*>{"FILEREAD(1, 'X')", "FILEGETSIZE(1, 1)", "FILEREAD(1, 2)",
                                                  "FILEWRITE(1)", "FILECREATE(5)", "FILFINDNEXT(1)"});
}

TEST(FileBuiltins, OpenFailuresSetTheErrorVariables)
{
    FileScript s;
    EXPECT_EQ(s.Run("FILEOPEN('" + s.Path("none.txt") + "')"), "3:-1");
    // A failed open reports through these three variables and leaves the log empty, as checked
    // below. Code 2 is the system's "file not found".
    EXPECT_EQ(Var(s.ev, "_ERRORKEY"), "30:w001");
    EXPECT_EQ(Var(s.ev, "_ERRORCODE"), "3:2");
    // rfind with position 0 tests for a prefix, so the rest of the system's message is left open.
    EXPECT_EQ(Var(s.ev, "_ERRORDESCRIPTION").rfind("30:Ошибка открытия файла Не удается", 0), 0u)
        << Var(s.ev, "_ERRORDESCRIPTION");
    EXPECT_EQ(LogCount(s.ev), 0);
    EXPECT_EQ(s.Run("h = FILECREATE('" + s.Path("once.txt") + "'); FILECLOSE(h)"), "11:Истина");
    // The file exists from the line before, so asking for a new file only must fail.
    EXPECT_EQ(s.Run("FILECREATE('" + s.Path("once.txt") + "', 1)"), "3:-1");  // a new file only
    EXPECT_EQ(Var(s.ev, "_ERRORDESCRIPTION").rfind("30:Ошибка создания файла ", 0), 0u);
    // A pattern opens its first match; flags 1 creates a missing file.
    EXPECT_EQ(s.Run("h = FILEOPEN('" + s.Path("on*.txt") + "'); FILECLOSE(h)"), "11:Истина");
    EXPECT_EQ(s.Run("h = FILEOPEN('" + s.Path("new.txt") + "', 1, 1); FILEWRITESTRING(h, 'x') AND FILECLOSE(h)"),
              "11:Истина");
    EXPECT_EQ(testsupport::ReadFileBytes(s.Path("new.txt")), "x\r\n");
    // Copy and rename report the system's text as W000.
    EXPECT_EQ(s.Run("FILECOPY('" + s.Path("new.txt") + "', '" + s.Path("once.txt") + "')"), "11:Ложь");
    EXPECT_EQ(LastCode(s.ev), "W000");
    // The same copy succeeds once TRUE allows the existing target to be replaced.
    EXPECT_EQ(s.Run("FILECOPY('" + s.Path("new.txt") + "', '" + s.Path("once.txt") + "', TRUE)"), "11:Истина");
    EXPECT_EQ(s.Run("FILERENAME('" + s.Path("absent") + "', '" + s.Path("b") + "')"), "11:Ложь");
    EXPECT_EQ(LastCode(s.ev), "W000");
    EXPECT_EQ(s.Run("FILERENAME('" + s.Path("once.txt") + "', '" + s.Path("twice.txt") + "')"), "11:Истина");
    EXPECT_EQ(s.Run("FILEDELETE('" + s.Path("twice.txt") + "')"), "11:Истина");
    EXPECT_EQ(s.Run("FILEEXISTS('" + s.Path("twice.txt") + "')"), "11:Ложь");
}

TEST(FileBuiltins, Cp1251NamesAndTextsMeetUtf8OnDisk)
{
    FileScript s;
    ASSERT_EQ(s.Run("h = FILECREATE('" + s.Path("Накладная.txt") +
                    "'); FILEWRITESTRING(h, 'Хлеб ржаной');"
                    " FILECLOSE(h)"),
              "11:Истина");
    // The name is compared as UTF-8 hex, the contents as cp1251: only the file name is converted
    // on its way to the disk.
    EXPECT_EQ(s.Python("n = [f for f in os.listdir('.') if f.endswith('.txt')][0]\n"
                       "print(n.encode('utf-8').hex(), open(n, 'rb').read().decode('cp1251'), end='')\n"),
              "d09dd0b0d0bad0bbd0b0d0b4d0bdd0b0d18f2e747874 Хлеб ржаной\r\n");
    // A UTF-8 file is read as its bytes.
    ASSERT_TRUE(testsupport::WriteFileBytes(s.Path("u.txt"), "\xd0\xbc\xd0\xb8\xd1\x80\r\n"));
    // Three Cyrillic letters of two bytes each give 6, as the length counts bytes and the line end
    // is dropped.
    EXPECT_EQ(s.Run("LEN(FILEREAD('" + s.Path("u.txt") + "'))"), "3:6");
}

TEST(FileBuiltins, SearchesAndListings)
{
    FileScript s;
    ASSERT_EQ(s.Run("DIRECTORYCREATE('" + s.Path("sub") + "')"), "11:Истина");
    EXPECT_EQ(s.Run("DIRECTORYCREATE('" + s.Path("x/y") + "')"), "11:Ложь");  // no parents
    for (const char* name : {"a1.txt", "a2.txt", "b.dat"})
        testsupport::WriteFileBytes(s.Path(name), "12345");
    EXPECT_EQ(s.Run("FILEEXISTS('" + s.Path("*.txt") + "')"), "11:Истина");
    // With the flag 1 only folders count, so the text files do not match, while the folder does on
    // the next line.
    EXPECT_EQ(s.Run("FILEEXISTS('" + s.Path("*.txt") + "', 1)"), "11:Ложь");
    EXPECT_EQ(s.Run("FILEEXISTS('" + s.Path("su?") + "', 1)"), "11:Истина");
    // Files only, then folders (with "." and ".."), each name once.
    std::string seen = s.Run("FILEFINDFIRST('" + s.Path("*.*") + "')");
    std::string all;
    // At most ten steps, so a search that never reports its end fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 10 && seen != "30:"; ++i, seen = s.Run("FILFINDNEXT()"))
        all += seen.substr(3 + s.dir.size() + 1) + ",";
    // Only the total length is compared, because the order in which a directory lists its files is
    // not fixed. A folder or a repeated name would make it longer.
    EXPECT_EQ(all.size(), std::string("a1.txt,a2.txt,b.dat,").size()) << all;
    EXPECT_NE(all.find("b.dat,"), std::string::npos);
    EXPECT_EQ(s.Run("FILFINDNEXT()"), "30:");  // the search has ended
    std::string folders = s.Run("FILEFINDFIRST('" + s.Path("*") + "', TRUE)") + ",";
    while (folders.size() < 200) {
        const std::string next = s.Run("FILFINDNEXT(TRUE)");
        if (next == "30:")
            break;
        folders += next + ",";
    }
    // The comma closes each name, so that "." is not found inside "..".
    for (const char* name : {"/.,", "/..,", "/sub,"})
        EXPECT_NE(folders.find(name), std::string::npos) << folders;
    EXPECT_EQ(s.Run("FILEFINDCLOSE()"), "11:Истина");
    // Array mode: elements 0, 1, ... with the full paths.
    EXPECT_EQ(s.Run("FILESLIST('" + s.Path("a*.txt") + "', 'list')"), "3:2");
    const std::string both = "30:" + s.Path("a1.txt") + "|" + s.Path("a2.txt");
    EXPECT_TRUE(s.Run("list[0] + '|' + list[1]") == both || s.Run("list[1] + '|' + list[0]") == both);
    EXPECT_EQ(s.Run("FILESLIST('" + s.Path("*.none") + "', 'list')"), "3:0");
    EXPECT_EQ(s.Run("TMP = GETTEMPDIR(); RIGHT(TMP, 1)"), "30:/");
}

// Table mode: a "#" table of the main database, here PostgreSQL through the
// T-SQL renderer.
TEST(FileBuiltins, ListingIntoATemporaryTable)
{
    FileScript s;
    // The quote in the name must survive being put into the table, and the size of 70000 does not
    // fit in 16 bits.
    testsupport::WriteFileBytes(s.Path("it's.txt"), std::string(70000, 'z'));
    ASSERT_TRUE(CreateDirectoryA(s.Path("folder").c_str(), nullptr));
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
    s.ev.m_database = &db;
    const std::string name = s.Run("t = FILESLIST('" + s.Path("*.txt") + "'); t");
    ASSERT_EQ(name.substr(0, 4), "30:#") << LastText(s.ev);
    CEvalValue value;
    CString error;
    // EXTRACT is there for the type of the column: the query fails unless lastmodified is a date
    // or time. The year itself is not compared.
    CString sql = "SELECT filename, pathname, filesize_low, filesize_high, folder, attr, identity_column, "
                  "EXTRACT(YEAR FROM lastmodified) FROM ";
    // Cuts the "30:" type prefix off the shown value to get the bare table name.
    sql += name.substr(3).c_str();
    EXPECT_TRUE(s.ev.QueryValue(sql, "filename", &db, &value, &error)) << error.GetText();
    EXPECT_EQ(Shown(value), "30:it's.txt");
    EXPECT_TRUE(s.ev.QueryValue("", "filesize_low", &db, &value, &error));
    EXPECT_EQ(value.GetInt(), 70000);
    EXPECT_TRUE(s.ev.QueryValue("", "attr", &db, &value, &error));
    EXPECT_EQ(std::string(value.GetText()).substr(0, 1), "A");
    EXPECT_TRUE(s.ev.QueryValue("", "identity_column", &db, &value, &error));
    EXPECT_EQ(value.GetInt(), 1);
    // Folders, and a name even when nothing matches.
    EXPECT_EQ(s.Run("FILESLIST('" + s.Path("fold*") + "', '', 1)").substr(0, 4), "30:#");
    EXPECT_EQ(s.Run("FILESLIST('" + s.Path("*.none") + "')").substr(0, 4), "30:#");
    // Without a database the listing fails with E004.
    CEvaluate alone;
    EXPECT_EQ(Eval(alone, ("FILESLIST('" + s.Path("*.txt") + "')").c_str()), "fail");
    // One failed call leaves two entries, E004 first and then E003.
    EXPECT_EQ(LogCodes(alone), "E004,E003");
}

TEST(FileBuiltins, PackingAgreesWithTheBzip2Program)
{
    FileScript s;
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "строка " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(s.Path("goods.txt"), text));
    // Without a target name the extension is replaced: goods.txt gives goods.zip, which holds a
    // plain bzip2 stream.
    EXPECT_EQ(s.Run("FILEPACK('" + s.Path("goods.txt") + "')"), "11:Истина");
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("bzip2 -dc " + s.Path("goods.zip") + " > " + s.Path("cli.txt"), &out), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(s.Path("cli.txt")), text);
    // The other way: two streams packed by the program, unpacked by us.
    ASSERT_EQ(testsupport::RunCommand("cd " + s.dir + " && bzip2 -c goods.txt > two.zip && bzip2 -c cli.txt >> two.zip",
                                      &out),
              0);
    EXPECT_EQ(s.Run("FILEUNPACK('" + s.Path("two.zip") + "')"), "11:Истина");
    // Unpacking must go on after the end of the first stream, otherwise only half of the text
    // would appear. The target name is the source without its extension.
    EXPECT_EQ(testsupport::ReadFileBytes(s.Path("two")), text + text);
    // Names: no '.' in the last part gives ".out" (a '.' in a folder name
    // does not count).
    ASSERT_TRUE(CreateDirectoryA(s.Path("v1.2").c_str(), nullptr));
    ASSERT_EQ(testsupport::RunCommand("bzip2 -c " + s.Path("goods.txt") + " > " + s.Path("v1.2/packed"), &out), 0);
    EXPECT_EQ(s.Run("FILEUNPACK('" + s.Path("v1.2/packed") + "')"), "11:Истина");
    // Cutting at the last '.' of the whole path would have hit the folder v1.2.
    EXPECT_EQ(testsupport::ReadFileBytes(s.Path("v1.2/packed.out")), text);
    EXPECT_EQ(s.Run("FILEPACK('" + s.Path("v1.2/packed.out") + "', '" + s.Path("p.bz2") + "')"), "11:Истина");
    ASSERT_EQ(testsupport::RunCommand("bzip2 -t " + s.Path("p.bz2"), &out), 0) << out;
    // Data that is not bzip2, or cut short, is a failure, not a success.
    EXPECT_EQ(s.Run("FILEUNPACK('" + s.Path("goods.txt") + "', '" + s.Path("bad.out") + "')"), "11:Ложь");
    const std::string packed = testsupport::ReadFileBytes(s.Path("goods.zip"));
    // Half of a valid file starts correctly and runs out midway, so the failure shows only during
    // unpacking.
    testsupport::WriteFileBytes(s.Path("cut.zip"), packed.substr(0, packed.size() / 2));
    EXPECT_EQ(s.Run("FILEUNPACK('" + s.Path("cut.zip") + "')"), "11:Ложь");
    EXPECT_EQ(s.Run("FILEPACK('" + s.Path("absent.txt") + "')"), "11:Ложь");
    EXPECT_FALSE(testsupport::ReadFileBytes(s.Path("absent.zip")).size());
}

TEST(FileBuiltins, LogLinesCarryTheLocalTime)
{
    FileScript s;
    const std::string log = s.Path("job.log");
    EXPECT_EQ(s.Run("FILEWRITELOG('" + log + "', 'начало')"), "11:Истина");
    // FALSE leaves out the time, so the second line holds nothing but the number as text.
    EXPECT_EQ(s.Run("FILEWRITELOG('" + log + "', 12.5, FALSE)"), "11:Истина");
    const std::string lines = testsupport::ReadFileBytes(log);
    std::string out;
    // The pattern has to match the whole file, so an extra line or a missing line end fails. It
    // checks the form of the time, not its value.
    testsupport::WriteFileBytes(s.Path("log.py"), "# -*- coding: cp1251 -*-\nimport re,sys\n"
                                                  "b=open(sys.argv[1],'rb').read().decode('cp1251')\n"
                                                  "print(bool(re.fullmatch(r'\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:"
                                                  "\\d\\d начало\\r\\n12\\.50000000\\r\\n', b)))\n");
    ASSERT_EQ(testsupport::RunCommand(testsupport::PythonInterpreter() + " " + s.Path("log.py") + " " + log, &out), 0);
    EXPECT_EQ(out, "True\n") << lines;
    EXPECT_EQ(s.Run("FILEWRITELOG('" + s.Path("no/such/dir.log") + "', 'x')"), "11:Ложь");
    EXPECT_EQ(LastCode(s.ev), "W000");
}

TEST(FileBuiltins, ProgramsStartWithoutAShell)
{
    FileScript s;
    // The parameters are words for the program: no shell expands $HOME.
    EXPECT_EQ(s.Run("SHELLEXECUTE('/bin/sh', '-c \"echo $0 > out.txt\" \"$HOME\"', '" + s.dir + "', '', 2)"),
              "11:Истина");
    // The started sh sees $HOME as its $0 and prints it as it is; a shell in between would have
    // put the home directory there. The file is read at once, so this call must have waited for
    // the program.
    EXPECT_EQ(testsupport::ReadFileBytes(s.Path("out.txt")), "$HOME\n");
    EXPECT_EQ(s.Run("SHELLEXECUTE('" + s.Path("none") + "')"), "11:Ложь");
    // The program exists, so it is the action 'print' that is refused.
    EXPECT_EQ(s.Run("SHELLEXECUTE('/bin/true', '', '', 'print')"), "11:Ложь");
    EXPECT_EQ(s.Run("SHELLEXECUTE('true')"), "11:Истина");  // found on PATH, not waited for
}

// The hook is a plain function, so the request it was given is kept here for the test; each call
// overwrites the last one.
CScriptFileDialogRequest g_asked;

bool ChooseTwo(CScriptFileDialogRequest& request)
{
    g_asked = request;
    request.chosen = {"/data/a.txt", "/data/b.txt"};
    return true;
}

// Returning false stands for a dialog closed without a choice.
bool Cancel(CScriptFileDialogRequest& request)
{
    g_asked = request;
    return false;
}

TEST(FileBuiltins, FileSelectionGoesThroughTheInstalledDialog)
{
    FileScript s;
    EXPECT_EQ(s.Run("FILESELECT(TRUE, 'Текст|*.txt', 8, 'txt', 'start.txt')"), "30:start.txt");
    EXPECT_EQ(LastCode(s.ev), "W000");  // no dialog in this program
    SetScriptFileDialog(ChooseTwo);
    // The 512 in the flags lets several files through, joined by ';'. Without it, below, the same
    // dialog yields only its first file.
    EXPECT_EQ(s.Run("FILESELECT(TRUE, 'Текст|*.txt', 8 + 512)"), "30:/data/a.txt;/data/b.txt");
    EXPECT_EQ(std::string(g_asked.filter.GetText()), "Текст|*.txt");
    EXPECT_EQ(g_asked.flags, 520u);
    EXPECT_EQ(s.Run("FILESELECT(FALSE, '*.*')"), "30:/data/a.txt");
    SetScriptFileDialog(Cancel);
    // On cancel the caller's default name comes back, or an empty text if none was given.
    EXPECT_EQ(s.Run("FILESELECT(FALSE, '*.*', 8, 'txt', 'keep.txt')"), "30:keep.txt");
    EXPECT_EQ(s.Run("FILESELECT(FALSE, '*.*')"), "30:");
    // FILEOPEN's flag 2: the name is the dialog's filter.
    SetScriptFileDialog(ChooseTwo);
    testsupport::WriteFileBytes(s.Path("x"), "1");
    EXPECT_EQ(s.Run("FILEOPEN('Все|*.*', 2)"), "3:-1");  // /data/a.txt does not exist
    EXPECT_EQ(std::string(g_asked.filter.GetText()), "Все|*.*");
    EXPECT_TRUE(g_asked.open);
    // The hook outlives this test. Left in place it would answer later tests, and the check at the
    // top that no dialog is installed would fail on a repeated run.
    SetScriptFileDialog(nullptr);
}

}  // namespace
