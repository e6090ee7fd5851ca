// The base object with the forms engine's repositories on PostgreSQL:
// dynamic methods from scriptdepository, ownlocals, functions of the
// libraries of sprfunctionslib/specfunctionslib, and resources.
#include <cstdio>
#include <cstring>

#include "automation/factory.h"
#include "automation/object.h"
#include "automation_fixture.h"
#include "forms/forms_fixture.h"
#include "forms/metadata.h"
#include "script/interp_helpers.h"

namespace {

class StoredObject : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        if (HasFatalFailure())
            return;
        ev.EnsureErrorLog();
        ev.m_database = m_source->GetDatabase();
        AddObjectRow("FORM1", "", 0, "");
        metadata = std::make_unique<CMetaData>(m_source.get(), "T01", 0, 0);
        ASSERT_NE(metadata->AddObject("FORM1", "Obj1"), nullptr);
        StoreEnvironment(m_source.get(), metadata.get(), &ev, nullptr, nullptr, nullptr);
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IObject, &made), S_OK);
        object = static_cast<IObject*>(static_cast<IDispatch*>(made));
        object->SetObjectId("Obj1");
        CEvalValue value;
        SetEvalDispatch(&value, object);
        ev.SetVariable("O", &value);
    }
    void TearDown() override
    {
        ev.RemoveVariable("O");
        if (object)
            object->Release();
        StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void AddFunction(const std::string& code, const std::string& alias, const std::string& name,
                     const std::string& declaration, const std::string& text)
    {
        Sql("INSERT INTO sprfunctionslib (code, alias, name) SELECT '" + code + "', '" + alias + "', 'lib " + alias +
            "' WHERE NOT EXISTS (SELECT 1 FROM sprfunctionslib WHERE code = '" + code + "')");
        Sql("INSERT INTO specfunctionslib (code, name, description_, text_) VALUES ('" + code + "', '" + name + "', '" +
            Quote(declaration) + "', '" + Quote(text) + "')");
    }

    CEvaluate ev;
    std::unique_ptr<CMetaData> metadata;
    IObject* object = nullptr;
};

