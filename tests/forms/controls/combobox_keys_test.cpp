// The combo box's keys through the shared harness, its pending source
// description and its ListBox element.
#include "forms/controls/control_keys.h"
#include "forms/controls/formcombobox.h"
#include "forms/vocabulary.h"
#include "ui/framework/wndclass.h"

namespace {

#define SOURCE_LIST "<SourceType>2</SourceType><Source>CODE=A1;NAME=Alpha;CODE=B2;NAME=Beta;</Source>"

const KeyCase kComboRows[] = {
    {kControlComboBox, "MaxVisibleLines", "8", FIELD(CFormComboBox, w->m_visibleRows == 8)},
    {kControlComboBox, "ButtonWidth", "20", FIELD(CFormComboBox, w->m_buttonWidth == 20)},
    {kControlComboBox, "ListBoxWidth", "150", FIELD(CFormComboBox, w->m_dropWidth == 150)},
    {kControlComboBox, "ListBoxHeight", "200", FIELD(CFormComboBox, w->m_dropHeight == 200)},
    {kControlComboBox, "BorderStyle", "FLAT", FIELD(CFormComboBox, w->m_borderStyle == 3)},
    {kControlComboBox, "Border", "0", FIELD(CFormComboBox, w->m_flat && !w->m_border)},
    {kControlComboBox, "IntegralHeight", "1", FIELD(CFormComboBox, w->m_autoHeight)},
    {kControlComboBox, "BranchList", "0001", FIELD(CFormComboBox, w->m_branchList == "T,0001"),
     "<BranchList>T,</BranchList>"},
    {kControlComboBox, "Top", "9", FIELD(CFormComboBox, w->m_top == 9)},
    // Text and CommandID mean nothing to a combo box.
    {kControlComboBox, "CommandID", "5", FIELD(CFormComboBox, w->m_commandId == -1)},
    // The fills: a source list, Source given in two elements, the value.
    {kControlComboBox, "Source", "CODE=A1;NAME=Alpha;CODE=B2;NAME=Beta;",
     FIELD(CFormComboBox, w->GetCount() == 2 && w->GetItemText(1, 0) == "Beta" && w->GetItemText(1, 1) == "B2"),
     "<SourceType>2</SourceType>"},
    {kControlComboBox, "Source", "CODE=B2;NAME=Beta;", FIELD(CFormComboBox, w->GetCount() == 2),
     "<SourceType>2</SourceType><Source>CODE=A1;NAME=Alpha;</Source>"},
    {kControlComboBox, "Value", "B2", FIELD(CFormComboBox, w->GetCurSel() == 1 && w->GetText() == "B2"), SOURCE_LIST},
    {kControlComboBox, "Value", "b2", FIELD(CFormComboBox, w->GetCurSel() < 0), SOURCE_LIST},
    {kControlComboBox, "Value", "=\"A\"+\"1\"", FIELD(CFormComboBox, w->GetCurSel() == 0), SOURCE_LIST},
    {kControlComboBox, "ColumnWidths", "40;60;",
     FIELD(CFormComboBox, w->GetList()->GetColumnCount() == 3 && w->GetList()->GetColumnWidth(0) == 40 &&
                              w->GetList()->GetColumnWidth(1) == 60 && w->GetList()->GetColumnWidth(2) == 0),
     "<ColumnCount>3</ColumnCount>"},
    {kControlComboBox, "BoundColumn", "0", FIELD(CFormComboBox, w->GetList()->m_searchColumn == 0), SOURCE_LIST},
    // Without BoundColumn the fill binds the code column.
    {kControlComboBox, "SourceOrder", "name", FIELD(CFormComboBox, w->GetList()->m_searchColumn == 1), SOURCE_LIST},
    // 128: the source is an expression evaluated before the fill.
    {kControlComboBox, "Source", "'CODE=A1;NAME=Al' + 'pha;'",
     FIELD(CFormComboBox, w->GetCount() == 1 && w->GetItemText(0, 0) == "Alpha"), "<SourceType>130</SourceType>"},
    // No source type: nothing is filled.
    {kControlComboBox, "Source", "CODE=A1;NAME=Alpha;", FIELD(CFormComboBox, w->GetCount() == 0)},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(ComboBox, ControlKeys, ::testing::ValuesIn(kComboRows));

TEST(ComboBoxKeys, ANestedListBoxEndsTheReadingQuietlyAndTheBoxStillFills)
{
    FormControlUnderTest control(kControlComboBox);
    ASSERT_TRUE(control.Apply("<d>" SOURCE_LIST "<ListBox><ListBox><X>1</X></ListBox></ListBox>"
                              "<MaxVisibleLines>9</MaxVisibleLines></d>"));
    auto* box = dynamic_cast<CFormComboBox*>(control.get());
    EXPECT_NE(box->m_visibleRows, 9);  // read after the stop: not applied
    EXPECT_EQ(box->GetCount(), 2);     // EndDescription filled the list
    EXPECT_EQ(box->m_pending, nullptr);
}

TEST(ComboBoxKeys, HoverEntryInsideTheBoxWithoutAHeldButton)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    FormControlUnderTest control(kControlComboBox);
    auto* box = dynamic_cast<CFormComboBox*>(control.get());
    CGWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, 0));
    ASSERT_TRUE(box->CreateBox(&parent, 0, 5));
    ::MoveWindow(box->GetSafeHwnd(), 10, 10, 150, 22, TRUE);
    box->m_flat = FALSE;
    // Not flat: taken inside the box while no mouse button is held, with
    // no hover look.
    struct Probe : CFormComboBox {
        static BOOL Enter(CCComboBox* b, UINT flags, int x, int y) { return (b->*(&Probe::OnMouseEnter))(flags, x, y); }
    };
    EXPECT_TRUE(Probe::Enter(box, 0, 20, 10));
    EXPECT_EQ(box->m_state, 8);
    EXPECT_FALSE(Probe::Enter(box, MK_LBUTTON, 20, 10));
    EXPECT_FALSE(Probe::Enter(box, 0, 400, 10));
    // Flat: taken and shown hot; a box not in its normal look refuses.
    box->m_flat = TRUE;
    EXPECT_TRUE(Probe::Enter(box, 0, 400, 10));
    EXPECT_EQ(box->m_state, 1);
    EXPECT_FALSE(Probe::Enter(box, 0, 20, 10));
    box->DestroyWindow();
    parent.DestroyWindow();
}

