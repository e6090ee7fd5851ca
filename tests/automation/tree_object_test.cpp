// The tree object and its node objects: building, the walk, node objects
// and their binding, the column formats, the cursor export, the loaders on
// PostgreSQL and the mended faults (a node under two parents, the state
// put, unknown keys and parameters, an event member's result when its
// event does not run).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/datacursorobject.h"
#include "automation/datasourceobject.h"
#include "automation/factory.h"
#include "automation/treenodeobject.h"
#include "automation/treeobject.h"
#include "automation_fixture.h"
#include "core/cursor/datacursor.h"
#include "forms/form_windows.h"
#include "forms/forms_fixture.h"
#include "forms/tree/treectrl.h"

using namespace automationtest;

namespace {

// Exercises the tree object, its node objects, its loaders and its events through IDispatch calls.
// TreeObjectBase makes the object and its tree and keeps the latest result in v, which the next
// Method, Read or NodeOf call overwrites. Three fixtures build on it: one with a small fixed tree,
// one with database tables for the loaders and one with a form whose scripts receive the events.
// Tests act through the object and then check the tree itself or read back through the object.
// Empty() makes the VARIANT that stands for an argument left blank.
VARIANT Empty()
{
    VARIANT v;
    VariantInit(&v);
    return v;
}

// A tree object over a tree of its own, called as IDispatch callers call.
class TreeObjectBase {
protected:
    void MakeTree()
    {
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_ITreeview, &made), S_OK);
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        tree = dynamic_cast<CTreeCtrl*>(o->CreateWrapped(7, "", "", "Tree1", nullptr));
        ASSERT_NE(tree, nullptr);
        // No window is created here, so the client area is set by hand; the scroll bar test relies
        // on its height of 200.
        tree->SetClientSizeForTest(300, 200);
        VariantInit(&v);
    }
    void Drop()
    {
        // v may still hold a node or cursor object, so it is let go before the tree object.
        VariantClear(&v);
        if (o)
            o->Release();
    }
    HRESULT Method(IDispatch* target, const char* name, std::vector<VARIANT> args)
    {
        VariantClear(&v);
        return Call(target, IdOf(target, name), DISPATCH_METHOD, std::move(args), &v);
    }
    // Returns the new node's id, which is not its key. The -99 marks a result that is no number
    // and so stays apart from -1, the answer of a refused add.
    int32_t Add(int32_t parent, const char* text, int32_t key, const char* parameter = "")
    {
        EXPECT_EQ(Method(o, "addnode", {Long(parent), Text(text), Long(key), Text(parameter)}), S_OK);
        return v.vt == VT_I4 ? v.lVal : -99;
    }
    std::string Read(IDispatch* target, const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        Get(target, name, &v, std::move(args));
        return TextOf(v);
    }
    // An indexed put as callers pass it: the indexes last first, then the
    // value, named 0 ... 0 and DISPID_PROPERTYPUT.
    HRESULT PutAt(IDispatch* target, const char* name, std::vector<VARIANT> indexes, VARIANT value)
    {
        // For indexes {side, column} and a value the array becomes {column, side, value}, with the
        // names {0, 0, DISPID_PROPERTYPUT} beside it.
        std::vector<VARIANT> args(indexes.rbegin(), indexes.rend());
        args.push_back(value);
        std::vector<DISPID> named(indexes.size(), 0);
        named.push_back(DISPID_PROPERTYPUT);
        // p only points into the two vectors, so both must live until Invoke returns.
        DISPPARAMS p{args.data(), named.data(), static_cast<UINT>(args.size()), static_cast<UINT>(named.size())};
        const HRESULT hr =
            target->Invoke(IdOf(target, name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
        // PutAt takes over the VARIANTs it is given: a caller passes Text(...) straight in and
        // must not clear it again.
        for (VARIANT& a : args)
            VariantClear(&a);
        return hr;
    }
    // The node object of a member (items, keys, params, header), with a
    // reference for the caller.
    IDispatch* NodeOf(const char* member, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        EXPECT_EQ(Get(o, member, &v, std::move(args)), S_OK);
        if (v.vt != VT_DISPATCH)
            return nullptr;
        IDispatch* node = v.pdispVal;
        // v owns the reference it received and drops it on the next call, so the caller gets one
        // of its own and must release it.
        node->AddRef();
        return node;
    }
    std::vector<int32_t> Walk()
    {
        std::vector<int32_t> ids;
        EXPECT_EQ(Method(o, "beginscan", {}), S_OK);
        // The limit of 100 steps turns a walk that never ends into a failed comparison instead of
        // a hang.
        for (int i = 0; i < 100; ++i) {
            Method(o, "scan", {});
            // The closing -1 is stored too, so expected lists end with it.
            ids.push_back(v.lVal);
            if (v.lVal == -1)
                break;
        }
        return ids;
    }

    IObject* o = nullptr;
    CTreeCtrl* tree = nullptr;
    VARIANT v;
};

// Starts each test with four nodes: A holding A1 and A2, then B beside A. The members a, a1, a2
// and b hold their ids; the keys are 1, 11, 12 and 2.
class TreeObject : public ::testing::Test, public TreeObjectBase {
protected:
    void SetUp() override
    {
        MakeTree();
        a = Add(0, "A", 1, "pa");
        a1 = Add(a, "A1", 11, "pa1");
        a2 = Add(a, "A2", 12, "pa2");
        // A parent of -1 means the root, just as 0 does for A. The capital in "Pb" serves the
        // lookup that ignores letter case.
        b = Add(-1, "B", 2, "Pb");
    }
    void TearDown() override { Drop(); }

    int32_t a = 0, a1 = 0, a2 = 0, b = 0;
};

}  // namespace

