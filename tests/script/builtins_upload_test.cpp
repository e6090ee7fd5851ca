// TABLEUPLOAD and UPLOAD on real files: CSV written by the test and by
// Python's csv module (code page 1251 and UTF-8), dBASE files written by
// Python's dbf module, a query on SQLite; the dBASE targets are read back
// by dbfread.
#include <gtest/gtest.h>

#include <string>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "python_reader.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

// One evaluator serves a whole test, so script variables such as t and c, and the tables and
// connections behind them, last from one Run to the next.
struct UploadScript {
    std::string dir = testsupport::TempDir();
    CEvaluate ev;

    std::string Run(const std::string& text) { return Eval(ev, text.c_str()); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // The records of a dBASE file as dbfread gives them, one per line.
    std::string Rows(const std::string& file) const
    {
        // Reading with an independent library checks the file itself, so a mistake shared by the
        // writing and reading code of the built-ins cannot hide. Each record prints its values in
        // field order, and an empty date or logical shows as None.
        return RunPython(dir, "import dbfread\n"
                              "for r in dbfread.DBF('" +
                                  file + "', encoding='cp1251'): print(list(r.values()))\n");
    }
};

TEST(UploadBuiltins, CsvIntoADbaseTable)
{
    UploadScript s;
    // Each line holds a special case: a separator inside quotes, an empty line, doubled quotes
    // with text after the closing one, two date forms, empty fields, and a short last line without
    // a line end. The line ends are mixed as well.
    ASSERT_TRUE(testsupport::WriteFileBytes(s.Path("in.csv"), "1;\"a;b\";x;05.03.2024\r\n"
                                                              "\r\n"
                                                              "2;\"say \"\"hi\"\"\" tail;Хлеб;2024-12-31\n"
                                                              "3;;;\r\n"
                                                              "4;last"));
    ASSERT_EQ(s.Run("t = TABLECREATE('" + s.Path("out.dbf") + "', 'N N(5), A C(10), B C(10), D D'); t"), "3:0");
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'CSV', '" + s.Path("in.csv") + "', ';')"), "11:Истина");
    // Four records from five lines: the empty one adds none.
    EXPECT_EQ(s.Run("TABLERECCOUNT(t)"), "3:4");
    // The conversion sees the field's name, number and text.
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'csvfile', '" + s.Path("in.csv") +
                    "', ';', \"IIF(FieldNumber == 3, FieldName + ЗначениеПоля, FieldValue)\")"),
              "11:Истина");
    // The table is closed before another process reads the file.
    EXPECT_EQ(s.Run("TABLECLOSE(t)"), "11:Истина");
    // The first four records come from the plain upload and the next four from the one with a
    // conversion, which was appended. Fields are numbered from 1, so number 3 is B: 'x' becomes
    // 'Bx', and the empty field of record 3 becomes 'B'. The last line has no third field, so the
    // conversion is not applied there and B stays empty. The text ' tail' behind the closing quote
    // is dropped.
    EXPECT_EQ(s.Rows("out.dbf"), "[1, 'a;b', 'x', datetime.date(2024, 3, 5)]\n"
                                 "[2, 'say \"hi\"', 'Хлеб', datetime.date(2024, 12, 31)]\n"
                                 "[3, '', '', None]\n"
                                 "[4, 'last', '', None]\n"
                                 "[1, 'a;b', 'Bx', datetime.date(2024, 3, 5)]\n"
                                 "[2, 'say \"hi\"', 'BХлеб', datetime.date(2024, 12, 31)]\n"
                                 "[3, '', 'B', None]\n"
                                 "[4, 'last', '', None]\n");
    // A missing file or table, and an unknown type, are failures.
    EXPECT_EQ(s.Run("t = TABLEOPEN('" + s.Path("out.dbf") + "'); TABLEUPLOAD(t, 'csv', '" + s.Path("none.csv") + "')"),
              "11:Ложь");
    EXPECT_EQ(s.Run("TABLEUPLOAD(9, 'csv', '" + s.Path("in.csv") + "')"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'txt', '" + s.Path("in.csv") + "')"), "11:Ложь");
    // Still the eight records from before: the failed calls added nothing.
    EXPECT_EQ(s.Run("TABLERECCOUNT(t)"), "3:8");
}

