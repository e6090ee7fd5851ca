// The list box object over a form's list box: rows, columns, marks and
// pictures by index, value and search, capacity and autogrow, moves with
// their clamps, argument checks, and member names a script resolves on
// several list boxes.
#include "automation/listboxobject.h"

#include "automation/factory.h"
#include "automation_fixture.h"
#include "core/value/oleobject.h"
#include "forms/controls/listboxform.h"
#include "script/interp_helpers.h"

using namespace automationtest;

namespace {

// Drives one list box through its automation object: SetUp makes the object in the factory and has
// it wrap a control, the helpers read, put and call members by name, and Rows looks at the control
// itself. All helpers share the VARIANT v, and Read and Method clear it before use, so a result
// stays there only until the next such call. TearDown clears v and releases the object.
class ListObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // VariantClear looks at the type field, so v needs a valid one before the first helper or
        // TearDown clears it.
        VariantInit(&v);
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IListbox, &made), S_OK);
        // The factory's pointer came through void* as an IDispatch, so it must be cast back to
        // that type first and only then down to IObject.
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        list = dynamic_cast<CCListBox*>(o->CreateWrapped(3, "", "", "L1", nullptr));
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        VariantClear(&v);
        o->Release();
    }
    // The HRESULT of Get is dropped here, so tests that expect a read to fail call Get themselves.
    std::string Read(const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        Get(o, name, &v, std::move(args));
        return TextOf(v);
    }
    // Leaves the method's return value in v, where the search test inspects it.
    HRESULT Method(const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        return Call(o, IdOf(o, name), DISPATCH_METHOD, std::move(args), &v);
    }
    // Puts an indexed property. Indexes go in reversed and the value last: for row 0, column 1 and
    // text "1" args is {1, 0, "1"} and named is {0, 0, DISPID_PROPERTYPUT}, both counts being 3.
    HRESULT PutAt(const char* name, std::vector<VARIANT> indexes, VARIANT value)
    {
        std::vector<VARIANT> args(indexes.rbegin(), indexes.rend());
        args.push_back(value);
        std::vector<DISPID> named(indexes.size(), 0);
        named.push_back(DISPID_PROPERTYPUT);
        DISPPARAMS p{args.data(), named.data(), static_cast<UINT>(args.size()), static_cast<UINT>(named.size())};
        const HRESULT hr = o->Invoke(IdOf(o, name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
        // Copying a VARIANT is shallow, so this frees the caller's strings too; a value handed to
        // PutAt must not be cleared or used again.
        for (VARIANT& a : args)
            VariantClear(&a);
        return hr;
    }
    std::string Rows()
    {
        std::string rows;
        for (int i = 0; i < list->GetCount(); ++i)
            rows += std::string(list->GetItemText(i, 0).GetText()) + (i + 1 < list->GetCount() ? "," : "");
        return rows;
    }
    // Adds through additem, so the last row becomes the current one. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void Fill(std::initializer_list<const char*> rows)
    {
        for (const char* row : rows)
            ASSERT_EQ(Method("additem", {Text(row)}), S_OK);
    }

    IObject* o = nullptr;
    CCListBox* list = nullptr;
    VARIANT v;
};

}  // namespace

TEST_F(ListObject, AddItemMakesTheRowCurrentAndClearReadsIndexZero)
{
    Fill({"a", "b", "c"});
    EXPECT_EQ(Read("listcount"), "3");
    EXPECT_EQ(Read("index"), "2");
    EXPECT_EQ(Method("additem", {Long(5)}), E_INVALIDARG);
    EXPECT_EQ(Method("additem", {}), E_INVALIDARG);
    // The put is accepted but has no effect: the count stays 3.
    EXPECT_EQ(Put(o, "listcount", Long(9)), S_OK);
    EXPECT_EQ(Read("listcount"), "3");
    EXPECT_EQ(Method("clear"), S_OK);
    EXPECT_EQ(Read("listcount"), "0");
    EXPECT_EQ(Read("index"), "-1");
    // With no rows an index put still answers S_OK, and the index stays -1.
    EXPECT_EQ(Put(o, "index", Long(4)), S_OK);
    EXPECT_EQ(Read("index"), "-1");
}

TEST_F(ListObject, CapacityAndAutogrow)
{
    EXPECT_EQ(Put(o, "maxitemcount", Long(3)), S_OK);  // never shrinks
    EXPECT_EQ(Read("maxitemcount"), "200");
    // Filled directly on the control. At capacity 200 the list is full with 199 rows: the next
    // additem answers S_OK but adds nothing.
    for (int i = 0; i < 199; ++i)
        list->AddItem("x");
    EXPECT_EQ(Method("additem", {Text("lost")}), S_OK);
    EXPECT_EQ(Read("listcount"), "199");
    // With autogrow on, the same add succeeds as row 200 and the capacity rises to 400.
    EXPECT_EQ(Put(o, "autogrow", Long(-1)), S_OK);
    EXPECT_EQ(Method("additem", {Text("kept")}), S_OK);
    EXPECT_EQ(Read("listcount"), "200");
    EXPECT_EQ(Read("maxitemcount"), "400");
}