TEST_F(TreeObject, TheWalkIsPreOrderAndEndsWithMinusOne)
{
    EXPECT_EQ(Walk(), (std::vector<int32_t>{a, a1, a2, b, -1}));
    // Without beginscan after the end the walk stays over.
    Method(o, "scan", {});
    // The end is remembered: another scan does not start over, only beginscan does.
    EXPECT_EQ(v.lVal, -1);
}

TEST_F(TreeObject, AddMembersPlaceTheNewNode)
{
    // First puts it before the others; after and before an id no child
    // has append at the end.
    const int32_t first = [&] {
        Method(o, "addnodefirst", {Long(a), Text("A0"), Long(10)});
        return v.lVal;
    }();
    Method(o, "addnodeafter", {Long(a), Long(a1), Text("A1b"), Long(13)});
    const int32_t afterA1 = v.lVal;
    Method(o, "addnodebefore", {Long(a), Long(999999), Text("Aend"), Long(14)});
    const int32_t end = v.lVal;
    CTreeNode* na = tree->FindNodeById(a);
    // The order is now A0, A1, A1b, A2, Aend, so the new nodes stand at 0, 2 and 4.
    ASSERT_EQ(na->GetChildCount(), 5);
    EXPECT_EQ(na->GetChild(0)->GetId(), first);
    EXPECT_EQ(na->GetChild(2)->GetId(), afterA1);
    EXPECT_EQ(na->GetChild(4)->GetId(), end);
    // An unknown parent makes nothing; a text argument that is no text is
    // refused.
    Method(o, "addnode", {Long(999999), Text("X"), Long(1)});
    EXPECT_EQ(v.lVal, -1);
    // A refused argument is an error code, while an unknown parent is a successful call whose
    // result is -1.
    EXPECT_EQ(Method(o, "addnode", {Long(0), Long(5), Long(1)}), E_INVALIDARG);
    // Four nodes from SetUp and three added; the two refused calls left nothing behind.
    EXPECT_EQ(tree->GetNodeCount(), 7);
}

TEST_F(TreeObject, AddNodeExistingMovesAnAttachedNodeInsteadOfDoublingIt)
{
    // A1 is still under A: it leaves A and goes to the end of B.
    Method(o, "addnodeexisting", {Long(b), Long(a1)});
    EXPECT_EQ(v.lVal, a1);
    EXPECT_EQ(tree->FindNodeById(a)->GetChildCount(), 1);
    ASSERT_EQ(tree->FindNodeById(b)->GetChildCount(), 1);
    EXPECT_EQ(tree->FindNodeById(a1)->GetParent()->GetId(), b);
    // The walk would list A1 twice if the node were still held by both parents.
    EXPECT_EQ(Walk(), (std::vector<int32_t>{a, a2, b, a1, -1}));
    // A parent inside the node's own subtree is refused, nothing changes.
    Method(o, "addnodeexisting", {Long(a1), Long(b)});
    // A1 has just moved under B, so putting B under A1 would close a loop.
    EXPECT_EQ(v.lVal, -1);
    EXPECT_EQ(tree->FindNodeById(b)->GetParent(), tree->GetRoot());
    // A detached node goes back before the first child (ID -1, after false).
    Method(o, "removenode", {Long(a2), Bool(true)});
    Method(o, "addnodeexisting", {Long(b), Long(a2), Long(-1), Bool(false)});
    EXPECT_EQ(v.lVal, a2);
    // The detached A2 now stands ahead of A1 under B.
    EXPECT_EQ(Walk(), (std::vector<int32_t>{a, b, a2, a1, -1}));
}

