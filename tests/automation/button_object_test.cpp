// The button object: its members and methods over a form's button, the put
// conversions and the errors of the control objects' shared frame.
#include "automation/buttonobject.h"

#include <memory>

#include "automation/factory.h"
#include "automation_fixture.h"
#include "forms/controls/formbutton.h"

using namespace automationtest;

namespace {

// Stores the given 16 bits as they are, so a test can build a VT_BOOL holding 1, which the
// fixture's Bool cannot produce.
VARIANT RawBool(VARIANT_BOOL b)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b;
    return v;
}

class ButtonObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IButton, &made), S_OK);
        // A void* carries no type, so it is first taken back as IDispatch* and then cast down to
        // IObject*; a direct cast to IObject* would skip any pointer adjustment between the two.
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        button = dynamic_cast<CFormButton*>(o->CreateWrapped(1, "", "", "B1", nullptr));
        ASSERT_NE(button, nullptr);
        VariantInit(&v);
    }
    void TearDown() override
    {
        VariantClear(&v);
        o->Release();
    }
    // Clears v first because Get initialises it without freeing. The result code is ignored: a get
    // that fails and leaves the result alone reads as "(empty)", and the last value stays in v
    // until the next read or TearDown.
    std::string Read(const char* name)
    {
        VariantClear(&v);
        Get(o, name, &v);
        return TextOf(v);
    }

    IObject* o = nullptr;
    CFormButton* button = nullptr;
    VARIANT v;
};

}  // namespace

TEST_F(ButtonObject, EveryPropertyReadsWhatWasWritten)
{
    // Each value is used for one put, which frees it, so after its turn a text in this table is a
    // dangling pointer and must not be read or put again.
    struct Case {
        const char* name;
        VARIANT value;
        const char* expected;
    } cases[] = {
        {"flat", RawBool(VARIANT_TRUE), "true"},
        {"checktype", RawBool(VARIANT_TRUE), "true"},
        {"radiotype", Long(-1), "true"},
        {"separator", Text("Да"), "true"},
        {"inactiveimage", Long(3), "3"},
        {"pressedimage", Long(4), "4"},
        {"inactivepressedimage", Long(6), "6"},
        {"text", Text("Сохранить"), "Сохранить"},
        {"imagewidth", Long(20), "20"},
        {"imageheight", Long(18), "18"},
        {"autosize", RawBool(VARIANT_TRUE), "true"},
        {"default", RawBool(VARIANT_TRUE), "true"},
        {"cancel", Long(1), "true"},
        {"style", Long(3), "3"},
        {"highlightactive", Long(7), "true"},
        {"group", Long(9), "9"},
        {"commandfrommenu", RawBool(VARIANT_TRUE), "true"},
        {"value", RawBool(VARIANT_TRUE), "true"},
        {"imageset", Long(149), "149"},
    };
    // Several rows convert on the way: the number 7 put to highlightactive and the text put to
    // separator both read back as true, while group keeps its 9 as a number.
    for (Case& c : cases) {
        EXPECT_EQ(Put(o, c.name, c.value), S_OK) << c.name;
        EXPECT_EQ(Read(c.name), c.expected) << c.name;
    }
    // These look at the control itself, to show that the puts went through the object to the
    // button and were not just remembered by the object.
    EXPECT_TRUE(button->m_cancelButton);
    EXPECT_EQ(button->m_radioGroup, 9);
    EXPECT_EQ(button->GetCaption(), "Сохранить");
}

TEST_F(ButtonObject, ImagesKeepTheirLow16BitsUnderEitherName)
{
    // 70000 - 65536 = 4464. The 16 bits are read back as signed, so -1 survives unchanged below.
    EXPECT_EQ(Put(o, "imagenumber", Long(70000)), S_OK);
    EXPECT_EQ(Read("activeimage"), "4464");
    EXPECT_EQ(Put(o, "activeimage", Long(-1)), S_OK);
    EXPECT_EQ(Read("imagenumber"), "-1");
    // The lookup ignores case, and both names lead to the same dispid.
    EXPECT_EQ(IdOf(o, "ImageNumber"), 204);
    EXPECT_EQ(IdOf(o, "activeimage"), 204);
}