TEST_F(ListObject, IndexedColumnsTextsImagesMarksAndCx)
{
    EXPECT_EQ(Put(o, "columncount", Long(2)), S_OK);
    Fill({"один", "два", "три"});
    EXPECT_EQ(PutAt("list", {Long(1), Long(1)}, Text("2")), S_OK);
    EXPECT_EQ(Read("list", {Long(1), Long(1)}), "2");
    // A column out of range reads as empty text, while leaving out the column index is an error.
    EXPECT_EQ(Read("list", {Long(0), Long(5)}), "");
    VariantClear(&v);
    EXPECT_EQ(Get(o, "list", &v, {Long(0)}), E_INVALIDARG);
    // Row -1 reaches row 2 here, both the last row and the one additem made current.
    EXPECT_EQ(PutAt("list", {Long(-1), Long(0)}, Text("последний")), S_OK);
    EXPECT_EQ(Rows(), "один,два,последний");
    EXPECT_EQ(PutAt("image", {Long(2)}, Long(7)), S_OK);
    EXPECT_EQ(Read("image", {Long(2)}), "7");
    EXPECT_EQ(Read("image", {Long(0)}), "-1");
    EXPECT_EQ(Read("image", {Long(9)}), "-1");
    // For images -1 is not a row: the picture then shows for row 0, which had none, and for row 3,
    // added afterwards.
    EXPECT_EQ(PutAt("image", {Long(-1)}, Long(4)), S_OK);
    Fill({"четыре"});
    EXPECT_EQ(Read("image", {Long(0)}), "4");
    EXPECT_EQ(Read("image", {Long(3)}), "4");
    EXPECT_EQ(PutAt("mark", {Long(1)}, Long(-1)), S_OK);
    EXPECT_EQ(Read("mark", {Long(1)}), "true");
    EXPECT_EQ(Read("mark", {Long(10)}), "false");
    // Marking a row that does not exist is accepted without an error.
    EXPECT_EQ(PutAt("mark", {Long(10)}, Long(-1)), S_OK);
    EXPECT_EQ(PutAt("cx", {Long(0)}, Long(12)), S_OK);
    EXPECT_EQ(Read("cx", {Long(0)}), "12");
    EXPECT_EQ(Read("cx", {Long(99)}), "0");
    EXPECT_EQ(PutAt("columnwidth", {Long(1)}, Long(80)), S_OK);
    EXPECT_EQ(Read("columnwidth", {Long(1)}), "80");
    EXPECT_EQ(Read("columnwidth", {Long(5)}), "0");
    EXPECT_EQ(Method("columnpicture", {Long(0), Long(1), Long(2), Long(3)}), S_OK);
    EXPECT_EQ(Method("columnpicture", {Long(0), Long(1), Long(2)}), E_INVALIDARG);
}

TEST_F(ListObject, ValueSearchAndBoundColumn)
{
    EXPECT_EQ(Put(o, "columncount", Long(2)), S_OK);
    Fill({"чай", "кофе", "чай", "сахар"});
    PutAt("list", {Long(0), Long(1)}, Text("1"));
    PutAt("list", {Long(2), Long(1)}, Text("1"));
    // Column 5 of two is out of range; the put succeeds and the bound column reads 0.
    EXPECT_EQ(Put(o, "boundcolumn", Long(5)), S_OK);
    EXPECT_EQ(Read("boundcolumn"), "0");
    EXPECT_EQ(Put(o, "value", Text("чай")), S_OK);
    EXPECT_EQ(Read("index"), "2");  // the last exact match
    // No row has this exact spelling, so the index goes to the first row that matches apart from
    // case, and value returns the text as put.
    EXPECT_EQ(Put(o, "value", Text("ЧАЙ")), S_OK);
    EXPECT_EQ(Read("index"), "0");
    EXPECT_EQ(Read("value"), "ЧАЙ");
    EXPECT_EQ(Put(o, "value", Long(1)), E_INVALIDARG);
    // The value is now looked up in column 1, where rows 0 and 2 both hold "1"; the last one wins
    // again.
    EXPECT_EQ(Put(o, "boundcolumn", Long(1)), S_OK);
    EXPECT_EQ(Put(o, "value", Text("1")), S_OK);
    EXPECT_EQ(Read("index"), "2");
    // search wraps to the top and answers true as 1.
    EXPECT_EQ(Method("search", {Text("ко")}), S_OK);
    // The search left row 2, found nothing in "сахар" and came round to "кофе" in row 1. The
    // answer is 1, not VARIANT_TRUE, which is -1.
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, 1);
    EXPECT_EQ(Read("index"), "1");
    // Finding nothing is no failure: the call gives S_OK with 0 and the index stays.
    EXPECT_EQ(Method("search", {Text("мёд")}), S_OK);
    EXPECT_EQ(v.boolVal, 0);
    EXPECT_EQ(Read("index"), "1");
    EXPECT_EQ(Method("search", {Long(1)}), E_INVALIDARG);
}

