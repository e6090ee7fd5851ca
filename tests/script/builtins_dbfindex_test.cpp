// NDX indexes through scripts: tables moved and searched in key order,
// indexes kept current by the scripts' writes, slots reused, and a closed
// index never ordering its table again. The index files are checked by the
// Python NDX reader of the core tests.
#include <gtest/gtest.h>

#include <string>

#include "core/ndx_reader_py.h"
#include "interp_helpers.h"
#include "python_reader.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

struct IndexScript {
    std::string dir = testsupport::TempDir();
    CEvaluate ev;

    std::string Run(const std::string& text) { return Eval(ev, text.c_str()); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // The table of goods: codes, names, prices and dates, two records
    // sharing the name 'Кофе'.
    void MakeGoods(const char* variable)
    {
        const std::string v = variable;
        ASSERT_EQ(
            Run(v + " = TABLECREATE('" + Path(v + ".dbf") + "', 'CODE N(13), NAME C(10), PRICE N(8,2), D1 D'); " + v),
            "3:" + std::to_string(v == "t" ? 0 : 1));
        ASSERT_EQ(Run("TABLEBIND(" + v + ", 'CODE NAME')"), "11:Истина");
        const char* rows[] = {"CODE = VAL64('4600000000017'); NAME = 'Чай'; PRICE = 3.5; D1 = {05.03.2024}",
                              "CODE = 17; NAME = 'Кофе'; PRICE = 9.25; D1 = {01.01.2024}",
                              "CODE = VAL64('4600000000000'); NAME = 'Сахар'; PRICE = 1.1; D1 = {31.12.2023}",
                              "CODE = 5; NAME = 'кофе'; PRICE = 7; D1 = {01.01.2024}"};
        for (const char* row : rows)
            ASSERT_EQ(Run(std::string(row) + "; TABLEAPPEND(" + v + ", 'CODE NAME PRICE D1')"), "11:Истина") << row;
    }
};
TEST(DbfIndexBuiltins, MovesSearchesAndUpkeepThroughIndexes)
{
    IndexScript s;
    s.MakeGoods("t");
    EXPECT_EQ(s.Run("byName = TABLECREATEINDEX(t, 'UPPER(NAME)', '" + s.Path("name.ndx") + "'); byName"), "3:0");
    EXPECT_EQ(s.Run("byCode = TABLECREATEINDEX(t, 'CODE', '" + s.Path("code.ndx") + "'); byCode"), "3:1");
    // Moves follow the current index (the last made); bound fields follow.
    EXPECT_EQ(s.Run("TABLEGOTOP(t)"), "11:Истина");
    EXPECT_EQ(Var(s.ev, "CODE"), "3:5");
    EXPECT_EQ(s.Run("TABLESKIP(t, 2)"), "11:Истина");
    EXPECT_EQ(Var(s.ev, "CODE"), "20:4600000000000");
    EXPECT_EQ(s.Run("TABLESKIP(t, 5)"), "11:Ложь");  // the index's end code
    EXPECT_EQ(Var(s.ev, "CODE"), "20:4600000000017");
    EXPECT_EQ(s.Run("TABLEGOBOTTOM(t) AND TABLERECNO(t) == 1"), "11:Истина");
    // Key searches: numbers, texts (a variable's value), dates.
    EXPECT_EQ(s.Run("TABLEFINDINDEX(t, \"VAL64('4600000000000')\")"), "11:Истина");
    EXPECT_EQ(s.Run("TABLERECNO(t)"), "3:3");
    EXPECT_EQ(s.Run("TABLEFINDINDEX(t, \"VAL64('4600000000001')\")"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLEFINDINDEX(t, '17') AND TABLERECNO(t) == 2"), "11:Истина");
    EXPECT_EQ(s.Run("wanted = 'КОФЕ'; TABLEFINDINDEX(t, 'wanted', byName)"), "11:Истина");
    EXPECT_EQ(Var(s.ev, "CODE"), "3:17");
    EXPECT_EQ(s.Run("TABLEFINDCONTINUE(t)"), "11:Истина");
    EXPECT_EQ(Var(s.ev, "CODE"), "3:5");
    EXPECT_EQ(s.Run("TABLEFINDCONTINUE(t)"), "11:Ложь");
    EXPECT_EQ(s.Run("byDate = TABLECREATEINDEX(t, 'D1', '" + s.Path("date.ndx") + "'); byDate"), "3:2");
    EXPECT_EQ(s.Run("TABLEFINDINDEX(t, '{01.01.2024}')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLERECNO(t)"), "3:2");
    EXPECT_EQ(s.Run("TABLEFINDCONTINUE(t) AND TABLERECNO(t) == 4"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEFINDCONTINUE(t)"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLEFINDINDEX(t, '{02.01.2024}')"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLEFINDINDEX(t, 'CODE', 9)"), "11:Ложь");  // no such index
    // Writes keep every index current: an append, a replace, an update.
    EXPECT_EQ(s.Run("CODE = 1; NAME = 'Соль'; TABLEAPPEND(t)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEGOTO(t, 3) AND TABLEREPLACE(t, 'NAME', 'Аджика')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEGOTO(t, 1); CODE = 2; TABLEUPDATE(t)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEDELETE(t, 2)"), "11:Истина");  // a deleted record keeps its keys
    EXPECT_EQ(s.Run("TABLEINDEX(t, byCode) AND TABLEGOTOP(t)"), "11:Истина");
    EXPECT_EQ(Var(s.ev, "CODE"), "3:1");
    EXPECT_EQ(s.Run("TABLEFINDINDEX(t, \"'Аджика'\", byName)"), "11:Ложь");  // keys are upper case
    EXPECT_EQ(s.Run("TABLEFINDINDEX(t, \"'АДЖ'\", byName) AND TABLERECNO(t) == 3"), "11:Истина");
    EXPECT_EQ(s.Run("TABLECLOSE(t)"), "11:Истина");
    EXPECT_EQ(RunPython(s.dir, std::string(kNdxReaderPy) +
                                   "for f in ('name.ndx', 'code.ndx'):\n"
                                   "    x = read_ndx(f)\n"
                                   "    print(x['expr'], [(k if x['ktype'] else k.decode('cp1251').strip(), r)"
                                   " for k, r in x['pairs']])\n"),
              "UPPER(NAME) [('АДЖИКА', 3), ('КОФЕ', 2), ('КОФЕ', 4), ('СОЛЬ', 5), ('ЧАЙ', 1)]\n"
              "CODE [(1.0, 5), (2.0, 1), (5.0, 4), (17.0, 2), (4600000000000.0, 3)]\n");
    // Reopened: the files our scripts wrote order the table again.
    ASSERT_EQ(s.Run("t = TABLEOPEN('" + s.Path("t.dbf") + "'); TABLEBIND(t, 'CODE NAME')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEOPENINDEX(t, '" + s.Path("name.ndx") + "')"), "3:0");
    EXPECT_EQ(s.Run("TABLEGOTOP(t) AND TABLESKIP(t) AND TABLERECNO(t) == 2"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEOPENINDEX(t, '" + s.Path("none.ndx") + "')"), "3:-104");
    EXPECT_EQ(s.Run("TABLECREATEINDEX(t, 'NOPE')"), "3:-119");
    EXPECT_EQ(s.Run("TABLECREATEINDEX(9, 'CODE')"), "3:-1");
}

TEST(DbfIndexBuiltins, ClosedIndexSlotIsReusedAndNeverOrdersItsTableAgain)
{
    IndexScript s;
    s.MakeGoods("t");
    s.MakeGoods("u");
    EXPECT_EQ(s.Run("TABLECREATEINDEX(t, 'CODE', '" + s.Path("t.ndx") + "')"), "3:0");
    EXPECT_EQ(s.Run("TABLECLOSEINDEX(0)"), "11:Истина");
    EXPECT_EQ(s.Run("TABLECLOSEINDEX(0)"), "11:Ложь");
    // The slot goes to the other table's index; t moves in record order.
    EXPECT_EQ(s.Run("TABLECREATEINDEX(u, 'NAME', '" + s.Path("u.ndx") + "')"), "3:0");
    EXPECT_EQ(s.Run("TABLEGOTOP(t) AND TABLERECNO(t) == 1 AND TABLESKIP(t) AND TABLERECNO(t) == 2"), "11:Истина");
    // Choosing another table's index by number does not move t through it.
    EXPECT_EQ(s.Run("TABLEINDEX(t, 0) AND TABLEGOTOP(t) AND TABLERECNO(t) == 1"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEFINDINDEX(t, \"'Чай'\", 0)"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLEFINDINDEX(u, \"'Чай'\", 0) AND TABLERECNO(u) == 1"), "11:Истина");
    // Bytes of code page 1251: 'Кофе' < 'Сахар' < 'Чай' < 'кофе'.
    EXPECT_EQ(s.Run("TABLEGOTOP(u) AND TABLERECNO(u) == 2"), "11:Истина");
    // Closing with the flag deletes the file; closing the table closes its indexes.
    EXPECT_EQ(s.Run("TABLECLOSEINDEX(0, TRUE) AND NOT FILEEXISTS('" + s.Path("u.ndx") + "')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLECREATEINDEX(u, 'CODE', '" + s.Path("u2.ndx") + "')"), "3:0");
    EXPECT_EQ(s.Run("TABLEDROP(u) AND NOT FILEEXISTS('" + s.Path("u2.ndx") + "')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLECLOSEINDEX(0)"), "11:Ложь");
    ExpectE003(std::initializer_list<const char*>{"TABLECREATEINDEX(0)", "TABLEOPENINDEX(0)", "TABLECLOSEINDEX()",
                                                  "TABLEINDEX(0)", "TABLEFINDINDEX(0, 5)"});
}

}  // namespace
