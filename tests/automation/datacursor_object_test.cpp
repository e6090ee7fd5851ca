// The data cursor object driven by scripts of the evaluator and by native
// calls: fields as properties, navigation, row marks, sorts and the index
// search, filters, searches and scan loops, copying rows, the structure
// exchange's seam and a borrowed cursor whose owner is gone.
#include <gtest/gtest.h>

#include "automation/datacursorobject.h"
#include "automation/factory.h"
#include "automation/object.h"
#include "automation_fixture.h"
#include "core/cursor/datacursor.h"
#include "core/value/oleobject.h"
#include "script/interp_helpers.h"

namespace {

// Each test starts from the same five rows, numbered 0 to 4, and steers them through Eval. Eval's
// answer is a type number, a colon and the value as text: 3 is an integer, 11 a logical shown as
// Истина or Ложь, 30 a text. A call that is refused gives "fail". The checks inside one test build
// on each other, since the current row, sort and filters stay between Eval calls.
class ScriptedCursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ev.EnsureErrorLog();
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IObject, &made), S_OK);
        // The factory hands back a void pointer, so it is first turned into IDispatch and only
        // then cast down to IObject. The same two steps are needed wherever the factory is used
        // here.
        root = static_cast<IObject*>(static_cast<IDispatch*>(made));
        CEvalValue value;
        SetEvalDispatch(&value, root);
        ev.SetVariable("O", &value);
        ASSERT_EQ(Eval(ev, "c = o.createobject('КУРСОР'); "
                           "c.create('goods(name char(10), qty int, price double, recno int)')"),
                  "11:Истина")
            << LastText(ev);
        // The field recno holds 7 to 11 while the rows are numbered 0 to 4, so a test can tell the
        // field from the member of the same name. That member is also why the field is written
        // with replace, once by its index 3 instead of its name. Names repeat in different case,
        // and qty 3 and price 1.5 occur twice, to give the searches equal keys.
        const char* const rows[] = {
            "c.name = 'Хлеб'; c.qty = 3; c.price = 1.5; c.replace('recno', 7)",
            "c.name = 'молоко'; c.qty = 1; c.price = 2.25; c.replace('recno', 8)",
            "c.name = 'Кефир'; c.qty = 3; c.price = 0.5; c.replace('recno', 9)",
            "c.name = 'хлеб'; c.qty = 2; c.price = 4.0; c.replace(3, 10)",
            "c.name = 'МОЛОКО'; c.qty = 5; c.price = 1.5; c.replace('recno', 11)",
        };
        for (const char* row : rows) {
            // The closing "; 1" gives the script a fixed result, so a row that could not be
            // written shows up as anything but "3:1".
            const std::string script = std::string("c.append(); ") + row + "; 1";
            ASSERT_EQ(Eval(ev, script.c_str()), "3:1") << row << " " << LastText(ev);
        }
        CEvalValue cursor;
        ASSERT_TRUE(ev.GetVariable("C", &cursor));
        VARIANT v;
        VariantInit(&v);
        ASSERT_TRUE(EvalValueToVariant(&cursor, &v));
        ASSERT_EQ(v.vt, VT_DISPATCH);
        // VariantClear gives back the variant's reference, so object is a plain pointer that stays
        // valid only while the script variable C holds the cursor. A test that assigns C anew must
        // not use object afterwards.
        object = static_cast<CoIDataCursor*>(static_cast<IObject*>(v.pdispVal));
        VariantClear(&v);
    }
    void TearDown() override
    {
        // The variables hold objects made through root, so they are dropped before root itself. A
        // test that stores an object under a new name should add that name to this list.
        for (const char* name : {"O", "C", "A", "D", "G", "N", "S"})
            ev.RemoveVariable(name);
        root->Release();
    }

    CEvaluate ev;
    IObject* root = nullptr;
    CoIDataCursor* object = nullptr;
};

