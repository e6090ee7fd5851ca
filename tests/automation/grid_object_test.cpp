// The grid object over a window-less grid of three goods: its identity,
// field members, properties and record members as a table of cases, and
// every member of the catalogue answering something other than E_NOTIMPL.
#include "automation/gridobject.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "automation/catalogue.h"
#include "automation/catalogue_tables.h"
#include "automation/factory.h"
#include "automation_fixture.h"
#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"

using namespace automationtest;

namespace {

// Drives a grid object by member name over a grid without a window that shows three goods. Setup
// gets the object from the factory, has it create the control and hands that a cursor standing on
// record 0. Read and Method both leave their raw result in the shared variant v and clear it
// before the next call, so a result must be compared before anything else is read. Many tests walk
// a table on one grid, where a row starts from the state the rows before it left, so the order of
// rows matters.
class GridObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IGridCtrl, &made), S_OK);
        // A void pointer must be cast back to the type it was made from, here IDispatch; only then
        // can the compiler adjust it to IObject.
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        grid = dynamic_cast<CGridCtrl*>(o->CreateWrapped(9, "", "", "Grid1", nullptr));
        ASSERT_NE(grid, nullptr);
        auto* cursor = new CDataCursor;
        // Column order fixes the dispids the tests expect: name is kFieldBase, qty is kFieldBase +
        // 1 and width is kFieldBase + 2. The name width is chosen because a window member has it
        // too.
        ASSERT_EQ(cursor->Create("goods(name char(30), qty int, width int)"), 0);
        const char* const names[] = {"чай", "кофе", "сахар"};
        for (int i = 0; i < 3; ++i) {
            cursor->AppendBlank();
            // The setters write to the current record, so the cursor is placed on the new one
            // first. Record 2 ends up with qty 12 and width 102.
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
    // Ignores the status, so a failed read shows only in the text of v. Tests that care about the
    // status call Get themselves.
    std::string Read(const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        Get(o, name, &v, std::move(args));
        return TextOf(v);
    }
    // Leaves the member's result in v, where the caller can compare it until the next Read or
    // Method clears it.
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
    // A successful query adds a reference, which is given back here so that the Release in
    // teardown stays the last one the test owes.
    static_cast<IDispatch*>(p)->Release();
    EXPECT_EQ(o->QueryInterface(IID_IWindow, &p), E_NOINTERFACE);
    // p still held the pointer of the first query, so this shows that a refused query clears the
    // output as well as failing.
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
    // Asking the cursor directly shows that the put reached the record, and was not kept by the
    // object under a name of its own.
    EXPECT_EQ(grid->GetDataCursor()->GetInt(1), 77);
    EXPECT_EQ(Put(o, "name", Text("мёд")), S_OK);
    EXPECT_EQ(Read("name"), "мёд");
    // The first row kept its values.
    grid->GetDataCursor()->Go(0);
    EXPECT_EQ(Read("qty"), "10");
}

