// The page control and page objects over the forms' page control: pages
// bound to ids, places and indexes, the current page, controls on a page
// reached by index and name, the counted reference an entry keeps, and
// the page event members' results (none when the event does not run).
#include "automation/pagectrlobject.h"

#include "automation/factory.h"
#include "automation_fixture.h"
#include "forms/controls/tabctrlform.h"
#include "forms/form_windows.h"
#include "ui/controls/tabctrl/tabctrl.h"

using namespace automationtest;

namespace {

// An argument holding its own reference (Call releases its arguments).
VARIANT Dispatch(IDispatch* object)
{
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_DISPATCH;
    d.pdispVal = object;
    object->AddRef();
    return d;
}

// Each test gets a fresh automation object in o, which wraps a native tab control, also reachable
// as pages. Tests act through o and check the effect on either side. The helpers share one result,
// v, and clear it before they fill it, so a pointer read from v without its own reference is
// borrowed and lasts only until the next helper call.
class PageCtrlObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the first ASSERT because GoogleTest runs TearDown even after a failed
        // SetUp, and TearDown clears v.
        VariantInit(&v);
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IPageCtrl, &made), S_OK);
        // The void pointer is read as IDispatch first and then cast down; a direct cast to IObject
        // would skip any adjustment between the two addresses.
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        pages = dynamic_cast<CTabCtrl*>(o->CreateWrapped(8, "", "", "P1", nullptr));
        ASSERT_NE(pages, nullptr);
    }
    void TearDown() override
    {
        VariantClear(&v);
        if (o)
            o->Release();
    }
    HRESULT Method(IDispatch* on, const char* name, std::vector<VARIANT> args)
    {
        // Drops the previous result, so a member that writes nothing leaves v empty instead of
        // showing an older value.
        VariantClear(&v);
        return Call(on, IdOf(on, name), DISPATCH_METHOD, std::move(args), &v);
    }
    // The ASSERT in here ends only this helper: after a failed add the test body still goes on.
    void AddPage(int id, const char* caption) { ASSERT_EQ(Method(o, "addpage", {Long(id), Text(caption)}), S_OK); }
    // A new page object of the id (the caller releases it).
    IDispatch* Page(int id)
    {
        VariantClear(&v);
        EXPECT_EQ(Get(o, "pages", &v, {Long(id)}), S_OK);
        EXPECT_EQ(v.vt, VT_DISPATCH);
        IDispatch* page = v.pdispVal;
        // Hands the reference over to the caller: with the type reset, the next VariantClear finds
        // nothing to release. Clearing v here instead would drop the reference being returned.
        v.vt = VT_EMPTY;
        return page;
    }
    std::string Read(IDispatch* on, const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        // The HRESULT is dropped, so a test that cares about failure calls Get itself.
        Get(on, name, &v, std::move(args));
        return TextOf(v);
    }
    // Takes over value and frees it with the index. For the page properties the index is a page
    // id: ("pageindex", 7, Long(0)) moves page 7 to index 0.
    HRESULT PutIndexed(const char* name, int index, VARIANT value)
    {
        // The evaluator's layout: the index named 0, then the value.
        std::vector<VARIANT> args = {Long(index), value};
        std::vector<DISPID> named = {0, DISPID_PROPERTYPUT};
        DISPPARAMS p{args.data(), named.data(), 2, 2};
        const HRESULT hr = o->Invoke(IdOf(o, name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
        // Invoke leaves the arguments to its caller, so they are released here, after the call.
        for (VARIANT& a : args)
            VariantClear(&a);
        return hr;
    }

    IObject* o = nullptr;
    // Borrowed: o owns the control and deletes it when its last reference goes, unless a test
    // detaches it first.
    CTabCtrl* pages = nullptr;
    VARIANT v;
};

}  // namespace

