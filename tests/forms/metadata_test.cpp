// The metadata repository: layers of an object by customization level,
// the description chain, the cache, run-time instances and bad input.
#include "forms/metadata.h"

#include <vector>

#include "forms/formresources.h"
#include "forms/scriptdepo.h"
#include "forms_fixture.h"
#include "platform/kernel/locale.h"

namespace {

// Checks CMetaData against rows the tests write to the repository tables: each test builds a
// repository for a branch, a customization level and a locale, then compares its records, chains
// or settings. Rows have to be in place before an id is first requested, because answers are
// cached, even for an object without rows. Chain copies a description chain into strings, shows a
// null entry as "<null>" and frees the array, which belongs to the caller.
std::vector<std::string> Chain(CMetaData& metadata, const char* id)
{
    int32_t count = -1;
    const char** chain = metadata.GetDescriptionChain(id, &count);
    std::vector<std::string> out;
    for (int32_t i = 0; chain && i < count; ++i)
        out.push_back(chain[i] ? chain[i] : "<null>");
    delete[] chain;
    return out;
}

using MetaDataPg = FormsPg;

TEST_F(MetaDataPg, LayersChainUpToTheUsersLevelAndEndInTheRealParent)
{
    AddObjectRow("F1", "BASE", 0, "f1-0");
    // The parent named here must not appear in the chain: a layer above the lowest one leads to
    // the next lower layer, and only the level 0 row leads to BASE.
    AddObjectRow("F1", "IGNORED", 2, "f1-2");
    AddObjectRow("F1", "", 5, "f1-5");
    AddObjectRow("F1", "", 7, "f1-7");  // above the user's level
    AddObjectRow("BASE", "", 0, "base");

    CMetaData metadata(m_source.get(), "T01", 5, 0);
    MetadataRecord* top = metadata.GetObject("F1");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Str(top->key), "F1");
    EXPECT_EQ(Str(top->description), "f1-5");
    // The top layer keeps the plain id and lower ones add their level: F1 leads to F1::CL_2, then
    // F1::CL_0, then BASE.
    EXPECT_EQ(Str(top->parentKey), "F1::CL_2");
    EXPECT_EQ(Str(top->objectName), "name of F1");
    MetadataRecord* mid = metadata.GetObject("f1::cl_2");  // keys without case
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(Str(mid->parentKey), "F1::CL_0");
    EXPECT_EQ(Str(metadata.GetObject("F1::CL_0")->parentKey), "BASE");
    EXPECT_EQ(Chain(metadata, "F1"), (std::vector<std::string>{"f1-5", "f1-2", "f1-0", "base"}));

    // Level 3 sees two rows; an object whose only visible row is level 0 is
    // cached under its plain id with that row's parent.
    AddObjectRow("G", "BASE", 0, "g0");
    AddObjectRow("G", "", 3, "g3");
    AddObjectRow("G", "", 7, "g7");
    CMetaData level3(m_source.get(), "T01", 3, 0);
    EXPECT_EQ(Chain(level3, "G"), (std::vector<std::string>{"g3", "g0", "base"}));
    EXPECT_EQ(Str(level3.GetObject("BASE")->parentKey), "");
    // At level 0 just one row of G is visible, so the plain id holds it directly and no ::CL_ step
    // comes before BASE.
    CMetaData level0(m_source.get(), "T01", 0, 0);
    EXPECT_EQ(Str(level0.GetObject("G")->parentKey), "BASE");
    EXPECT_EQ(Str(level0.GetObject("G")->description), "g0");
}

TEST_F(MetaDataPg, ASecondRequestAndAnObjectWithoutRowsAreAnsweredFromTheCache)
{
    AddObjectRow("F1", "", 0, "f1");
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    // The query counter is compared with a mark taken before the calls, so a difference of 0
    // proves that the cache answered.
    int64_t mark = FormsQueryCount();
    ASSERT_NE(metadata.GetObject("F1"), nullptr);
    EXPECT_EQ(QueriesSince(mark), 1);
    mark = FormsQueryCount();
    EXPECT_NE(metadata.GetObject("f1"), nullptr);
    EXPECT_EQ(Chain(metadata, "F1"), (std::vector<std::string>{"f1"}));
    EXPECT_EQ(QueriesSince(mark), 0);

    // An object without rows gives an empty record, not null, and the same pointer comes back the
    // second time without a query.
    MetadataRecord* none = metadata.GetObject("NOSUCH");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(Str(none->description), "");
    EXPECT_EQ(Str(none->parentKey), "");
    mark = FormsQueryCount();
    EXPECT_EQ(metadata.GetObject("NOSUCH"), none);
    EXPECT_EQ(QueriesSince(mark), 0);
}

TEST_F(MetaDataPg, BlankIdsFailedQueriesAndApostrophes)
{
    AddObjectRow("O'Brien", "", 0, "quoted");
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    // Null, empty and all-blank ids are turned down before the database is asked, hence no
    // queries.
    const int64_t mark = FormsQueryCount();
    EXPECT_EQ(metadata.GetObject(nullptr), nullptr);
    EXPECT_EQ(metadata.GetObject(""), nullptr);
    EXPECT_EQ(metadata.LoadObject("   "), nullptr);
    EXPECT_EQ(QueriesSince(mark), 0);
    // Starts at -1 so that a count of 0 shows the call has written it.
    int32_t count = -1;
    const char** chain = metadata.GetDescriptionChain("", &count);
    EXPECT_EQ(count, 0);
    delete[] chain;

    // The apostrophe has to survive into the query as part of the id; unescaped, it would end the
    // SQL literal early.
    ASSERT_NE(metadata.GetObject("O'Brien"), nullptr);
    EXPECT_EQ(Str(metadata.GetObject("O'Brien")->description), "quoted");
}