TEST_F(ListObject, MovesAndTheirClamps)
{
    Fill({"0", "1", "2", "3", "4"});
    // Ten steps up from row 4 stop at row 0, and the index follows the moved row.
    EXPECT_EQ(Method("moveitemup", {Long(4), Long(10)}), S_OK);
    EXPECT_EQ(Rows(), "4,0,1,2,3");
    EXPECT_EQ(Read("index"), "0");
    EXPECT_EQ(Method("moveitemdown", {Long(1), Long(10)}), S_OK);
    EXPECT_EQ(Rows(), "4,1,2,3,0");
    EXPECT_EQ(Read("index"), "4");
    // A target past the end is not clamped as the steps are: the rows stay as they were.
    EXPECT_EQ(Method("moveitem", {Long(0), Long(9)}), S_OK);
    EXPECT_EQ(Rows(), "4,1,2,3,0");
    EXPECT_EQ(Method("moveitem", {Long(0)}), E_INVALIDARG);
    // The target is the row's final place: "4" leaves row 0 and ends at row 2.
    EXPECT_EQ(Method("moveitem", {Long(0), Long(2)}), S_OK);
    EXPECT_EQ(Rows(), "1,2,4,3,0");
    EXPECT_EQ(Method("exchangeitems", {Long(0), Long(1)}), S_OK);
    EXPECT_EQ(Rows(), "1,2,4,3,0");
    EXPECT_EQ(Method("skipnline", {Long(-1)}), S_OK);
    EXPECT_EQ(Read("index"), "1");
    // Without an argument the current row goes, here row 1 with "2".
    EXPECT_EQ(Method("deleteitem"), S_OK);
    EXPECT_EQ(Rows(), "1,4,3,0");
    EXPECT_EQ(Method("removeitem", {Long(3)}), S_OK);
    EXPECT_EQ(Rows(), "1,4,3");
    EXPECT_EQ(Method("deleteitem", {Long(1), Long(2)}), E_INVALIDARG);
}

TEST_F(ListObject, AGoneListAnswersNotInitialised)
{
    // Detached first, so that the object released in TearDown no longer refers to the deleted
    // control.
    o->DetachWrapped();
    delete list;
    VariantClear(&v);
    EXPECT_EQ(Get(o, "listcount", &v), static_cast<HRESULT>(0x80040007));
    EXPECT_EQ(Method("additem", {Text("x")}), static_cast<HRESULT>(0x80040007));
}

// A script's calls on two list boxes: the ids of the list box's own members
// are kept for every list box object, names of an object's own (dynamic
// members) for that object alone.
TEST(ListObjects, AScriptReachesEachListBoxByTheSameNames)
{
    IObject* objects[2] = {nullptr, nullptr};
    CCListBox* lists[2] = {nullptr, nullptr};
    CEvaluate ev;
    for (int i = 0; i < 2; ++i) {
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IListbox, &made), S_OK);
        objects[i] = static_cast<IObject*>(static_cast<IDispatch*>(made));
        lists[i] = dynamic_cast<CCListBox*>(objects[i]->CreateWrapped(3, "", "", i ? "L2" : "L1", nullptr));
        ASSERT_NE(lists[i], nullptr);
        CEvalValue value;
        SetEvalDispatch(&value, objects[i]);
        ev.SetVariable(i ? "M" : "L", &value);
    }
    // The steps share one evaluator and build on each other: the fourth reads members set by the
    // third (2 * 10 + 3 = 23), and the last counts one row in L and three in M (13).
    const struct {
        const char* script;
        const char* result;
    } steps[] = {
        {"L.additem('a'); M.additem('b'); L.ADDITEM('c'); M.additem('d'); M.additem('e'); L.listcount", "3:2"},
        {"M.listcount", "3:3"},
        // Each object numbers its own names: "first" is the first of M's,
        // "second" the first of L's and the second of M's.
        {"M.first = 1; L.second = 2; M.second = 3; M.first", "3:1"},
        {"L.second * 10 + M.second", "3:23"},
        {"L.clear(); L.additem('f'); L.listcount * 10 + M.listcount", "3:13"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Eval(ev, step.script), step.result) << step.script << " " << LastText(ev);
    EXPECT_EQ(lists[0]->GetItemText(0, 0), "f");
    // Clearing L must leave M's rows alone.
    const char* const rowsOfM[] = {"b", "d", "e"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lists[1]->GetItemText(i, 0), rowsOfM[i]);
    // The variables refer to the objects, so they go before the factory's references are released.
    ev.RemoveVariable("L");
    ev.RemoveVariable("M");
    for (IObject* object : objects)
        object->Release();
}
