// Script classes of blankovar_classes and their instances, on SQLite and on
// PostgreSQL.
#include <gtest/gtest.h>

#include <string>

#include "core/tables/table.h"
#include "core/text/cstring.h"
#include "directory_fixture.h"
#include "net/debugvaluetree.h"
#include "script/classes.h"

namespace {

// Stores script class definitions as rows of blankovar_classes and checks how the class registry
// loads, derives, instantiates, edits and saves them. A test first inserts its rows with AddClass,
// in the record text that Property and Method build, and then names the class in a script or in
// GetClass, which loads it. The rows must come first, because a name that was not found stays
// unknown. Eval answers with a type code and the value, such as "3:20", or with "fail"; the tests
// on members and saving work on CEvalClass itself.
class ClassTest : public DirectoryFixture {
protected:
    // The values are pasted between single quotes unescaped, so none may hold an apostrophe. That
    // is why script strings in these definitions are in double quotes.
    void AddClass(const std::string& name, const std::string& base, const std::string& properties,
                  const std::string& methods)
    {
        RunOne("INSERT INTO blankovar_classes (name, class, properties, methods) VALUES ('" + name + "', '" + base +
               "', '" + properties + "', '" + methods + "')");
    }
    // The record is a run of key=#value#; pairs, and records are joined with nothing between them.
    // The order of the arguments is not that of the keys: Property("START", "", "", "5") gives
    // name=#START#;class_=##;field=##;initval=#5#;expr=##;. Values go in as they are, so a # in
    // one would look like its end.
    static std::string Property(const char* name, const char* field, const char* expr, const char* init = "",
                                const char* cls = "")
    {
        return std::string("name=#") + name + "#;class_=#" + cls + "#;field=#" + field + "#;initval=#" + init +
               "#;expr=#" + expr + "#;";
    }
    // The declaration carries the name and the parameters, as in TOTAL(k), and the body stands
    // apart from it in text.
    static std::string Method(const char* declaration, const char* body)
    {
        return std::string("description=#") + declaration + "#;dllname=##;text=#" + body + "#;";
    }
};

TEST_P(ClassTest, InstanceReadsItsCursorThroughItsMembers)
{
    // The query is itself a property record, under a reserved name, and its expr is a script
    // expression that yields the SQL, hence the inner double quotes. TITLE is given twice and
    // Lower() in mixed case for the checks below.
    AddClass("GOODS", "",
             "name=#_MAIN_SOURCE_QUERY_#;class_=##;field=##;initval=##;expr=#\"SELECT id, name, qty FROM ctx_items "
             "ORDER BY id\"#;" +
                 Property("TITLE", "name", "") + Property("DOUBLED", "", "QTY * 2") + Property("TITLE", "qty", "") +
                 Property("START", "", "", "5"),
             Method("GOODS()", "RETURN 1;") + Method("TOTAL(k)", "RETURN QTY * k;") + Method("Lower()", "RETURN 0;"));
    Eval(ev, "SELECTCONTEXT('')");  // no context's fields before the instance's
    EXPECT_EQ(Eval(ev, "g = GOODS(); g.TITLE"), "30:хлеб") << LastText(ev);
    // The first definition of TITLE wins; an expression is computed anew.
    EXPECT_EQ(Eval(ev, "g.DOUBLED"), "3:20");
    // START has neither a field nor an expression, so its initial value is what is read.
    EXPECT_EQ(Eval(ev, "g.START"), "3:5");
    // QTY is no declared member but a column of the instance's query: the row has 10, so the
    // result is 10 * 3.
    EXPECT_EQ(Eval(ev, "g.TOTAL(3)"), "3:30") << LastText(ev);
    // Navigation in both languages; moving marks the members to read again.
    EXPECT_EQ(Eval(ev, "g.RECCOUNT()"), "3:4");
    // Rows count from 0: two steps from row 0 lead to row 2, the number that НОМЕРСТРОКИ gives
    // below.
    EXPECT_EQ(Eval(ev, "g.SKIP(2)"), "3:2");
    EXPECT_EQ(Eval(ev, "g.TITLE"), "30:salt");
    EXPECT_EQ(Eval(ev, "g.НОМЕРСТРОКИ()"), "3:2");
    EXPECT_EQ(Eval(ev, "g.ПЕРЕЙТИВКОНЕЦ(); g.TITLE"), "30:tea");
    EXPECT_EQ(Eval(ev, "g.GOTOP(); g.EOF()"), "11:Ложь");
    // Without an argument SKIP moves one row. Too many arguments or a string in place of the
    // number make the call fail.
    EXPECT_EQ(Eval(ev, "g.SKIP()"), "3:1");
    EXPECT_EQ(Eval(ev, "g.SKIP(1, 2)"), "fail");
    EXPECT_EQ(Eval(ev, "g.SKIP('a')"), "fail");
    // A method is found only when declared in upper case.
    EXPECT_EQ(Eval(ev, "g.LOWER()"), "fail");
    EXPECT_EQ(LastCode(ev), "E006");
    // Assignment to a member keeps the value.
    EXPECT_EQ(Eval(ev, "g.START = 9; g.START"), "3:9");
    // Both operators read the member and write it back: 9 + 2 - 1 = 10.
    EXPECT_EQ(Eval(ev, "g.START += 2; g.START -= 1; g.START"), "3:10");
    EXPECT_EQ(Eval(ev, "g.NOSUCH"), "fail");
    // A compound assignment does not create a missing member either.
    EXPECT_EQ(Eval(ev, "g.NOSUCH += 1"), "fail");
}

// Instances that reference each other end with the evaluator that made
// them; so does one still referenced from the evaluator's variables.
TEST_P(ClassTest, InstancesHoldingEachOtherEndWithTheirEvaluator)
{
    AddClass("LINK", "", Property("OTHER", "", "") + Property("N", "", "", "1"), Method("LINK()", "RETURN 1;"));
    // The counter is static and may include instances alive elsewhere, so the checks compare with
    // this starting value.
    const int before = CEvalObject::LiveCount();
    {
        // The inner scope destroys this evaluator before the last check.
        CEvaluate own;
        own.m_database = &db;
        EXPECT_EQ(Eval(own, "a = LINK(); b = LINK(); a.OTHER = b; b.OTHER = a; a.OTHER.N + 1"), "3:2") << LastText(own);
        EXPECT_EQ(CEvalObject::LiveCount(), before + 2);
        Eval(own, "a = 0; b = 0");
        EXPECT_EQ(CEvalObject::LiveCount(), before + 2);  // the cycle keeps both
    }
    EXPECT_EQ(CEvalObject::LiveCount(), before);
}

// The debugger's value tree of an instance lists its members as stored.
TEST_P(ClassTest, ValueTreeOfAnInstanceListsItsMembers)
{
    AddClass("PAIR", "", Property("LEFT", "", "", "1") + Property("RIGHT", "", "", "\"r\""),
             Method("PAIR()", "RETURN 1;"));
    ASSERT_EQ(Eval(ev, "p = PAIR(); p.RIGHT"), "30:r") << LastText(ev);
    CDebugValueNode node;
    ev.BuildDebugValueTree("p", node);
    std::string children;
    for (const auto& child : node.children)
        children += std::string(child->name.GetText()) + "=" + Shown(child->value) + " ";
    // The class declares just LEFT and RIGHT; the two key properties are added to it and are still
    // empty here.
    EXPECT_EQ(children, "LEFT=3:1 RIGHT=30:r _OBJECTKEYVALUE=0: _КЛЮЧЕВОЕЗНАЧЕНИЕОБЪЕКТА=0: ");
}

// The inherited SUM sees the child's B, so it gives 1 + 20 = 21 and not 1 + 2 = 3. The query in
// the child's row is dropped on loading.
TEST_P(ClassTest, DerivedClassSharesItsBaseMembersAndLosesItsQuery)
{
    AddClass("BASE", "", Property("A", "", "", "1") + Property("B", "", "", "2"),
             Method("BASE()", "RETURN 0;") + Method("SUM()", "RETURN A + B;"));
    AddClass("CHILD", "BASE",
             "name=#_MAIN_SOURCE_QUERY_#;class_=##;field=##;initval=##;expr=#\"SELECT 1\"#;" +
                 Property("B", "", "", "20"),
             Method("CHILD()", "RETURN 0;"));
    EXPECT_EQ(Eval(ev, "c = CHILD(); c.SUM()"), "3:21") << LastText(ev);
    // Class names are found whatever their case.
    CEvalClass* child = ev.Classes().GetClass("child");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->m_mainQuery.IsEmpty());
    EXPECT_EQ(child->m_base, ev.Classes().GetClass("BASE"));
    // The pointers are equal, so the child refers to the base's method and holds no copy of it.
    EXPECT_EQ(child->FindMethod("SUM"), ev.Classes().GetClass("BASE")->FindMethod("SUM"));
}