TEST_F(MetaDataPg, AFailedQueryIsAskedAgain)
{
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    // With the table renamed the query itself fails, which gives null and, unlike a missing row,
    // leaves nothing in the cache.
    Sql("ALTER TABLE metadatadepository RENAME TO metadatadepository_away");
    EXPECT_EQ(metadata.GetObject("X"), nullptr);
    int32_t count = -1;
    const char** chain = metadata.GetDescriptionChain("X", &count);
    // The chain still has one entry for the requested id, and that entry is null, so callers must
    // check entries as well as the count.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(chain[0], nullptr);
    delete[] chain;
    Sql("ALTER TABLE metadatadepository_away RENAME TO metadatadepository");
    AddObjectRow("X", "", 0, "x");
    ASSERT_NE(metadata.GetObject("X"), nullptr);
    EXPECT_EQ(Str(metadata.GetObject("X")->description), "x");

    CMetaData unbound(nullptr, "T01", 0, 0);
    EXPECT_EQ(unbound.GetObject("X"), nullptr);
}

TEST_F(MetaDataPg, RunTimeInstancesInheritTheChainAndAreRemovedWithTheirScripts)
{
    AddObjectRow("FORM", "", 0, "form", "formtype");
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    // The new record takes its type from FORM but has an empty description of its own, so the
    // chain is "" followed by "form".
    MetadataRecord* window = metadata.AddObject("FORM", "Window1");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Str(window->objectType), "formtype");
    EXPECT_EQ(Str(window->description), "");
    EXPECT_EQ(Chain(metadata, "WINDOW1"), (std::vector<std::string>{"", "form"}));
    // The same name again keeps the first record.
    EXPECT_EQ(metadata.AddObject("OTHER", "window1"), nullptr);
    EXPECT_EQ(metadata.GetObject("Window1"), window);

    CScriptDepo* scripts = metadata.GetScriptDepo();
    ASSERT_NE(scripts->AddScript("Window1", "EVENT_CLICK", "1", ""), nullptr);
    // Window10 begins with the removed name, so its script shows that removal matches the whole
    // key and not a prefix.
    ASSERT_NE(scripts->AddScript("Window10", "EVENT_CLICK", "2", ""), nullptr);
    metadata.RemoveObject("window1");
    EXPECT_EQ(scripts->FindScript("Window1", "EVENT_CLICK", true), nullptr);
    EXPECT_NE(scripts->FindScript("Window10", "EVENT_CLICK", true), nullptr);
    // The name is free again.
    EXPECT_NE(metadata.AddObject("FORM", "Window1"), nullptr);
}

TEST_F(MetaDataPg, AParentCycleStopsAtTheFirstRepeatedKeyAndIsLogged)
{
    AddObjectRow("A", "B", 0, "a");
    AddObjectRow("B", "C", 0, "b");
    // The parent is written in lower case, so the cycle is found only if keys are compared without
    // case.
    AddObjectRow("C", "a", 0, "c");
    // Emptied first so that the single row expected below can come only from this chain.
    Sql("DELETE FROM errorlog");
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    EXPECT_EQ(Chain(metadata, "A"), (std::vector<std::string>{"a", "b", "c"}));
    const testsupport::QueryResult log = m_admin->Run("SELECT errortext FROM errorlog");
    ASSERT_TRUE(log.ok) << log.error;
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_NE(log.rows[0][0].find(": a"), std::string::npos) << log.rows[0][0];

    // Scripts searched along the cycle end too.
    CScriptDepo* scripts = metadata.GetScriptDepo();
    EXPECT_EQ(scripts->FindScript("A", "EVENT_X", false), nullptr);
    // Loading ends with an empty script record where the search above gave null.
    ScriptRecord* loaded = scripts->LoadScript("A", "EVENT_X");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Str(loaded->text), "");
}

TEST_F(MetaDataPg, TheLocaleIsTheThreadsUnlessGiven)
{
    // A locale of 0 means none was given, so the thread's is used; this expects the thread to be
    // at 1049 on entry.
    CMetaData own(m_source.get(), "T01", 0, 0);
    EXPECT_EQ(own.GetLocale(), 1049);
    // 0x10409 & 0xFFFF is 0x0409, which is 1033.
    SetThreadLocale(0x10409);  // the low 16 bits are the language
    CMetaData english(m_source.get(), "T01", 0, 0);
    // Put back before the checks: the repository still answers 1033, so it took the locale when it
    // was built.
    SetThreadLocale(1049);
    EXPECT_EQ(english.GetLocale(), 1033);
    EXPECT_EQ(english.GetResources()->GetLocale(), 1033);
    CMetaData given(m_source.get(), "T01", 0, 1033);
    EXPECT_EQ(given.GetLocale(), 1033);
    EXPECT_NE(given.GetResources(), nullptr);
    EXPECT_NE(given.GetFunctionsLibs(), nullptr);
    EXPECT_EQ(Str(given.GetBranch()), "T01");
}

}  // namespace