TEST_F(TreeObject, NodeObjectsFollowTheirNodeAndFailOnceItIsGone)
{
    IDispatch* n = NodeOf("items", {Long(a2)});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Read(n, "text"), "A2");
    // Detached with onlyremove: the object keeps working.
    Method(o, "removenode", {Long(a2), Bool(true)});
    EXPECT_EQ(Read(n, "text"), "A2");
    Method(o, "addnodeexisting", {Long(b), Long(a2)});
    EXPECT_EQ(Read(n, "parent"), std::to_string(b));
    // Destroyed: every member fails.
    Method(o, "removenode", {Long(a2)});
    EXPECT_EQ(Get(n, "text", &v), OLE_E_BLANK);
    // Puts fail like gets, so an object that outlives its node cannot write anywhere.
    EXPECT_EQ(Put(n, "key", Long(5)), OLE_E_BLANK);
    n->Release();
    // Two calls give two objects.
    IDispatch* x = NodeOf("items", {Long(a)});
    IDispatch* y = NodeOf("items", {Long(a)});
    // Each object carries its own reference, so both are released.
    EXPECT_NE(x, y);
    x->Release();
    y->Release();
}

TEST_F(TreeObject, UnknownKeysAndParametersGiveObjectsThatFailNotTheHeader)
{
    // Gives the header a known caption, so a put that went to it by mistake would show.
    tree->GetHeader()->SetColumnText(0, "Заголовок");
    for (const char* member : {"keys", "params"}) {
        // keys looks up by number and params by text, so each gets an argument of its own kind
        // that matches no node.
        IDispatch* n = std::string(member) == "keys" ? NodeOf(member, {Long(777)}) : NodeOf(member, {Text("нет")});
        // An unknown key still yields an object, so a caller learns of the miss only from the
        // first use of it.
        ASSERT_NE(n, nullptr) << member;
        EXPECT_EQ(Put(n, "text", Text("испорчено")), OLE_E_BLANK) << member;
        n->Release();
    }
    EXPECT_EQ(std::string(tree->GetHeader()->GetColumnText(0).GetText()), "Заголовок");
    // Found ones: the key, and the parameter in another letter case.
    IDispatch* byKey = NodeOf("keys", {Long(12)});
    // Key 12 belongs to A2. Comparing ids proves the node, since a key is not an id.
    EXPECT_EQ(Read(byKey, "id"), std::to_string(a2));
    byKey->Release();
    IDispatch* byParameter = NodeOf("params", {Text("PB")});
    EXPECT_EQ(Read(byParameter, "id"), std::to_string(b));
    byParameter->Release();
    EXPECT_EQ(Get(o, "params", &v, {Long(5)}), E_INVALIDARG);
    // The header object writes the header captions.
    IDispatch* header = NodeOf("header");
    EXPECT_EQ(PutAt(header, "text", {Long(1)}, Text("Цена")), S_OK);
    EXPECT_EQ(std::string(tree->GetHeader()->GetColumnText(1).GetText()), "Цена");
    header->Release();
}

TEST_F(TreeObject, StatePutKeepsExpansionAndTakesTheMark)
{
    Method(o, "expand", {Long(a)});
    IDispatch* n = NodeOf("items", {Long(a)});
    const int32_t rows = tree->GetRowCount();
    EXPECT_EQ(Read(n, "state"), "16");
    // 0x20 is the mark and 16 (0x10) the expanded state. The put replaces the mark and leaves the
    // expansion: 16 + 32 = 48.
    EXPECT_EQ(Put(n, "state", Long(0x20)), S_OK);
    EXPECT_EQ(Read(n, "state"), "48");
    EXPECT_EQ(Read(n, "mark"), "true");
    // This value lacks the mark bit, so the mark goes. Its own bit 0x08 is not taken over, and the
    // expanded bit stays although it was not given: the state is 16 again.
    EXPECT_EQ(Put(n, "state", Long(0x08)), S_OK);
    EXPECT_EQ(Read(n, "state"), "16");
    EXPECT_EQ(Read(n, "expanded"), "true");
    // An unchanged row count shows that the rows on display were not touched either.
    EXPECT_EQ(tree->GetRowCount(), rows);
    // A put on id changes nothing.
    EXPECT_EQ(Put(n, "id", Long(5)), S_OK);
    EXPECT_EQ(Read(n, "id"), std::to_string(a));
    n->Release();
}