TEST(UploadBuiltins, DbfAndQueryIntoADbaseTable)
{
    UploadScript s;
    // The source differs from the target on purpose: its fields are in another order, SKIPPED has
    // no counterpart, and the target's EXTRA has no source. Only matching by name gives the
    // expected rows. The code 4600000000017 does not fit in 32 bits.
    RunPython(s.dir, "import dbf\n"
                     "t = dbf.Table('src.dbf', 'NAME C(8); SKIPPED C(3); CODE N(13,0); SEEN D; OK L',"
                     " codepage='cp1251', dbf_type='db3')\n"
                     "t.open(dbf.READ_WRITE)\n"
                     "t.append(('Сыр', 'zz', 4600000000017, dbf.Date(2023, 7, 1), True))\n"
                     "t.append(('Мёд', 'zz', 5, None, False))\n"
                     "t.close()\n");
    ASSERT_EQ(
        s.Run("t = TABLECREATE('" + s.Path("out.dbf") + "', 'OK L, CODE N(13), NAME C(6), SEEN D, EXTRA C(2)'); t"),
        "3:0");
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'DBF', '" + s.Path("src.dbf") + "')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'dbf', '" + s.Path("none.dbf") + "')"), "11:Ложь");
    // A query on a named connection (SQLite).
    const std::string db = testsupport::SqliteConnect(s.Path("q.sqlite"));
    {
        // The session that fills the database ends with this block, before the script opens its
        // own connection to the same file.
        testsupport::OdbcSession raw(db);
        ASSERT_TRUE(raw.connected()) << raw.error();
        ASSERT_TRUE(raw.Run("CREATE TABLE q (name varchar(10), code integer, seen varchar(10), ok integer)").ok);
        ASSERT_TRUE(raw.Run("INSERT INTO q VALUES ('Соль', 77, '2020-02-29', 1)").ok);
    }
    // The id is kept in c for the two queries below; only its sign is checked, since a failure
    // would be negative.
    ASSERT_EQ(s.Run("c = ADDCONNECTION('" + db + "'); c >= 0"), "11:Истина") << LastText(s.ev);
    // The column ok is left out of the query, so the field OK stays empty in that record. The date
    // arrives as text, and the lower-case column names find the upper-case fields.
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'sql', 'SELECT name, code, seen FROM q', c)"), "11:Истина") << LastText(s.ev);
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'sql', 'SELECT nothing FROM nowhere', c)"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLECLOSE(t)"), "11:Истина");
    // One record for each source row that was read; the missing file and the bad query left no
    // trace.
    EXPECT_EQ(s.Rows("out.dbf"), "[True, 4600000000017, 'Сыр', datetime.date(2023, 7, 1), '']\n"
                                 "[False, 5, 'Мёд', None, '']\n"
                                 "[None, 77, 'Соль', datetime.date(2020, 2, 29), '']\n");
}

TEST(UploadBuiltins, CsvIntoAContext)
{
    UploadScript s;
    // Written by Python's csv module: quotes, separators and CP1251 text.
    RunPython(s.dir, "import csv\n"
                     "with open('items.csv', 'w', newline='', encoding='cp1251') as f:\n"
                     "    w = csv.writer(f)\n"
                     "    w.writerow(['Чай \"Цейлон\"', 12, '1.5', 'Да', '05.03.2024', 'c8', 'extra'])\n"
                     "    w.writerow(['a,b', -3, '2,25', 'нет', '', '', ''])\n");
    // The context has six fields and the file seven columns, so the surplus 'extra' has no place
    // to go and must not disturb the row.
    ASSERT_EQ(s.Run("ADDCONTEXT('local: name char(20), qty int, price numeric(10,2), ok bit, d datetime, "
                    "raw binary', 'Items')"),
              "11:Истина");
    EXPECT_EQ(s.Run("UPLOAD('Items', 'CSV', '" + s.Path("items.csv") + "', ',')"), "11:Истина");
    EXPECT_EQ(s.Run("RECCOUNT('Items')"), "3:2");
    // The upload's final position is not relied on: the test moves to the first record itself.
    EXPECT_EQ(s.Run("GOTOP('Items')"), "11:Истина");
    // 'Да' is read as true, and 'c8' as hexadecimal digits for the single byte 0xC8, which is yA==
    // in Base64.
    EXPECT_EQ(s.Run("Items.name + '|' + STR(Items.qty) + '|' + IIF(Items.ok, 'T', 'F') + '|' + TRANSLATE(Items.raw,"
                    " 'ANSI', 'BASE64')"),
              "30:Чай \"Цейлон\"|12|T|yA==");
    EXPECT_EQ(s.Run("Items.price"), "5:1.50000000");
    EXPECT_EQ(s.Run("DTOC(Items.d)"), "30:05.03.2024");
    EXPECT_EQ(s.Run("SKIP(1, 'Items')"), "11:Истина");
    // This row writes its price with a comma, '2,25', and the row before with a point, '1.5'; both
    // are read as decimals.
    EXPECT_EQ(s.Run("Items.name + '|' + STR(Items.price, 5, 2) + '|' + IIF(Items.ok, 'T', 'F')"), "30:a,b|2.25|F");
    // A conversion of every field's text.
    EXPECT_EQ(s.Run("UPLOAD('Items', 'csv', '" + s.Path("items.csv") + "', ',', \"FieldValue + 'x'\")"), "11:Истина");
    // Uploading adds to the records already there: two from before and two new ones.
    EXPECT_EQ(s.Run("RECCOUNT('Items')"), "3:4");
    EXPECT_EQ(s.Run("GOBOTTOM('Items')"), "11:Истина");
    // The conversion put an x behind every text. The name shows it, but '-3x' still gives -3,
    // because the number ends where its digits do.
    EXPECT_EQ(s.Run("Items.name + '|' + STR(Items.qty)"), "30:a,bx|-3");
    EXPECT_EQ(s.Run("UPLOAD('Nope', 'csv', '" + s.Path("items.csv") + "')"), "11:Ложь");
    EXPECT_EQ(s.Run("UPLOAD('Items', 'csv', '" + s.Path("none.csv") + "')"), "11:Ложь");
    EXPECT_EQ(s.Run("UPLOAD('Items', 'xml', '" + s.Path("none.xml") + "')"), "11:Ложь");
    // The file exists, so the false comes from the type name alone.
    EXPECT_EQ(s.Run("UPLOAD('Items', 'text', '" + s.Path("items.csv") + "')"), "11:Ложь");
    // Arguments of the wrong type or too few of them are an E003, unlike the unknown names and
    // missing files above, which return false and let the script go on.
    ExpectE003(
        std::initializer_list<const char*>{"UPLOAD(1, 'csv', 'x')", "UPLOAD('a', 'csv')", "TABLEUPLOAD(1, 'csv')"});
}

}  // namespace
