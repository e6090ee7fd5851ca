// LOADDATA on the PostgreSQL test cluster: description and data files in
// UTF-16 and UTF-8 with byte-order marks and in code page 1251, written by
// Python; rows inserted, loaded again, kept whole when an object fails, and
// posted documents left alone.
#include <string>

#include <gtest/gtest.h>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "python_reader.h"
#include "script/evaluate.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using testsupport::Rows;

namespace {

// ТОВАР rows are found again by the condition the _СИНХРОНИЗАЦИЯ expression builds: for КОД A1 it
// is code = 'A1'. СТРОКИ rows belong to their goods: owner takes the parent's code, and line,
// marked ИДЕНТИФИКАТОР, tells the child rows of one owner apart. НАКЛАДНАЯ is matched by num and
// stands in accountlist under НКЛ. БЕЗКЛЮЧА has no such expression, which the last test needs for
// its error.
const char kDescription[] =
    "<TAVROEXCHANGE ВЕРСИЯ='1.0'>"
    "<ТОВАР ОБЪЕКТ='СПРАВОЧНИК' ИМЯТАБЛИЦЫ='xgoods' ДЕЙСТВИЕ='ЗАПИСАНО = ЗАПИСАНО + КОД + \";\"'>"
    "<_СИНХРОНИЗАЦИЯ>\"code = '\" + КОД + \"'\"</_СИНХРОНИЗАЦИЯ>"
    "<КОД ИМЯПОЛЯ='code'/><НАЗВАНИЕ ИМЯПОЛЯ='name'/><ЦЕНА ИМЯПОЛЯ='price'/>"
    "<ДАТА ИМЯПОЛЯ='d'/><ВИД ИМЯПОЛЯ='kind' ЗНАЧЕНИЕПОУМОЛЧАНИЮ=' шт '/>"
    "<СТРОКИ ОБЪЕКТ='ПОДЧИНЕННАЯТАБЛИЦА' ИМЯТАБЛИЦЫ='xlines'>"
    "<ВЛАДЕЛЕЦ ИМЯПОЛЯ='owner' ИДЕНТИФИКАТОРВЛАДЕЛЬЦА='code'/>"
    "<НОМЕР ИМЯПОЛЯ='line' ИДЕНТИФИКАТОР='1'/><КОЛ ИМЯПОЛЯ='qty'/>"
    "</СТРОКИ></ТОВАР>"
    "<НАКЛАДНАЯ ОБЪЕКТ='ДОКУМЕНТ' КОДОБЪЕКТА='НКЛ' ИМЯТАБЛИЦЫ='xdocs' СИНХРОНИЗАЦИЯ='\"num = \" + НОМ'>"
    "<НОМ ИМЯПОЛЯ='num'/><СУММА ИМЯПОЛЯ='total'/></НАКЛАДНАЯ>"
    "<БЕЗКЛЮЧА ОБЪЕКТ='ТАБЛИЦА' ИМЯТАБЛИЦЫ='xdocs'><НОМ ИМЯПОЛЯ='num'/></БЕЗКЛЮЧА>"
    "</TAVROEXCHANGE>";

// Texts go in unescaped: an apostrophe is fine in element text, but < or & would break the XML.
std::string Goods(const char* code, const char* name, const char* lines)
{
    return std::string("<ТОВАР><КОД>") + code + "</КОД><НАЗВАНИЕ>" + name +
           "</НАЗВАНИЕ><ЦЕНА>2.5</ЦЕНА><ДАТА>1945-05-09T10:20:30</ДАТА>" + lines + "</ТОВАР>";
}

// The quantity is passed as text so that a test can send one too large for numeric(6,2), whose
// limit is 9999.99.
std::string Line(int number, const char* qty)
{
    return "<СТРОКИ><НОМЕР>" + std::to_string(number) + "</НОМЕР><КОЛ>" + qty + "</КОЛ></СТРОКИ>";
}

class LoadDataOnPostgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<testsupport::OdbcSession>(testsupport::PgConnect());
        ASSERT_TRUE(session->connected()) << session->error();
        // Dropping the tables restarts their serial counters, so the identity values compared
        // below begin at 1. accountlist is only emptied, so it must exist already.
        const auto r = session->Run(
            "DROP TABLE IF EXISTS xgoods, xlines, xdocs; DELETE FROM accountlist;"
            "CREATE TABLE xgoods (identity_column serial, code varchar(10), name varchar(8), price numeric(10,2),"
            " d timestamp, kind varchar(5));"
            "CREATE TABLE xlines (identity_column serial, owner varchar(10), line int, qty numeric(6,2));"
            "CREATE TABLE xdocs (identity_column serial, num int, total numeric(10,2));");
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
        ev.m_database = &db;
        folder = testsupport::TempDir();
        // The description as UTF-16 big-endian with its byte-order mark.
        Write("desc.xml", kDescription, "utf-16-be", true);
    }

    // Python writes the text (code page 1251 here) in the encoding, with a
    // byte-order mark or with a declaration of code page 1251.
    void Write(const std::string& name, const std::string& text, const char* encoding, bool bom)
    {
        testsupport::WriteFileBytes(folder + "/" + name + ".src", text);
        // Python's utf-16-le and utf-16-be codecs write no mark themselves, hence the table of
        // marks. An encoding outside it, such as cp1251, gets an empty mark. With bom false the
        // text is declared as windows-1251 whatever the encoding, so false goes only with cp1251.
        RunPython(folder, std::string("t = open('") + name + ".src', encoding='cp1251').read()\n" +
                              "bom = {'utf-8': b'\\xef\\xbb\\xbf', 'utf-16-le': b'\\xff\\xfe', "
                              "'utf-16-be': b'\\xfe\\xff'}.get('" +
                              encoding + "', b'')\n" +
                              (bom ? "" : "t = '<?xml version=\"1.0\" encoding=\"windows-1251\"?>' + t\n") + "open('" +
                              name + "', 'wb').write((bom if " + (bom ? "True" : "False") + " else b'') + t.encode('" +
                              encoding + "'))\n");
    }

    // Replaces data.xml at each call but keeps the desc.xml from SetUp, so the loads of one test
    // share one description.
    std::string Load(const std::string& data, const char* encoding = "utf-8", bool bom = true)
    {
        Write("data.xml", "<TAVROEXCHANGE ВЕРСИЯ='1.0'>" + data + "</TAVROEXCHANGE>", encoding, bom);
        return Eval(ev, ("LOADDATA('" + folder + "/desc.xml', '" + folder + "/data.xml')").c_str());
    }

    Rows Query(const char* sql) { return session->Run(sql).rows; }

    std::unique_ptr<testsupport::OdbcSession> session;
    CDatabase db;
    // Points to db through m_database. Declared after it, the evaluator is destroyed first, while
    // db still exists.
    CEvaluate ev;
    std::string folder;
};

