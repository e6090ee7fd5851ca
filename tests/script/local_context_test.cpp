// Local-table contexts: the field list after "LOCAL:" becomes an empty
// in-memory table named after the context, with SQL-style sizes and type
// words accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tables/table.h"
#include "interp_helpers.h"
#include "script/evalcontext.h"

namespace {

TEST(LocalContexts, FieldListsWithSizesAndSqlTypeWords)
{
    // The prefix is taken in any letter case, with or without a blank after it. The comma inside
    // numeric(15, 2) does not split the field, and null adds none. varchar maps to FIELD_CHAR,
    // numeric to FIELD_FLOAT and bit to FIELD_LOGICAL.
    const struct {
        const char* source;
        std::vector<std::pair<const char*, int>> fields;  // name, type
    } cases[] = {
        {"local: a char(10), b int", {{"a", FIELD_CHAR}, {"b", FIELD_INT}}},
        {"LOCAL:fld int", {{"fld", FIELD_INT}}},
        {"Local: s varchar(40) null, n numeric(15, 2), f bit, d datetime",
         {{"s", FIELD_CHAR}, {"n", FIELD_FLOAT}, {"f", FIELD_LOGICAL}, {"d", FIELD_DATETIME}}},
    };
    for (const auto& c : cases) {
        // A new evaluator for each case, so the name t can be used again without meeting the
        // context of the case before.
        CEvaluate ev;
        int32_t number = 0;
        const int32_t index = ev.AddContext("t", c.source, nullptr, &number);
        ASSERT_GE(index, 0) << c.source;
        CEvalContext* context = ev.GetContextAt(index);
        // Pointers are checked with ASSERT before they are used; a failure ends the test and
        // leaves the later cases unrun.
        ASSERT_TRUE(context && context->GetCurrentCursor()) << c.source;
        CTable* table = context->GetCurrentCursor()->m_table;
        ASSERT_TRUE(table && table->IsTableOpen()) << c.source;
        EXPECT_EQ(table->GetRecCount(), 0) << c.source;
        // Must stop on a mismatch: the loop below indexes the table's fields by the length of the
        // expected list.
        ASSERT_EQ(table->GetFieldCount(), static_cast<int>(c.fields.size())) << c.source;
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_STREQ(table->GetFieldName(static_cast<int>(i)), c.fields[i].first) << c.source;
            EXPECT_EQ(table->GetFieldInfo(static_cast<int>(i))->type, c.fields[i].second) << c.source;
        }
    }
}

TEST(LocalContexts, SizesAreNotWidths)
{
    CEvaluate ev;
    int32_t number = 0;
    const int32_t index = ev.AddContext("t", "local: a char(10), b numeric(15,2)", nullptr, &number);
    ASSERT_GE(index, 0);
    CTable* table = ev.GetContextAt(index)->GetCurrentCursor()->m_table;
    ASSERT_TRUE(table && table->IsTableOpen());
    ASSERT_EQ(table->AppendBlank(), 0);
    EXPECT_EQ(table->SetFieldText(0, "longer than ten"), 0);
    EXPECT_EQ(table->SetFieldDouble(1, 12.345), 0);
    table->Go(0);
    // A char field keeps its whole text: the size is not a width here.
    EXPECT_STREQ(table->GetFieldText(0).GetText(), "longer than ten");
    // The number reads back with two decimals, as in numeric(15,2): 12.345 gives 12.35.
    EXPECT_STREQ(table->GetFieldText(1).GetText(), "12.35");
}

}  // namespace