TEST_F(ButtonObject, FlagsTakeOnlyVariantTrue)
{
    EXPECT_EQ(Put(o, "flat", Long(2)), S_OK);
    EXPECT_EQ(Read("flat"), "true");
    // 65536 is 0x10000, whose low 16 bits are zero, and the flag reads false although the number
    // is not zero. The 2 put before it reads true.
    EXPECT_EQ(Put(o, "flat", Real(65536.0)), S_OK);
    EXPECT_EQ(Read("flat"), "false");
    // Sets the flag again, so that the false read after the next put comes from that put and is
    // not left over from the one before.
    EXPECT_EQ(Put(o, "flat", Long(2)), S_OK);
    EXPECT_EQ(Put(o, "flat", RawBool(1)), S_OK);  // VT_BOOL holding 1 is not VARIANT_TRUE
    EXPECT_EQ(Read("flat"), "false");
    EXPECT_EQ(Put(o, "flat", Real(-1.9)), S_OK);  // truncated to -1
    EXPECT_EQ(Read("flat"), "true");
}

TEST_F(ButtonObject, TextPutsNeedAText)
{
    // A known caption beforehand shows that the refused put leaves the text alone.
    button->SetCaption("Был");
    EXPECT_EQ(Put(o, "text", Long(5)), E_INVALIDARG);
    EXPECT_EQ(button->GetCaption(), "Был");
    // The same E_INVALIDARG, 0x80070057, read as a signed 32-bit number: the object keeps the code
    // of a refused call for scripts to ask for later.
    EXPECT_EQ(Read("errorcode"), "-2147024809");
    EXPECT_EQ(Put(o, "imagesetname", Long(5)), E_INVALIDARG);
}

TEST_F(ButtonObject, ExtensionWidthShowsOnlyWhenExtended)
{
    // The width is accepted and kept while the button is not extended, but reads as 0; setting
    // extended brings the stored 40 to light without a second put.
    EXPECT_EQ(Put(o, "exwidth", Long(40)), S_OK);
    EXPECT_EQ(Read("exwidth"), "0");
    EXPECT_EQ(Put(o, "extended", RawBool(VARIANT_TRUE)), S_OK);
    EXPECT_EQ(Read("exwidth"), "40");
    EXPECT_EQ(Put(o, "exwidth", Long(70000)), S_OK);
    EXPECT_EQ(Read("exwidth"), "4464");
}

TEST_F(ButtonObject, OptimalSizeAfterItsMethodOnly)
{
    EXPECT_EQ(Read("optimalwidth"), "0");
    EXPECT_EQ(Read("optimalheight"), "0");
    // A put to optimalwidth succeeds and changes nothing: the value comes from
    // calculateoptimalrect, not from the caller.
    EXPECT_EQ(Put(o, "optimalwidth", Long(99)), S_OK);
    EXPECT_EQ(Read("optimalwidth"), "0");
    // The caption is set before the calculation so that there is a text to measure. The checks ask
    // just for a positive size, as the exact one depends on the font.
    button->SetCaption("Довольно длинная надпись");
    EXPECT_EQ(Call(o, IdOf(o, "calculateoptimalrect"), DISPATCH_METHOD, {}, &v), S_OK);
    EXPECT_GT(std::stoi(Read("optimalwidth")), 0);
    EXPECT_GT(std::stoi(Read("optimalheight")), 0);
}