TEST_F(LoadDataOnPostgres, InsertsObjectsWithChildRowsAndLoadsThemAgain)
{
    // The ДЕЙСТВИЕ script appends to this variable, so it starts as empty text: "A1;" after the
    // first object, "A1;A2;" after the second.
    ev.Execute("ЗАПИСАНО = ''");
    ASSERT_EQ(Load(Goods("A1", " Хлеб 'белый' ", (Line(1, "5") + Line(2, "6.5")).c_str()) + Goods("A2", "Соль", "")),
              "11:Истина")
        << LastText(ev);
    // Texts trimmed and cut to the column, the date with its four-digit
    // year, the default upper-cased and trimmed.
    EXPECT_EQ(Query("SELECT identity_column, code, name, price, d, kind FROM xgoods ORDER BY code"),
              (Rows{{"1", "A1", "Хлеб 'бе", "2.50", "1945-05-09 10:20:30", "ШТ"},
                    {"2", "A2", "Соль", "2.50", "1945-05-09 10:20:30", "ШТ"}}));
    EXPECT_EQ(Query("SELECT owner, line, qty FROM xlines ORDER BY line"),
              (Rows{{"A1", "1", "5.00"}, {"A1", "2", "6.50"}}));
    EXPECT_EQ(Var(ev, "ЗАПИСАНО"), "30:A1;A2;");
    EXPECT_EQ(Var(ev, "ЦЕНА"), "5:2.50000000");  // typed by the column

    // Again, in code page 1251: the rows are deleted and inserted anew.
    ASSERT_EQ(Load(Goods("A1", "Батон", Line(2, "7").c_str()), "cp1251", false), "11:Истина") << LastText(ev);
    // An update would have kept identity 1. A1 was inserted anew and took 3, the next serial
    // value, while A2, absent from this data, stays as it was.
    EXPECT_EQ(Query("SELECT identity_column, name FROM xgoods ORDER BY code"), (Rows{{"3", "Батон"}, {"2", "Соль"}}));
    EXPECT_EQ(Query("SELECT owner, line, qty FROM xlines ORDER BY line"),
              (Rows{{"A1", "1", "5.00"}, {"A1", "2", "7.00"}}));
}

