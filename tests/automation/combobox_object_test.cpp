// The combo box object: its list members, indexed properties, methods and
// fills over a form's combo box.
#include "automation/comboboxobject.h"

#include <memory>

#include "automation/factory.h"
#include "automation_fixture.h"
#include "datasource/datasource.h"
#include "forms/controls/formcombobox.h"

using namespace automationtest;

namespace {

// Makes a fresh object and combo box for each test. The tests reach the list both through o, as a
// script does, and through box directly, to set up rows and to check what the object did.
class ComboObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_ICombobox, &made), S_OK);
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        box = dynamic_cast<CFormComboBox*>(o->CreateWrapped(4, "", "", "C1", nullptr));
        ASSERT_NE(box, nullptr);
        VariantInit(&v);
    }
    void TearDown() override
    {
        VariantClear(&v);
        o->Release();
    }
    // The indexes are given in script order, row before column, and Call turns them round. As the
    // result code is dropped, a refused get reads as "(empty)".
    std::string Read(const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        Get(o, name, &v, std::move(args));
        return TextOf(v);
    }
    void Fill(std::initializer_list<const char*> names)
    {
        int i = 0;
        for (const char* name : names) {
            box->GetList()->AddItem(name);
            box->GetList()->SetColumnCount(2);
            (void)i;
        }
    }
    // Empties v before the call, so what a test finds in v afterwards can only come from this
    // call.
    HRESULT Method(const char* name, std::vector<VARIANT> args)
    {
        VariantClear(&v);
        return Call(o, IdOf(o, name), DISPATCH_METHOD, std::move(args), &v);
    }
    // An indexed put as callers pass it: the indexes last first, then the
    // value, named 0 ... 0 and DISPID_PROPERTYPUT.
    HRESULT PutAt(const char* name, std::vector<VARIANT> indexes, VARIANT value)
    {
        // Call cannot be used for this, since it reverses the whole list and would put the value
        // first. For indexes {1, 0} and a text the array is 0, 1, text, and the names are 0, 0,
        // DISPID_PROPERTYPUT.
        std::vector<VARIANT> args(indexes.rbegin(), indexes.rend());
        args.push_back(value);
        std::vector<DISPID> named(indexes.size(), 0);
        named.push_back(DISPID_PROPERTYPUT);
        DISPPARAMS p{args.data(), named.data(), static_cast<UINT>(args.size()), static_cast<UINT>(named.size())};
        const HRESULT hr = o->Invoke(IdOf(o, name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
        // Clears the indexes and the value whatever the result was, so a Text passed in is used
        // up, as with Call.
        for (VARIANT& a : args)
            VariantClear(&a);
        return hr;
    }

    IObject* o = nullptr;
    CFormComboBox* box = nullptr;
    VARIANT v;
};

}  // namespace