// RemoveMember goes by the record it is given, not by its name, and refuses one that the class
// does not own.
TEST_P(ClassTest, OnlyOwnMembersAreRemoved)
{
    AddClass("BASE", "", Property("A", "", "", "1"), Method("SUM()", "RETURN A;"));
    AddClass("CHILD", "BASE", Property("B", "", "", "2"), Method("CHILD()", "RETURN 0;"));
    CEvalClass* child = ev.Classes().GetClass("CHILD");
    ASSERT_NE(child, nullptr);
    // The base's records are shared and stay.
    const CEvalClassProperty* inheritedProperty = child->FindProperty("A");
    CScriptFunction* inheritedMethod = child->FindMethod("SUM");
    ASSERT_NE(inheritedProperty, nullptr);
    ASSERT_NE(inheritedMethod, nullptr);
    EXPECT_TRUE(child->IsInherited(inheritedProperty));
    EXPECT_TRUE(child->IsInherited(inheritedMethod));
    EXPECT_FALSE(child->RemoveMember(inheritedProperty));
    EXPECT_FALSE(child->RemoveMember(inheritedMethod));
    EXPECT_NE(child->FindProperty("A"), nullptr);
    // Own members go; the constructor is forgotten with its method.
    const CEvalClassProperty* own = child->FindProperty("B");
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(child->IsInherited(own));
    EXPECT_TRUE(child->RemoveMember(own));
    EXPECT_EQ(child->FindProperty("B"), nullptr);
    ASSERT_NE(child->m_constructor, nullptr);
    // The constructor is an ordinary method that m_constructor also points to, so removing it must
    // clear that pointer as well, or it would outlive the method.
    EXPECT_TRUE(child->RemoveMember(child->m_constructor));
    EXPECT_EQ(child->m_constructor, nullptr);
    EXPECT_EQ(child->FindMethod("CHILD"), nullptr);
    EXPECT_EQ(CString(child->MethodsText()).Find("CHILD"), -1);
    // A member of another class is not this class's to remove.
    CEvalClass* base = ev.Classes().GetClass("BASE");
    ASSERT_NE(base, nullptr);
    // Its A has the same name as the base's A, so a search by name would wrongly remove the base's
    // property.
    CEvalClass other(&ev.Classes());
    other.AddProperty("A", "", "", "", "");
    EXPECT_FALSE(base->RemoveMember(other.FindProperty("A")));
    // This comes last because the child shares the record.
    EXPECT_TRUE(base->RemoveMember(base->FindProperty("A")));
}

