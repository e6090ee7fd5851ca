// Description keys of the tree: the element contexts, the common keys by
// context, the tree keys, logical values, columns and described nodes.
#include <gtest/gtest.h>

#include <string>

#include "tree_testing.h"

namespace {

using treetest::Children;
using treetest::Rows;

// Puts the body directly under the root element, so a bare key stands at tree level and a key
// inside Column, Node or Header belongs to that element. The string is returned by value: a
// c_str() taken from it in a call lasts only until that full expression ends.
std::string Described(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?><TreeDescription>" + body + "</TreeDescription>";
}

TEST(TreeKeys, TwoColumnsWithTheirWidths)
{
    CTreeCtrl tree;
    // Each Column element adds one column, in order; the second shows that Editable is kept per
    // column, not for the whole tree.
    ASSERT_TRUE(tree.ApplyDescription(
        Described("<Column><Width>120</Width></Column><Column><Width>80</Width><Editable>Y</Editable></Column>")
            .c_str(),
        0));
    EXPECT_EQ(tree.GetColumnCount(), 2);
    EXPECT_EQ(tree.GetColumnWidth(0), 120);
    EXPECT_EQ(tree.GetColumnWidth(1), 80);
    EXPECT_FALSE(tree.GetColumnAt(0)->editable);
    EXPECT_TRUE(tree.GetColumnAt(1)->editable);
    // At tree level Width is the window's.
    EXPECT_NE(tree.m_createWidth, 120);
}

TEST(TreeKeys, DescribedNodesWithParentsAndColumnTexts)
{
    CTreeCtrl tree;
    // Tea finds its parent by key 1, Coffee by the parameter g, which matches G because case is
    // ignored. Tea's empty first Column only steps over column 0, so that "black" and the colour
    // land in column 1.
    ASSERT_TRUE(
        tree.ApplyDescription(Described("<Column/><Column/>"
                                        "<Node><Text>Groups</Text><Key>1</Key><Parameter>G</Parameter></Node>"
                                        "<Node><ParentKey>1</ParentKey><Key>2</Key><Text>Tea</Text>"
                                        "<Column/><Column><Text>black</Text><ForeColor>255</ForeColor></Column></Node>"
                                        "<Node><ParentParameter>g</ParentParameter><Text>Coffee</Text></Node>")
                                  .c_str(),
                              0));
    CTreeNode* groups = tree.FindNodeByKey(1);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->GetParameter(), CString("G"));
    EXPECT_EQ(Children(groups), "Tea Coffee");
    CTreeNode* tea = tree.FindNodeByKey(2);
    EXPECT_EQ(tea->GetColumnText(1), CString("black"));
    EXPECT_EQ(tea->GetOwnColumnCount(), 2);
    // Colour slot 2 is the one ForeColor fills; slot 1 belongs to BackColor.
    EXPECT_EQ(tea->EffectiveFormat(1).colors->GetColor(2), 255u);
    // The node's own records: the tree's column 1 keeps its colour.
    EXPECT_EQ(tree.GetColumnAt(1)->format, nullptr);
}

TEST(TreeKeys, NodeWithAnUnknownParentIsDropped)
{
    CTreeCtrl tree;
    // An unknown parent does not fail the description: the node is left out, not moved to the top
    // level, and the call still succeeds.
    ASSERT_TRUE(tree.ApplyDescription(
        Described("<Node><Text>a</Text></Node><Node><ParentKey>77</ParentKey><Text>lost</Text></Node>").c_str(), 0));
    EXPECT_EQ(Rows(tree), "a");
    EXPECT_EQ(tree.GetNodeCount(), 1);
}

