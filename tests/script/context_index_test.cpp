// Indexes of data contexts: CREATEINDEX, SELECTINDEX, FINDINDEX and the
// moves and searches that follow the active index, on SQLite and on
// PostgreSQL.
#include <string>

#include "context_fixture.h"
#include "core/tables/tablendx.h"
#include "platform/kernel/fileapi.h"
#include "script/evalcontext.h"

namespace {

class ContextIndexTest : public ContextFixture {};

bool FileExists(const CString& path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

TEST_P(ContextIndexTest, OrdersMovesAndSearchesByTheActiveIndex)
{
    const struct {
        const char* script;
        const char* expected;
    } steps[] = {
        // Index 0 over the name: moves follow the keys (Latin before Cyrillic).
        {"CREATEINDEX('items', 'NAME')", "3:0"},
        {"GOTOP(); NAME", "30:milk"},
        {"SKIP(); NAME", "30:salt"},
        // Back to the first key: true with an index (false in table order).
        {"SKIP(-1); NAME", "30:milk"},
        {"SKIP(-1)", "11:Ложь"},
        {"GOBOTTOM(); NAME", "30:хлеб"},
        {"SKIP()", "11:Ложь"},
        {"ENDOFVIEW()", "11:Истина"},
        {"FINDINDEX('items', 'salt'); ID", "3:3"},
        {"FINDINDEX('items', 'coffee')", "11:Ложь"},
        // Index 1 over a numeric expression, descending ids.
        {"CREATEINDEX('items', '-ID')", "3:1"},
        {"GOTOP(); ID", "3:4"},
        // A search by expression follows the index, one by field value does not.
        {"FIND('items', 'QTY == 20'); ID", "3:4"},
        {"FINDCONTINUE('items'); ID", "3:3"},
        {"FIND('items', 'qty', 20); ID", "3:2"},
        // A key three records share: found, then two more, then no more.
        {"CREATEINDEX('items', 'QTY * 1')", "3:2"},
        {"FINDINDEX('items', 20)", "11:Истина"},
        {"FINDCONTINUE('items')", "11:Истина"},
        {"FINDCONTINUE('items')", "11:Истина"},
        {"FINDCONTINUE('items')", "11:Ложь"},
        // Through a slot that is not the active one.
        {"FINDINDEX('items', 'tea', 0); ID", "3:4"},
        {"FINDINDEX('items', -3, 1); NAME", "30:salt"},
        // Choosing the order: a slot, then table order.
        {"SELECTINDEX('items', 1); GOTOP(); ID", "3:4"},
        {"SELECTINDEX('items', -1); GOTOP(); ID", "3:1"},
        {"SKIP(); SKIP(-1)", "11:Ложь"},
        {"FINDINDEX('items', 20)", "11:Ложь"},  // no active index
        {"SELECTINDEX('items', 7)", "11:Истина"},
        // No such context.
        {"CREATEINDEX('nosuch', 'ID')", "3:-1"},
        {"FINDINDEX('nosuch', 1)", "11:Ложь"},
        {"SELECTINDEX('nosuch', 0)", "11:Ложь"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Eval(ev, step.script), step.expected) << step.script;
    EXPECT_EQ(LogCount(ev), 0) << LastText(ev);
}

TEST_P(ContextIndexTest, KeepsIndexesUpToDateAndCleansUpTheirFiles)
{
    ASSERT_EQ(Eval(ev, "CREATEINDEX('items', 'NAME')"), "3:0");
    const CEvalContext* context = ev.GetContext("items", nullptr);
    ASSERT_NE(context, nullptr);
    const CString temporary = context->GetSlot(0)->index->GetFilePath();
    EXPECT_TRUE(context->GetSlot(0)->temporary);
    EXPECT_TRUE(FileExists(temporary)) << temporary.GetText();

    // An index file of its own name stays after the context.
    const std::string own = testsupport::TempDir() + "/by_price";
    const std::string create = "CREATEINDEX('items', 'PRICE * 1', 0, 0, '" + own + "')";
    EXPECT_EQ(Eval(ev, create.c_str()), "3:1");
    EXPECT_TRUE(FileExists(CString((own + ".ndx").c_str())));

    // Blank records enter the indexes; the cheapest record comes first.
    EXPECT_EQ(Eval(ev, "APPEND(1); RECCOUNT()"), "3:5");
    EXPECT_EQ(Eval(ev, "SELECTINDEX('items', 1); GOTOP(); PRICE"), "5:0.00000000");
    EXPECT_EQ(Eval(ev, "SKIP(); PRICE"), "5:0.50000000");

    Eval(ev, "REMOVECONTEXT('items')");
    EXPECT_FALSE(FileExists(temporary));
    EXPECT_TRUE(FileExists(CString((own + ".ndx").c_str())));
}

TEST_P(ContextIndexTest, RefusesWhatCannotBeIndexed)
{
    // A key expression of more than 488 characters.
    std::string longKey(489, ' ');
    longKey.replace(0, 2, "ID");
    EXPECT_EQ(Eval(ev, ("CREATEINDEX('items', '" + longKey + "')").c_str()), "3:-119");
    EXPECT_EQ(ev.GetContext("items", nullptr)->GetSlot(0)->index, nullptr);
    // A context whose query failed has no cursor to index.
    EXPECT_EQ(Eval(ev, "ADDCONTEXT('SELECT nosuch FROM nowhere', 'broken')"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "CREATEINDEX('broken', 'ID')"), "3:-1");
    // The freed slot is taken by the next index.
    EXPECT_EQ(Eval(ev, "CREATEINDEX('items', 'ID')"), "3:0");

    for (const char* script : {
             "CREATEINDEX('items')",
             "CREATEINDEX('items', 'ID', 0, 0, '', 1)",
             "FINDINDEX('items')",
             "FINDINDEX(1, 2)",
             "SELECTINDEX('items')",
             "SELECTINDEX(1, 0)",
         }) {
        EXPECT_EQ(Eval(ev, script), "fail") << script;
        EXPECT_EQ(LastCode(ev), "E003") << script;
    }
}

INSTANTIATE_CONTEXT_TESTS(ContextIndexTest);

}  // namespace