TEST_F(ScriptedCursor, FieldsAreProperties)
{
    EXPECT_EQ(Eval(ev, "c.reccount()"), "3:5");
    EXPECT_EQ(Eval(ev, "c.fcount()"), "3:4");
    EXPECT_EQ(Eval(ev, "c.fsize('name')"), "3:10");
    EXPECT_EQ(Eval(ev, "c.ftype('price')"), "3:11");
    // Field numbers count from 0 and names are matched without case. A missing field gives -1.
    EXPECT_EQ(Eval(ev, "c.fnum('QTY')"), "3:1");
    EXPECT_EQ(Eval(ev, "c.fnum('nosuch')"), "3:-1");
    // Index 4 is one past the last field and yields an empty text, not a failure.
    EXPECT_EQ(Eval(ev, "c.fname(0) + '|' + c.fname(4) + '|'"), "30:name||");
    EXPECT_EQ(Eval(ev, "c.gotop(); c.name"), "30:Хлеб");
    // A member hides the field of its name; getfield reaches the field.
    EXPECT_EQ(Eval(ev, "c.go(2); c.recno()"), "3:2");
    EXPECT_EQ(Eval(ev, "c.getfield('recno')"), "3:9");
    EXPECT_EQ(Eval(ev, "c.getfield('nosuch')"), "11:Истина") << "an empty result";
    EXPECT_EQ(Eval(ev, "c.getfield(1)"), "fail") << "the name must be a text";
    // A name the cursor lacks is a dynamic member, not a field.
    EXPECT_EQ(Eval(ev, "c.colour = 'red'; c.colour"), "30:red");
    EXPECT_EQ(Eval(ev, "c.fnum('colour')"), "3:-1");
    EXPECT_EQ(Eval(ev, "c.getfields()"), "30:name,qty,price,recno");
    // The current row is still 2 from the go above, so the values are Кефир, 3, 0.5 and 9. Texts
    // come out quoted and doubles with eight decimals.
    EXPECT_EQ(Eval(ev, "c.rowasstring(0)"), "30:'Кефир',3,0.50000000,9");
    EXPECT_EQ(Eval(ev, "c.recsize()"), "3:27");
    // The result joins two numbers: price 9.5 and row number 4 make "9.54". Reading row 4 shows
    // that replaceall reached beyond the row that was current.
    EXPECT_EQ(Eval(ev, "c.replaceall('price', 9.5); c.go(4); STR(c.price, 3, 1) + STR(c.recno(), 1)"), "30:9.54");
}

TEST_F(ScriptedCursor, NavigationAndArgumentCounts)
{
    EXPECT_EQ(Eval(ev, "c.gotop(); c.bof()"), "11:Истина") << "the first row is current";
    EXPECT_EQ(Eval(ev, "c.skip(); c.bof()"), "11:Ложь");
    // Skipping past the end stops at eof instead of failing.
    EXPECT_EQ(Eval(ev, "c.skip(10); c.eof()"), "11:Истина");
    EXPECT_EQ(Eval(ev, "c.gobottom(); c.recno()"), "3:4");
    EXPECT_EQ(Eval(ev, "c.setrecno(1, 0); c.recno()"), "3:1");
    // origingo moves the position that originrecno reports, while recno keeps the 1 set just
    // before, hence "31".
    EXPECT_EQ(Eval(ev, "c.origingo(3); STR(c.originrecno(), 1) + STR(c.recno(), 1)"), "30:31");
    EXPECT_EQ(Eval(ev, "c.skip(1, 2)"), "fail");
    // The object's status must be read before another script call, because the next call resets
    // it. The errorcode property is a different value, kept by the cursor, and reading it is
    // itself such a call.
    EXPECT_EQ(object->GetErrorCode(), E_INVALIDARG);
    EXPECT_EQ(Eval(ev, "c.errorcode"), "3:0") << "the cursor's own code";
    EXPECT_EQ(object->GetErrorCode(), S_OK) << "cleared by the next call";
    EXPECT_EQ(Eval(ev, "c.fcount(1)"), "fail");
    EXPECT_EQ(Eval(ev, "c.locatenext('name')"), "fail") << "one argument is no form of locatenext";
    EXPECT_EQ(Eval(ev, "c.exchange(0, 4); c.gotop(); c.name"), "30:МОЛОКО");
    // The base members answer nothing on this object.
    EXPECT_EQ(Eval(ev, "c.objectid"), "11:Ложь") << "an empty property";

    // A closed cursor: navigation does nothing, both ends at once.
    EXPECT_EQ(Eval(ev, "c.close(); c.isopened()"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "c.fcount()"), "3:0");
    EXPECT_EQ(Eval(ev, "c.eof() && c.bof()"), "11:Истина");
}