TEST_F(TreeObject, ParentPutsMoveRefuseAndDetach)
{
    IDispatch* n = NodeOf("items", {Long(a)});
    // The refusal is not reported: the call answers S_OK, and only reading parent shows that A is
    // still at the top level, which reads as 0.
    EXPECT_EQ(Put(n, "parent", Long(a1)), S_OK);  // its own child: refused
    EXPECT_EQ(Read(n, "parent"), "0");
    EXPECT_EQ(Put(n, "parent", Long(b)), S_OK);
    EXPECT_EQ(Read(n, "parent"), std::to_string(b));
    // An unknown id does not leave the node where it is but takes it out of the tree. Its parent
    // then reads -1, the object still works, and the walk loses A together with the children below
    // it.
    EXPECT_EQ(Put(n, "parent", Long(999999)), S_OK);  // unknown: detached
    EXPECT_EQ(Read(n, "parent"), "-1");
    EXPECT_EQ(Read(n, "text"), "A");
    EXPECT_EQ(Walk(), (std::vector<int32_t>{b, -1}));
    n->Release();
}

TEST_F(TreeObject, MarkSubtreeAndCollapsedParent)
{
    IDispatch* n = NodeOf("items", {Long(a)});
    EXPECT_EQ(Method(n, "marksubtree", {}), S_OK);
    // Only the nodes below are marked, not the node the method is called on.
    EXPECT_FALSE(tree->FindNodeById(a)->IsMarked());
    EXPECT_TRUE(tree->FindNodeById(a1)->IsMarked());
    EXPECT_TRUE(tree->FindNodeById(a2)->IsMarked());
    // An explicit false clears the marks; leaving the argument out sets them.
    Method(n, "marksubtree", {Bool(false)});
    EXPECT_FALSE(tree->FindNodeById(a1)->IsMarked());
    IDispatch* child = NodeOf("items", {Long(a1)});
    // New nodes start collapsed, so A hides A1 and is the answer. Once A is expanded nothing hides
    // A1 and the result is -1.
    Method(child, "getcollapsedparent", {});
    EXPECT_EQ(v.lVal, a);
    Method(o, "expand", {Long(a)});
    Method(child, "getcollapsedparent", {});
    EXPECT_EQ(v.lVal, -1);
    child->Release();
    n->Release();
}

TEST_F(TreeObject, ColumnFormatsGrowAndApplyToEveryColumn)
{
    EXPECT_EQ(Put(o, "columncount", Long(2)), S_OK);
    // Reading a format of column 5 is enough to create it: the count goes from 2 to 5 + 1 = 6.
    EXPECT_EQ(Read(o, "fontsize", {Long(5)}), "0");
    EXPECT_EQ(Read(o, "columncount"), "6");
    EXPECT_EQ(PutAt(o, "fontbold", {Long(-1)}, Bool(true)), S_OK);
    for (int32_t c = 0; c < 6; ++c)
        EXPECT_EQ(Read(o, "fontbold", {Long(c)}), "true") << c;
    // An index of -1 means every column in a put only; a get with it reads false although all six
    // columns are bold.
    EXPECT_EQ(Read(o, "fontbold", {Long(-1)}), "false");
    EXPECT_EQ(PutAt(o, "backcolor", {Long(0)}, Long(255)), S_OK);
    EXPECT_EQ(Read(o, "backcolor", {Long(0)}), "255");
    EXPECT_EQ(PutAt(o, "fontname", {Long(0)}, Long(3)), E_INVALIDARG);
    EXPECT_EQ(PutAt(o, "bordercolor", {Long(kTreeBorderRight), Long(1)}, Long(77)), S_OK);
    // The first index is a set of sides. A set that includes the right side finds the 77 stored
    // there; an empty set finds nothing and reads 0.
    EXPECT_EQ(Read(o, "bordercolor", {Long(kTreeBorderRight | kTreeBorderBottom), Long(1)}), "77");
    EXPECT_EQ(Read(o, "bordercolor", {Long(0), Long(1)}), "0");
    // A node without own formats writes the tree's; with its own only its.
    IDispatch* n = NodeOf("items", {Long(a)});
    EXPECT_EQ(PutAt(n, "fontitalic", {Long(0)}, Bool(true)), S_OK);
    EXPECT_EQ(Read(o, "fontitalic", {Long(0)}), "true");
    // Giving the node a column count gives it formats of its own, so the next put stops at the
    // node and the tree's column 0 stays italic.
    EXPECT_EQ(Put(n, "columncount", Long(2)), S_OK);
    EXPECT_EQ(PutAt(n, "fontitalic", {Long(0)}, Bool(false)), S_OK);
    EXPECT_EQ(Read(o, "fontitalic", {Long(0)}), "true");
    EXPECT_EQ(Read(n, "fontitalic", {Long(0)}), "false");
    // Items grow on demand; images read -1 until set.
    EXPECT_EQ(Read(n, "text", {Long(8)}), "");
    // Reading the text of item 8 created the items up to it, nine in all.
    EXPECT_EQ(tree->FindNodeById(a)->GetItemCount(), 9);
    EXPECT_EQ(Read(n, "imageactive", {Long(3)}), "-1");
    EXPECT_EQ(PutAt(n, "imageactiveopen", {Long(3)}, Long(6)), S_OK);
    EXPECT_EQ(Read(n, "imageactiveopen", {Long(3)}), "6");
    n->Release();
}

