// The grid object over a window-less grid of three goods: its identity,
// field members, properties and record members as a table of cases, and
// the members not built yet failing with a text that names them.
#include "automation/gridobject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/factory.h"
#include "automation_fixture.h"
#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"

using namespace automationtest;

namespace {

class GridObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IGridCtrl, &made), S_OK);
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        grid = dynamic_cast<CGridCtrl*>(o->CreateWrapped(9, "", "", "Grid1", nullptr));
        ASSERT_NE(grid, nullptr);
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(name char(30), qty int, width int)"), 0);
        const char* const names[] = {"чай", "кофе", "сахар"};
        for (int i = 0; i < 3; ++i) {
            cursor->AppendBlank();
            cursor->Go(i);
            cursor->SetText(0, names[i]);
            cursor->SetInt(1, 10 + i);
            cursor->SetInt(2, 100 + i);
        }
        cursor->Go(0);
        grid->SetDataCursor(cursor, true);
        VariantInit(&v);
    }
    void TearDown() override
    {
        VariantClear(&v);
        o->Release();
    }
    std::string Read(const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        Get(o, name, &v, std::move(args));
        return TextOf(v);
    }
    HRESULT Method(const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        return Call(o, IdOf(o, name), DISPATCH_METHOD, std::move(args), &v);
    }

    IObject* o = nullptr;
    CGridCtrl* grid = nullptr;
    VARIANT v;
};