// Checks the order in which a name is resolved: the grid's own members, then the fields of the
// cursor shown, then the window members, and at last a dynamic member. With "wide(QTY int, WIDTH
// int, recno int)" qty is kFieldBase, width is kFieldBase + 1, and recno stays 2010 although there
// is a field of that name.
TEST_F(GridObject, ANameAskedAgainFollowsTheFieldsOfTheCursorShown)
{
    // The same spelling asked before and after each change of cursor: a
    // field hides the window member only while the cursor shown has it.
    const DISPID windowWidth = IWindow::SharedMemberId("width");
    ASSERT_NE(windowWidth, DISPID_UNKNOWN);
    // The lambda has to return void because the ASSERT macros use a bare return. A failure in it
    // leaves only the lambda, and the test goes on to the checks of that step.
    const auto show = [&](const char* structure) {
        if (structure[0] == '~') {
            // The cursor shown made anew in place: the same object, other
            // fields.
            ASSERT_EQ(grid->GetDataCursor()->Create(structure + 1), 0);
            return;
        }
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create(structure), 0);
        cursor->AppendBlank();
        cursor->Go(0);
        grid->SetDataCursor(cursor, true);
    };
    // Only a marker in the table. The dispid of a dynamic member is not fixed in advance, so the
    // loop checks that it is at least kDynamicBase instead of comparing it with this value.
    constexpr DISPID kNoField = -1;  // a dynamic member of the object
    // The steps run in order on one object. Rows with a null structure ask again without a change,
    // and the others move a field to another index, remove it or bring it back, so an answer kept
    // from an earlier step would be wrong.
    const struct {
        const char* structure;  // the cursor shown next (~: the one shown made anew); null: the same
        DISPID width;           // what "width" and "WIDTH" resolve to
        DISPID qty;             // and "qty", no member of the grid
    } steps[] = {
        {nullptr, CoIGridCtrl::kFieldBase + 2, CoIGridCtrl::kFieldBase + 1},
        {nullptr, CoIGridCtrl::kFieldBase + 2, CoIGridCtrl::kFieldBase + 1},
        {"plain(id int)", windowWidth, kNoField},
        {nullptr, windowWidth, kNoField},
        {"wide(QTY int, WIDTH int, recno int)", CoIGridCtrl::kFieldBase + 1, CoIGridCtrl::kFieldBase},
        {"plain(id int)", windowWidth, kNoField},
        {"goods(name char(9), qty int)", windowWidth, CoIGridCtrl::kFieldBase + 1},
        {"~goods(width int, name char(9))", CoIGridCtrl::kFieldBase, kNoField},
        {nullptr, CoIGridCtrl::kFieldBase, kNoField},
        {"~goods(qty int)", windowWidth, CoIGridCtrl::kFieldBase},
    };
    for (const auto& step : steps) {
        if (step.structure)
            show(step.structure);
        const char* what = step.structure ? step.structure : "the same";
        // The second pass repeats the same names, so that an answer the object may have kept is
        // checked as well as a fresh one.
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(IdOf(o, "width"), step.width) << what;
            EXPECT_EQ(IdOf(o, "WIDTH"), step.width) << what;
            EXPECT_EQ(IdOf(o, "recno"), 2010) << "a field never hides the grid's own member";
            const DISPID qty = IdOf(o, "qty");
            if (step.qty == kNoField) {
                EXPECT_GE(qty, IObject::kDynamicBase) << what;
            } else {
                EXPECT_EQ(qty, step.qty) << what;
            }
            // Also holds for a dynamic member: another letter case must lead to the same member
            // and not add a second one.
            EXPECT_EQ(IdOf(o, "Qty"), qty) << what;
        }
        // The spellings the next step asks first, asked last here: what an
        // object keeps for a name it was just asked must follow the fields.
        const DISPID qty = IdOf(o, "qty");
        EXPECT_EQ(IdOf(o, "width"), step.width) << what;
        EXPECT_EQ(IdOf(o, "qty"), qty) << what;
    }
}