TEST_F(TreeObject, ColumnWidthActiveColumnAndDefaultImages)
{
    EXPECT_EQ(Read(o, "columnwidth", {Long(0)}), "65535");
    Put(o, "columncount", Long(3));
    // Unlike the formats, widths do not add columns: a put past the three columns answers S_OK, is
    // dropped, and the width reads 0.
    EXPECT_EQ(PutAt(o, "columnwidth", {Long(7)}, Long(50)), S_OK);
    EXPECT_EQ(Read(o, "columnwidth", {Long(7)}), "0");
    EXPECT_EQ(Read(o, "columncount"), "3");
    EXPECT_EQ(PutAt(o, "columnwidth", {Long(1)}, Long(50)), S_OK);
    EXPECT_EQ(Read(o, "columnwidth", {Long(1)}), "50");
    // The column is kept at once but reads -1 until the tree is editable; then the stored 2
    // appears without another put.
    Put(o, "activecolumn", Long(2));
    EXPECT_EQ(Read(o, "activecolumn"), "-1");
    tree->m_editable = true;
    EXPECT_EQ(Read(o, "activecolumn"), "2");
    EXPECT_EQ(Method(o, "setdefaultimages", {Long(1), Long(2)}), S_OK);
    EXPECT_EQ(Read(o, "imageactivefolder"), "1");
    EXPECT_EQ(Read(o, "imageinactivefolder"), "2");
    // Only the first two images were passed; the ones left out read -1.
    EXPECT_EQ(Read(o, "imageactiveopenfolder"), "-1");
    EXPECT_EQ(Read(o, "imageselectedleaf"), "-1");
}

TEST_F(TreeObject, SelectionVisibilityAndOptions)
{
    EXPECT_EQ(Read(o, "selected"), "-1");
    Put(o, "selected", Long(a2));
    EXPECT_EQ(Read(o, "selected"), std::to_string(a2));
    // Selecting A2 expanded its parent, which nothing in this test had done before.
    EXPECT_TRUE(tree->FindNodeById(a)->IsExpanded());
    // An id that no node has clears the selection instead of keeping the old one.
    Put(o, "selected", Long(999999));
    EXPECT_EQ(Read(o, "selected"), "-1");
    Method(o, "collapse", {Long(a)});
    // A1 lies under the collapsed A and gives 0; A itself is still shown and gives 1.
    Method(o, "isnodevisible", {Long(a1)});
    EXPECT_EQ(v.lVal, 0);
    Method(o, "isnodevisible", {Long(a)});
    EXPECT_EQ(v.lVal, 1);
    for (const char* option : {"lineselect", "trackselect", "marksubtree", "incrementalsearch"}) {
        EXPECT_EQ(Put(o, option, Bool(true)), S_OK) << option;
        EXPECT_EQ(Read(o, option), "true") << option;
    }
    Put(o, "levelindentation", Long(22));
    EXPECT_EQ(tree->m_indent, 22);
    // No form: the raisers find no receiver and the event is not vetoed.
    EXPECT_EQ(Method(o, "onnodeclick", {}), S_OK);
    EXPECT_EQ(Method(o, "onitemwhen", {Long(a), Long(0)}), S_FALSE);
}

TEST_F(TreeObject, LockedScrollBarsStayUntilUnlocked)
{
    ASSERT_FALSE(tree->IsVertBarShown());
    EXPECT_EQ(Method(o, "lockscrollbars", {}), S_OK);
    // Forty rows more than fill the height, so the missing bar below is due to the lock alone.
    for (int i = 0; i < 40; ++i)
        Add(0, "row", 100 + i);
    EXPECT_FALSE(tree->IsVertBarShown());
    EXPECT_EQ(Method(o, "unlockscrollbars", {}), S_OK);
    // Unlocking brings the bar up by itself, with no further change to the tree.
    EXPECT_TRUE(tree->IsVertBarShown());
    EXPECT_FALSE(tree->IsScrollBarsLocked());
}