TEST_F(PageCtrlObject, PageObjectIsBoundToTheIdNotThePage)
{
    // Page 7 does not exist yet, but the object can be had already. It starts to answer once a
    // page with that id is added and fails again after the page is removed.
    IDispatch* seven = Page(7);
    VariantClear(&v);
    EXPECT_EQ(Get(seven, "text", &v), OLE_E_BLANK);
    AddPage(7, "Seven");
    EXPECT_EQ(Read(seven, "text"), "Seven");
    IDispatch* again = Page(7);
    EXPECT_EQ(Put(again, "text", Text("Renamed")), S_OK);
    EXPECT_EQ(Read(seven, "text"), "Renamed");
    // A number is refused as text, not converted.
    EXPECT_EQ(Put(again, "text", Long(3)), E_INVALIDARG);
    ASSERT_EQ(Method(o, "removepage", {Long(7)}), S_OK);
    VariantClear(&v);
    EXPECT_EQ(Get(seven, "text", &v), OLE_E_BLANK);
    EXPECT_EQ(Put(seven, "visible", Long(0)), OLE_E_BLANK);
    again->Release();
    seven->Release();
}

TEST_F(PageCtrlObject, AddPageWithIdZeroTakesTheNextId)
{
    AddPage(0, "First");
    AddPage(5, "Five");
    AddPage(0, "Six");
    EXPECT_EQ(Read(o, "pagescount"), "3");
    // The new id follows the highest one: after page 5 it is 6, where counting the two existing
    // pages would give 3.
    EXPECT_EQ(pages->GetTab(2)->id, 6);
    AddPage(5, "Again");  // an existing id adds nothing
    EXPECT_EQ(Read(o, "pagescount"), "3");
    EXPECT_EQ(Method(o, "addpage", {Long(9)}), E_INVALIDARG);
    EXPECT_EQ(Method(o, "addpage", {Long(9), Long(1)}), E_INVALIDARG);
}

TEST_F(PageCtrlObject, IndexesPositionsAndTheCurrentPage)
{
    AddPage(1, "One");
    AddPage(2, "Two");
    AddPage(7, "Seven");
    EXPECT_EQ(Read(o, "pageindex", {Long(7)}), "2");
    // Indexes count from 0 and positions from 1. Pages 1, 2, 7 become 7, 1, 2; index 99 is out of
    // range and moves nothing, though the put still returns S_OK.
    EXPECT_EQ(PutIndexed("pageindex", 7, Long(0)), S_OK);
    EXPECT_EQ(Read(o, "pageindex", {Long(7)}), "0");
    EXPECT_EQ(PutIndexed("pageindex", 7, Long(99)), S_OK);
    EXPECT_EQ(Read(o, "pageindex", {Long(7)}), "0");
    // An id without a page reads as -1 for the index but as 0 for the position, where -1 means a
    // hidden page.
    EXPECT_EQ(Read(o, "pageindex", {Long(8)}), "-1");
    // Order now 7, 1, 2.
    EXPECT_EQ(Read(o, "pageposition", {Long(7)}), "1");
    EXPECT_EQ(Read(o, "pageposition", {Long(1)}), "2");
    EXPECT_EQ(Read(o, "pageposition", {Long(9)}), "0");
    // The number written is not the one read: page 1 reads as position 2 while at index 1, and
    // writing 2 takes it to index 2, giving 7, 2, 1.
    EXPECT_EQ(PutIndexed("pageposition", 1, Long(2)), S_OK);
    EXPECT_EQ(Read(o, "pageindex", {Long(1)}), "2");
    pages->FindTab(2)->visible = false;
    EXPECT_EQ(Read(o, "pageposition", {Long(2)}), "-1");

    EXPECT_EQ(Put(o, "activepage", Long(1)), S_OK);
    EXPECT_EQ(Read(o, "activepage"), "1");
    ASSERT_EQ(Method(o, "removepage", {Long(1)}), S_OK);
    // No remaining page takes over when the current one is removed.
    EXPECT_EQ(Read(o, "activepage"), "-1");
}

