// The help rows of the built-ins from L to Z: one row per spelling of the
// built-in table, the Russian row sharing the English row's texts, and the
// layout the editor's call tips and the picker rely on.
#include "script/helptexts.h"
#include "script/helptexts_builtins.h"
#include "script/langtables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// Built-ins without help rows, and the spellings whose row is written
// differently or missing.
const std::set<std::string> kWithoutRows = {"ANALITNAME", "BSSALDO",       "BSTURNOVER", "DECODEBS",
                                            "SUBTOTAL",   "TABLEDOWNLOAD", "TEXT"};
const char kLatinMin[] = "M"
                         "ИН";  // Latin M, Cyrillic И and Н

bool InHalf(const BuiltinNameRow& row)
{
    return row.english[0] >= 'L' && row.english[0] <= 'Z';
}

// The row names a spelling of the built-in table gets: the Russian MIN is
// spelt with a Latin M, and the Russian STRTRANC has no row.
std::string RowNameOf(const std::string& spelling)
{
    if (spelling == "МИН")
        return kLatinMin;
    if (spelling == "ЗАМЕНИТЬР")
        return "";
    return spelling;
}

std::map<std::string, const HelpRow*> RowsByName()
{
    std::map<std::string, const HelpRow*> rows;
    for (const HelpRow& row : BuiltinHelpRowsLZ())
        rows.emplace(HelpRowName(row), &row);
    return rows;
}

std::string AfterName(const std::string& text, size_t nameLength)
{
    return text.substr(nameLength);
}

}  // namespace

TEST(BuiltinHelpRowsLZTest, OneRowPerSpellingOfTheHalf)
{
    std::multiset<std::string> names;
    for (const HelpRow& row : BuiltinHelpRowsLZ())
        names.insert(HelpRowName(row));

    std::set<std::string> expected;
    for (int i = 0; i < kBuiltinNameCount; ++i) {
        const BuiltinNameRow& row = kBuiltinNames[i];
        if (!InHalf(row) || kWithoutRows.count(row.english))
            continue;
        for (const char* spelling : {row.english, row.russian}) {
            const std::string name = spelling[0] ? RowNameOf(spelling) : "";
            if (!name.empty())
                expected.insert(name);
        }
    }
    for (const std::string& name : expected)
        EXPECT_EQ(names.count(name), 1u) << name;
    // Nothing beyond the built-ins: every row names one of them.
    EXPECT_EQ(names.size(), expected.size());
    for (const std::string& name : names)
        EXPECT_EQ(expected.count(name), 1u) << name;

    for (const char* absent :
         {"TEXT", "ТЕКСТ", "SUBTOTAL", "ПОДИТОГ", "TABLEDOWNLOAD", "ТАБЛИЦАВЫГРУЗИТЬ", "МИН", "ЗАМЕНИТЬР"})
        EXPECT_EQ(names.count(absent), 0u) << absent;
    EXPECT_EQ(names.count("STRTRANC"), 1u);
    EXPECT_EQ(names.count(kLatinMin), 1u);
}

TEST(BuiltinHelpRowsLZTest, RowsOfABuiltInShareTheirTexts)
{
    const auto rows = RowsByName();
    int pairs = 0;
    for (int i = 0; i < kBuiltinNameCount; ++i) {
        const BuiltinNameRow& entry = kBuiltinNames[i];
        if (!InHalf(entry) || !entry.russian[0])
            continue;
        const auto english = rows.find(entry.english);
        const auto russian = rows.find(RowNameOf(entry.russian));
        if (english == rows.end() || russian == rows.end())
            continue;
        ++pairs;
        const HelpRow& en = *english->second;
        const HelpRow& ru = *russian->second;
        const size_t enLength = english->first.size();
        const size_t ruLength = russian->first.size();
        EXPECT_STREQ(en.summary, ru.summary) << entry.english;
        EXPECT_EQ(AfterName(en.signature, enLength), AfterName(ru.signature, ruLength)) << entry.english;
        EXPECT_EQ(AfterName(en.fullText, enLength), AfterName(ru.fullText, ruLength)) << entry.english;
    }
    EXPECT_EQ(pairs, 99);
}

TEST(BuiltinHelpRowsLZTest, TextsFollowTheHelpLayout)
{
    for (const HelpRow& row : BuiltinHelpRowsLZ()) {
        SCOPED_TRACE(row.signature);
        const std::string signature = row.signature;
        const std::string summary = row.summary;
        ASSERT_NE(row.fullText, nullptr);
        const std::string text = row.fullText;

        // Signature: the name and a parenthesised parameter list.
        ASSERT_NE(signature.find('('), std::string::npos);
        EXPECT_EQ(signature.back(), ')');
        EXPECT_EQ(std::count(signature.begin(), signature.end(), '['),
                  std::count(signature.begin(), signature.end(), ']'));
        // One Russian sentence.
        ASSERT_FALSE(summary.empty());
        EXPECT_EQ(summary.back(), '.');
        // The full text: the signature line again, lines ending CR LF only,
        // parameters under their heading as tab-separated lines, and the
        // returned value last.
        EXPECT_EQ(text.rfind(signature + "\r\n", 0), 0u);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << i;
            }
            if (text[i] == '\r') {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << i;
            }
        }
        const size_t last = text.rfind("\r\n");
        EXPECT_EQ(text.compare(last + 2, std::strlen("Возвращаемое значение: "), "Возвращаемое значение: "), 0);

        const bool hasParameters = signature.find("()") == std::string::npos;
        const size_t heading = text.find("\r\nПараметры.\r\n");
        EXPECT_EQ(heading != std::string::npos, hasParameters);
        if (heading == std::string::npos)
            continue;
        size_t line = heading + std::strlen("\r\nПараметры.\r\n");
        int parameters = 0;
        while (line < last + 2 && text.compare(line, 1, "\t") == 0) {
            const size_t end = text.find("\r\n", line);
            const std::string entry = text.substr(line + 1, end - line - 1);
            const size_t tab = entry.find('\t');
            ASSERT_NE(tab, std::string::npos) << entry;
            EXPECT_GT(tab, 0u) << entry;
            EXPECT_LT(tab + 1, entry.size()) << entry;
            // The parameter's name is one of the signature's.
            const std::string name = entry.substr(0, entry.find_first_of(",|\t"));
            EXPECT_NE(signature.find(name), std::string::npos) << name;
            ++parameters;
            line = end + 2;
        }
        EXPECT_GT(parameters, 0);
        EXPECT_EQ(line, last + 2) << "lines between the parameters and the returned value";
    }
}

TEST(BuiltinHelpRowsLZTest, TheEditorFindsTheRowsInTheJoinedTable)
{
    // Both halves and the statements: 465 rows before the end row.
    EXPECT_EQ(HelpRowCount(), 465);
    const HelpRow* str = FindHelpRow("строка");
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(std::string(str->signature).rfind("СТРОКА(Число [, Длина= 10", 0), 0u);
    const HelpRow* min = FindHelpRow(kLatinMin);
    ASSERT_NE(min, nullptr);
    EXPECT_EQ(std::string(min->signature), std::string(kLatinMin) + "(Выражение1, Выражение2)");
    EXPECT_EQ(FindHelpRow("МИН"), nullptr);
    EXPECT_STREQ(FindHelpRow("ltrim")->signature, "LTRIM(Строка)");
    EXPECT_STREQ(FindHelpRow("ПРОПИСЬ")->signature,
                 "ПРОПИСЬ(Число, Слово1, Слово2, Слово5[, КоличествоЗнаков[, МужЖенСредРод]])");
}