TEST_P(ClassTest, PropertyOfAClassIsQueriedForItsOwnersRow)
{
    // The owner's value reaches the inner query as _OBJECTKEYVALUE. LINE below is bound to the
    // field id, so on an order row with id 1 the text ends in "id = 1".
    AddClass("LINEINFO", "",
             "name=#_MAIN_SOURCE_QUERY_#;class_=##;field=##;initval=##;expr=#\"SELECT name FROM ctx_items WHERE "
             "id = \" + _OBJECTKEYVALUE#;",
             Method("LINEINFO()", "RETURN 0;"));
    AddClass("ORDERS", "",
             "name=#_MAIN_SOURCE_QUERY_#;class_=##;field=##;initval=##;expr=#\"SELECT id FROM ctx_items ORDER BY "
             "id\"#;" +
                 Property("LINE", "id", "", "", "LINEINFO"),
             Method("ORDERS()", "RETURN 0;"));
    Eval(ev, "SELECTCONTEXT('')");
    EXPECT_EQ(Eval(ev, "o = ORDERS(); o.LINE.NAME"), "30:хлеб") << LastText(ev);
    // Moving the owner must renew the inner instance; one kept from the first row would still
    // answer хлеб.
    EXPECT_EQ(Eval(ev, "o.SKIP(3); o.LINE.NAME"), "30:tea") << LastText(ev);
}

TEST_P(ClassTest, UnknownClassIsAskedForOnce)
{
    EXPECT_EQ(Eval(ev, "NOCLASS()"), "fail");
    EXPECT_EQ(LastCode(ev), "E002");
    // The failed call has already recorded the name as unknown, so a row added now goes unnoticed.
    AddClass("NOCLASS", "", "", Method("NOCLASS()", "RETURN 0;"));
    EXPECT_EQ(ev.Classes().GetClass("NOCLASS"), nullptr);
}