TEST_F(GridObject, IdentityRefusesTheWindowInterface)
{
    void* p = nullptr;
    EXPECT_EQ(o->QueryInterface(IID_IGridCtrl, &p), S_OK);
    static_cast<IDispatch*>(p)->Release();
    EXPECT_EQ(o->QueryInterface(IID_IWindow, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(o->GetControlType(), 9);
    EXPECT_TRUE(InterfaceOfControlType(9) == IID_IGridCtrl);
    // The synonyms share their member's dispid.
    EXPECT_EQ(IdOf(o, "adjustvisible"), IdOf(o, "ensurevisible"));
    EXPECT_EQ(IdOf(o, "moveline"), IdOf(o, "movelinedown"));
}

TEST_F(GridObject, FieldMembersReadAndStoreTheCurrentRow)
{
    // Any letter case; a field named like a window member wins over it, one
    // named like a grid member does not.
    EXPECT_EQ(Read("NAME"), "чай");
    EXPECT_EQ(Read("Qty"), "10");
    EXPECT_EQ(IdOf(o, "width"), CoIGridCtrl::kFieldBase + 2);
    EXPECT_EQ(Read("width"), "100");
    EXPECT_EQ(IdOf(o, "recno"), 2010);
    EXPECT_EQ(Method("go", {Long(2)}), S_OK);
    EXPECT_EQ(Read("name"), "сахар");
    EXPECT_EQ(Put(o, "qty", Long(77)), S_OK);
    EXPECT_EQ(grid->GetDataCursor()->GetInt(1), 77);
    EXPECT_EQ(Put(o, "name", Text("мёд")), S_OK);
    EXPECT_EQ(Read("name"), "мёд");
    // The first row kept its values.
    grid->GetDataCursor()->Go(0);
    EXPECT_EQ(Read("qty"), "10");
}

TEST_F(GridObject, PropertiesAndRecordsByTable)
{
    struct Case {
        const char* member;
        int kind;  // 0 put then read, 1 read, 2 method
        std::vector<VARIANT> args;
        HRESULT hr;
        const char* after;  // what the read (or recno after a method) gives
    };
    const Case cases[] = {
        {"reccount", 1, {}, S_OK, "3"},
        {"recno", 1, {}, S_OK, "0"},
        {"bof", 1, {}, S_OK, "true"},
        {"eof", 1, {}, S_OK, "false"},
        {"go", 2, {Long(-5)}, S_OK, "0"},
        {"go", 2, {Long(2)}, S_OK, "2"},
        {"skip", 2, {}, S_OK, "3"},
        {"eof", 1, {}, S_OK, "true"},
        {"go", 2, {Long(99)}, S_OK, "3"},
        {"go", 2, {Long(1), Long(2)}, E_INVALIDARG, "3"},
        {"skip", 2, {Long(-2)}, S_OK, "1"},
        {"replace", 2, {Text("QTY"), Long(5)}, S_OK, "1"},
        {"qty", 1, {}, S_OK, "5"},
        {"replace", 2, {Long(1), Long(6)}, S_OK, "1"},
        {"qty", 1, {}, S_OK, "6"},
        {"replace", 2, {Text("nosuch"), Long(6)}, S_OK, "1"},
        {"replace", 2, {Text("qty")}, E_INVALIDARG, "1"},
        {"headerheight", 0, {Long(-5)}, S_OK, "0"},
        {"headerheight", 0, {Long(24)}, S_OK, "24"},
        {"rowheight", 0, {Long(18)}, S_OK, "18"},
        {"rowheight", 0, {Long(-1)}, S_OK, "0"},
        {"fixedcolumnwidth", 0, {Long(-3)}, S_OK, "0"},
        {"columncount", 0, {Long(4)}, S_OK, "4"},
        {"columncount", 0, {Long(-1)}, S_OK, "4"},
        {"columncount", 0, {Long(2)}, S_OK, "2"},
        {"topmargin", 0, {Long(3)}, S_OK, "3"},
        {"nonfixedtop", 0, {Long(99)}, S_OK, "27"},
        {"readonly", 0, {Long(-1)}, S_OK, "true"},
        {"readonly", 0, {Real(0.5)}, S_OK, "false"},
        {"sqlstatement", 0, {Text("select * from goods")}, S_OK, "select * from goods"},
        {"sqlstatement", 0, {Long(5)}, E_INVALIDARG, "select * from goods"},
        {"sqlorderclause", 0, {Text("name")}, S_OK, "name"},
        {"defaultcolumndescription", 0, {Text("<Column/>")}, S_OK, "<Column/>"},
        {"error", 1, {}, S_OK, "false"},
        {"markcount", 1, {}, S_OK, "0"},
        {"selectedcount", 1, {}, S_OK, "0"},
        {"ismarked", 1, {}, S_OK, "false"},
        {"islineselected", 1, {Long(0)}, S_OK, "false"},
        {"islineselected", 1, {}, E_INVALIDARG, "(empty)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        VariantClear(&v);
        HRESULT hr = S_OK;
        if (c.kind == 0)
            hr = Put(o, c.member, c.args[0]);
        else if (c.kind == 1)
            hr = Get(o, c.member, &v, c.args);
        else
            hr = Method(c.member, c.args);
        EXPECT_EQ(hr, c.hr);
        // The error state tells what the call did until the next call.
        EXPECT_EQ(o->GetErrorCode(), c.hr);
        EXPECT_EQ(c.kind == 1 ? TextOf(v) : Read(c.kind == 0 ? c.member : "recno"), c.after);
    }
}

TEST_F(GridObject, UnbuiltMembersFailByName)
{
    EXPECT_EQ(Method("markall"), E_NOTIMPL);
    EXPECT_NE(std::string(o->GetErrorText()).find("markall"), std::string::npos);
    EXPECT_EQ(Method("locate", {Text("name"), Text("чай")}), E_NOTIMPL);
    // A dispid of the class's range without a member: S_OK and nothing.
    EXPECT_EQ(Call(o, 1500, DISPATCH_METHOD, {}, &v), S_OK);
    // PUTREF is refused.
    EXPECT_EQ(Call(o, IdOf(o, "rowheight"), DISPATCH_PROPERTYPUTREF, {Long(4)}, nullptr, {DISPID_PROPERTYPUT}),
              E_INVALIDARG);
}

TEST_F(GridObject, GoneGridFailsBeforeArguments)
{
    o->DetachWrapped();
    delete grid;
    EXPECT_EQ(Method("go", {Long(1), Long(2), Long(3)}), static_cast<HRESULT>(0x80040007));
    EXPECT_EQ(o->GetErrorCode(), static_cast<HRESULT>(0x80040007));
}

}  // namespace
