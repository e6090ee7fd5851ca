// Token and program records: growth, walking, deep copies and caches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/value/evalvalue.h"
#include "program_dump.h"
#include "script/compiler.h"
#include "script/tokens.h"

namespace {
// Checks a compiled program in three roles: as a growing array of tokens chained by index, as the
// root of nested sub-programs that Clone copies in depth, and as the holder of values cached on
// its tokens. Compile makes the programs for the clone and cache tests, with one static compiler
// shared by its calls. For the cache test, Cache plants a TaggedObject on a token, and each object
// writes its tag to g_freed when released, which makes the order of clearing visible.
std::unique_ptr<CEvalProgram> Compile(const char* text)
{
    static CEvalCompiler compiler;
    auto program = std::make_unique<CEvalProgram>();
    int code = 0, position = 0, length = 0, end = 0;
    EXPECT_TRUE(compiler.Compile(text, program.get(), code, position, length, end)) << text;
    return program;
}

TEST(EvalProgramTest, AddGetAndNextToken)
{
    CEvalProgram program;
    EXPECT_EQ(program.m_stop, 0);
    EXPECT_EQ(program.m_current, 0);
    EXPECT_EQ(program.m_first, 0);
    EXPECT_EQ(program.NextToken(), nullptr);  // no token at index 0
    // Running off the end leaves -1 in m_current, the same value that an unlinked token has in
    // m_next.
    EXPECT_EQ(program.m_current, -1);

    // Past several growth steps of 30.
    for (int i = 0; i < 70; ++i) {
        std::string text = "T";
        text += std::to_string(i);
        // AddToken returns the index of the new token, so the results run from 0 to 69.
        ASSERT_EQ(program.AddToken(text.c_str(), kTokName, 0, 0, 0, i, 2, 1), i);
    }
    EXPECT_EQ(program.GetCount(), 70);
    EXPECT_EQ(program.GetToken(-1), nullptr);
    EXPECT_EQ(program.GetToken(70), nullptr);
    const CEvalToken* t = program.GetToken(69);
    EXPECT_STREQ(t->m_text, "T69");
    // Adding a token does not link the one before it; whoever builds the chain has to set m_next.
    EXPECT_EQ(t->m_next, -1);
    EXPECT_EQ(t->m_cachedValue, nullptr);

    // Tokens are appended only; the chain is what the links say.
    program.GetToken(5)->m_next = 2;
    // NextToken returns the token at m_current and then moves m_current to that token's m_next.
    // The walk gives 5, then 2, and ends because token 2 was never linked.
    program.m_current = 5;
    EXPECT_STREQ(program.NextToken()->m_text, "T5");
    EXPECT_STREQ(program.NextToken()->m_text, "T2");
    EXPECT_EQ(program.m_current, -1);
    EXPECT_EQ(program.NextToken(), nullptr);

    CEvalProgram empty;
    // A null text is stored as an empty string, so m_text can be read without a null check.
    EXPECT_EQ(empty.AddToken(nullptr, kTokSemicolon, 0, 0, 0, 0, 1, 1), 0);
    EXPECT_STREQ(empty.GetToken(0)->m_text, "");
}

TEST(EvalProgramTest, CloneIsDeepAndIndependent)
{
    // Nests statements inside statements, so a copy that stopped at the first level of
    // sub-programs would be noticed.
    const char* text = "IF (a) { FOR (i = 0; i < 2; i += 1) TRY x = f(i); CATCH (e) y; } ELSE WHILE (b) b -= 1; z";
    auto program = Compile(text);
    program->m_stop = 1;
    program->m_current = 3;
    // Taken while the original exists, since the comparison at the end runs after it is destroyed.
    const std::string dump = DumpProgram(program.get());

    std::unique_ptr<CEvalProgram> copy(CEvalProgram::Clone(program.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_stop, 1);
    EXPECT_EQ(copy->m_current, 3);
    EXPECT_EQ(copy->m_first, program->m_first);
    EXPECT_EQ(copy->GetCount(), program->GetCount());
    const CEvalToken* a = program->GetToken(program->m_first);
    const CEvalToken* b = copy->GetToken(copy->m_first);
    EXPECT_NE(a, b);
    EXPECT_NE(a->m_text, b->m_text);
    for (int i = 0; i < 4; ++i) {
        // A slot without a sub-program is null in the copy too, and two nulls would fail the
        // inequality.
        if (a->m_sub[i]) {
            EXPECT_NE(a->m_sub[i], b->m_sub[i]);
        }
    }

    program.reset();  // the copy lives on
    EXPECT_EQ(DumpProgram(copy.get()), dump);
    EXPECT_EQ(CEvalProgram::Clone(nullptr), nullptr);
    EXPECT_EQ(CEvalToken::Clone(nullptr), nullptr);
}

// An object that records its tag when the cached temporary holding it is
// freed.
std::vector<std::string>* g_freed = nullptr;
// Keeps no reference count: the first Release deletes the object, so it may have one holder only.
// g_freed must point at a vector whenever an object is released.
struct TaggedObject final : CEvalShared {
    explicit TaggedObject(const char* tag) : tag(tag) {}
    void AddRef() override {}
    void Release() override
    {
        g_freed->push_back(tag);
        delete this;
    }
    std::string tag;
};

// Gives the token a temporary that holds a TaggedObject. The other two cache fields point at the
// token itself merely to be non-null, so that the test can see them reset.
void Cache(CEvalToken* token, const char* tag)
{
    token->m_cachedTemp = new CEvalValue(tag);
    token->m_cachedTemp->m_type = kEvalDispatch;
    token->m_cachedTemp->m_value.object = new TaggedObject(token->m_cachedTemp->GetName()->GetText());
    token->m_cachedValue = token;
    token->m_cachedInstance = token;
}

TEST(EvalProgramTest, ClearCachedValuesReachesSubProgramsInOrder)
{
    // FOR: sub-programs 0 condition C, 1 body B, 2 step S, 3 initialisation I.
    auto program = Compile("FOR (i; c; s) b; z");
    CEvalToken* statement = program->GetToken(program->m_first);
    // The slot numbers used below are those of a FOR statement, so the test stops if the first
    // token is something else.
    ASSERT_EQ(statement->m_id, 276);
    CEvalToken* last = program->GetToken(statement->m_next);
    Cache(statement, "STATEMENT");
    Cache(last, "Z");
    for (int s = 0; s < 4; ++s) {
        CEvalProgram* sub = statement->m_sub[s];
        Cache(sub->GetToken(sub->m_first), sub->GetToken(sub->m_first)->m_text);
    }

    std::vector<std::string> freed;
    // The vector is local, so the global points at it only for the clearing call.
    g_freed = &freed;
    CEvalProgram::ClearCachedValues(program.get());
    g_freed = nullptr;

    // The slots are cleared in the order 0, 2, 1, 3, which is condition, step, body,
    // initialisation. The statement's own cache follows, and then the next token in the chain.
    EXPECT_EQ(freed, (std::vector<std::string>{"C", "S", "B", "I", "STATEMENT", "Z"}));
    EXPECT_EQ(statement->m_cachedTemp, nullptr);
    EXPECT_EQ(statement->m_cachedValue, nullptr);
    EXPECT_EQ(statement->m_cachedInstance, nullptr);
    const CEvalToken* init = statement->m_sub[3]->GetToken(statement->m_sub[3]->m_first);
    EXPECT_EQ(init->m_cachedTemp, nullptr);
    EXPECT_EQ(init->m_cachedValue, nullptr);
    CEvalProgram::ClearCachedValues(nullptr);
}
}  // namespace