TEST_P(ClassTest, InstancesGoWithTheirLastReference)
{
    AddClass("THING", "", Property("V", "", "", "7"), Method("THING(x)", "V = x; RETURN x;"));
    // The constructor's V = x replaces the initial 7 with 3, and b = a makes a second reference to
    // the same instance.
    ASSERT_EQ(Eval(ev, "a = THING(3); b = a; a.V"), "3:3") << LastText(ev);
    CEvalValue a;
    ASSERT_TRUE(ev.GetVariable("A", &a));
    auto* object = dynamic_cast<CEvalObject*>(a.GetObject());
    ASSERT_NE(object, nullptr);
    // Assigning to a variable that holds an instance writes the instance's
    // value; a call's parameter lets its reference go when the call ends.
    const int32_t before = object->GetRefCount();
    EXPECT_EQ(Eval(ev, "FUNCTION KEEP(o) { RETURN o.V; } KEEP(a)"), "3:3");
    EXPECT_EQ(object->GetRefCount(), before);
    // Removing the variable, unlike assigning to it, gives up its reference.
    ev.RemoveVariable("B");
    EXPECT_EQ(object->GetRefCount(), before - 1);
}

TEST_P(ClassTest, SavedClassIsReadBackTheSame)
{
    AddClass("KEEP", "", "", "");
    CEvalClass* keep = ev.Classes().GetClass("KEEP");
    ASSERT_NE(keep, nullptr);
    auto* fresh = new CEvalClass(&ev.Classes());
    // The apostrophes try the quoting for SQL, and the # signs in the query and the initial value
    // try the record format.
    fresh->m_name = "O'NEW";
    fresh->m_mainQuery = "\"SELECT # FROM t WHERE a = 'x'\"";
    fresh->AddProperty("P", "KEEP", "f", "1 + 1", "'a#b'");
    fresh->AddMethod("O'NEW()", "RETURN 1;", "");
    fresh->m_note = "it's new";
    ASSERT_TRUE(fresh->Save(&db, 0)) << db.GetErrorText().GetText() << LogCodes(ev);
    EXPECT_NE(fresh->m_identity, 0);
    // A second new class of the same name is refused.
    CEvalClass twin(&ev.Classes());
    twin.m_name = "O'NEW";
    EXPECT_FALSE(twin.Save(&db, 0));

    // Every class read has the two key properties.
    fresh->AddProperty("_КЛЮЧЕВОЕЗНАЧЕНИЕОБЪЕКТА", "", "", "", "");
    // They are added after the save, so that the property texts of both objects can be compared
    // below.
    fresh->AddProperty("_OBJECTKEYVALUE", "", "", "", "");
    CEvalClass read(&ev.Classes());
    // Load finds the row by this number; the name and the rest come from the row.
    read.m_identity = fresh->m_identity;
    ASSERT_TRUE(read.Load(&db));
    EXPECT_EQ(read.m_name, CString("O'NEW"));
    EXPECT_EQ(read.m_note, CString("it's new"));
    EXPECT_EQ(read.m_mainQuery, fresh->m_mainQuery);
    EXPECT_EQ(read.PropertiesText(), fresh->PropertiesText());
    EXPECT_EQ(read.MethodsText(), fresh->MethodsText());
    const CEvalClassProperty* p = read.FindProperty("p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->initialValue, CString("'a#b'"));
    // The class name stored with P is resolved to the very object that the registry holds.
    EXPECT_EQ(p->propertyClass, keep);
    delete fresh;
}

// A new class whose values cannot be written leaves no row behind.
TEST_P(ClassTest, AFailedSaveOfANewClassLeavesNoRow)
{
    if (db.GetDialect() != tsql::Dialect::PostgreSQL)
        GTEST_SKIP() << "only PostgreSQL checks the column's length";
    const auto rows = [&] {
        CTable count;
        EXPECT_TRUE(count.CreateFromQuery("SELECT identity_column FROM blankovar_classes", &db, nullptr, true));
        // A new query for each call, so that the count shows the table as it is now.
        return count.GetRecCount();
    };
    const auto before = rows();
    CEvalClass broken(&ev.Classes());
    broken.m_name = "BROKEN";
    // 150 characters are more than the column takes, so the database refuses the value.
    broken.m_connectionName = std::string(150, 'c').c_str();
    EXPECT_FALSE(broken.Save(&db, 0));
    // The number must be 0 again, since the same object is saved as a new class below.
    EXPECT_EQ(broken.m_identity, 0);
    EXPECT_EQ(rows(), before);
    // The same class saves once it fits.
    broken.m_connectionName = "c";
    EXPECT_TRUE(broken.Save(&db, 0));
    EXPECT_NE(broken.m_identity, 0);
}

// Tests written with TEST_P run only for the parameters given by such an instantiation.
INSTANTIATE_CONTEXT_TESTS(ClassTest);

}  // namespace
