// The progress bar object: base, value and percent by table, updatebar's
// arguments, and values whose percentage overflows 32-bit arithmetic.
#include "automation/progressbarobject.h"

#include "automation/factory.h"
#include "automation_fixture.h"
#include "forms/controls/commonprogress.h"

using namespace automationtest;

namespace {

// The tests drive a progress bar through its automation object and check what it reports back. The
// fixture asks the factory for the object, has it create its wrapped control, and keeps both
// pointers, so a put made by name can be checked on the control as well. Results pass through the
// shared variant v, which Read clears before each use.
class ProgressObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        VariantInit(&v);
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IProgressBar, &made), S_OK);
        // The void pointer is first taken back as IDispatch and then downcast, because a direct
        // cast from void* would skip any base-class pointer adjustment.
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        bar = dynamic_cast<CCommonProgress*>(o->CreateWrapped(18, "", "", "P1", nullptr));
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        VariantClear(&v);
        o->Release();
    }
    int32_t Read(const char* name)
    {
        VariantClear(&v);
        Get(o, name, &v);
        return v.lVal;
    }

    IObject* o = nullptr;
    CCommonProgress* bar = nullptr;
    VARIANT v;
};

}  // namespace

TEST_F(ProgressObject, BaseValueAndPercentByTable)
{
    struct Step {
        const char* name;
        VARIANT value;
        int32_t base, val, percent;
    };
    // The rows build on each other, so their order matters: each starts from the state the last
    // one left. Value is held within 0 to base, so 300 on base 200 becomes 200. Percent is
    // truncated: 50 x 100 / 80 is 62.5 and reads 62. With base 0, a value of 200 is capped at 100
    // percent.
    const Step steps[] = {
        {"base", Long(200), 200, 0, 0},
        {"value", Long(50), 200, 50, 25},
        {"value", Long(300), 200, 200, 100},
        {"base", Long(0), 0, 200, 100},
        {"value", Long(5), 0, 0, 0},
        {"base", Long(100), 100, 0, 0},
        {"value", Real(50.9), 100, 50, 50},
        // Base 0: the percentage candidate is the value itself.
        {"base", Long(0), 0, 50, 50},
        {"base", Long(80), 80, 50, 62},
        {"percent", Long(150), 80, 80, 100},
        {"percent", Long(-5), 80, 0, 0},
        // value x 100 passes 2^31 here.
        {"base", Long(60000000), 60000000, 0, 0},
        {"value", Long(30000000), 60000000, 30000000, 50},
        {"percent", Long(99), 60000000, 59400000, 99},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(Put(o, s.name, s.value), S_OK) << s.name;
        EXPECT_EQ(Read("base"), s.base) << s.name << " " << TextOf(s.value);
        EXPECT_EQ(Read("value"), s.val) << s.name << " " << TextOf(s.value);
        EXPECT_EQ(Read("percent"), s.percent) << s.name << " " << TextOf(s.value);
    }
}

TEST_F(ProgressObject, UpdateBarArgumentsStyleAndAGoneBar)
{
    Put(o, "base", Long(100));
    VariantClear(&v);
    // With base 100, the argument 60 reads as 60 percent. A call without arguments takes the value
    // back to 0, and three arguments are refused.
    EXPECT_EQ(Call(o, IdOf(o, "updatebar"), DISPATCH_METHOD, {Long(60)}, &v), S_OK);
    EXPECT_EQ(Read("percent"), 60);
    EXPECT_EQ(Call(o, IdOf(o, "updatebar"), DISPATCH_METHOD, {}, &v), S_OK);
    EXPECT_EQ(Read("value"), 0);
    EXPECT_EQ(Call(o, IdOf(o, "updatebar"), DISPATCH_METHOD, {Long(1), Long(1), Long(1)}, &v), E_INVALIDARG);
    EXPECT_EQ(Put(o, "style", Long(1)), S_OK);
    EXPECT_EQ(Read("style"), 1);
    EXPECT_EQ(Put(o, "barwidth", Long(7)), S_OK);
    EXPECT_EQ(bar->m_blockWidth, 7);
    // Detaching comes first, so the object no longer refers to the bar when it is deleted. Later
    // reads give OLE_E_BLANK (0x80040007).
    o->DetachWrapped();
    delete bar;
    VariantClear(&v);
    EXPECT_EQ(Get(o, "value", &v), static_cast<HRESULT>(0x80040007));
}