TEST_F(ScriptedCursor, CreateFailuresKeepTheCursorsText)
{
    // Field names are compared without case, so a and A collide. The failure is reported in two
    // places: the object's status and text, and the cursor's own errorcode.
    EXPECT_EQ(Eval(ev, "c.create('t(a int, A char(2))')"), "11:Ложь");
    EXPECT_EQ(object->GetErrorCode(), E_INVALIDARG);
    EXPECT_STREQ(object->GetErrorText(), "Имена полей курсора должны быть уникальными");
    EXPECT_EQ(Eval(ev, "c.errorcode"), "3:-11");
    EXPECT_EQ(Eval(ev, "c.create('t a int')"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "c.error"), "30:Синтаксическая ошибка");
    EXPECT_EQ(Eval(ev, "c.create(5)"), "fail");
    // Read-only properties take a put and ignore it.
    EXPECT_EQ(Eval(ev, "c.errorcode = 3; c.errorcode"), "3:-5");
}

TEST_F(ScriptedCursor, DeletedRowsAndTheirVisibility)
{
    // With deleted rows hidden, the row after the deleted one becomes current: row 1 goes, the
    // count falls to 4 and Кефир is read.
    EXPECT_EQ(Eval(ev, "c.go(1); c.delete(); STR(c.reccount(), 1) + c.name"), "30:4Кефир");
    EXPECT_EQ(Eval(ev, "c.processdeleted = 1; c.reccount()"), "3:5");
    EXPECT_EQ(Eval(ev, "c.go(1); c.deleted()"), "11:Истина");
    EXPECT_EQ(Eval(ev, "c.recall(); c.deleted()"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "c.go(4); c.delete(); c.deleted()"), "11:Истина") << "stays visible, marked";
    EXPECT_EQ(Eval(ev, "c.processdeleted = 0; c.processdeleted"), "11:Ложь");
    // Row 1 was recalled and row 4 is marked, so hiding deleted rows again leaves four.
    EXPECT_EQ(Eval(ev, "c.reccount()"), "3:4");
    EXPECT_EQ(Eval(ev, "c.deleteall(); STR(c.reccount(), 1) + IIF(c.eof(), 'E', '')"), "30:0E");
    // With the argument 1 the rows are removed, not just marked: showing deleted rows no longer
    // brings them back.
    EXPECT_EQ(Eval(ev, "c.deleteall(1); c.processdeleted = 1; c.reccount()"), "3:0");
}

