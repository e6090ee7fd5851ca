// The group box, image and label objects on items without a form: limits
// and the checked coordinate setters, the aliases, the look members, the
// image's own members, anchors without a form and the failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "automation/drawnobject.h"
#include "automation/factory.h"
#include "automation_fixture.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"

using namespace automationtest;

namespace {

class DrawnObjectTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        VariantClear(&v);
        for (IObject* o : made)
            o->Release();
    }
    IObject* Make(const IID& iid, int32_t type)
    {
        void* object = nullptr;
        EXPECT_EQ(ObjectFactory(iid, &object), S_OK);
        auto* o = static_cast<IObject*>(static_cast<IDispatch*>(object));
        made.push_back(o);
        EXPECT_NE(o->CreateWrapped(type, "", "", "Item1", nullptr), nullptr);
        return o;
    }
    std::string Read(IObject* o, const char* name)
    {
        VariantClear(&v);
        Get(o, name, &v);
        return TextOf(v);
    }
    HRESULT Method(IObject* o, const char* name, std::vector<VARIANT> args)
    {
        VariantClear(&v);
        return Call(o, IdOf(o, name), DISPATCH_METHOD, std::move(args), &v);
    }

    std::vector<IObject*> made;
    VARIANT v{};
};

TEST_F(DrawnObjectTest, LimitsShrinkAndThenRefuse)
{
    IObject* box = Make(IID_IGroupBoxCtrl, 6);
    auto* item = static_cast<CGroupBox*>(box->GetWrapped());
    item->m_rect = RECT{10, 10, 90, 50};
    EXPECT_EQ(Put(box, "maxwidth", Long(50)), S_OK);
    EXPECT_EQ(Read(box, "width"), "50");
    EXPECT_EQ(Put(box, "width", Long(60)), S_OK);  // refused silently
    EXPECT_EQ(Read(box, "width"), "50");
    EXPECT_EQ(Put(box, "width", Long(30)), S_OK);
    EXPECT_EQ(Read(box, "width"), "30");
    // A limit of 0 never moves the item, but a value below it is refused.
    EXPECT_EQ(Put(box, "minwidth", Long(0)), S_OK);
    EXPECT_EQ(Read(box, "width"), "30");
    EXPECT_EQ(Put(box, "width", Long(-5)), S_OK);
    EXPECT_EQ(Read(box, "width"), "30");
    // A min above the coordinate grows it; the left keeps the width.
    EXPECT_EQ(Put(box, "minleft", Long(20)), S_OK);
    EXPECT_EQ(Read(box, "left"), "20");
    EXPECT_EQ(item->m_rect.right, 50);
    EXPECT_EQ(Read(box, "maxwidth"), "50");
    EXPECT_EQ(Read(box, "mintop"), "-1");
}

TEST_F(DrawnObjectTest, CaptionTakesTextOnlyUnderBothNames)
{
    for (const auto& kind : {std::pair{IID_ILabelCtrl, 5}, std::pair{IID_IGroupBoxCtrl, 6}}) {
        IObject* o = Make(kind.first, kind.second);
        EXPECT_EQ(Put(o, "caption", Long(5)), E_INVALIDARG);
        EXPECT_EQ(Put(o, "text", Text("Итого")), S_OK);
        EXPECT_EQ(Read(o, "caption"), "Итого");
        EXPECT_EQ(Put(o, "fontname", Long(1)), E_INVALIDARG);
        EXPECT_EQ(Put(o, "fontname", Text("Serif")), S_OK);
        EXPECT_EQ(Read(o, "fontname"), "Serif");
        EXPECT_EQ(Put(o, "fontbold", Long(1)), S_OK);
        EXPECT_EQ(Read(o, "fontbold"), "true");
        EXPECT_EQ(Put(o, "fontstrikeout", Long(1)), S_OK);
        EXPECT_EQ(Read(o, "fontstrikeout"), "true");
        EXPECT_EQ(Put(o, "forecolor", Long(0x0000FF)), S_OK);
        EXPECT_EQ(Read(o, "forecolor"), std::to_string(0x0000FF));
        EXPECT_EQ(Put(o, "alignment", Text("right")), S_OK);
        EXPECT_EQ(Read(o, "alignment"), "2");
        // Without a form the item keeps its place in visibility and anchors.
        EXPECT_EQ(Put(o, "visible", Long(0)), S_OK);
        EXPECT_EQ(Read(o, "visible"), "true");
        EXPECT_EQ(Read(o, "anchor"), "0");
    }
}

