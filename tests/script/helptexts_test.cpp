// The help rows of the language's statements: names cut at '(' or '[',
// the rows the editor looks up, and the end row that readers stop at.
#include "script/helptexts.h"
#include "script/helptexts_builtins.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Checks the help table as one array: the 31 language rows and the rows of both built-in lists
// share a single count, and the end row sits at index count. One pass over the rows collects their
// cut names, then single rows are looked up by name through FindHelpRow.
TEST(HelpTextsTest, RowsNamesAndTheEndRow)
{
    const int count = HelpRowCount();
    // A mismatch ends the test here, since count is both the index of the end row and the bound of
    // the loop.
    ASSERT_EQ(count, static_cast<int>(31 + BuiltinHelpRowsAK().size() + BuiltinHelpRowsLZ().size()));
    const HelpRow& end = HelpRows()[count];
    EXPECT_STREQ(end.signature, "");
    EXPECT_STREQ(end.summary, "");
    EXPECT_EQ(end.fullText, nullptr);

    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        const HelpRow& row = HelpRows()[i];
        ASSERT_NE(row.fullText, nullptr) << row.signature;
        EXPECT_NE(std::string(row.summary), "") << row.signature;
        names.insert(HelpRowName(row));
    }
    // The list holds 31 names, the same number as in the count above, so a new statement row
    // changes both. The set folds equal names, so count() is 1 however many rows share one.
    for (const char* name :
         {"IF",       "ELSE",           "ЕСЛИ",       "IIF",      "WHILE",      "ПОКА",   "FOR",
          "ЦИКЛ",     "RETURN",         "BREAK",      "ПРЕРВАТЬ", "TRY",        "CATCH",  "THROW",
          "ПОПЫТКА",  "ИСКЛЮЧЕНИЕ",     "ПРЕРЫВАНИЕ", "CONTINUE", "ПРОДОЛЖИТЬ", "PUBLIC", "FUNCTION",
          "ФУНКЦИЯ",  "CONCEPT",        "ПОНЯТИЕ",    "CONSTANT", "КОНСТАНТА",  "__SQL",  "SQLAGGREGATE",
          "SQLERROR", "ТОЧКАОСТАНОВКИ", "BREAKPOINT"})
        EXPECT_EQ(names.count(name), 1u) << name;

    // Lower case finds the row listed as IF, so the lookup ignores case.
    const HelpRow* ifRow = FindHelpRow("if");
    ASSERT_NE(ifRow, nullptr);
    EXPECT_STREQ(ifRow->summary, "Условный оператор.");
    EXPECT_NE(std::string(ifRow->fullText).find("IF (Условие) { блок команд } [ ELSE { блок команд } ]"),
              std::string::npos);
    EXPECT_EQ(HelpRowName(*FindHelpRow("RETURN")), "RETURN");
    const std::string sql = FindHelpRow("__sql")->fullText;
    for (const char* part :
         {"ИмяКонтекста", "Филиалы|НомерСоединения", "ВременнаяТаблица", "Откат", "SQLAGGREGATE", "SQLERROR"})
        EXPECT_NE(sql.find(part), std::string::npos) << part;
    // A built-in without a row has no text; the language itself is untouched.
    EXPECT_EQ(FindHelpRow("TEXT"), nullptr);
    // A null name gives null, just as an unknown one does.
    EXPECT_EQ(FindHelpRow(nullptr), nullptr);
}