TEST_F(ScriptedCursor, SortOrderAndIndexSearchByValueType)
{
    EXPECT_EQ(Eval(ev, "c.findindex('мол')"), "11:Ложь") << "no order";
    EXPECT_EQ(Eval(ev, "c.sort('name'); c.gotop(); c.name"), "30:Кефир");
    // A text search without the second argument accepts the beginning of a key, in either case.
    // Rows 1 and 4 have equal keys, and the earlier one is found.
    EXPECT_EQ(Eval(ev, "c.findindex('МОЛ'); c.name"), "30:молоко") << "the first of equal keys";
    EXPECT_EQ(Eval(ev, "c.findindex('мол', 1)"), "11:Ложь") << "shorter than the width";
    EXPECT_EQ(Eval(ev, "c.findindex(3)"), "11:Ложь") << "the keys are texts";
    // Rows 0 and 3 have equal keys. Ascending, row 0 stands before row 3, so the reversed order
    // begins with row 3, хлеб. recno answers 0 because it counts positions in the order, not
    // stored rows.
    EXPECT_EQ(Eval(ev, "c.order = 0; c.gotop(); c.name + STR(c.recno(), 1)"), "30:хлеб0") << "reversed: equal keys too";
    EXPECT_EQ(Eval(ev, "c.order"), "11:Ложь");
    // Rows 0 and 2 both hold 3, and the search lands on the first, Хлеб.
    EXPECT_EQ(Eval(ev, "c.sort('qty'); c.findindex(3); c.name"), "30:Хлеб");
    EXPECT_EQ(Eval(ev, "c.sort('price'); c.findindex(2.25); c.name"), "30:молоко");
    EXPECT_EQ(Eval(ev, "c.findindex(1 == 1)"), "11:Ложь") << "a logical searches an integer key";
    EXPECT_EQ(Eval(ev, "c.sort('nosuch'); c.order"), "11:Истина") << "the order is dropped";
    EXPECT_EQ(Eval(ev, "c.gotop(); c.name"), "30:Хлеб");
    // A date searches a date-time key.
    EXPECT_EQ(Eval(ev, "d = o.createobject('КУРСОР'); d.create('x(w datetime)'); d.append(); d.w = {02.01.2024}; "
                       "d.append(); d.w = {01.01.2024}; d.sort('w'); d.findindex({02.01.2024}) && d.recno() == 1"),
              "11:Истина");
    EXPECT_EQ(Eval(ev, "d.findindex({03.01.2024})"), "11:Ложь");
}

TEST_F(ScriptedCursor, FiltersIgnoreCaseUnlessTold)
{
    // Six arguments: without case.
    EXPECT_EQ(Eval(ev, "c.addfilter('name', 1, 0, 'ЛОК', '', 0); c.reccount()"), "3:2");
    EXPECT_EQ(Eval(ev, "c.clearfilter(); c.reccount()"), "3:5");
    // The seventh argument 0 makes the case count, so only МОЛОКО in row 4 contains ЛОК. With six
    // arguments молоко matched as well.
    EXPECT_EQ(Eval(ev, "c.addfilter('name', 1, 0, 'ЛОК', '', 0, 0); c.reccount()"), "3:1");
    // Quantities are 3, 1, 3, 2 and 5. The bounds 2 and 3 are both included, which keeps rows 0, 2
    // and 3.
    EXPECT_EQ(Eval(ev, "c.clearfilter(); c.addfilter('qty', 8, 7, '2', '3', 1); c.reccount()"), "3:3");
    // Filters add up until clearfilter. One on an unknown field lets no row through, instead of
    // being ignored.
    EXPECT_EQ(Eval(ev, "c.addfilter('nosuch', 4, 0, 'x', '', 0); c.reccount()"), "3:0");
    EXPECT_EQ(Eval(ev, "c.clearfilter(); c.addfilter('name', 1, 0, 5, '', 0)"), "fail");
    EXPECT_EQ(Eval(ev, "c.addfilter('name', 1, 0, 'x', '')"), "fail");
}