TEST_F(StoredObject, DynamicMethodsRunTheObjectsScripts)
{
    AddScriptRow("FORM1", "Twice", "x * 2 + THIS.base + ЭТОТОБЪЕКТ.base * 100", "x");
    EXPECT_EQ(Eval(ev, "o.base = 1; o.Twice(20)"), "3:141") << LastText(ev);
    // No script of that name: S_OK and an empty result.
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(automationtest::Call(object, automationtest::IdOf(object, "Absent"), DISPATCH_METHOD, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_EMPTY);
    // addmethod stores a script for the object; a second one replaces it.
    EXPECT_EQ(Eval(ev, "o.addmethod('Sum', 'a + b', 'a, b'); o.Sum(2, 3)"), "3:5") << LastText(ev);
    EXPECT_EQ(Eval(ev, "o.addmethod('Sum', 'a * b', 'a, b'); o.Sum(2, 3)"), "3:6") << LastText(ev);
    EXPECT_EQ(Eval(ev, "o.errorcode"), "3:0");
}

TEST_F(StoredObject, OwnLocalsMakeTheObjectsVariablesTheScripts)
{
    AddScriptRow("FORM1", "Bump", "counter = counter + step", "step");
    EXPECT_EQ(Eval(ev, "o.counter = 5; o.ownlocals = 1; o.Bump(2); o.counter"), "3:7") << LastText(ev);
    EXPECT_EQ(Eval(ev, "o.counter"), "3:7");
    // The object does not keep references to itself.
    EXPECT_FALSE(object->HasVariable("THIS"));
    // Without the flag the script runs in the evaluator's variables, where
    // there is no counter; a dynamic method call does not fail for it.
    EXPECT_EQ(Eval(ev, "o.ownlocals = 0; o.Bump(2)"), "11:Истина");
    EXPECT_NE(LastText(ev).find("COUNTER"), std::string::npos);
    EXPECT_EQ(Eval(ev, "o.counter"), "3:7");
    // The evaluator's own variables are back after each call.
    EXPECT_EQ(Eval(ev, "keep = 1; o.ownlocals = 1; o.Bump(1); keep"), "3:1");
}

TEST_F(StoredObject, LibraryFunctionsRunWithThisAndPutItBack)
{
    AddFunction("L1", "TOOLS", "Twice", "Twice(x)", "RETURN 2 * x + THIS.base");
    AddFunction("L1", "TOOLS", "Broken", "Broken()", "RETURN nosuchfunction(1)");
    AddFunction("L2", "MORE", "Thrice", "Thrice(x)", "RETURN 3 * x");
    EXPECT_EQ(Eval(ev, "THIS = 'before'; o.base = 1; o.loadfunctionslib('tools'); o.Twice(20)"), "3:41")
        << LastText(ev);
    EXPECT_GE(object->GetLibraryFunctionNames().GetCount(), 1);
    EXPECT_EQ(automationtest::IdOf(object, "twice"), IObject::kLibraryBase);
    EXPECT_EQ(Eval(ev, "THIS"), "30:before");
    EXPECT_EQ(Eval(ev, "TYPE('ЭТОТОБЪЕКТ')"), "30:U");
    // A failing function: S_FALSE, and THIS is back too.
    EXPECT_NE(Eval(ev, "o.Broken()"), "3:0");
    EXPECT_EQ(Eval(ev, "THIS"), "30:before");
    // Read as a property: S_FALSE.
    VARIANT result;
    EXPECT_EQ(automationtest::Get(object, "Twice", &result), S_FALSE);
    // When two libraries have the function, the one loaded later is called.
    AddFunction("L2", "MORE", "Twice", "Twice(x)", "RETURN 3 * x");
    EXPECT_EQ(Eval(ev, "o.loadfunctionslib('MORE'); o.Twice(1)"), "3:3") << LastText(ev);
    EXPECT_EQ(Eval(ev, "o.Thrice(2)"), "3:6");
}

TEST_F(StoredObject, ANameTakenByALibraryLaterCallsItsFunction)
{
    AddFunction("L3", "LATER", "Stamp", "Stamp()", "RETURN 7");
    // A dynamic method of that name first (no script: true), then the
    // library this object loads has the function.
    EXPECT_EQ(Eval(ev, "o.stamp = 1; s = o.stamp; s = s + o.stamp; o.stamp()"), "11:Истина") << LastText(ev);
    EXPECT_EQ(Eval(ev, "o.loadfunctionslib('LATER'); o.stamp()"), "3:7") << LastText(ev);
    // Another object has the library loaded before the function exists;
    // when the first object reads the library again, the second one's
    // calls reach the new function too.
    EXPECT_EQ(Eval(ev, "b = o.createobject('ОБЪЕКТ'); b.loadfunctionslib('LATER'); b.late()"), "11:Истина")
        << LastText(ev);
    AddFunction("L3", "LATER", "Late", "Late()", "RETURN 8");
    EXPECT_EQ(Eval(ev, "b.late()"), "11:Истина");
    EXPECT_EQ(Eval(ev, "o.loadfunctionslib('LATER', 1); b.late()"), "3:8") << LastText(ev);
    ev.RemoveVariable("B");
}

TEST_F(StoredObject, FontResourceReadsAsText)
{
    LOGFONTA font{};
    font.lfHeight = -17;
    font.lfWeight = 700;
    std::strcpy(font.lfFaceName, "Arial");
    LOGFONTA italic = font;
    italic.lfHeight = -20;
    italic.lfItalic = 1;
    const COLORREF teal = 0x808000;
    auto hex = [](const void* data, size_t n) {
        std::string out;
        char two[3];
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(two, sizeof two, "%02x", static_cast<const uint8_t*>(data)[i]);
            out += two;
        }
        return out;
    };
    auto add = [&](int type, const char* name, const void* data, size_t n) {
        Sql("INSERT INTO resourcedepository (type, name, locale, resource_data, imagetype, imagewidth, imageheight) "
            "VALUES (" +
            std::to_string(type) + ", '" + name + "', 0, decode('" + hex(data, n) + "', 'hex'), 0, 0, 0)");
    };
    add(1, "Caption", &font, sizeof font);
    add(1, "Slanted", &italic, sizeof italic);
    add(2, "Teal", &teal, 4);
    add(4, "Hello", "Привет", std::strlen("Привет"));
    EXPECT_EQ(Eval(ev, "o.getresource('ШРИФТ', 'Caption')"), "30:Arial,10,1,00") << LastText(ev);
    EXPECT_EQ(Eval(ev, "o.getresource('font', 'Slanted')"), "30:Arial,12,1,10");
    EXPECT_EQ(Eval(ev, "o.getresource('Цвет', 'Teal')"), "3:" + std::to_string(teal));
    EXPECT_EQ(Eval(ev, "o.getresource('СТРОКА', 'Hello')"), "30:Привет");
    // An unknown type: S_FALSE with nothing.
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(automationtest::Call(object, 9, DISPATCH_METHOD,
                                   {automationtest::Text("SOUND"), automationtest::Text("Caption")}, &result),
              S_FALSE);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

}  // namespace