TEST_F(TreeObject, TheCursorExportHasTheStructureAndRows)
{
    Method(o, "expand", {Long(a)});
    tree->FindNodeById(a2)->SetMarkedBit(true);
    EXPECT_EQ(Method(o, "gettreeascursor", {}), S_OK);
    ASSERT_EQ(v.vt, VT_DISPATCH);
    auto* object = static_cast<CoIDataCursor*>(static_cast<IObject*>(v.pdispVal));
    // The cursor is reached through the object held in v. The next Method call clears v, so c is
    // fetched anew after it and the old pointer is not used again.
    CDataCursor* c = object->GetCursor();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c->GetFieldNamesText().GetText()).find("drophilight") != std::string::npos, true);
    EXPECT_EQ(c->GetRecordCount(), 4);
    // Records follow the walk from 0: record 1 is A1, with its id in field 0 and its parent's id
    // in field 2.
    c->Go(1);
    EXPECT_EQ(c->GetInt(0), a1);
    EXPECT_EQ(c->GetInt(2), a);
    // With true as the first argument only marked nodes are exported, which leaves A2 alone.
    EXPECT_EQ(Method(o, "gettreeascursor", {Bool(true), Long(0), Long(10), Long(20)}), S_OK);
    c = static_cast<CoIDataCursor*>(static_cast<IObject*>(v.pdispVal))->GetCursor();
    ASSERT_EQ(c->GetRecordCount(), 1);
    c->Go(0);
    EXPECT_EQ(std::string(c->GetText(c->FindField("text")).GetText()), "A2");
    // Checks only that the value starts with "pa2", so padding after it does no harm.
    EXPECT_EQ(std::string(c->GetText(c->FindField("param")).GetText()).rfind("pa2", 0), 0u);
}

TEST_F(TreeObject, AGoneTreeAnswersBlank)
{
    // Here the tree is deleted without DetachWrapped, so the object has to notice by itself.
    // TearDown still releases the object; tree must not be used any more.
    delete tree;
    EXPECT_EQ(Put(o, "lineselect", Bool(true)), OLE_E_BLANK);
    EXPECT_EQ(Method(o, "addnode", {Long(0), Text("X"), Long(1)}), OLE_E_BLANK);
}

namespace {

// Adds a table and a data source object for the loaders. Rows 3 and 2 belong under row 1, and row
// 4 stands alone. The tree starts empty, so node counts come from the loaders alone.
class TreeLoaders : public FormsPg, public TreeObjectBase {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        if (HasFatalFailure())
            return;
        // A table left by an interrupted run would make the CREATE fail.
        Sql("DROP TABLE IF EXISTS h91groups");
        Sql("CREATE TABLE h91groups (id int, parent int, name varchar(30), code varchar(10), folder boolean)");
        // A child listed before its parent is put under it by the second
        // pass.
        Sql("INSERT INTO h91groups VALUES (3, 1, 'чай зелёный', '003', false), (1, 0, 'напитки', '001', true), "
            "(2, 1, 'кофе', '002', false), (4, 0, 'сахар', '004', false)");
        MakeTree();
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IDataSource, &made), S_OK);
        ds = static_cast<CoIDataSource*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
        // The object works on the fixture's own data source, which the fixture still needs after
        // the object is released to drop the table.
        ds->AttachDataSource(m_source.get());
    }
    void TearDown() override
    {
        Drop();
        if (ds)
            ds->Release();
        if (m_source)
            Sql("DROP TABLE IF EXISTS h91groups");
    }
    VARIANT Source()
    {
        VARIANT s;
        VariantInit(&s);
        s.vt = VT_DISPATCH;
        s.pdispVal = ds;
        // Clearing the VARIANT releases what it holds, so it gets a reference of its own and ds
        // keeps the fixture's.
        ds->AddRef();
        return s;
    }

    CoIDataSource* ds = nullptr;
};

}  // namespace

TEST_F(TreeLoaders, AQueryBuildsTheHierarchyWithMarksFromTheLists)
{
    // The last two texts are mark lists. "1" names the folder by its id, and the quoted '002' and
    // '004' name rows by code, so rows 1, 2 and 4 are marked and row 3 is not.
    EXPECT_EQ(
        Method(o, "filltreefromquery",
               {Text(""), Source(), Text("SELECT id, parent, name, code, folder FROM h91groups"), Text("id"),
                Text("parent"), Text("name"), Text("code"), Text("folder"), Text(""), Text("1"), Text("'002', '004'")}),
        S_OK);
    EXPECT_EQ(TextOf(v), "true");
    ASSERT_EQ(tree->GetNodeCount(), 4);
    CTreeNode* drinks = tree->FindNodeByKey(1);
    ASSERT_NE(drinks, nullptr);
    EXPECT_EQ(drinks->GetChildCount(), 2);
    // Row 3 comes first in the table, before its parent exists, and still ends up under row 1.
    EXPECT_EQ(tree->FindNodeByKey(3)->GetParent(), drinks);
    EXPECT_TRUE(drinks->IsMarked());
    EXPECT_TRUE(tree->FindNodeByKey(2)->IsMarked());
    EXPECT_TRUE(tree->FindNodeByKey(4)->IsMarked());
    EXPECT_FALSE(tree->FindNodeByKey(3)->IsMarked());
    // A failing query: false, the nodes kept.
    EXPECT_EQ(Method(o, "filltreefromquery",
                     {Text(""), Source(), Text("SELECT nothing FROM h91missing"), Text("id"), Text("parent")}),
              S_OK);
    // A query that fails is no failed call: the result code is S_OK, and the caller has to look at
    // the returned false.
    EXPECT_EQ(TextOf(v), "false");
    EXPECT_EQ(tree->GetNodeCount(), 4);
}