// Letter case must be folded for Cyrillic as well as Latin names. The cursor object stays the same
// while its fields change, so цена goes from index 1 to index 0 and then to no field at all, and
// the answer has to follow each time.
TEST_F(GridObject, ARussianFieldNameAnswersInAnyCaseWhileTheFieldStays)
{
    CDataCursor* cursor = grid->GetDataCursor();
    ASSERT_EQ(cursor->Create("goods(код int, цена int)"), 0);
    for (int again = 0; again < 2; ++again)
        for (const char* name : {"цена", "ЦЕНА", "Цена", "цена"})
            EXPECT_EQ(IdOf(o, name), CoIGridCtrl::kFieldBase + 1) << name;
    ASSERT_EQ(cursor->Create("goods(цена int)"), 0);
    EXPECT_EQ(IdOf(o, "Цена"), CoIGridCtrl::kFieldBase);
    EXPECT_EQ(IdOf(o, "цена"), CoIGridCtrl::kFieldBase);
    ASSERT_EQ(cursor->Create("goods(код int)"), 0);
    EXPECT_GE(IdOf(o, "цена"), IObject::kDynamicBase) << "no field: a dynamic member";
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
    // Rows share one grid. go clamps: -5 lands on 0, and 99 on 3, one past the last record, where
    // eof is true. The refused go leaves 3, and skip by -2 then gives 1. Replacing an unknown
    // field returns S_OK and changes nothing. Negative heights are stored as 0, while a negative
    // columncount is ignored. nonfixedtop reads 27 whatever is put, which equals the header height
    // 24 plus the top margin 3 from earlier rows. The logical members take numbers, yet 0.5 and
    // 65536.0 read back as false.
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
        {"headerbackcolor", 0, {Long(0x0000FF)}, S_OK, "255"},
        {"gridlinecolor", 0, {Long(-5)}, S_OK, "-5"},
        {"allowappend", 0, {Long(1)}, S_OK, "true"},
        {"handletabkey", 0, {Real(65536.0)}, S_OK, "false"},
        {"gridlineswidth", 0, {Long(2)}, S_OK, "2"},
        {"gridlines", 0, {Long(1)}, S_OK, "1"},
        {"gridlineswidth", 1, {}, S_OK, "2"},
        {"listmode", 0, {Long(0)}, S_OK, "false"},
        {"markcount", 1, {}, S_OK, "0"},
        {"selectedcount", 1, {}, S_OK, "0"},
        {"ismarked", 1, {}, S_OK, "false"},
        {"islineselected", 1, {Long(0)}, S_OK, "false"},
        {"islineselected", 1, {}, E_INVALIDARG, "(empty)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // Without this a read that fails could show the value of the row before instead of
        // "(empty)".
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
        // Must follow the check of the error state, because Read is a call of its own and would
        // replace that state. A plain read already has its answer in v, a put is read back through
        // the same member, and a method is judged by recno.
        EXPECT_EQ(c.kind == 1 ? TextOf(v) : Read(c.kind == 0 ? c.member : "recno"), c.after);
    }
}

TEST_F(GridObject, ScrollStepByBarAndImageSet)
{
    // An indexed put as the evaluator makes it: the value last in the
    // caller's arrays, named DISPID_PROPERTYPUT, the bar an index named 0.
    EXPECT_EQ(
        Call(o, IdOf(o, "scrollstep"), DISPATCH_PROPERTYPUT, {Long(0), Long(1)}, nullptr, {0, DISPID_PROPERTYPUT}),
        S_OK);
    EXPECT_EQ(Read("scrollstep", {Long(1)}), "1");
    EXPECT_EQ(
        Call(o, IdOf(o, "scrollstep"), DISPATCH_PROPERTYPUT, {Long(7), Long(0)}, nullptr, {0, DISPID_PROPERTYPUT}),
        S_OK);
    EXPECT_EQ(Read("scrollstep", {Long(0)}), "7");
    // A put without a bar reaches bar 0, replacing the 7 with 9. A read has no such default, and
    // without a bar it is refused.
    EXPECT_EQ(Put(o, "scrollstep", Long(9)), S_OK);
    EXPECT_EQ(Read("scrollstep", {Long(0)}), "9");
    EXPECT_EQ(Get(o, "scrollstep", &v), E_INVALIDARG);
    EXPECT_EQ(Put(o, "imageset", Long(3)), S_OK);
    EXPECT_EQ(Read("imageset"), "3");
    // No form resources: the name is an empty text.
    EXPECT_EQ(Read("imagesetname"), "");
    EXPECT_EQ(Put(o, "imagesetname", Long(3)), E_INVALIDARG);
}

