// The debugger's value tree of automation objects: the properties their
// catalogue lists, indexed ones as signatures without a value, and a data
// source's password masked.
#include <gtest/gtest.h>

#include <string>

#include "automation/datasourceobject.h"
#include "automation/factory.h"
#include "automation/window.h"
#include "automation_fixture.h"
#include "core/value/oleobject.h"
#include "net/debugvaluetree.h"
#include "script/evaluate.h"
#include "script/interp_helpers.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

using namespace automationtest;

namespace {

// Expands a script variable that holds an automation object into a debugger value tree and checks
// which nodes appear and what they show. Both tests take one path: the object goes into a
// CEvalValue, is stored under a name in a CEvaluate, and BuildDebugValueTree fills a root node
// whose children are the properties. Child then searches those direct children by exact name, and
// null means the property is not listed. Property values and the window size are set before the
// tree is built, as the checks read them back from it.
const CDebugValueNode* Child(const CDebugValueNode& node, const char* name)
{
    for (const auto& child : node.children)
        if (std::string(child->name.GetText()) == name)
            return child.get();
    return nullptr;
}

TEST(DebugValueTree, ADataSourcesPasswordIsMasked)
{
    CEvaluate ev;
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IDataSource, &made), S_OK);
    // The void pointer is taken as IDispatch first, so that the step down to IObject can adjust
    // the address; a direct cast from void would not.
    auto* source = static_cast<IObject*>(static_cast<IDispatch*>(made));
    ASSERT_EQ(Put(source, "servername", Text("db.local")), S_OK);
    ASSERT_EQ(Put(source, "password", Text("секрет-42")), S_OK);
    CEvalValue value;
    SetEvalDispatch(&value, source);
    ev.SetVariable("DS", &value);
    CDebugValueNode node;
    // The variable was set as DS and is found as ds, so the lookup ignores case.
    ev.BuildDebugValueTree("ds", node);
    // The catalogue's base properties first, then the data source's own.
    ASSERT_GE(node.children.size(), 6u + 8u);
    EXPECT_EQ(std::string(node.children[0]->name.GetText()), "objectid");
    const CDebugValueNode* server = Child(node, "servername");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(Shown(server->value), "30:db.local");
    const CDebugValueNode* password = Child(node, "password");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(Shown(password->value), "30:*****");
    // Nowhere in the tree's image.
    CBinary image;
    node.Save(image);
    // The length is passed because the image may hold zero bytes, at which a plain C string would
    // end the search early.
    const std::string bytes(reinterpret_cast<const char*>(image.GetData()), static_cast<size_t>(image.GetLength()));
    EXPECT_EQ(bytes.find("секрет"), std::string::npos);
    // Scripts still read it.
    VARIANT read;
    ASSERT_EQ(Get(source, "password", &read), S_OK);
    EXPECT_EQ(TextOf(read), "секрет-42");
    VariantClear(&read);
    ev.RemoveVariable("DS");
    source->Release();
}

TEST(DebugValueTree, AWindowObjectListsItsPropertiesAndSignatures)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CEvaluate ev;
    auto* wnd = new CGWnd;
    IObject* object = AttachAutomationObject(wnd, 1, "Cls", "Form1.Button1", "Button1");
    ASSERT_NE(object, nullptr);
    // The width of 120 given here is what the width node must show below.
    ASSERT_TRUE(wnd->CreateEx(0, "", WS_POPUP, 0, 0, 120, 30, nullptr, 0));
    CEvalValue value;
    SetEvalDispatch(&value, object);
    ev.SetVariable("B", &value);
    CDebugValueNode node;
    ev.BuildDebugValueTree("b", node);
    const CDebugValueNode* width = Child(node, "width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(Shown(width->value), "3:120");
    const CDebugValueNode* name = Child(node, "name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Shown(name->value), "30:Button1");
    // Indexed properties show their signature and no value.
    const CDebugValueNode* text = Child(node, "menutext[n]");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->value.IsEmpty());
    // Child compares whole names, so the bracketed node does not satisfy a search for the bare
    // one.
    EXPECT_EQ(Child(node, "menutext"), nullptr);
    // Two names of one dispid show once.
    EXPECT_NE(Child(node, "menuimage[n]"), nullptr);
    EXPECT_EQ(Child(node, "menuactiveimage[n]"), nullptr);
    ev.RemoveVariable("B");
    wnd->DestroyWindow();
    object->Release();
}

}  // namespace