TEST(TreeKeys, TreeKeysAtTreeLevelAndIgnoredElsewhere)
{
    // One key with its text value and a check of the field it must set. The checks capture
    // nothing, so the lambdas convert to plain function pointers.
    struct Case {
        const char* key;
        const char* value;
        bool (*check)(CTreeCtrl& t);
    };
    // Several rows pin down how values are read. ExpandTimeOut takes a number (250) or a logical
    // word (Yes gives 1); logical keys accept English and Russian words, single letters and
    // numbers, where 2 counts as true; SELBACKCOLOR shows that the case of a key is ignored. A new
    // row needs a value that differs from the field's default, since the check must fail on a tree
    // whose node carries the key: DrawRootLines is tested with a "no" because it starts out true.
    const Case cases[] = {
        {"IdentityField", "ic", [](CTreeCtrl& t) { return t.m_identityField == CString("ic"); }},
        {"ParentField", "parent", [](CTreeCtrl& t) { return t.m_parentField == CString("parent"); }},
        {"TextExpression", "name", [](CTreeCtrl& t) { return t.m_textExpression == CString("name"); }},
        {"FolderExpression", "folder", [](CTreeCtrl& t) { return t.m_folderExpression == CString("folder"); }},
        {"MarkExpression", "m", [](CTreeCtrl& t) { return t.m_markExpression == CString("m"); }},
        {"FolderExpandedImage", "4", [](CTreeCtrl& t) { return t.m_folderImages[1] == 4; }},
        {"LeafSelectedImage", "9", [](CTreeCtrl& t) { return t.m_leafImages[4] == 9; }},
        {"HeaderHeight", "22", [](CTreeCtrl& t) { return t.m_headerHeight == 22; }},
        {"LevelIndent", "20", [](CTreeCtrl& t) { return t.m_indent == 20; }},
        {"ExpandTimeOut", "250", [](CTreeCtrl& t) { return t.m_expandTimeOut == 250; }},
        {"ExpandTimeOut", "Yes", [](CTreeCtrl& t) { return t.m_expandTimeOut == 1; }},
        {"FormatFlags", "16", [](CTreeCtrl& t) { return t.DefaultFormat().textFormat == 16; }},
        {"Column", "3", [](CTreeCtrl& t) { return t.GetColumnCount() == 3; }},
        {"Editable", "да", [](CTreeCtrl& t) { return t.m_editable; }},
        {"MarkSubTree", "true", [](CTreeCtrl& t) { return t.m_markSubTree; }},
        {"DrawRootLines", "Нет", [](CTreeCtrl& t) { return !t.m_drawRootLines; }},
        {"DrawParentLines", "0", [](CTreeCtrl& t) { return !t.m_drawParentLines; }},
        {"IChangeByKeys", "F", [](CTreeCtrl& t) { return !t.m_changeByKeys; }},
        {"IncrementalSearch", "и", [](CTreeCtrl& t) { return t.m_incrementalSearch; }},
        {"ShowItemTips", "2", [](CTreeCtrl& t) { return t.m_showItemTips; }},
        {"NodeClickOnDelete", "t", [](CTreeCtrl& t) { return t.m_nodeClickOnDelete; }},
        {"ColumnsOwnedItems", "Y", [](CTreeCtrl& t) { return t.m_columnsOwnedItems; }},
        {"OneClickExpand", "Y", [](CTreeCtrl& t) { return t.m_oneClickExpand; }},
        {"TrackSelect", "Y", [](CTreeCtrl& t) { return t.m_trackSelect; }},
        {"LineSelect", "Y", [](CTreeCtrl& t) { return t.m_lineSelect; }},
        {"Mark", "1", [](CTreeCtrl& t) { return t.m_mark; }},
        {"HideSelection", "Y", [](CTreeCtrl& t) { return t.m_hideSelection; }},
        {"AllowDragAndDrop", "Y", [](CTreeCtrl& t) { return t.m_allowDragDrop; }},
        {"Source", "code=01;name=One;", [](CTreeCtrl& t) { return t.m_source == CString("code=01;name=One;"); }},
        {"SourceType", "LIST", [](CTreeCtrl& t) { return t.m_sourceKind == 2u; }},
        {"BackColor", "255", [](CTreeCtrl& t) { return t.m_colors.GetColor(1) == 255u; }},
        {"SELBACKCOLOR", "65280", [](CTreeCtrl& t) { return t.m_colors.GetColor(7) == 65280u; }},
        {"Alignment", "Right", [](CTreeCtrl& t) { return t.DefaultFormat().alignment != 1; }},
    };
    for (const Case& c : cases) {
        // A fresh tree for each row, so no key can pass on a value left by an earlier one.
        CTreeCtrl tree;
        const std::string pair = std::string("<") + c.key + ">" + c.value + "</" + c.key + ">";
        ASSERT_TRUE(tree.ApplyDescription(Described(pair).c_str(), 0)) << c.key;
        EXPECT_TRUE(c.check(tree)) << c.key << " = " << c.value;
        // The same key inside a node changes nothing at tree level.
        CTreeCtrl inNode;
        ASSERT_TRUE(inNode.ApplyDescription(Described("<Node>" + pair + "</Node>").c_str(), 0)) << c.key;
        // For these five only the acceptance of the description is tested inside a node. BackColor
        // there can reach a shared column record, and Column gives the node columns of its own.
        // The comparison is exact, so a name must be spelled here as in the table.
        if (std::string(c.key) != "BackColor" && std::string(c.key) != "SELBACKCOLOR" &&
            std::string(c.key) != "Alignment" && std::string(c.key) != "Editable" && std::string(c.key) != "Column") {
            EXPECT_FALSE(c.check(inNode)) << c.key << " in a node";
        }
    }
}