// One call form serves both tables: no arguments, and the flags for method and property read
// together. A member that refuses the missing arguments passes, since only E_NOTIMPL counts as a
// failure.
TEST_F(GridObject, EveryMemberOfTheCatalogueIsBuilt)
{
    // Each own member called bare answers something other than "not
    // built"; the print methods are left out, as they print.
    struct Table {
        const MemberCatalogueEntry* entries;
        size_t count;
    };
    for (const Table& table : {Table{catalogue::kGridCtrlProperties, std::size(catalogue::kGridCtrlProperties)},
                               Table{catalogue::kGridCtrlMethods, std::size(catalogue::kGridCtrlMethods)}}) {
        for (size_t i = 0; i < table.count; ++i) {
            const MemberCatalogueEntry& entry = table.entries[i];
            // The test for a leading "print" applies to entries of kind 2 alone, so print members
            // of other kinds are still called.
            if (entry.kind == 2 && std::string(entry.name).rfind("print", 0) == 0)
                continue;
            SCOPED_TRACE(entry.name);
            VariantClear(&v);
            EXPECT_NE(Call(o, entry.dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &v), E_NOTIMPL);
            // The members really run, one after another, on the same grid. Should one of them
            // destroy it, the test stops here before the next call uses it.
            ASSERT_TRUE(IsLiveObject(grid));
        }
    }
}

TEST_F(GridObject, FrameRefusals)
{
    // The print page styles are style objects now.
    EXPECT_EQ(Get(o, "printpageheaderstyle", &v), S_OK);
    EXPECT_EQ(v.vt, VT_DISPATCH);
    // v holds a reference to the style object, and clearing it gives that back before v is used
    // for the next result.
    VariantClear(&v);
    // A dispid of the class's range without a member: S_OK and nothing.
    EXPECT_EQ(Call(o, 1500, DISPATCH_METHOD, {}, &v), S_OK);
    // PUTREF is refused.
    EXPECT_EQ(Call(o, IdOf(o, "rowheight"), DISPATCH_PROPERTYPUTREF, {Long(4)}, nullptr, {DISPID_PROPERTYPUT}),
              E_INVALIDARG);
}

TEST_F(GridObject, GoneGridFailsBeforeArguments)
{
    // Asked while the field still exists, so the later question also shows that the object does
    // not repeat an earlier answer.
    EXPECT_EQ(IdOf(o, "qty"), CoIGridCtrl::kFieldBase + 1);
    // The object has to let go of the grid before the grid is deleted. The object itself lives on
    // until teardown releases it.
    o->DetachWrapped();
    delete grid;
    // Field names no longer resolve as fields.
    EXPECT_NE(IdOf(o, "qty"), CoIGridCtrl::kFieldBase + 1);
    // Three arguments are too many for go, which refuses even two with E_INVALIDARG. Getting the
    // other code shows that the missing grid is noticed before the arguments are counted.
    EXPECT_EQ(Method("go", {Long(1), Long(2), Long(3)}), static_cast<HRESULT>(0x80040007));
    EXPECT_EQ(o->GetErrorCode(), static_cast<HRESULT>(0x80040007));
}

}  // namespace