TEST_F(PageCtrlObject, LookSettingsTakeOnlyTheirValues)
{
    AddPage(1, "One");
    // An unsupported value is ignored without an error, so only reading the property back shows
    // whether it was taken.
    EXPECT_EQ(Put(o, "position", Long(2)), S_OK);
    EXPECT_EQ(Read(o, "position"), "0");
    EXPECT_EQ(Put(o, "position", Long(1)), S_OK);
    EXPECT_EQ(Read(o, "position"), "1");
    EXPECT_EQ(Put(o, "style", Long(5)), S_OK);
    EXPECT_EQ(Read(o, "style"), "0");
    VARIANT on;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    EXPECT_EQ(Put(o, "justified", on), S_OK);
    VariantClear(&v);
    Get(o, "justified", &v);
    EXPECT_EQ(v.vt, VT_BOOL);
    IDispatch* page = Page(1);
    // The starting width depends on the font, so it is read here and compared later, not written
    // as a number.
    const std::string width = Read(page, "width");
    EXPECT_EQ(Put(page, "width", Long(200)), S_OK);
    EXPECT_EQ(Read(page, "width"), width);  // ignored while justified
    on.boolVal = VARIANT_FALSE;
    EXPECT_EQ(Put(o, "justified", on), S_OK);
    EXPECT_EQ(Put(page, "width", Long(10)), S_OK);
    // Widths have a lower limit of 30, so 10 is raised to it.
    EXPECT_EQ(Read(page, "width"), "30");
    page->Release();
}

TEST_F(PageCtrlObject, CloseImagesTabHeightAndDraggingAreKept)
{
    // The image and dragging fields belong to the forms' own class, which the base pointer does
    // not show.
    auto* form = dynamic_cast<CFormTabCtrl*>(pages);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Read(o, "closeimage"), "-1");
    EXPECT_EQ(Put(o, "closeimage", Long(4)), S_OK);
    EXPECT_EQ(Put(o, "closeactiveimage", Real(5.9)), S_OK);  // truncated
    EXPECT_EQ(Read(o, "closeimage"), "4");
    EXPECT_EQ(Read(o, "closeactiveimage"), "5");
    EXPECT_EQ(form->m_closeImage, 4);
    EXPECT_EQ(Put(o, "tabheight", Long(28)), S_OK);
    EXPECT_EQ(Read(o, "tabheight"), "28");
    EXPECT_EQ(Read(o, "allowdraganddrop"), "false");
    EXPECT_EQ(Put(o, "allowdraganddrop", Bool(true)), S_OK);
    EXPECT_EQ(Read(o, "allowdraganddrop"), "true");
    EXPECT_TRUE(form->m_allowDragAndDrop);
    // Only VARIANT_TRUE is true.
    VARIANT one;
    VariantInit(&one);
    one.vt = VT_BOOL;
    one.boolVal = 1;
    // The put is accepted, not refused: 1 is stored as false and replaces the true set above.
    EXPECT_EQ(Put(o, "allowdraganddrop", one), S_OK);
    EXPECT_EQ(Read(o, "allowdraganddrop"), "false");
}

TEST_F(PageCtrlObject, APageFontIsReadAndSetAndMeasuresTheTab)
{
    AddPage(1, "A rather long caption");
    IDispatch* page = Page(1);
    EXPECT_FALSE(Read(page, "fontname").empty());
    EXPECT_EQ(Read(page, "fontbold"), "false");
    // Taken before the font grows, to prove that a put of the font size measures the tab again.
    const int before = pages->FindTab(1)->width;
    EXPECT_EQ(Put(page, "fontsize", Long(20)), S_OK);
    EXPECT_EQ(Read(page, "fontsize"), "20");
    EXPECT_GT(pages->FindTab(1)->width, before);
    EXPECT_EQ(Put(page, "fontname", Text("Sans")), S_OK);
    EXPECT_EQ(Read(page, "fontname"), "Sans");
    EXPECT_EQ(Put(page, "fontname", Long(3)), E_INVALIDARG);
    EXPECT_EQ(Read(page, "fontname"), "Sans");
    // Pairs each property with a direct look at the native font, so a property that merely
    // remembered its own value would fail. Bold counts from weight 700 up.
    struct Flag {
        const char* name;
        bool (*read)(const LOGFONTA&);
    } flags[] = {
        {"fontbold", [](const LOGFONTA& f) { return f.lfWeight > 699; }},
        {"fontitalic", [](const LOGFONTA& f) { return f.lfItalic != 0; }},
        {"fontunderline", [](const LOGFONTA& f) { return f.lfUnderline != 0; }},
        {"fontstrikeout", [](const LOGFONTA& f) { return f.lfStrikeOut != 0; }},
    };
    for (const Flag& flag : flags) {
        EXPECT_EQ(Put(page, flag.name, Bool(true)), S_OK) << flag.name;
        EXPECT_EQ(Read(page, flag.name), "true") << flag.name;
        EXPECT_TRUE(flag.read(pages->FindTab(1)->font.m_logFont)) << flag.name;
        EXPECT_EQ(Put(page, flag.name, Bool(false)), S_OK) << flag.name;
        EXPECT_EQ(Read(page, flag.name), "false") << flag.name;
    }
    EXPECT_EQ(Put(page, "fontcharset", Long(204)), S_OK);
    EXPECT_EQ(Read(page, "fontcharset"), "204");
    // Another page keeps its own font.
    AddPage(2, "Two");
    IDispatch* two = Page(2);
    EXPECT_NE(Read(two, "fontsize"), "20");
    two->Release();
    page->Release();
}

