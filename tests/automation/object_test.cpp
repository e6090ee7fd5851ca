// The base object through IDispatch as callers use it.
#include "automation/object.h"

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation_fixture.h"

using namespace automationtest;

namespace {

IObject* NewObject()
{
    void* made = nullptr;
    EXPECT_EQ(ObjectFactory(IID_IObject, &made), S_OK);
    return static_cast<IObject*>(static_cast<IDispatch*>(made));
}

TEST(AutomationObject, BaseNamesThenDynamicNames)
{
    IObject* o = NewObject();
    EXPECT_EQ(IdOf(o, "ObjectID"), 0);
    EXPECT_EQ(IdOf(o, "loadfunctionslib"), 11);
    EXPECT_EQ(IdOf(o, "Total"), 200000);
    EXPECT_EQ(IdOf(o, "TOTAL"), 200000);
    EXPECT_EQ(IdOf(o, "итог"), 200001);
    EXPECT_EQ(IdOf(o, "ИТОГ"), 200001);
    o->Release();
}

}  // namespace
