// The tree's events reach the form's scripts: their named arguments, a
// script's false vetoing, the owner notifications, FILLPOPUP's answers and
// EVENT_INIT of CreateFromDescription.
#include <gtest/gtest.h>

#include <vector>

#include "forms/form_windows.h"
#include "tree_testing.h"

namespace {

using formstest::FormEventsPg;

// A window that records the notification codes it gets.
class NotifiedOwner : public CGWnd {
public:
    std::vector<int> codes;

protected:
    // Answers each notification itself with a zero result and never calls the base class, so codes
    // holds them in order of arrival.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        // Notification structures begin with NMHDR, so the code can be read whatever the event.
        codes.push_back(static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code));
        if (result)
            *result = 0;
        return TRUE;
    }
};

// Wires a tree by hand to the form, the script evaluator and a recording owner. The owner gets a
// real window; SetUp creates none for the tree.
class TreeEvents : public FormEventsPg {
protected:
    void SetUp() override
    {
        FormEventsPg::SetUp();
        ASSERT_TRUE(m_owner.CreateEx(0, "owner", WS_POPUP, 0, 0, 100, 100, nullptr, 0));
        m_tree.m_metadata = m_metadata.get();
        m_tree.m_evaluator = &m_eval;
        m_tree.m_objectId = "CTL";
        m_tree.m_objectName = "Ctl1";
        m_tree.m_ownerForm = &m_form;
        m_tree.m_owner = &m_owner;
        m_tree.SetWindowObject(m_controlObject);
        m_a = treetest::Add(m_tree, 0, "a");
        m_b = treetest::Add(m_tree, 0, "b");
    }
    void TearDown() override
    {
        // Undoes SetWindowObject while the base fixture is still up.
        m_tree.SetWindowObject(nullptr);
        m_owner.DestroyWindow();
        FormEventsPg::TearDown();
    }

    // Declared before m_tree, so it is destroyed after the tree that points to it.
    NotifiedOwner m_owner;
    CTreeCtrl m_tree;
    int32_t m_a = 0;
    int32_t m_b = 0;
};

TEST_F(TreeEvents, ScriptsGetTheArgumentsAndMayVeto)
{
    // The last expression is the script's answer: false for b, true for a. Number gets the node id
    // times ten, plus 1 for a keyboard click.
    AddScriptRow("CTL", "EVENT_NODECLICK",
                 "THISFORM.Number = item * 10 + IIF(bykeyboard, 1, 0); item <> " + std::to_string(m_b));
    AddScriptRow("CTL", "EVENT_TREEVALID", "THISFORM.Number = LEN(value) * 100 + column; TRUE");
    m_tree.HandleKey(VK_DOWN, false);
    Drain();
    EXPECT_EQ(m_tree.GetCurrentNode()->GetId(), m_a);
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), m_a * 10 + 1);
    // The script's false keeps the current node; no interactive change.
    m_owner.codes.clear();
    m_tree.HandleKey(VK_DOWN, false);
    Drain();
    EXPECT_EQ(m_tree.GetCurrentNode()->GetId(), m_a);
    EXPECT_TRUE(m_owner.codes.empty());
    // Accepted events notify the owner: node click, then interactive change.
    m_tree.HandleKey(VK_UP, false);
    m_tree.HandleKey(VK_HOME, false);
    Drain();
    // Four characters in column 2 give 4 * 100 + 2 = 402.
    EXPECT_TRUE(m_tree.OnItemValid(m_tree.FindNodeById(m_a), 2, "abcd"));
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 402);
    Drain();
    // The codes were last cleared before the vetoed Down, so this also shows that Up and Home,
    // with the first row already current, notified nobody.
    EXPECT_EQ(m_owner.codes, (std::vector<int>{kTreeNotifyValid}));
    m_owner.codes.clear();
    m_tree.ExpandNode(m_tree.FindNodeById(m_b));  // no children: only expanded
    Drain();
    EXPECT_EQ(m_owner.codes, (std::vector<int>{kTreeNotifyExpanded}));
}

TEST_F(TreeEvents, FillPopupAnswers)
{
    // A script that adds no items and answers true: no popup.
    AddScriptRow("CTL", "EVENT_FILLPOPUP", "true");
    EXPECT_FALSE(m_tree.FillPopup(m_tree.FindNodeById(m_a)));
    Drain();
    EXPECT_EQ(m_owner.codes, (std::vector<int>{kTreeNotifyFillPopup}));
}

TEST_F(TreeEvents, FillPopupVetoStillLeadsToThePopup)
{
    AddScriptRow("CTL", "EVENT_FILLPOPUP", "false");
    // A script's false makes FillPopup return true and leaves the owner untold, the reverse of a
    // script that answers true without adding items.
    EXPECT_TRUE(m_tree.FillPopup(m_tree.FindNodeById(m_a)));
    Drain();
    EXPECT_TRUE(m_owner.codes.empty());
}

TEST_F(TreeEvents, AVetoOfInitDestroysTheWindow)
{
    ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    CTreeCtrl vetoed;
    vetoed.m_metadata = m_metadata.get();
    vetoed.m_evaluator = &m_eval;
    vetoed.m_objectId = "CTL";
    vetoed.m_objectName = "Ctl1";
    vetoed.SetWindowObject(m_controlObject);
    AddScriptRow("CTL", "EVENT_INIT", "false");
    // The veto takes away the window but not what the description set: m_mark stays true on the
    // object.
    EXPECT_FALSE(vetoed.CreateFromDescription(&m_form, &m_form, "<T><Mark>Y</Mark></T>", 5, WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(vetoed.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(vetoed.m_mark);
    // The local tree shares m_controlObject with m_tree and lets go of it before leaving scope.
    vetoed.SetWindowObject(nullptr);
}

}  // namespace
