// The dBASE built-ins through scripts: tables the scripts write are read
// back by Python's dbfread, tables Python's dbf module wrote are read by
// the scripts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "interp_helpers.h"
#include "python_reader.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

// Runs the table built-ins in scripts and checks the resulting files from the other side: tables
// made by scripts are read back by Python, and a table made by Python is walked, searched and
// changed by scripts. Each test owns one evaluator and one temporary directory, so script
// variables, bound fields, open table numbers and the current record carry over from one Run to
// the next, and the statements of a test depend on their order. Results compare as type number,
// colon and value, such as 3:0 for an integer. Tables are closed before Python reads them.
struct DbfScript {
    std::string dir = testsupport::TempDir();
    CEvaluate ev;

    std::string Run(const std::string& text) { return Eval(ev, text.c_str()); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
};

// Strict decoding makes a byte that is not valid cp1251 raise an error, which ends the script with
// a failure instead of a replaced character. Deleted records are shown by their first field only.
constexpr const char* kReadBack = "import dbfread\n"
                                  "t = dbfread.DBF(sys.argv[2], encoding='cp1251', char_decode_errors='strict')\n"
                                  "print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])\n"
                                  "for r in t: print(list(r.values()))\n"
                                  "print('deleted', [list(r.values())[0] for r in t.deleted])\n";

std::string ReadBack(const DbfScript& s, const std::string& file)
{
    const std::string code = std::string(kReadBack);
    std::string out;
    const std::string script = s.Path("read_dbf.py");
    // The script prints in cp1251 so that its output compares byte for byte with the Cyrillic
    // literals of these tests.
    testsupport::WriteFileBytes(
        script, "# -*- coding: cp1251 -*-\nimport sys\nsys.stdout.reconfigure(encoding='cp1251')\n" + code);
    // The x fills argv[1], because the reading code takes the table from argv[2]. Python's error
    // text is merged into the output, so a failure shows its traceback.
    EXPECT_EQ(testsupport::RunCommand(testsupport::PythonInterpreter() + " " + script + " x " + file + " 2>&1", &out),
              0)
        << out;
    return out;
}

TEST(DbfBuiltins, WrittenTablesAreReadByDbfread)
{
    DbfScript s;
    const std::string file = s.Path("goods.dbf");
    ASSERT_EQ(s.Run("t = TABLECREATE('" + file +
                    "', 'NAME C(12), PRICE N(10,2), QTY I, D1 D, OK L, NOTE M, BARCODE N(13), TOTAL N(15,0)'); t"),
              "3:0");
    EXPECT_EQ(s.Run("TABLEBIND(t, 'name price qty d1 ok note barcode total')"), "11:Истина");
    EXPECT_EQ(s.Run("NAME = 'Хлеб ржаной'; PRICE = 12.5; QTY = 12.5; D1 = {05.03.2024}; OK = TRUE; NOTE = 'из печи';"
                    " BARCODE = VAL64('4600000000017'); TOTAL = 123456789012345.0; TABLEAPPEND(t)"),
              "11:Истина");
    EXPECT_EQ(s.Run("NAME = 'Молоко'; PRICE = 1.25; QTY = -3; D1 = {}; OK = FALSE; NOTE = ''; BARCODE = 7;"
                    " TOTAL = 0; TABLEAPPEND(t)"),
              "11:Истина");
    // A list of its own, without the bound one.
    EXPECT_EQ(s.Run("NAME = 'Соль'; TABLEAPPEND(t, 'NAME')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLERECCOUNT(t)"), "3:3");
    EXPECT_EQ(s.Run("TABLECLOSE(t)"), "11:Истина");
    // In the last row only NAME is filled, although the variables PRICE, QTY and the others still
    // hold the values of the second append: a list passed to the call replaces the bound one. The
    // empty date and the empty note both come back as None.
    EXPECT_EQ(
        ReadBack(s, file),
        "[('NAME', 'C', 12, 0), ('PRICE', 'N', 10, 2), ('QTY', 'N', 10, 0), ('D1', 'D', 8, 0), ('OK', 'L', 1, 0), "
        "('NOTE', 'M', 10, 0), ('BARCODE', 'N', 13, 0), ('TOTAL', 'N', 15, 0)]\n"
        "['Хлеб ржаной', 12.5, 12, datetime.date(2024, 3, 5), True, 'из печи', 4600000000017, "
        "123456789012345]\n"
        "['Молоко', 1.25, -3, None, False, None, 7, 0]\n"
        "['Соль', None, None, None, None, None, None, None]\n"
        "deleted []\n");
    // Read back by the scripts: wide N fields stay whole through 64 bits.
    ASSERT_EQ(s.Run("t = TABLEOPEN('" + file + "'); t"), "3:0");
    EXPECT_EQ(s.Run("TABLEGOTOP(t) AND TABLELOADRECORD(t)"), "11:Истина");
    EXPECT_EQ(Var(s.ev, "BARCODE"), "20:4600000000017");
    EXPECT_EQ(Var(s.ev, "TOTAL"), "20:123456789012345");
    EXPECT_EQ(Var(s.ev, "QTY"), "3:12");
    EXPECT_EQ(Var(s.ev, "PRICE"), "5:12.50000000");
    // The 11 characters of the name come back padded to the field width of 12, while the memo
    // below keeps its own length.
    EXPECT_EQ(Var(s.ev, "NAME"), "30:Хлеб ржаной ");
    EXPECT_EQ(Var(s.ev, "NOTE"), "30:из печи");
    EXPECT_EQ(Var(s.ev, "OK"), "11:Истина");
    EXPECT_EQ(s.Run("DTOC(TABLEFIELD(t, 'D1'))"), "30:05.03.2024");
    // Field numbers count from zero: NAME is 0, so BARCODE is 6.
    EXPECT_EQ(s.Run("TABLEFIELD(t, 6)"), "20:4600000000017");
    EXPECT_EQ(s.Run("TABLEFIELD(t, 'NOPE')"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLESKIP(t)"), "11:Истина");
    // Names are matched without regard to case or outer spaces. The value type follows the number,
    // not the column: the same field gave a 64-bit value for the first record and gives a plain
    // integer for 7.
    EXPECT_EQ(s.Run("TABLEFIELD(t, ' barcode ')"), "3:7");
    EXPECT_EQ(s.Run("TABLEDROP(t)"), "11:Истина");
    // Dropping must remove the memo file along with the table, so the check covers both names.
    EXPECT_EQ(s.Run("FILEEXISTS('" + file + "') OR FILEEXISTS('" + s.Path("goods.dbt") + "')"), "11:Ложь");
}

TEST(DbfBuiltins, TablesWrittenByPythonAreMovedThrough)
{
    DbfScript s;
    // Record i gets code i, price i * 1.5 and the date i January 2024; 'Кофе' stands twice, as
    // records 2 and 4, for the repeated search.
    RunPython(s.dir, "import dbf\n"
                     "t = dbf.Table('in.dbf', 'NAME C(10); CODE N(5,0); PRICE N(8,2); SEEN D', codepage='cp1251',"
                     " dbf_type='db3')\n"
                     "t.open(dbf.READ_WRITE)\n"
                     "for i, n in enumerate(['Чай', 'Кофе', 'Сахар', 'Кофе']):\n"
                     "    t.append((n, i + 1, (i + 1) * 1.5, dbf.Date(2024, 1, i + 1)))\n"
                     "t.close()\n");
    const std::string file = s.Path("in.dbf");
    ASSERT_EQ(s.Run("t = TABLEOPEN('" + file + "'); TABLEBIND(t, 'NAME, CODE')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLERECCOUNT(t)"), "3:4");
    EXPECT_EQ(s.Run("TABLEGOTOP(t)"), "11:Истина");
    EXPECT_EQ(Var(s.ev, "NAME"), "30:Чай       ");
    EXPECT_EQ(s.Run("TABLESKIP(t, 2)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLERECNO(t)"), "3:3");
    EXPECT_EQ(Var(s.ev, "CODE"), "3:3");
    EXPECT_EQ(s.Run("TABLEEOF(t)"), "11:Ложь");
    // Past the last record: stays on it, true, and at the end.
    EXPECT_EQ(s.Run("TABLESKIP(t, 5)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLERECNO(t)"), "3:4");
    EXPECT_EQ(s.Run("TABLEEOF(t)"), "11:Истина");
    // A move back beyond the start stops at the first record: 4 - 10 gives 1.
    EXPECT_EQ(s.Run("TABLESKIP(t, -10) AND TABLERECNO(t) == 1"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEGOBOTTOM(t)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEGOTO(t, 2)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEFIELD(t, 'PRICE')"), "5:3.00000000");
    EXPECT_EQ(s.Run("TABLEGOTO(t, 9)"), "11:Ложь");
    // Search in record order, then the next match.
    EXPECT_EQ(s.Run("TABLEFIND(t, \"ALLTRIM(NAME) == 'Кофе'\")"), "11:Истина");
    EXPECT_EQ(s.Run("TABLERECNO(t)"), "3:2");
    EXPECT_EQ(s.Run("TABLEFINDCONTINUE(t)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLERECNO(t)"), "3:4");
    EXPECT_EQ(s.Run("TABLEFINDCONTINUE(t)"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLEFIND(t, 'CODE > 10')"), "11:Ложь");
    // Replace and update rewrite the current record.
    EXPECT_EQ(s.Run("TABLEGOTO(t, 1) AND TABLEREPLACE(t, 'PRICE', 99.99)"), "11:Истина");
    // The update writes the bound fields NAME and CODE. Going to record 1 had loaded CODE with 1,
    // so that value goes back unchanged, and PRICE, which is not bound, keeps the 99.99 just
    // written.
    EXPECT_EQ(s.Run("NAME = 'Какао'; TABLEUPDATE(t)"), "11:Истина");
    // Deletion: the current record, by number, by expression.
    EXPECT_EQ(s.Run("TABLEDELETE(t, 9)"), "11:Ложь");
    // An expression that matches no record still succeeds, unlike a record number that does not
    // exist.
    EXPECT_EQ(s.Run("TABLEDELETE(t, 'CODE == 100')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEDELETE(t, \"ALLTRIM(NAME) == 'Сахар'\")"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEDELETE(t, 4)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLECLOSE(t)"), "11:Истина");
    const std::string rows = ReadBack(s, file);
    // The field list on the first line is cut off. Deleted records are only marked: they stay in
    // the file and are listed apart, in record order.
    EXPECT_EQ(rows.substr(rows.find('\n') + 1), "['Какао', 1, 99.99, datetime.date(2024, 1, 1)]\n"
                                                "['Кофе', 2, 3.0, datetime.date(2024, 1, 2)]\n"
                                                "deleted ['Сахар', 'Кофе']\n");
}

TEST(DbfBuiltins, SlotsMissingTablesAndBadStructures)
{
    DbfScript s;
    // The process id keeps the name apart from that of another test process running at the same
    // time.
    ASSERT_EQ(s.Run("a = TABLECREATE('%temp%/i29_a_" + std::to_string(getpid()) + ".dbf', 'X L'); a"), "3:0");
    ASSERT_EQ(s.Run("b = TABLECREATE('" + s.Path("b.dbf") + "', 'Y N(3)'); b"), "3:1");
    EXPECT_EQ(s.Run("TABLECLOSE(a, TRUE)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEOPEN('" + s.Path("b.dbf") + "')"), "3:0");  // the freed slot
    // With the third argument 1 an existing file is refused, not overwritten.
    EXPECT_EQ(s.Run("TABLECREATE('" + s.Path("b.dbf") + "', 'Y N(3)', 1)"), "3:-103");
    EXPECT_EQ(s.Run("TABLECREATE('" + s.Path("c.dbf") + "', 'Y Q')"), "3:-106");
    EXPECT_EQ(s.Run("TABLECREATE('" + s.Path("c.dbf") + "', 'Y C(300)')"), "3:-106");
    EXPECT_EQ(s.Run("TABLECREATE('" + s.Path("c.dbf") + "', 'Y N(10')"), "3:-1");
    EXPECT_EQ(s.Run("TABLEOPEN('" + s.Path("none.dbf") + "')"), "3:-104");
    testsupport::WriteFileBytes(s.Path("junk.dbf"), "not a table at all, just text");
    EXPECT_EQ(s.Run("TABLEOPEN('" + s.Path("junk.dbf") + "')"), "3:-108");
    // Table 1 is still b.dbf from the create above, although slot 0 now has the same file open
    // too. The value 12.5 is stored in N(3) as 12.
    EXPECT_EQ(s.Run("Y = 12.5; TABLEAPPEND(1, 'Y')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEGOTOP(1)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEFIELD(1, 'Y')"), "3:12");
    EXPECT_EQ(s.Run("Y = 1234; TABLEAPPEND(1, 'Y')"), "11:Ложь");  // does not fit N(3): not appended
    EXPECT_EQ(s.Run("TABLEAPPEND(1)"), "11:Истина");               // no list: nothing written
    EXPECT_EQ(s.Run("TABLERECCOUNT(1)"), "3:1");
    // A missing table.
    EXPECT_EQ(s.Run("TABLESKIP(7)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEGOTOP(7)"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLEEOF(7)"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLERECCOUNT(7)"), "3:0");
    // A missing table gives the integer -1, while a missing record in an open table gives false.
    EXPECT_EQ(s.Run("TABLEGOTO(7, 1)"), "3:-1");
    EXPECT_EQ(LastCode(s.ev), "W003");
    // The message names the function in Russian even though the script called it by its English
    // name.
    EXPECT_EQ(std::string(s.ev.GetErrorLog()->GetAt(LogCount(s.ev) - 1)->source.GetText()),
              "Указан неверный номер таблицы в функции ТАБЛИЦАПЕРЕЙТИ().");
    EXPECT_EQ(s.Run("TABLEFIND(7, 'X')"), "11:Ложь");
    // Each call lacks an argument or has one of the wrong type, such as a number for a file name
    // or a search expression.
    ExpectE003(std::initializer_list<const char*>{"TABLECREATE('a.dbf')", "TABLECREATE(1, 'X L')", "TABLEFIND(0, 5)",
                                                  "TABLEGOTO(0)", "TABLEREPLACE(0, 1)"});
}

}  // namespace