TEST_F(DrawnObjectTest, ImageMembersAndAliases)
{
    IObject* image = Make(IID_IImageCtrl, 12);
    EXPECT_EQ(Read(image, "imageset"), "-1");
    EXPECT_EQ(Read(image, "activeimage"), "-1");
    EXPECT_EQ(Read(image, "transparentcolor"), "-3");
    EXPECT_EQ(Read(image, "stretch"), "1");
    EXPECT_EQ(Read(image, "borderstyle"), "0");
    EXPECT_EQ(Put(image, "activeimage", Long(3)), S_OK);
    EXPECT_EQ(Read(image, "image"), "3");
    EXPECT_EQ(Read(image, "imagenumber"), "3");
    EXPECT_EQ(Put(image, "inactiveimage", Long(7)), S_OK);
    EXPECT_EQ(Read(image, "inactiveimage"), "7");
    // Stretch by name, without regard to case; another word changes nothing.
    EXPECT_EQ(Put(image, "stretch", Text("STRETCH")), S_OK);
    EXPECT_EQ(Read(image, "stretch"), "2");
    EXPECT_EQ(Put(image, "stretch", Text("ISOMETRIC")), S_OK);
    EXPECT_EQ(Read(image, "stretch"), "1");
    EXPECT_EQ(Put(image, "stretch", Text("tile")), S_OK);
    EXPECT_EQ(Read(image, "stretch"), "1");
    EXPECT_EQ(Put(image, "imagesetname", Long(2)), E_INVALIDARG);
    // imagesetfile: a text is needed as a put and as the method's first
    // argument; read, it is the set number.
    EXPECT_EQ(Method(image, "imagesetfile", {}), E_INVALIDARG);
    EXPECT_EQ(Method(image, "imagesetfile", {Long(1)}), E_INVALIDARG);
    EXPECT_EQ(Put(image, "imagesetfile", Long(1)), E_INVALIDARG);
    EXPECT_EQ(Read(image, "imagesetfile"), "-1");
    // No metadata: the load fails and the set is -1.
    EXPECT_EQ(Method(image, "imagesetfile", {Text("/nonexistent.bmp"), Long(16), Long(16)}), S_OK);
    EXPECT_EQ(TextOf(v), "-1");
    // Limits and setters work on the image as on the others.
    EXPECT_EQ(Put(image, "width", Long(40)), S_OK);
    EXPECT_EQ(Put(image, "maxwidth", Long(32)), S_OK);
    EXPECT_EQ(Read(image, "width"), "32");
}

TEST_F(DrawnObjectTest, AnchorArguments)
{
    IObject* label = Make(IID_ILabelCtrl, 5);
    EXPECT_EQ(Method(label, "anchor", {Long(5)}), S_OK);
    EXPECT_EQ(Method(label, "anchor", {Long(5), Real(0.5), Real(0.5), Long(1), Long(1)}), S_OK);
    EXPECT_EQ(Method(label, "anchor", {}), E_INVALIDARG);
    EXPECT_EQ(Method(label, "anchor", {Long(5), Long(1), Long(1), Long(1), Long(1), Long(1)}), E_INVALIDARG);
    EXPECT_EQ(Put(label, "anchor", Long(5)), S_OK);
    EXPECT_EQ(Read(label, "anchor"), "0");
}

TEST_F(DrawnObjectTest, WithoutAnItemEveryMemberIsBlank)
{
    void* object = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IGroupBoxCtrl, &object), S_OK);
    auto* empty = static_cast<CoIDrawnObject*>(static_cast<IObject*>(static_cast<IDispatch*>(object)));
    made.push_back(empty);
    VARIANT out;
    EXPECT_EQ(Get(empty, "caption", &out), OLE_E_BLANK);
    EXPECT_EQ(Put(empty, "left", Long(1)), OLE_E_BLANK);
    EXPECT_EQ(empty->GetErrorCode(), OLE_E_BLANK);
    EXPECT_EQ(empty->GetControlValue(), 0);
    // create makes the item (0); the members then answer.
    EXPECT_EQ(empty->Create("", "Box", "Box1"), 0);
    EXPECT_NE(empty->GetControlValue(), 0);
    EXPECT_EQ(Put(empty, "caption", Text("Группа")), S_OK);
    // Deleted elsewhere: blank again.
    delete empty->GetWrapped();
    EXPECT_EQ(Get(empty, "caption", &out), OLE_E_BLANK);
    // attach takes an item of the kind; null forgets it.
    CGroupBox other;
    empty->Attach(&other);
    EXPECT_EQ(Put(empty, "width", Long(25)), S_OK);
    EXPECT_EQ(other.m_rect.right - other.m_rect.left, 25);
    empty->Attach(nullptr);
    EXPECT_EQ(Get(empty, "width", &out), OLE_E_BLANK);
}

TEST_F(DrawnObjectTest, QueryInterfaceAnswersOwnInterfaceOnly)
{
    IObject* image = Make(IID_IImageCtrl, 12);
    void* other = nullptr;
    EXPECT_EQ(image->QueryInterface(IID_IImageCtrl, &other), S_OK);
    static_cast<IDispatch*>(other)->Release();
    EXPECT_EQ(image->QueryInterface(IID_ILabelCtrl, &other), E_NOINTERFACE);
    EXPECT_EQ(InterfaceOfControlType(6), IID_IGroupBoxCtrl);
    EXPECT_EQ(InterfaceOfControlType(12), IID_IImageCtrl);
    EXPECT_EQ(InterfaceOfControlType(5), IID_ILabelCtrl);
}

}  // namespace