namespace {

// The names of the cursor's records from the first to the last.
std::string Names(CDataCursor* cursor)
{
    std::string names;
    // The walk moves the cursor, and the tests compare recno afterwards, so the position is put
    // back. It may be one past the last record, as after a failed locate, and Go restores that
    // too.
    const int keep = cursor->GetPosition();
    for (int p = 0; p < cursor->GetRecordCount(); ++p) {
        cursor->Go(p);
        names += std::string(cursor->GetText(0).GetText()) + ";";
    }
    cursor->Go(keep);
    return names;
}

TEST_F(GridObject, MarksAndSelectionByTable)
{
    struct Case {
        const char* member;
        std::vector<VARIANT> args;
        const char* result;  // the member's result
        const char* recno;   // recno afterwards
    };
    const Case cases[] = {
        // Marking is off: nothing changes, the answer is still true.
        {"mark", {}, "true", "0"},
        {"markcount", {}, "0", "0"},
        {"allowmark", {}, "false", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(Method(c.member, c.args), S_OK);
        // Compared before recno is read, because Read clears v and stores its own result there.
        EXPECT_EQ(TextOf(v), c.result);
        EXPECT_EQ(Read("recno"), c.recno);
    }
    // The same calls now take effect; the table above showed that mark answers true even while
    // marking is off.
    EXPECT_EQ(Put(o, "allowmark", Long(-1)), S_OK);
    EXPECT_EQ(Put(o, "columncount", Long(3)), S_OK);
    const Case marking[] = {
        {"mark", {Long(0), Long(2)}, "true", "0"},
        {"ismarked", {Long(2)}, "true", "0"},
        {"ismarked", {}, "false", "0"},
        {"mark", {Long(0), Long(-1), Long(-1)}, "true", "0"},
        {"ismarked", {}, "true", "0"},
        {"markcount", {}, "2", "0"},
        {"markbegin", {}, "(empty)", "0"},
        {"marknext", {}, "true", "0"},
        {"marknext", {}, "true", "2"},
        {"marknext", {}, "false", "2"},
        {"markprev", {}, "true", "0"},
        {"markend", {}, "(empty)", "0"},
        {"markprev", {}, "true", "2"},
        {"markgo", {Long(5)}, "false", "2"},
        {"markskip", {Long(-1)}, "true", "0"},
        {"unmark", {}, "true", "0"},
        {"markcount", {}, "1", "0"},
        {"markall", {}, "true", "0"},
        {"markcount", {}, "3", "0"},
        {"unmarkall", {}, "true", "0"},
        {"markcount", {}, "0", "0"},
        {"selectline", {Long(1)}, "(empty)", "0"},
        {"selectline", {Long(7)}, "(empty)", "0"},
        {"selectedcount", {}, "1", "0"},
        {"islineselected", {Long(1)}, "true", "0"},
        {"selectedend", {}, "(empty)", "0"},
        {"selectedprev", {}, "true", "1"},
        {"selectedprev", {}, "false", "1"},
        {"selectallcolumns", {}, "(empty)", "1"},
        {"selectedcolumnscount", {}, "4", "1"},
        {"unselectallcolumns", {}, "(empty)", "1"},
        {"selectalllines", {}, "(empty)", "1"},
        {"selectedlinescount", {}, "3", "1"},
        {"unselectline", {Long(0)}, "(empty)", "1"},
        {"selectedcount", {}, "2", "1"},
        {"unselectalllines", {}, "(empty)", "1"},
        {"selectedcount", {}, "0", "1"},
    };
    for (const Case& c : marking) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(Method(c.member, c.args), S_OK);
        EXPECT_EQ(TextOf(v), c.result);
        EXPECT_EQ(Read("recno"), c.recno);
    }
    EXPECT_EQ(Method("islineselected"), E_INVALIDARG);
    EXPECT_EQ(Method("markgo", {Long(0), Long(1)}), E_INVALIDARG);
    // Without selection allowed the sets empty and stay so.
    EXPECT_EQ(Method("selectline", {Long(0)}), S_OK);
    EXPECT_EQ(Put(o, "allowselection", Long(0)), S_OK);
    EXPECT_EQ(Read("selectedcount"), "0");
    // Selecting still returns S_OK when selection is not allowed, so only the count shows that
    // nothing was added.
    EXPECT_EQ(Method("selectcolumn", {Long(1)}), S_OK);
    EXPECT_EQ(Read("selectedcolumnscount"), "0");
}

TEST_F(GridObject, DeleteSelectedLinesDeletesExactlyTheSelectedRecords)
{
    CDataCursor* cursor = grid->GetDataCursor();
    cursor->AppendBlank();
    cursor->Go(3);
    cursor->SetText(0, "мёд");
    // Records 0 and 1 selected, the current one is 2: walking up from 0 would
    // delete 0 and then the record that moved into position 1.
    for (int line : {0, 1})
        EXPECT_EQ(Method("selectline", {Long(line)}), S_OK);
    EXPECT_EQ(Method("go", {Long(2)}), S_OK);
    EXPECT_EQ(Method("deleteselectedlines"), S_OK);
    EXPECT_EQ(Names(cursor), "сахар;мёд;");
    // The current record is kept by identity and not by number: it stood at position 2 and now
    // stands at 0, with the same name.
    EXPECT_EQ(Read("name"), "сахар");
    EXPECT_EQ(Read("selectedcount"), "0");
}

TEST_F(GridObject, SearchSwapMoveAndReplaceAll)
{
    CDataCursor* cursor = grid->GetDataCursor();
    struct Case {
        const char* member;
        std::vector<VARIANT> args;
        HRESULT hr;
        const char* result;
        const char* names;  // the records afterwards
        const char* recno;
    };
    // A failed locate leaves recno at 3, past the last record, whether it found no match or knows
    // no such field; a value that is not text is refused instead. exchange keeps recno, and does
    // nothing when a position is out of range. The moving members take the current record along.
    // movelineup by 2 exchanges the two end lines and does not shift the one between:
    // кофе;чай;сахар becomes сахар;чай;кофе.
    const Case cases[] = {
        {"go", {Long(2)}, S_OK, "true", "чай;кофе;сахар;", "2"},
        {"locate", {Text("NAME"), Text("кофе")}, S_OK, "true", "чай;кофе;сахар;", "1"},
        {"locate", {Long(0), Text("нет")}, S_OK, "false", "чай;кофе;сахар;", "3"},
        {"locate", {Text("name")}, E_INVALIDARG, "(empty)", "чай;кофе;сахар;", "3"},
        {"locate", {Text("name"), Long(5)}, E_INVALIDARG, "(empty)", "чай;кофе;сахар;", "3"},
        {"locate", {Text("nosuch"), Text("x")}, S_OK, "false", "чай;кофе;сахар;", "3"},
        {"exchange", {Long(0), Long(2)}, S_OK, "(empty)", "сахар;кофе;чай;", "3"},
        {"exchange", {Long(0), Long(9)}, S_OK, "(empty)", "сахар;кофе;чай;", "3"},
        {"exchange", {Long(0)}, E_INVALIDARG, "(empty)", "сахар;кофе;чай;", "3"},
        {"go", {Long(0)}, S_OK, "true", "сахар;кофе;чай;", "0"},
        {"movelinedown", {}, S_OK, "(empty)", "кофе;сахар;чай;", "1"},
        {"moveline", {}, S_OK, "(empty)", "кофе;чай;сахар;", "2"},
        {"movelineup", {Long(-1), Long(2)}, S_OK, "(empty)", "сахар;чай;кофе;", "0"},
        {"replaceall", {Text("qty"), Long(4)}, S_OK, "(empty)", "сахар;чай;кофе;", "0"},
        {"replaceall", {Text("qty")}, E_INVALIDARG, "(empty)", "сахар;чай;кофе;", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(Method(c.member, c.args), c.hr);
        EXPECT_EQ(TextOf(v), c.result);
        // Names puts the cursor back where it was, so the recno read next is still the one the
        // member left.
        EXPECT_EQ(Names(cursor), c.names);
        EXPECT_EQ(Read("recno"), c.recno);
    }
    // Checks each record through the cursor, as a read through the object would show the current
    // one only. The refused replaceall in the last row must have left the 4s alone.
    for (int p = 0; p < 3; ++p) {
        cursor->Go(p);
        EXPECT_EQ(cursor->GetInt(1), 4) << p;
    }
}

TEST_F(GridObject, DeleteRecordOutOfReach)
{
    // A record out of range is no error: the call returns S_FALSE and the count stays 3.
    EXPECT_EQ(Method("deleterecord", {Long(7)}), S_FALSE);
    EXPECT_EQ(Read("reccount"), "3");
    EXPECT_EQ(Method("deleterecord", {Long(1)}), S_OK);
    // Positions count from 0, so deleting record 1 removes кофе.
    EXPECT_EQ(Names(grid->GetDataCursor()), "чай;сахар;");
    EXPECT_EQ(Method("deleterecord", {Long(1), Long(1), Long(0), Long(0)}), E_INVALIDARG);
}

}  // namespace

namespace {

// VARIANT_TRUE is -1, so this value is neither of the two proper logical values. It shows that a
// put compares with VARIANT_TRUE itself and does not take everything other than zero as true.
VARIANT BoolOne()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = 1;
    return v;
}

TEST_F(GridObject, PrintSettingsByTable)
{
    struct Case {
        const char* member;
        VARIANT value;
        const char* read;
    };
    // Rows build on each other. LETTER selects type 8, and an unknown name leaves it there. Type 0
    // measures 210 by 297, and turning to landscape makes the width read 297. Orientation and page
    // type take a name or a number. Widths and heights put in landscape are kept, so 250 is still
    // there after the height is set to 180. The header text ignores a number and keeps its old
    // value.
    const Case cases[] = {
        {"printmarginleft", Long(15), "15"},
        {"printpagetype", Text("LETTER"), "8"},
        {"printpagetype", Text("нет такой"), "8"},
        {"printpagetype", Long(0), "0"},
        {"printpagewidth", Long(0), "210"},
        {"printpageheight", Long(0), "297"},
        {"printpagetype", Long(11), "11"},
        {"printpagewidth", Long(0), "210"},
        {"printorientation", Text("альбомная"), "1"},
        {"printpagewidth", Long(0), "297"},
        {"printorientation", Text("Portrait"), "0"},
        {"printorientation", Long(1), "1"},
        // In landscape a put of either dimension reads back as it was put.
        {"printpagewidth", Long(250), "250"},
        {"printpageheight", Long(180), "180"},
        {"printpagewidth", Long(0), "250"},
        {"printcopies", Long(3), "3"},
        {"printheader", Long(0), "false"},
        {"printautoscale", Long(1), "true"},
        // A VT_BOOL holding 1 is no VARIANT_TRUE.
        {"printautoscale", BoolOne(), "false"},
        {"printpageheadertext", Text("Стр. &P"), "Стр. &P"},
        {"printpageheadertext", Long(1), "Стр. &P"},
    };
    // Rows with a zero for a page size skip the put and only read. printpagetype is excepted
    // because 0 is one of its values, and a zero for other members, such as printheader, is put as
    // usual.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + TextOf(c.value));
        // A zero put of a size only reads it back: reads the table's size.
        if (!(c.value.vt == VT_I4 && c.value.lVal == 0 && std::string(c.member).rfind("printpage", 0) == 0 &&
              std::string(c.member) != "printpagetype"))
            Put(o, c.member, c.value);
        EXPECT_EQ(Read(c.member), c.read);
    }
    // The margin is stored at a hundred times the value put: 15 becomes 1500, while the member
    // still reads 15.
    EXPECT_EQ(grid->m_print.marginLeft, 1500);
    EXPECT_EQ(Put(o, "printscale", Real(1.25)), S_OK);
    // std::to_string writes six decimals, so the text expected here is "1.250000".
    EXPECT_EQ(Read("printscale"), std::to_string(1.25));
    EXPECT_EQ(Put(o, "printscale", Text("2x")), S_OK);
    // Text is taken by its leading number, so "2x" gives 2 and the rest is ignored.
    EXPECT_EQ(Read("printscale"), std::to_string(2.0));
}

}  // namespace
