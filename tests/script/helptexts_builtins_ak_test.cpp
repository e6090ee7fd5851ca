// The help rows of the built-ins A to K: one row per spelling of the
// built-in table (with the table's exceptions and the three rows that spell
// a built-in differently), pairs that share their texts, and the shape of
// every full text.
#include "script/helptexts.h"
#include "script/helptexts_builtins.h"
#include "script/langtables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Built-ins that have no help rows at all.
const std::set<std::string> kWithoutRows = {"ANALITNAME", "BSSALDO",       "BSTURNOVER", "DECODEBS",
                                            "SUBTOTAL",   "TABLEDOWNLOAD", "TEXT"};

// Table spellings whose row carries another name.
const std::map<std::string, std::string> kRowNameFor = {{"FILFINDNEXT", "FILEFINDNEXT"},
                                                        {"HTTPОТПРАВИТЬ", "HTTPРАЗМЕСТИТЬ"}};

bool InRange(const char* english)
{
    return english[0] >= 'A' && english[0] <= 'K';
}

std::string RowNameOf(const std::string& spelling)
{
    const auto it = kRowNameFor.find(spelling);
    return it == kRowNameFor.end() ? spelling : it->second;
}

// Row name -> built-in id, for every spelling the half must cover.
std::map<std::string, int> ExpectedNames()
{
    std::map<std::string, int> names;
    for (const BuiltinNameRow* b = kBuiltinNames; b->english[0]; ++b) {
        if (!InRange(b->english) || kWithoutRows.count(b->english))
            continue;
        names[RowNameOf(b->english)] = b->id;
        if (b->russian[0])
            names[RowNameOf(b->russian)] = b->id;
    }
    return names;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(BuiltinHelpRowsAKTest, OneRowPerSpellingOfTheTable)
{
    const std::map<std::string, int> expected = ExpectedNames();
    std::map<std::string, int> seen;
    for (const HelpRow& row : BuiltinHelpRowsAK()) {
        const std::string name = HelpRowName(row);
        EXPECT_TRUE(expected.count(name)) << "row names no built-in of A to K: " << name;
        ++seen[name];
    }
    for (const auto& [name, id] : expected)
        EXPECT_EQ(seen[name], 1) << name << " (id " << id << ")";
    EXPECT_EQ(BuiltinHelpRowsAK().size(), expected.size());

    // The exceptions and the table spellings of the renamed rows have none.
    for (const char* name :
         {"ANALITNAME", "ИМЯАНАЛИТИКИ", "BSSALDO", "САЛЬДОСЧЕТА", "САЛЬДОСЧЕТОВ", "BSTURNOVER", "ОБОРОТПОСЧЕТУ",
          "ОБОРОТПОСЧЕТАМ", "DECODEBS", "РАЗОБРАТЬБС", "FILFINDNEXT", "HTTPОТПРАВИТЬ"})
        EXPECT_EQ(seen.count(name), 0u) << name;
    EXPECT_EQ(seen["FILEFINDNEXT"], 1);
    EXPECT_EQ(seen["HTTPРАЗМЕСТИТЬ"], 1);
}

TEST(BuiltinHelpRowsAKTest, PairsShareTheirTextsApartFromTheName)
{
    const std::map<std::string, int> ids = ExpectedNames();
    const auto rows = BuiltinHelpRowsAK();
    ASSERT_EQ(rows.size() % 2, 0u);
    for (size_t i = 0; i < rows.size(); i += 2) {
        const HelpRow& en = rows[i];
        const HelpRow& ru = rows[i + 1];
        const std::string enName = HelpRowName(en);
        const std::string ruName = HelpRowName(ru);
        SCOPED_TRACE(enName + " / " + ruName);
        ASSERT_TRUE(ids.count(enName) && ids.count(ruName));
        EXPECT_EQ(ids.at(enName), ids.at(ruName));
        EXPECT_NE(enName, ruName);
        EXPECT_STREQ(en.summary, ru.summary);
        EXPECT_EQ(std::string(en.signature).substr(enName.size()), std::string(ru.signature).substr(ruName.size()));
        EXPECT_EQ(Replace(en.fullText, enName + "(", ruName + "("), ru.fullText);
    }
}

TEST(BuiltinHelpRowsAKTest, EveryFullTextHasTheSignatureParametersAndResult)
{
    for (const HelpRow& row : BuiltinHelpRowsAK()) {
        SCOPED_TRACE(row.signature);
        const std::string signature = row.signature;
        const std::string summary = row.summary;
        ASSERT_NE(row.fullText, nullptr);
        const std::string full = row.fullText;
        EXPECT_EQ(full.rfind(signature + "\r\n", 0), 0u);
        EXPECT_NE(signature.find('('), std::string::npos);
        EXPECT_EQ(signature.back(), ')');
        EXPECT_FALSE(summary.empty());
        EXPECT_EQ(summary.back(), '.');
        EXPECT_EQ(summary.find('\r'), std::string::npos);
        // Lines end in CR LF only: no bare LF.
        for (size_t at = full.find('\n'); at != std::string::npos; at = full.find('\n', at + 1))
            EXPECT_EQ(full[at - 1], '\r');
        // Functions with parameters list them, name and text split by tabs.
        const bool hasParams = signature.find("()") == std::string::npos;
        if (hasParams) {
            static const char kParams[] = "\r\nПараметры.\r\n\t";
            const size_t params = full.find(kParams);
            ASSERT_NE(params, std::string::npos);
            const size_t line = params + sizeof kParams - 1;
            const std::string first = full.substr(line, full.find("\r\n", line) - line);
            EXPECT_NE(first.find('\t'), std::string::npos) << "no tab between name and text: " << first;
        } else {
            EXPECT_NE(full.find("\r\nПараметров нет.\r\n"), std::string::npos);
        }
        EXPECT_TRUE(full.find("\r\nВозвращаемое значение: ") != std::string::npos ||
                    full.find("\r\nВозвращаемого значения нет.") != std::string::npos);
    }
}

TEST(BuiltinHelpRowsAKTest, RowsJoinTheOneTable)
{
    const HelpRow* abs = FindHelpRow("ABS");
    ASSERT_NE(abs, nullptr);
    EXPECT_STREQ(abs->signature, "ABS(Число)");
    EXPECT_STREQ(abs->summary, "Возвращает абсолютное значение своего аргумента.");
    EXPECT_STREQ(HelpRows()[0].signature, "ABS(Число)");
    // Names are found without regard to case, Russian ones too.
    const HelpRow* files = FindHelpRow("файлнайтиследующий");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(std::string(files->signature), "ФАЙЛНАЙТИСЛЕДУЮЩИЙ([Каталоги])");
    EXPECT_EQ(FindHelpRow("FILFINDNEXT"), nullptr);
    EXPECT_EQ(FindHelpRow("HTTPОТПРАВИТЬ"), nullptr);
    EXPECT_NE(FindHelpRow("HTTPРАЗМЕСТИТЬ"), nullptr);
}