TEST_F(TreeLoaders, BadArgumentsLeaveTheTreeUnchanged)
{
    EXPECT_EQ(Method(o, "filltreefromquery",
                     {Text(""), Long(5), Text("SELECT id, parent FROM h91groups"), Text("id"), Text("parent")}),
              E_INVALIDARG);
    // The blank data source is a permitted value, as the list loader shows below; it is the number
    // in place of the id field's name that is refused.
    EXPECT_EQ(Method(o, "filltreefromquery",
                     {Text(""), Empty(), Text("SELECT id, parent FROM h91groups"), Long(1), Text("parent")}),
              E_INVALIDARG);
    EXPECT_EQ(Method(o, "filltreefromlist", {Text(""), Source(), Long(1)}), E_INVALIDARG);
    EXPECT_EQ(tree->GetNodeCount(), 0);
}

TEST_F(TreeLoaders, AReferenceBookAndACodeListLoadThroughTheObject)
{
    Sql("DROP TABLE IF EXISTS h91book");
    Sql("CREATE TABLE h91book (identity_column integer, parent integer, name varchar(40), code varchar(10), "
        "folder integer)");
    Sql("INSERT INTO h91book VALUES (3, 1, 'Milk', 'M01', 0), (1, 0, 'Dairy', 'D', 1), (2, 1, 'Cheese', 'CH', 1), "
        "(4, 2, 'Brie', 'B01', 0)");
    // The row in sprtabs ties the code to the table h91book. An old row goes first, so that only
    // one answers to H91.
    Sql("DELETE FROM sprtabs WHERE code = 'H91'");
    Sql("INSERT INTO sprtabs (code, header) VALUES ('H91', 'h91book')");
    Sql("DELETE FROM param WHERE param = 'TREE_H91'");
    // The folders list marks folder 2, the codes list the leaf M01.
    EXPECT_EQ(Method(o, "filltreefromdictionary", {Text(""), Source(), Text("h91"), Text("2"), Text("'M01'")}), S_OK);
    EXPECT_EQ(TextOf(v), "true") << tree->GetErrorText().GetText();
    ASSERT_EQ(tree->GetNodeCount(), 4);
    CTreeNode* dairy = tree->FindNodeByKey(1);
    ASSERT_NE(dairy, nullptr);
    EXPECT_EQ(dairy->GetParent(), tree->GetRoot());
    // Brie lies under Cheese, which lies under Dairy, so the loader is tried on three levels.
    EXPECT_EQ(tree->FindNodeByKey(4)->GetParent(), tree->FindNodeByKey(2));
    EXPECT_TRUE(tree->FindNodeByKey(2)->IsMarked());
    // Row 3 carries the code M01, so this mark comes from the codes list, while row 2 is marked by
    // its id.
    EXPECT_TRUE(tree->FindNodeByKey(3)->IsMarked());
    EXPECT_FALSE(dairy->IsMarked());
    // A code that cannot stand in the reference book's code: false, the
    // nodes kept.
    EXPECT_EQ(Method(o, "filltreefromdictionary", {Text(""), Source(), Text("A'B")}), S_OK);
    EXPECT_EQ(TextOf(v), "false");
    EXPECT_EQ(tree->GetNodeCount(), 4);

    // An empty data source: the tree's own. The list's rows go under the
    // root, the codes list marks by code.
    tree->ClearNodes();
    tree->m_dataSource = m_source.get();
    EXPECT_EQ(Method(o, "filltreefromlist",
                     {Text(""), Empty(), Long(2), Text("code=01;name=One;code=02;name=Two;"), Text("'02'")}),
              S_OK);
    EXPECT_EQ(TextOf(v), "true") << tree->GetErrorText().GetText();
    ASSERT_EQ(tree->GetRoot()->GetChildCount(), 2);
    // Only '02' is in the list, so the first row, code 01, stays unmarked.
    EXPECT_FALSE(tree->GetRoot()->GetChild(0)->IsMarked());
    EXPECT_TRUE(tree->GetRoot()->GetChild(1)->IsMarked());
    // TearDown drops h91groups only, so what this test added is removed here.
    Sql("DELETE FROM sprtabs WHERE code = 'H91'");
    Sql("DROP TABLE IF EXISTS h91book");
}

