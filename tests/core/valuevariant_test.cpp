// Values as automation VARIANTs and back, and the wrapper of type 9 values.
#include <gtest/gtest.h>

#include "core/value/oleobject.h"
#include "support/test_dispatch.h"

namespace {

// Checks that values survive the way into an automation VARIANT and back, and how the wrapper of
// an interface calls methods and properties. The holder initialises its VARIANT and clears it at
// the end of the scope, which frees a string or array and releases an interface. Conversions write
// over the slot without clearing it first, so a test that reuses a holder must clear it once it
// owns something. The object tests use a test server that counts its live instances and logs its
// calls.
struct VariantHolder {
    VARIANT v;
    VariantHolder() { VariantInit(&v); }
    ~VariantHolder() { VariantClear(&v); }
};

TEST(ValueVariant, ScalarsKeepTheirTypesBothWays)
{
    CEvalValue value;
    VariantHolder out;
    value.SetShort(-1);  // the slot holds 65535
    ASSERT_TRUE(EvalValueToVariant(&value, &out.v));
    EXPECT_EQ(out.v.vt, VT_I2);
    EXPECT_EQ(out.v.iVal, -1);
    CEvalValue back;
    ASSERT_TRUE(EvalValueFromVariant(&back, &out.v));
    EXPECT_EQ(back.GetType(), kEvalShort);
    // The sign is dropped again on the way back: -1 in the VARIANT becomes 65535 in the slot.
    EXPECT_EQ(back.m_value.i, 65535);

    value.SetLogical(1);
    ASSERT_TRUE(EvalValueToVariant(&value, &out.v));
    EXPECT_EQ(out.v.vt, VT_BOOL);
    // Automation's true is -1, not the 1 stored in the value.
    EXPECT_EQ(out.v.boolVal, VARIANT_TRUE);
    out.v.boolVal = 0;
    EvalValueFromVariant(&back, &out.v);
    EXPECT_EQ(back.GetType(), kEvalLogical);
    EXPECT_FALSE(back.IsTrue());

    value.SetString("Привет");
    ASSERT_TRUE(EvalValueToVariant(&value, &out.v));
    ASSERT_EQ(out.v.vt, VT_BSTR);
    // A BSTR holds UTF-16, so the first Cyrillic letter must be a single unit.
    EXPECT_EQ(out.v.bstrVal[0], u'П');
    EvalValueFromVariant(&back, &out.v);
    EXPECT_STREQ(back.GetText(), "Привет");
    VariantClear(&out.v);  // the conversions below write over the slot

    // 31 December 1899 12:00 is 1.5 and comes back as the same moment.
    CDateTime date;
    // The date is packed as year, month and day from the high bits down, and the time is in
    // milliseconds.
    date.SetDateAndTime((1899u << 16) | (12u << 8) | 31u, 12 * 3600 * 1000);
    value.SetDate(date);
    ASSERT_TRUE(EvalValueToVariant(&value, &out.v));
    EXPECT_EQ(out.v.vt, VT_DATE);
    EXPECT_DOUBLE_EQ(out.v.date, 1.5);
    EvalValueFromVariant(&back, &out.v);
    EXPECT_EQ(back.GetDate().date, date.date);
    EXPECT_EQ(back.GetDate().time, date.time);

    VARIANT dec;
    VariantInit(&dec);
    dec.vt = VT_DECIMAL;
    // Scale 1 and low part 25 mean 25 / 10, hence 2.5.
    dec.decVal = DECIMAL{0, 1, 0, 0, 25};
    EvalValueFromVariant(&back, &dec);
    EXPECT_EQ(back.GetType(), kEvalDouble);
    EXPECT_DOUBLE_EQ(back.GetDouble(), 2.5);
}

TEST(ValueVariant, BinariesAndArraysTravelAsTheirBytes)
{
    CEvalValue value;
    const uint8_t bytes[] = {1, 0, 255};
    value.SetBytes(bytes, 3);
    VariantHolder out;
    ASSERT_TRUE(EvalValueToVariant(&value, &out.v));
    ASSERT_EQ(out.v.vt, VT_ARRAY | VT_UI1);
    LONG upper = 0;
    SafeArrayGetUBound(out.v.parray, 1, &upper);
    // The upper bound is the last index, so three bytes counted from 0 end at 2.
    EXPECT_EQ(upper, 2);

    // Each pair is an element count and a lower bound. The 2 by 3 grid gives 6 bytes, and the
    // second dimension starting at 1 must not change that.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 1}};
    VARIANT grid;
    VariantInit(&grid);
    grid.vt = VT_ARRAY | VT_UI1;
    grid.parray = SafeArrayCreate(VT_UI1, 2, bounds);
    CEvalValue back;
    EvalValueFromVariant(&back, &grid);
    ASSERT_TRUE(back.IsBinary());
    EXPECT_EQ(back.GetBinary()->GetLength(), 6);
    // This VARIANT has no holder, so the array is freed by hand before the slot is used again.
    VariantClear(&grid);

    grid.vt = VT_ARRAY | VT_I4;
    // An array type with no array behind it still becomes a binary, of length 0.
    grid.parray = nullptr;
    EvalValueFromVariant(&back, &grid);
    ASSERT_TRUE(back.IsBinary());
    EXPECT_EQ(back.GetBinary()->GetLength(), 0);
}

TEST(ValueVariant, UntransportableAndUnknownValues)
{
    CEvalValue empty;
    VariantHolder out;
    EXPECT_TRUE(EvalValueToVariant(&empty, &out.v));
    EXPECT_EQ(out.v.vt, VT_EMPTY);
    EXPECT_FALSE(EvalValueToVariant(nullptr, &out.v));
    CEvalValue hollow;
    SetEvalDispatch(&hollow, nullptr);  // an object that arrived without its interface
    EXPECT_FALSE(EvalValueToVariant(&hollow, &out.v));
    VARIANT error;
    VariantInit(&error);
    error.vt = VT_ERROR;
    CEvalValue back;
    // Starting from 7 shows that an unsupported type overwrites the target with false instead of
    // leaving the old number.
    back.SetInt(7);
    EvalValueFromVariant(&back, &error);
    EXPECT_EQ(back.GetType(), kEvalLogical);
    EXPECT_FALSE(back.IsTrue());
}

TEST(ValueVariant, ObjectValuesShareOneReferenceOnTheInterface)
{
    auto* object = new testsupport::CTestDispatch;
    // Taken after the object is created, so it includes this one and does not depend on what other
    // tests left alive.
    const int live = testsupport::CTestDispatch::Live();
    {
        CEvalValue a;
        SetEvalDispatch(&a, object);
        object->Release();  // the value holds the only reference now
        CEvalValue b(a);
        EXPECT_EQ(EvalOleObjectOf(&b)->GetDispatch(), object);
        VariantHolder out;
        ASSERT_TRUE(EvalValueToVariant(&b, &out.v));
        EXPECT_EQ(out.v.vt, VT_DISPATCH);
        // The copy and the VARIANT still refer to the object, so clearing the first value must not
        // destroy it.
        a.Clear();
        EXPECT_EQ(testsupport::CTestDispatch::Live(), live);
    }
    // Leaving the block drops the remaining references, and exactly one object goes away.
    EXPECT_EQ(testsupport::CTestDispatch::Live(), live - 1);
}

TEST(OleObject, EmptyWrapperAnswersEPointerAndServerExceptionsAreCaught)
{
    CEvalValue hollow;
    SetEvalDispatch(&hollow, nullptr);
    CEvalOleObject* wrapper = EvalOleObjectOf(&hollow);
    VariantHolder out;
    EXPECT_EQ(wrapper->CallMethod0("Add", &out.v), E_POINTER);
    CEvalValue value;
    EXPECT_FALSE(wrapper->GetPropertySimple("Name", &value));
    // The simple property calls return only a bool; the reason for a failure is kept as the last
    // result.
    EXPECT_EQ(wrapper->GetLastResult(), E_POINTER);

    auto* object = new testsupport::CTestDispatch;
    CEvalValue held;
    SetEvalDispatch(&held, object);
    object->Release();
    wrapper = EvalOleObjectOf(&held);
    // A failure raised inside the server has to arrive as a result code, not as a C++ exception in
    // the caller.
    EXPECT_EQ(wrapper->CallMethod0("Throw", &out.v), DISP_E_EXCEPTION);
    EXPECT_EQ(wrapper->CallMethod0("Missing", &out.v), DISP_E_UNKNOWNNAME);
    value.SetString("abc");
    EXPECT_TRUE(wrapper->SetPropertySimple("Name", value));
    CEvalValue read;
    // The lower-case name must reach the property that was set as "Name".
    EXPECT_TRUE(wrapper->GetPropertySimple("name", &read));
    EXPECT_STREQ(read.GetText(), "abc");
}

TEST(OleObject, PutOfAnObjectTriesPutRefFirst)
{
    auto* object = new testsupport::CTestDispatch;
    CEvalValue held;
    SetEvalDispatch(&held, object);
    object->Release();
    // The call log is shared by all test objects, so it is emptied before each part.
    testsupport::CTestDispatch::Calls().clear();
    EXPECT_TRUE(EvalOleObjectOf(&held)->SetPropertySimple("Obj", held));
    // Each entry starts with the invoke flag and the argument type. An object (type 9) is first
    // offered as a put by reference, 8, and then as a plain put, 4, which succeeds.
    EXPECT_EQ(testsupport::CTestDispatch::Calls(), "8:9=|4:9=");
    testsupport::CTestDispatch::Calls().clear();
    CEvalValue number = CEvalValue::FromInt(3);
    EXPECT_TRUE(EvalOleObjectOf(&held)->SetPropertySimple("Obj", number));
    // A number goes straight to the plain put: flag 4, type 3 for a long, value 3.
    EXPECT_EQ(testsupport::CTestDispatch::Calls(), "4:3=3");
}

}  // namespace