TEST(ComboBoxKeys, KeysInsideTheListBoxElementAreNotTheBoxs)
{
    FormControlUnderTest control(kControlComboBox);
    ASSERT_TRUE(control.Apply("<d><ListBox><MaxVisibleLines>9</MaxVisibleLines></ListBox></d>"));
    auto* box = dynamic_cast<CFormComboBox*>(control.get());
    EXPECT_EQ(box->m_visibleRows, 5);
    EXPECT_FALSE(box->m_inListElement);
}

TEST(ComboBoxKeys, EachDescriptionStartsFromTheDefaultsAndFillsAppend)
{
    FormControlUnderTest control(kControlComboBox);
    ASSERT_TRUE(control.Apply("<d>" SOURCE_LIST "<Value>A1</Value></d>"));
    auto* box = dynamic_cast<CFormComboBox*>(control.get());
    EXPECT_EQ(box->GetCurSel(), 0);
    // The second text has no source type of its own: nothing more is
    // filled, and its value is selected afterwards.
    ASSERT_TRUE(control.Apply("<d><Source>CODE=C3;NAME=Gamma;</Source><Value>B2</Value></d>"));
    EXPECT_EQ(box->GetCount(), 2);
    EXPECT_EQ(box->GetCurSel(), 1);
    ASSERT_TRUE(control.Apply("<d>" SOURCE_LIST "</d>"));
    EXPECT_EQ(box->GetCount(), 4);
}