namespace {

// The tree object over a tree whose events go to a form's scripts.
class TreeObjectEvents : public formstest::FormEventsPg, public TreeObjectBase {
protected:
    void SetUp() override
    {
        FormEventsPg::SetUp();
        if (HasFatalFailure())
            return;
        // The tree is made after the form fixture is up, because the lines below point it at that
        // fixture's metadata, evaluator and form.
        MakeTree();
        tree->m_metadata = m_metadata.get();
        tree->m_evaluator = &m_eval;
        tree->m_objectId = "CTL";
        tree->m_objectName = "Ctl1";
        tree->m_ownerForm = &m_form;
        o->SetEvaluator(&m_eval);
        a = Add(0, "A", 1);
        Add(a, "A1", 11);
        b = Add(0, "B", 2);
        Add(b, "B1", 21);
    }
    void TearDown() override
    {
        // The tree points into the form fixture, so its object is released before the base takes
        // that fixture down.
        Drop();
        FormEventsPg::TearDown();
    }
    int32_t a = 0;
    int32_t b = 0;
};

TEST_F(TreeObjectEvents, ExpandAndCollapseRaiseTheirEventsAndAScriptsFalseVetoes)
{
    // Expanding B and collapsing A are refused by the scripts.
    AddScriptRow("CTL", "EVENT_EXPANDING", "THISFORM.Number = item; item <> " + std::to_string(b));
    // A script's last value is its answer. "item <> id" is false for that one node and true for
    // the others, so collapsing is vetoed for A and expanding for B.
    AddScriptRow("CTL", "EVENT_COLLAPSING", "item <> " + std::to_string(a));
    EXPECT_EQ(Method(o, "expand", {Long(a)}), S_OK);
    EXPECT_TRUE(tree->FindNodeById(a)->IsExpanded());
    // The expanding script also stores its item, which proves that the event was given the id of
    // the node.
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), a);
    // A veto does not show in the result code of expand; only the node's state tells. The event
    // members further down do report it.
    EXPECT_EQ(Method(o, "expand", {Long(b)}), S_OK);
    EXPECT_FALSE(tree->FindNodeById(b)->IsExpanded());
    EXPECT_EQ(Method(o, "collapse", {Long(a)}), S_OK);
    EXPECT_TRUE(tree->FindNodeById(a)->IsExpanded());
    // The event members answer S_FALSE on a veto, S_OK otherwise.
    EXPECT_EQ(Method(o, "onitemexpanding", {Long(b)}), S_FALSE);
    EXPECT_EQ(Method(o, "onitemexpanding", {Long(a)}), S_OK);
    EXPECT_EQ(Method(o, "onitemcollapsing", {Long(a)}), S_FALSE);
    EXPECT_EQ(Method(o, "onitemcollapsing", {Long(b)}), S_OK);
}

}  // namespace

namespace {

TEST_F(TreeObjectEvents, AMemberWhoseEventDoesNotRunGivesNoResultNotAnEarlierOne)
{
    AddScriptRow("CTL", "EVENT_TREEWHEN", "'when'");
    AddScriptRow("CTL", "EVENT_TREEVALID", "'valid'");
    AddScriptRow("CTL", "EVENT_FILLPOPUP", "'popup'");
    AddScriptRow("CTL", "EVENT_NODECLICK", "'click'");
    struct Case {
        const char* member;
        const char* result;
        // A function makes the arguments anew, so the two calls in each case do not share one set
        // of VARIANTs and the string in it.
        std::vector<VARIANT> (*args)(int32_t node);
    };
    const Case cases[] = {
        {"onitemwhen", "when",
         [](int32_t node) {
             return std::vector<VARIANT>{Long(node), Long(0)};
         }},
        {"onitemvalid", "valid",
         [](int32_t node) {
             return std::vector<VARIANT>{Long(node), Long(0), Text("x")};
         }},
        {"onfillpopup", "popup", [](int32_t node) { return std::vector<VARIANT>{Long(node)}; }},
        {"onnodeclick", "click", [](int32_t node) { return std::vector<VARIANT>{Long(node)}; }},
    };
    for (const Case& c : cases) {
        // The event runs: its script's value is the member's.
        EXPECT_EQ(Method(o, c.member, c.args(a)), S_OK) << c.member;
        EXPECT_EQ(TextOf(v), c.result) << c.member;
        // Without the form's evaluator nothing runs: the member gives no
        // value, not the one the form kept from the event before.
        m_form.m_evaluator = nullptr;
        EXPECT_EQ(Method(o, c.member, c.args(a)), S_OK) << c.member;
        EXPECT_EQ(v.vt, VT_EMPTY) << c.member << " gave " << TextOf(v);
        // Restored for the next case, whose first call needs the event to run.
        m_form.m_evaluator = &m_eval;
    }
}

}  // namespace