TEST_F(ScriptedCursor, SearchesAndScanLoops)
{
    EXPECT_EQ(Eval(ev, "c.locate('name', 'ХЛЕБ') && c.recno() == 0"), "11:Истина");
    // Without arguments locatenext repeats the last locate from the row after the current one.
    // When nothing more matches, it answers false and leaves the cursor at eof.
    EXPECT_EQ(Eval(ev, "c.locatenext() && c.recno() == 3"), "11:Истина");
    EXPECT_EQ(Eval(ev, "c.locatenext() || !c.eof()"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "c.locate(2, '1.5', 0); c.recno()"), "3:0");
    // Row 1 has price 2.25, which is 1.25 away from 1, so it matches only thanks to the wider
    // tolerance.
    EXPECT_EQ(Eval(ev, "c.locatenext('price', '1', -1); c.recno()"), "3:1") << "tolerance 5, from the next row";
    // The text has 14 letters and the field holds 10, so no row can equal it.
    EXPECT_EQ(Eval(ev, "c.locate('name', 'слишкомдлинное')"), "11:Ложь");
    // beginscan comes before the loop, and each scanfor moves to the next match before the body
    // runs. Rows 1 and 4 match, so the count 2 followed by "14" gives "214".
    EXPECT_EQ(Eval(ev, "n = 0; s = ''; c.beginscan(); WHILE (c.scanfor('name', 'мол', 2)) { n += 1; "
                       "s += STR(c.recno(), 1); } STR(n, 1) + s"),
              "30:214");
    // scanwhile stops at the first row that does not match. Row 2 with 0.5 ends the loop, so row 4
    // with 1.5 is not counted although it lies within the tolerance.
    EXPECT_EQ(Eval(ev, "n = 0; c.beginscan(); WHILE (c.scanwhile('price', '2')) n += 1; n"), "3:2")
        << "1.5 and 2.25 lie within 0.5 of 2";
    EXPECT_EQ(Eval(ev, "n = 0; c.beginscan(); WHILE (c.scan()) n += 1; n"), "3:5");
    EXPECT_EQ(Eval(ev, "c.beginscanwhile(); c.scan() && c.eof()"), "11:Ложь");
}

TEST_F(ScriptedCursor, AppendFromAndTheStructureExchange)
{
    // Fields are paired by name: qty goes from int to double, and price and recno have no place in
    // d. Rows are taken in c's order by qty, so the last one appended, and now current in d, is
    // МОЛОКО with 5.
    EXPECT_EQ(Eval(ev, "d = o.createobject('CURSOR'); d.create('x(name char(20), qty double, other int)'); "
                       "c.sort('qty'); d.appendfrom(c); STR(d.reccount(), 1) + d.name + STR(d.qty, 2)"),
              "30:5МОЛОКО5");
    // With the argument 1 only the current row is copied, so the count grows from 5 to 6.
    EXPECT_EQ(Eval(ev, "c.gotop(); d.appendfrom(c, 1); d.reccount()"), "3:6");
    EXPECT_EQ(Eval(ev, "d.appendfrom(o)"), "fail") << "not a data cursor object";
    EXPECT_EQ(Eval(ev, "d.appendfrom(1)"), "fail");

    // gather reads any object's variables of the fields' names (name is a
    // member of the object, not a variable).
    EXPECT_EQ(Eval(ev, "g = o.createobject('ОБЪЕКТ'); g.name = 'Ряженка'; g.qty = 12; g.price = 3.5; c.gather(g); "
                       "c.name + STR(c.qty, 2) + STR(c.price, 3, 1)"),
              "30:молоко123.5");
    // scatter makes a struct of the current row, counted per field; a copy
    // carries the same values; gather writes them back; a struct given to
    // scatter is emptied first.
    EXPECT_EQ(Eval(ev, "c.gotop(); s = c.scatter(); STR(s.count, 1) + s.name + STR(s.qty, 2)"), "30:4молоко12");
    EXPECT_EQ(Eval(ev, "k = s.copy(); STR(k.count, 1) + k.name + STR(k.value('price'), 5, 2)"), "30:4молоко3.50");
    EXPECT_EQ(Eval(ev, "s.name = 'Батон'; s.qty = 9; c.skip(1); c.gather(s); c.name + STR(c.qty, 2)"), "30:Батон9");
    EXPECT_EQ(Eval(ev, "t = o.createobject('STRUCT'); t.extra = 1; c.scatter(t); STR(t.count, 1) + t.name"),
              "30:4Батон");
    EXPECT_EQ(Eval(ev, "EMPTY(t.extra)"), "11:Истина") << "emptied before filling";
    // A gather from a struct lacking fields leaves those fields.
    EXPECT_EQ(Eval(ev, "u = o.createobject('STRUCT'); u.qty = 42; c.gather(u); c.name + STR(c.qty, 3)"), "30:Батон42");
    // A foreign object given to scatter: S_FALSE, nothing done.
    VARIANT result;
    VariantInit(&result);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_DISPATCH;
    arg.pdispVal = root;
    root->AddRef();
    // The member is called by its number here because the test needs the HRESULT itself, and
    // S_FALSE is a success code.
    EXPECT_EQ(automationtest::Call(object, 1543, DISPATCH_METHOD, {arg}, &result), S_FALSE);
}