TEST_F(PageCtrlObject, ControlsOnAPageByIndexAndName)
{
    AddPage(1, "One");
    void* made = nullptr;
    // The factory wants an interface id, so the control type code is translated first; the same
    // code 2 then picks the class to wrap.
    ASSERT_EQ(ObjectFactory(InterfaceOfControlType(2), &made), S_OK);
    auto* box = static_cast<IObject*>(static_cast<IDispatch*>(made));
    ASSERT_NE(box->CreateWrapped(2, "", "", "Итог", nullptr), nullptr);
    EXPECT_EQ(Method(o, "addcontrol", {Long(1), Dispatch(box)}), S_OK);
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    // Adding to a missing page is reported through the result, S_OK with false, whereas removing
    // from one fails with E_INVALIDARG.
    EXPECT_EQ(Method(o, "addcontrol", {Long(9), Dispatch(box)}), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);

    IDispatch* page = Page(1);
    VariantClear(&v);
    ASSERT_EQ(Get(page, "Итог", &v), S_OK);
    EXPECT_EQ(v.vt, VT_DISPATCH);
    EXPECT_EQ(v.pdispVal, static_cast<IDispatch*>(box));
    VariantClear(&v);
    // Lookup by name ignores case: "итог" finds the control named "Итог".
    ASSERT_EQ(Get(page, "controls", &v, {Text("итог")}), S_OK);
    EXPECT_EQ(v.pdispVal, static_cast<IDispatch*>(box));

    ASSERT_EQ(Method(o, "removecontrol", {Long(1), Dispatch(box)}), S_OK);
    EXPECT_EQ(Method(o, "removecontrol", {Long(9), Dispatch(box)}), E_INVALIDARG);
    // The name is gone; the entry still hands out its object, which the
    // entry keeps alive after every other reference went.
    VariantClear(&v);
    const DISPID gone = IdOf(page, "Итог");
    // Dispids 100000 to 199999 stand for the controls on a page, so a removed name must resolve
    // outside that range.
    EXPECT_FALSE(gone >= 100000 && gone < 200000) << gone;
    ASSERT_EQ(Get(page, "controls", &v, {Text("Итог")}), S_OK);
    EXPECT_EQ(v.pdispVal, nullptr);
    // Keeps the address for comparison only; box gives up its own reference below.
    IDispatch* const kept = box;
    CObject* control = box->GetWrapped();
    // The control pointer is fetched before this call, which breaks the link. Without the detach,
    // the object would still count the control as its own to delete.
    box->DetachWrapped();
    delete control;
    box->Release();
    VariantClear(&v);
    ASSERT_EQ(Get(page, "controls", &v, {Long(0)}), S_OK);
    ASSERT_EQ(v.vt, VT_DISPATCH);
    EXPECT_EQ(v.pdispVal, kept);
    VariantClear(&v);  // the entry's reference still keeps it
    page->Release();
}

TEST_F(PageCtrlObject, AddControlRefusesTypeZero)
{
    // The page exists, so the refusal below can only come from the object: it wraps nothing and
    // its control type is 0.
    AddPage(1, "One");
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IObject, &made), S_OK);
    auto* plain = static_cast<IObject*>(static_cast<IDispatch*>(made));
    EXPECT_EQ(Method(o, "addcontrol", {Long(1), Dispatch(plain)}), E_INVALIDARG);
    EXPECT_EQ(Method(o, "addcontrol", {Long(1)}), E_INVALIDARG);
    plain->Release();
}