TEST(TreeKeys, CommonKeysByContext)
{
    CTreeCtrl tree;
    // Each context gets keys it takes and one it does not: Text means nothing in a tree column,
    // Width nothing in a node.
    ASSERT_TRUE(tree.ApplyDescription(
        Described("<ForeColor>1</ForeColor><FontBold>Y</FontBold>"
                  "<Column><ForeColor>2</ForeColor><FontItalic>Y</FontItalic><Alignment>Right</Alignment>"
                  "<BorderWidthLeft>2</BorderWidthLeft><Text>ignored</Text></Column>"
                  "<Node><Text>n</Text><BackColor>3</BackColor><Width>99</Width></Node>")
            .c_str(),
        0));
    EXPECT_EQ(tree.m_colors.GetColor(2), 1u);
    // Bold is a weight of 700 in a LOGFONT.
    EXPECT_GE(tree.m_textFont.m_logFont.lfWeight, 700);
    // Read after the whole description is applied, so the record shows the column's own keys
    // together with what the node wrote into it.
    CTreeFormat& column = tree.GetColumnAt(0)->Format();
    // The node had no records of its own: its back colour went to the
    // shared record of column 0.
    EXPECT_EQ(column.colors->GetColor(2), 2u);
    EXPECT_EQ(column.colors->GetColor(1), 3u);
    EXPECT_EQ(column.font->m_logFont.lfItalic, 1);
    // Index 0 of the border widths is the left side.
    EXPECT_EQ(column.borders->width[0], 2);
    EXPECT_NE(column.alignment, 1);
    // The node's 99 did not reach the column, which still has the -1 of a column without a given
    // width.
    EXPECT_EQ(tree.GetColumnWidth(0), -1);
    EXPECT_EQ(Rows(tree), "n");
}

TEST(TreeKeys, UnknownKeysGoToTheWindowStyles)
{
    CTreeCtrl tree;
    // NoSuchKey shows that a key nobody knows is passed over without failing the description.
    ASSERT_TRUE(
        tree.ApplyDescription(Described("<WindowStyleEx>512</WindowStyleEx><NoSuchKey>1</NoSuchKey>").c_str(), 0));
    // Only the bit of 512 is compared, as the style may hold others.
    EXPECT_EQ(tree.m_windowExStyle & 512u, 512u);
}

TEST(TreeKeys, HeaderCaptions)
{
    CTreeCtrl tree;
    // Columns inside Header name captions by position: the first goes to column 0, the second to
    // column 1. The header holds its texts like a node but is not counted as one.
    ASSERT_TRUE(tree.ApplyDescription(
        Described("<HeaderHeight>20</HeaderHeight><Column/><Column/>"
                  "<Header><Column><Text>Name</Text></Column><Column><Text>Code</Text></Column></Header>")
            .c_str(),
        0));
    EXPECT_EQ(tree.GetHeader()->GetColumnText(0), CString("Name"));
    EXPECT_EQ(tree.GetHeader()->GetColumnText(1), CString("Code"));
    EXPECT_EQ(tree.GetNodeCount(), 0);
}

}  // namespace