TEST(DataCursorObject, BorrowedCursorsAndInterfaces)
{
    void* made = nullptr;
    // This kind of object starts without a cursor, and calls that need one answer OLE_E_BLANK
    // until AttachCursor or TakeOwnCursor supplies it.
    ASSERT_EQ(ObjectFactory(IID_IDataCursorBorrowed, &made), S_OK);
    auto* object = static_cast<CoIDataCursor*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
    VARIANT result;
    VariantInit(&result);
    const DISPID reccount = automationtest::IdOf(object, "reccount");
    EXPECT_EQ(reccount, 1525);
    EXPECT_EQ(automationtest::Call(object, reccount, DISPATCH_METHOD, {}, &result), OLE_E_BLANK);
    EXPECT_STREQ(object->GetErrorText(), "Объект не был корректно инициализирован.");

    auto* cursor = new CDataCursor;
    ASSERT_EQ(cursor->Create("t(n int)"), 0);
    cursor->AppendBlank();
    object->AttachCursor(cursor);
    EXPECT_EQ(object->GetCursor(), cursor);
    // A field's member number is kFieldBase plus its index, so the first field, n, gets the base
    // itself, and again the case does not matter.
    EXPECT_EQ(automationtest::IdOf(object, "N"), CoIDataCursor::kFieldBase);
    EXPECT_EQ(automationtest::Call(object, reccount, DISPATCH_METHOD, {}, &result), S_OK);
    EXPECT_EQ(automationtest::TextOf(result), "1");
    // The owner deletes its cursor: the object answers OLE_E_BLANK.
    delete cursor;
    EXPECT_EQ(object->GetCursor(), nullptr);
    EXPECT_EQ(automationtest::Call(object, reccount, DISPATCH_METHOD, {}, &result), OLE_E_BLANK);
    // After losing the borrowed cursor the object can be given one of its own, and the same member
    // number works again without a new object.
    CDataCursor* own = object->TakeOwnCursor();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(object->GetCursor(), own);
    EXPECT_EQ(automationtest::Call(object, reccount, DISPATCH_METHOD, {}, &result), S_OK);

    void* other = nullptr;
    for (const IID* iid : {&IID_IDataCursor, &IID_IDataCursorBorrowed, &IID_IObject, &IID_IDispatch}) {
        EXPECT_EQ(object->QueryInterface(*iid, &other), S_OK);
        // Each successful QueryInterface adds a reference, which has to be given back here for the
        // final Release to be the last one.
        static_cast<IDispatch*>(other)->Release();
    }
    EXPECT_EQ(object->QueryInterface(IID_IStruct, &other), E_NOINTERFACE);
    // A put by reference.
    EXPECT_EQ(automationtest::Call(object, 501, DISPATCH_PROPERTYPUTREF, {automationtest::Long(1)}, nullptr,
                                   {DISPID_PROPERTYPUT}),
              E_INVALIDARG);
    EXPECT_EQ(automationtest::Call(object, 506, DISPATCH_PROPERTYPUT, {automationtest::Long(1)}, nullptr,
                                   {DISPID_PROPERTYPUT}),
              E_INVALIDARG)
        << "the list must be a text";
    EXPECT_EQ(automationtest::Call(object, 506, DISPATCH_PROPERTYPUT, {}, nullptr, {}), E_INVALIDARG) << "no put value";
    object->Release();
}

}  // namespace
