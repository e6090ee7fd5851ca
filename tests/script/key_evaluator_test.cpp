// Index keys of local tables computed by script expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tables/table.h"
#include "core/tables/tablendx.h"
#include "interp_helpers.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/key_evaluator.h"
#include "support/pg_cluster.h"

namespace {

// Records in index order (their positions).
std::vector<int> Walk(CTableNDX& index, CTable& table)
{
    std::vector<int> order;
    for (int rc = index.GetFirstKey(); rc == 0; rc = index.GetNextKey())
        order.push_back(table.GetRecNo());
    return order;
}

void AddRow(CTable& t, int a, const char* b)
{
    ASSERT_EQ(t.AppendBlank(), 0);
    ASSERT_EQ(t.SetFieldInt(0, a), 0);
    ASSERT_EQ(t.SetFieldText(1, b), 0);
}

}  // namespace

TEST(ScriptKeyEvaluatorTest, KeysOfScriptExpressions)
{
    CTable t;
    ASSERT_EQ(t.Create("t(a int, b char)", true), 0);
    AddRow(t, 10, "x");
    AddRow(t, -3, "y");
    AddRow(t, 100, "z");
    AddRow(t, 9, "w");

    CEvaluate ev;
    ev.Execute("FACTOR = -1");
    CScriptKeyEvaluator keys(ev);
    const std::string dir = testsupport::TempDir();
    const struct {
        const char* expression;
        std::vector<int> order;
    } cases[] = {
        {"A * FACTOR", {2, 0, 3, 1}},         // fields and the evaluator's variables
        {"IIF(A > 50, 0, A)", {1, 2, 3, 0}},  // statements of the language
        {"B + 'k'", {3, 0, 1, 2}},            // a text key
    };
    int n = 0;
    for (const auto& c : cases) {
        CTableNDX index(&t, &keys);
        const std::string file = dir + "/key" + std::to_string(n++);
        ASSERT_EQ(index.Create(file.c_str(), c.expression, false, true), 1) << c.expression;
        EXPECT_EQ(Walk(index, t), c.order) << c.expression;
        index.Close(true);
    }

    // Writes keep the index: the new record's key comes from its own image.
    CTableNDX index(&t, &keys);
    ASSERT_EQ(index.Create((dir + "/keyw").c_str(), "A * FACTOR", false, true), 1);
    AddRow(t, 50, "v");
    EXPECT_EQ(Walk(index, t), (std::vector<int>{2, 4, 0, 3, 1}));
    t.Go(2);
    ASSERT_EQ(t.SetFieldInt(0, -100), 0);  // the key of record 2 moves to the end
    EXPECT_EQ(Walk(index, t), (std::vector<int>{4, 0, 3, 1, 2}));
    index.Close(true);

    // The evaluator's own contexts are as they were; a bad expression fails.
    EXPECT_EQ(ev.m_contexts.Count(), 0);
    EXPECT_EQ(ev.m_contexts.current, -1);
    CTableNDX bad(&t, &keys);
    EXPECT_LT(bad.Create((dir + "/keybad").c_str(), "NOSUCH + 1", false, true), 0);
    EXPECT_EQ(LastCode(ev), "E001");
}

TEST(ScriptKeyEvaluatorTest, TheKeyContextShadowsAndThenRestores)
{
    CTable t;
    ASSERT_EQ(t.Create("t(a int, b char)", true), 0);
    AddRow(t, 2, "x");
    CEvaluate ev;
    int32_t number = 0;
    ASSERT_EQ(ev.AddContext("OUTER", "local: A int", nullptr, &number), 0);
    ASSERT_EQ(ev.m_contexts.current, 0);
    CScriptKeyEvaluator keys(ev);
    CEvalValue key;
    // The record's fields are read, not the current context's.
    ASSERT_TRUE(keys.EvaluateKey("A + 1", &t, t.GetRecord(), key));
    EXPECT_EQ(Shown(key), "3:3");
    EXPECT_EQ(ev.m_contexts.Count(), 1);
    EXPECT_EQ(ev.m_contexts.current, 0);
}