TEST_F(PageCtrlObject, DestroyedControlFailsEveryMember)
{
    AddPage(1, "One");
    IDispatch* page = Page(1);
    // Detached first because the test deletes the control itself. The object stays alive for
    // TearDown, and both it and the page object must then report OLE_E_BLANK.
    o->DetachWrapped();
    delete pages;
    pages = nullptr;
    VariantClear(&v);
    EXPECT_EQ(Get(o, "pagescount", &v), OLE_E_BLANK);
    EXPECT_EQ(Get(page, "text", &v), OLE_E_BLANK);
    page->Release();
}

namespace {

// The page control on a form whose scripts answer its page events.
class PageCtrlEvents : public formstest::FormEventsPg {
protected:
    void SetUp() override
    {
        FormEventsPg::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked for here.
        if (HasFatalFailure())
            return;
        VariantInit(&v);
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IPageCtrl, &made), S_OK);
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        o->SetEvaluator(&m_eval);
        pages = dynamic_cast<CTabCtrl*>(o->CreateWrapped(8, "", "CTL", "Ctl1", nullptr));
        ASSERT_NE(pages, nullptr);
        pages->m_metadata = m_metadata.get();
        pages->m_evaluator = &m_eval;
        // Must equal the id given to AddScriptRow, by which the event's script is found.
        pages->m_objectId = "CTL";
        pages->m_objectName = "Ctl1";
        pages->m_ownerForm = &m_form;
    }
    void TearDown() override
    {
        VariantClear(&v);
        // Released before the base fixture is torn down, since the control holds plain pointers to
        // its form, evaluator and metadata.
        if (o)
            o->Release();
        FormEventsPg::TearDown();
    }
    HRESULT Method(const char* name, std::vector<VARIANT> args)
    {
        VariantClear(&v);
        return Call(o, IdOf(o, name), DISPATCH_METHOD, std::move(args), &v);
    }

    IObject* o = nullptr;
    CTabCtrl* pages = nullptr;
    VARIANT v;
};

TEST_F(PageCtrlEvents, AnEventThatDoesNotRunGivesNoResultNotAnEarlierOne)
{
    // Each script puts its event's name and number into the text, so a value left from another
    // event is recognisable. ALLTRIM strips the padding of STR: page 3 gives "activate3".
    AddScriptRow("CTL", "EVENT_ACTIVATEPAGE", "'activate' + ALLTRIM(STR(pageid))");
    AddScriptRow("CTL", "EVENT_CLOSEPAGE", "'close' + ALLTRIM(STR(pageid))");
    AddScriptRow("CTL", "EVENT_CLICKBUTTON", "'button' + ALLTRIM(STR(button))");
    struct Case {
        const char* member;
        const char* result;
        // A function, not a stored list: Call releases the arguments, and every case needs them
        // twice.
        std::vector<VARIANT> (*args)();
    };
    const Case cases[] = {
        {"onactivatepage", "activate3",
         [] {
             return std::vector<VARIANT>{Long(3), Long(1)};
         }},
        {"onclosepage", "close3", [] { return std::vector<VARIANT>{Long(3)}; }},
        {"onclickbutton", "button3", [] { return std::vector<VARIANT>{Long(3)}; }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Method(c.member, c.args()), S_OK) << c.member;
        EXPECT_EQ(TextOf(v), c.result) << c.member;
        // Without the form's evaluator the event does not run: no value,
        // not the one the form kept from the event before.
        m_form.m_evaluator = nullptr;
        // The control and o still have their evaluators; taking away the form's alone stops the
        // event, yet the call succeeds.
        EXPECT_EQ(Method(c.member, c.args()), S_OK) << c.member;
        EXPECT_EQ(v.vt, VT_EMPTY) << c.member << " gave " << TextOf(v);
        // Put back so that the next case can run its event first.
        m_form.m_evaluator = &m_eval;
    }
    // Without a form: S_FALSE and nothing fired.
    pages->m_ownerForm = nullptr;
    EXPECT_EQ(Method("onclosepage", {Long(3)}), S_FALSE);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

}  // namespace