TEST_F(ComboObject, IndexIsClampedAndTheBoxFollows)
{
    for (const char* s : {"один", "два", "три"})
        box->GetList()->AddItem(s);
    EXPECT_EQ(Read("listcount"), "3");
    // With three items the last index is 2, so 10 is brought down to 2 and not refused. The box's
    // own text follows at once, without a separate update.
    EXPECT_EQ(Put(o, "index", Long(10)), S_OK);
    EXPECT_EQ(Read("index"), "2");
    EXPECT_EQ(box->GetDisplayText(), "три");
    EXPECT_EQ(Read("text"), "три");
    // text read as a method call answers nothing.
    EXPECT_EQ(Method("text", {}), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST_F(ComboObject, CapacityLineHeightAndSizes)
{
    box->GetList()->AddItem("x");
    EXPECT_EQ(Read("maxitemcount"), "200");
    // The capacity can be raised but not lowered: 50 is accepted and leaves 200, while 500 takes
    // effect and keeps the item already in the list.
    EXPECT_EQ(Put(o, "maxitemcount", Long(50)), S_OK);
    EXPECT_EQ(Read("maxitemcount"), "200");
    EXPECT_EQ(Put(o, "maxitemcount", Long(500)), S_OK);
    EXPECT_EQ(Read("maxitemcount"), "500");
    EXPECT_EQ(Read("listcount"), "1");
    // The starting height is read and not written as a number here, as the test needs just to see
    // that 0 leaves it unchanged.
    const std::string height = Read("lineheight");
    EXPECT_EQ(Put(o, "lineheight", Long(0)), S_OK);
    EXPECT_EQ(Read("lineheight"), height);
    EXPECT_EQ(Put(o, "lineheight", Long(18)), S_OK);
    EXPECT_EQ(Read("lineheight"), "18");
    // Width comes first, then height. Both are required, as the call with one argument shows.
    EXPECT_EQ(Method("listboxsize", {Long(300), Long(120)}), S_OK);
    EXPECT_EQ(Read("listboxwidth"), "300");
    EXPECT_EQ(Read("listboxheight"), "120");
    EXPECT_EQ(Method("listboxsize", {Long(300)}), E_INVALIDARG);
    EXPECT_EQ(Put(o, "buttonwidth", Long(22)), S_OK);
    EXPECT_EQ(Read("buttonwidth"), "22");
    EXPECT_EQ(Put(o, "columnlines", Long(1)), S_OK);
    EXPECT_EQ(Read("columnlines"), "true");
    EXPECT_EQ(Put(o, "integralheight", Long(1)), S_OK);
    EXPECT_EQ(Read("integralheight"), "true");
}

TEST_F(ComboObject, IndexedListImageWidthAndCx)
{
    // Two columns are needed before the test can write to column 1 of a row.
    box->GetList()->SetColumnCount(2);
    box->GetList()->AddItem("первый");
    box->GetList()->AddItem("второй");
    EXPECT_EQ(Read("list", {Long(1), Long(0)}), "второй");
    EXPECT_EQ(PutAt("list", {Long(1), Long(1)}, Text("B")), S_OK);
    EXPECT_EQ(Read("list", {Long(1), Long(1)}), "B");
    // Row 5 does not exist. The put reports success but adds no row and changes nothing, so a
    // script cannot tell from the result that it missed.
    EXPECT_EQ(PutAt("list", {Long(5), Long(0)}, Text("нет")), S_OK);
    EXPECT_EQ(Read("listcount"), "2");
    EXPECT_EQ(Read("list", {Long(1)}), "(empty)");  // a get needs both indexes
    EXPECT_EQ(o->GetErrorCode(), E_INVALIDARG);
    // Cell texts are not converted from numbers: a value of the wrong type is refused, whereas a
    // wrong row is passed over.
    EXPECT_EQ(PutAt("list", {Long(0), Long(0)}, Long(3)), E_INVALIDARG);

    EXPECT_EQ(PutAt("image", {Long(1)}, Long(7)), S_OK);
    EXPECT_EQ(Read("image", {Long(1)}), "7");
    // -1 means no picture: it is the answer for a row that was given none and also for row 9,
    // which does not exist.
    EXPECT_EQ(Read("image", {Long(0)}), "-1");
    EXPECT_EQ(Read("image", {Long(9)}), "-1");

    // Index -1 addresses the rows together: after this one put both row 0 and row 1 read 4.
    EXPECT_EQ(PutAt("cx", {Long(-1)}, Long(4)), S_OK);
    EXPECT_EQ(Read("cx", {Long(0)}), "4");
    EXPECT_EQ(Read("cx", {Long(1)}), "4");

    EXPECT_EQ(PutAt("columnwidth", {Long(1)}, Long(40)), S_OK);
    EXPECT_EQ(Read("columnwidth", {Long(1)}), "40");
    // With two columns, index 3 is out of range. The put is passed over with S_OK and the width
    // reads as 0.
    EXPECT_EQ(PutAt("columnwidth", {Long(3)}, Long(40)), S_OK);
    EXPECT_EQ(Read("columnwidth", {Long(3)}), "0");
}

TEST_F(ComboObject, ItemsAddDeleteAndClear)
{
    EXPECT_EQ(Method("additem", {Text("a")}), S_OK);
    // The second argument is optional and numeric; a third is refused. The count of 2 below shows
    // that neither refused call added an item.
    EXPECT_EQ(Method("additem", {Text("b"), Long(0)}), S_OK);
    EXPECT_EQ(Method("additem", {Long(1)}), E_INVALIDARG);
    EXPECT_EQ(Method("additem", {Text("a"), Long(0), Long(0)}), E_INVALIDARG);
    EXPECT_EQ(Read("listcount"), "2");
    EXPECT_EQ(Put(o, "index", Long(1)), S_OK);
    // Called without an argument while row 1 is selected. One of the two items goes, and the
    // selection ends on 0, the one row that is left.
    EXPECT_EQ(Method("deleteitem", {}), S_OK);
    EXPECT_EQ(Read("listcount"), "1");
    EXPECT_EQ(Read("index"), "0");
    EXPECT_EQ(Method("deleteitem", {Long(0), Long(1)}), E_INVALIDARG);
    EXPECT_EQ(Method("clear", {}), S_OK);
    EXPECT_EQ(Read("listcount"), "0");
    EXPECT_EQ(Method("islistboxactive", {}), S_OK);
    EXPECT_EQ(TextOf(v), "false");
}

TEST_F(ComboObject, AFullListTakesNoMoreItems)
{
    CCListBox* list = box->GetList();
    // Fills the list directly to 199, one below the maxitemcount of 200 that a new box reports,
    // which is already full for additem.
    for (int i = 0; i < 199; ++i)
        list->AddItem("x");
    ASSERT_EQ(list->GetCount(), 199);
    // Brings the text in line with the list before the copy is taken, so that a difference
    // afterwards could only come from additem.
    box->UpdateTextFromList();
    const CString before = box->GetText();
    // A full list is not an error for the script: the call answers S_OK, and count and text stay
    // as they were.
    EXPECT_EQ(Method("additem", {Text("лишний")}), S_OK);
    EXPECT_EQ(list->GetCount(), 199);
    EXPECT_EQ(box->GetText(), before);
}

TEST_F(ComboObject, ValueIsATextAndSelectsByTheBoundColumn)
{
    CDataSource source;
    // The box stores a plain pointer to a local object, so it has to be taken away again before
    // this function ends.
    box->m_dataSource = &source;
    // The source text holds name=value pairs, two to a row here, giving the rows A1/Alpha and
    // B2/Beta.
    EXPECT_EQ(Method("fillsourcelist", {Text(""), Long(2), Text("CODE=A1;NAME=Alpha;CODE=B2;NAME=Beta;")}), S_OK);
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, 1);  // 1, not VARIANT_TRUE
    EXPECT_EQ(Read("listcount"), "2");
    EXPECT_EQ(Read("boundcolumn"), "1");
    // The text is looked up among the codes: B2 is found in row 1, which selects that row, and the
    // box then shows its name, Beta.
    EXPECT_EQ(Put(o, "value", Text("B2")), S_OK);
    EXPECT_EQ(Read("index"), "1");
    EXPECT_EQ(Read("value"), "B2");
    EXPECT_EQ(Read("text"), "Beta");
    EXPECT_EQ(Put(o, "value", Long(2)), E_INVALIDARG);
    // The source is a text: anything else is refused before filling.
    EXPECT_EQ(Method("fillsourcelist", {Text(""), Long(2), Long(7)}), E_INVALIDARG);
    EXPECT_EQ(Method("fillsourcelist", {Text(""), Long(2)}), E_INVALIDARG);
    EXPECT_EQ(Read("listcount"), "2");
    // The box lives until after this function, while source does not. The checks above are
    // EXPECTs, which go on after a failure, so this line is reached even then.
    box->m_dataSource = nullptr;
}

TEST_F(ComboObject, FillsWithoutADataSourceAnswerFalse)
{
    // A fill that cannot run is reported in the result, as a VT_BOOL of 0, while the call itself
    // succeeds. Callers must look at both.
    EXPECT_EQ(Method("filllistfromspr", {Text(""), Text("goods"), Text(""), Long(0)}), S_OK);
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, 0);
    // Four arguments are needed: three or five are refused, and so is a number in place of the
    // first text.
    EXPECT_EQ(Method("filllistfromspr", {Text(""), Text("goods"), Text("")}), E_INVALIDARG);
    EXPECT_EQ(Method("filllistfromspr", {Long(1), Text("goods"), Text(""), Long(0)}), E_INVALIDARG);
    EXPECT_EQ(Method("filllistfromspr", {Text(""), Text("goods"), Text(""), Long(0), Long(5)}), E_INVALIDARG);
    EXPECT_EQ(Method("filllistfromquery", {Text(""), Text("SELECT 1")}), S_OK);
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, 0);
    // The third argument of the query fill is optional but must be a number; the fourth, a text,
    // can follow it.
    EXPECT_EQ(Method("filllistfromquery", {Text(""), Text("SELECT 1"), Text("x")}), E_INVALIDARG);
    EXPECT_EQ(Method("filllistfromquery", {Text(""), Text("SELECT 1"), Long(0), Text("code")}), S_OK);
    EXPECT_EQ(Method("filllistfromquery", {Text("")}), E_INVALIDARG);
    EXPECT_EQ(Method("ondownclick", {}), S_FALSE);
}

TEST_F(ComboObject, ImageSetsByNameOrNumberAndAGoneControl)
{
    EXPECT_EQ(Put(o, "imageset", Long(135)), S_OK);
    EXPECT_EQ(Read("imageset"), "135");
    // A name the form does not know replaces the set 135 with -1 and does not leave the old one in
    // place.
    EXPECT_EQ(Put(o, "imageset", Text("нет")), S_OK);
    EXPECT_EQ(Read("imageset"), "-1");
    // v holds a number from the last Read, so initialising it again in Get loses no text.
    EXPECT_EQ(Get(o, "imagesetname", &v), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(Put(o, "imagewidth", Long(20)), S_OK);
    EXPECT_EQ(Read("imagewidth"), "20");
    // The width also reaches the list inside the box, which keeps its own copy for its rows.
    EXPECT_EQ(box->GetList()->m_pictureWidth, 20);
    // Detach comes before delete, so that the object no longer points to the box when the next
    // read asks it for the count.
    o->DetachWrapped();
    delete box;
    EXPECT_EQ(Read("listcount"), "(empty)");
    EXPECT_EQ(o->GetErrorCode(), OLE_E_BLANK);
}