// An object that fails after its old row was deleted keeps that row and
// its child rows: the object's statements roll back together. Objects
// before it in the file stay written.
TEST_F(LoadDataOnPostgres, FailedObjectLosesNothing)
{
    ASSERT_EQ(Load(Goods("A1", "Хлеб", Line(1, "5").c_str())), "11:Истина") << LastText(ev);
    // A2 loads, A1 fails at its child row because 123456789 does not fit numeric(6,2), and A3
    // after it is not written.
    EXPECT_EQ(
        Load(Goods("A2", "Соль", "") + Goods("A1", "Батон", Line(1, "123456789").c_str()) + Goods("A3", "Мука", ""),
             "utf-16-le", true),
        "11:Ложь");
    EXPECT_EQ(LastCode(ev), "E016");
    EXPECT_NE(LastText(ev).find("numeric field overflow"), std::string::npos) << LastText(ev);
    EXPECT_NE(LastText(ev).find("INSERT INTO XLINES"), std::string::npos) << LastText(ev);
    EXPECT_NE(LastText(ev).find(" Тэг ТОВАР'"), std::string::npos) << LastText(ev);
    // Identity 1 shows that the old A1 row came back by rollback and was not inserted again.
    EXPECT_EQ(Query("SELECT identity_column, code, name FROM xgoods ORDER BY code"),
              (Rows{{"1", "A1", "Хлеб"}, {"2", "A2", "Соль"}}));
    EXPECT_EQ(Query("SELECT owner, line, qty FROM xlines"), (Rows{{"A1", "1", "5.00"}}));
}

TEST_F(LoadDataOnPostgres, PostedDocumentIsLeftAloneAndErrorsAreReported)
{
    const std::string doc = "<НАКЛАДНАЯ><НОМ>7</НОМ><СУММА>10</СУММА></НАКЛАДНАЯ>";
    ASSERT_EQ(Load(doc), "11:Истина") << LastText(ev);
    // ic 1 is the identity of the xdocs row just loaded, the first in a fresh table. With code НКЛ
    // and transacted 1 it marks that document as posted.
    ASSERT_TRUE(session->Run("INSERT INTO accountlist (code, ic, transacted) VALUES ('НКЛ', 1, 1)").ok);
    // Skipping a posted document counts as success, so only the total, still 10.00 and not 99,
    // shows that nothing was written.
    ASSERT_EQ(Load("<НАКЛАДНАЯ><НОМ>7</НОМ><СУММА>99</СУММА></НАКЛАДНАЯ>"), "11:Истина") << LastText(ev);
    EXPECT_EQ(Query("SELECT identity_column, total FROM xdocs"), (Rows{{"1", "10.00"}}));

    EXPECT_EQ(Load("<БЕЗКЛЮЧА><НОМ>1</НОМ></БЕЗКЛЮЧА>"), "11:Ложь");
    EXPECT_EQ(LastText(ev).rfind("Ошибка разбора XML 'Не указано выражение для идентификации объекта Тэг БЕЗКЛЮЧА'", 0),
              0u)
        << LastText(ev);
    // Only the description is missing here: data.xml remains from the load before.
    EXPECT_EQ(Eval(ev, ("LOADDATA('" + folder + "/нет.xml', '" + folder + "/data.xml')").c_str()), "11:Ложь");
    EXPECT_NE(LastText(ev).find("Ошибка чтения файла. Указанный файл '"), std::string::npos) << LastText(ev);
    ExpectE003(std::vector<const char*>{"LOADDATA('a')", "LOADDATA('a', 1)", "LOADDATA(' ', 'b')"});
}

}  // namespace
