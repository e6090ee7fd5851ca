// The editor's word lists read from the directory tables of a PostgreSQL
// database: built-in functions through a temporary table, user and library
// functions, concepts and constants outside folders, in binary name order.
#include "ui/editor/editorsetup.h"
#include "ui/editor/editorwords.h"

#include "core/odbc/database.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

#include <gtest/gtest.h>

#include <string>

TEST(EditorWordsOnPostgres, ListsFromTheDirectoryTables)
{
    testsupport::OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    const auto filled = session.Run(
        "DELETE FROM blankovar_functions; DELETE FROM sprfunctionslib; DELETE FROM specfunctionslib;"
        "DELETE FROM sprconcepts; DELETE FROM sprconstants; DELETE FROM specconstants;"
        "INSERT INTO blankovar_functions (name, description_, note, folder) VALUES"
        " ('СКИДКА', 'СКИДКА(Сумма)', 'Скидка покупателя', 0), ('ВПАПКЕ', 'ВПАПКЕ()', '', 1);"
        "INSERT INTO sprfunctionslib (code, alias, folder) VALUES ('L1', 'ЛИБ  ', 0);"
        "INSERT INTO specfunctionslib (code, name, description_, note) VALUES ('L1', 'Ф1', 'Ф1(x)', 'о''к');"
        "INSERT INTO sprconcepts (name, f_field, fname, expr_, type_, note, folder) VALUES"
        " ('@ЦЕНА', 1, 'price  ', '', 'float', 'цена', 0),"
        " ('@ИТОГ', 0, '', 'A +' || chr(13) || chr(10) || 'B', 'float', '', 0);"
        "INSERT INTO sprconstants (code, name, txt, type_, f_periodic, note, folder) VALUES"
        " ('C1', '_НДС', '20', 'char', 0, '', 0), ('C2', '_КУРС', '', 'float', 1, '', 0);"
        "INSERT INTO specconstants (code, date, flt, type_) VALUES ('C2', '2024-01-01', 90.5, 'float'),"
        " ('C2', '2024-02-01', 91.25, 'float');");
    ASSERT_TRUE(filled.ok) << filled.error;

    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
    FreeEditorWordLists();
    const char* list = LoadEditorWordLists(&db);
    ASSERT_NE(list, nullptr) << db.GetErrorText().GetText();
    const std::string words = list;
    // Every built-in of the help table and the directory rows outside folders.
    for (const char* word :
         {"ABS?12", "ALLTRIM?12", "СКИДКА?12", "ЛИБ.Ф1?12", "@ЦЕНА?11", "@ИТОГ?16", "_НДС?20", "_КУРС?9"})
        EXPECT_NE(words.find(std::string(word) + " "), std::string::npos) << word;
    EXPECT_EQ(words.find("ВПАПКЕ"), std::string::npos);
    // Binary order of the upper-cased names: '@' and Latin before '_', Cyrillic last.
    EXPECT_LT(words.find("@ИТОГ"), words.find("@ЦЕНА"));
    EXPECT_LT(words.find("ABS?"), words.find("_КУРС"));
    EXPECT_LT(words.find("_НДС"), words.find("ЛИБ.Ф1"));
    EXPECT_LT(words.find("ЛИБ.Ф1"), words.find("СКИДКА"));
    EXPECT_EQ(EditorWordList(1), "@итог @цена ");
    EXPECT_EQ(EditorWordList(2), "_курс _ндс ");
    // The tips the statement builds: the field or the expression of a
    // concept, a constant's current value (the newest of a periodic one).
    auto tip = [](const char* name) {
        for (const auto& entry : GetEditorWords().entries)
            if (entry.name == name)
                return entry.tip + "|" + entry.full;
        return std::string("missing");
    };
    EXPECT_EQ(tip("@ЦЕНА"), "Понятие: @ЦЕНА\nБазовое понятие. Поле: price\nТип: float|"
                            "Понятие: @ЦЕНА\nБазовое понятие. Поле: price\nТип: float\nцена");
    EXPECT_EQ(tip("@ИТОГ"),
              "Понятие: @ИТОГ\nВыражение: A +\r\nB\nТип: float|Понятие: @ИТОГ\nВыражение: A +B\nТип: float");
    EXPECT_EQ(tip("_КУРС"), "_КУРС\nПериодическая константа.Текущее значение:91.25\nТип: float|"
                            "_КУРС\nПериодическая константа.Текущее значение:91.25\nТип: float");
    EXPECT_EQ(tip("_НДС"), "_НДС\nКонстанта. Значение: 20\nТип: char|_НДС\nКонстанта. Значение: 20\nТип: char");
    EXPECT_EQ(tip("ЛИБ.Ф1"), "Ф1(x)|Ф1(x)\nо'к");
    FreeEditorWordLists();
}