TEST_F(ButtonObject, SetUpMethodsCheckTheirArguments)
{
    const DISPID std = IdOf(o, "setstdbutton");
    EXPECT_EQ(Call(o, std, DISPATCH_METHOD, {Text("a"), Text("b")}, &v), E_INVALIDARG);
    // The count is right here but the first argument is a number where a text is needed, so types
    // are checked as well as counts.
    EXPECT_EQ(Call(o, std, DISPATCH_METHOD, {Long(1), Text("b"), Long(5)}, &v), E_INVALIDARG);
    EXPECT_EQ(Read("errorcode"), "-2147024809");
    EXPECT_EQ(Call(o, std, DISPATCH_METHOD, {Text("Печать"), Text(""), Long(5)}, &v), S_OK);
    EXPECT_EQ(button->GetCaption(), "Печать");
    EXPECT_EQ(button->m_normalPicture, 5);
    EXPECT_EQ(Read("flat"), "false");
    // After the accepted call the error code is back to 0, so it does not keep the earlier
    // refusal.
    EXPECT_EQ(Read("errorcode"), "0");
    // A picture button whose set name the form does not know: set -1.
    EXPECT_EQ(Call(o, IdOf(o, "setstdpicturebutton"), DISPATCH_METHOD,
                   {Long(1), Long(2), Text("нет такого"), Text("tip")}, &v),
              S_OK);
    EXPECT_EQ(button->m_pictureStrip, -1);
    EXPECT_EQ(button->GetKind(), CCButton::kTool);
    // The set may be given by number, but the tip in the last place must be a text.
    EXPECT_EQ(Call(o, IdOf(o, "setstdpicturebutton"), DISPATCH_METHOD, {Long(1), Long(2), Long(131), Long(0)}, &v),
              E_INVALIDARG);
    EXPECT_EQ(Call(o, IdOf(o, "setstdcheckBoxbutton"), DISPATCH_METHOD,
                   {Text("Флаг"), Text(""), Long(1), Long(2), Long(3), Long(4), Long(131)}, &v),
              S_OK);
    EXPECT_EQ(Read("checktype"), "true");
    EXPECT_EQ(Read("style"), "0");
    EXPECT_EQ(Call(o, IdOf(o, "setstdradiobutton"), DISPATCH_METHOD,
                   {Text("Один"), Text(""), Long(2), Long(1), Long(2), Long(131)}, &v),
              S_OK);
    EXPECT_EQ(Read("radiotype"), "true");
    EXPECT_EQ(Read("group"), "2");
    EXPECT_EQ(Call(o, IdOf(o, "setstdhypertextbutton"), DISPATCH_METHOD, {Text("Ссылка"), Text("")}, &v), S_OK);
    EXPECT_EQ(Read("style"), "2");
    // The tip may be empty, as in the accepted call above, but it may not be left out.
    EXPECT_EQ(Call(o, IdOf(o, "setstdhypertextbutton"), DISPATCH_METHOD, {Text("Ссылка")}, &v), E_INVALIDARG);
}

TEST_F(ButtonObject, ImageSetNameWithoutResourcesIsAnEmptyText)
{
    EXPECT_EQ(Get(o, "imagesetname", &v), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    // By convention a null BSTR also stands for an empty text, so the pointer is checked on its
    // own: the caller gets an allocated text of length zero.
    EXPECT_NE(v.bstrVal, nullptr);
    EXPECT_EQ(TextOf(v), "");
    // A name the form does not know: the set becomes -1.
    EXPECT_EQ(Put(o, "imageset", Text("нет")), S_OK);
    EXPECT_EQ(Read("imageset"), "-1");
}

TEST_F(ButtonObject, ExClickWithoutAFormDoesNothing)
{
    // S_FALSE is a success code, so a script sees no error; the result stays empty.
    EXPECT_EQ(Call(o, IdOf(o, "onexclick"), DISPATCH_METHOD, {}, &v), S_FALSE);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST_F(ButtonObject, WindowDispidsAreNotTheButtonsAndAGoneControlIsBlank)
{
    // 1001 is the window object's: never the button's switch (without its
    // arguments it is refused as the window object refuses it).
    EXPECT_EQ(Call(o, 1001, DISPATCH_METHOD, {}, &v), E_INVALIDARG);
    // Unknown dispids of the button's range do nothing.
    EXPECT_EQ(Call(o, 230, DISPATCH_PROPERTYGET, {}, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // Two ways a put is refused: PROPERTYPUTREF even with the value properly named, and
    // PROPERTYPUT when the value is not named DISPID_PROPERTYPUT.
    EXPECT_EQ(Call(o, 200, DISPATCH_PROPERTYPUTREF, {Long(1)}, nullptr, {DISPID_PROPERTYPUT}), E_INVALIDARG);
    EXPECT_EQ(Call(o, 200, DISPATCH_PROPERTYPUT, {Long(1)}, nullptr), E_INVALIDARG);
    // The object must let go of the button before it is deleted, or the calls below would go
    // through a dangling pointer. After that TearDown has just the object to release.
    o->DetachWrapped();
    delete button;
    EXPECT_EQ(Read("flat"), "(empty)");
    EXPECT_EQ(o->GetErrorCode(), OLE_E_BLANK);
    // The window object has no window to act on now.
    EXPECT_EQ(Call(o, 1001, DISPATCH_METHOD, {}, &v), static_cast<HRESULT>(0x80040007));
    // The name was given to CreateWrapped and outlives the button, so it is answered by the object
    // without asking the control.
    EXPECT_EQ(Read("name"), "B1");
}
