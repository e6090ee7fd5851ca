// The list box of forms: its keys through the shared harness, its own
// Source and SourceType filling it, the bound column and value, the
// capacity MaxItemsCount gives (with its storage), the prefix search and
// the drag-scroll zones at its edges.
#include "forms/controls/commonprogress.h"
#include "forms/controls/control_keys.h"
#include "forms/controls/listboxform.h"
#include "forms/controls/tabctrlform.h"
#include "forms/controls/textboxform.h"
#include "forms/vocabulary.h"
#include "platform/ole/dataobj.h"
#include "ui/framework/wndclass.h"

#include <string>

namespace {

// Three rows for the tests that need a filled list. The fill puts the name in column 0 and the
// code in column 1, so codes A1, B2 and C3 land in rows 0, 1 and 2.
#define LIST_SOURCE                                                                                                    \
    "<SourceType>2</SourceType><Source>CODE=A1;NAME=Alpha;CODE=B2;NAME=Beta;CODE=C3;NAME=Gamma;</Source>"

// A value is matched against the bound column with case respected: B2 selects row 1, while b2
// selects nothing. A value starting with "=" is evaluated first, so "C"+"3" becomes C3 and selects
// row 2. The refused BoundColumn 3 leaves the code column, 1, that the fill had bound.
// SourceResult and BranchList add to their earlier text instead of replacing it.
const KeyCase kListRows[] = {
    {kControlListBox, "ImageNumber", "4", FIELD(CFormListBox, w->m_defaultPicture == 4)},
    {kControlListBox, "ImageMarkActive", "7", FIELD(CFormListBox, w->m_markActiveImage == 7)},
    {kControlListBox, "ImageMarkInactive", "8", FIELD(CFormListBox, w->m_markInactiveImage == 8)},
    {kControlListBox, "ImageMarkBlank", "9", FIELD(CFormListBox, w->m_markBlankImage == 9)},
    {kControlListBox, "ColumnLines", "Да", FIELD(CFormListBox, w->m_separatorLines)},
    {kControlListBox, "IncrementalSearch", "Y", FIELD(CFormListBox, w->m_incrementalSearch)},
    {kControlListBox, "Tracking", "1", FIELD(CFormListBox, w->m_hotTracking)},
    {kControlListBox, "ScrollOnWheel", "0", FIELD(CFormListBox, !w->m_wheelScrolls)},
    {kControlListBox, "LineHeight", "22", FIELD(CFormListBox, w->GetRowHeight() == 22)},
    {kControlListBox, "ColumnCount", "3", FIELD(CFormListBox, w->GetColumnCount() == 3)},
    {kControlListBox, "AutoGrow", "T", FIELD(CFormListBox, w->m_autoGrow)},
    {kControlListBox, "AnimateInterval", "250", FIELD(CFormListBox, w->m_animateInterval == 250)},
    {kControlListBox, "MarkExpression", "x > 1", FIELD(CFormListBox, w->m_markExpression == "x > 1")},
    {kControlListBox, "ImageExpression", "y", FIELD(CFormListBox, w->m_imageExpression == "y")},
    {kControlListBox, "HideSelection", "0", FIELD(CFormListBox, !w->m_hideSelection)},
    {kControlListBox, "Mark", "1", FIELD(CFormListBox, w->m_checkBoxes)},
    {kControlListBox, "AllowDragAndDrop", "1", FIELD(CFormListBox, w->m_allowDragAndDrop)},
    {kControlListBox, "ImageSet", "135", FIELD(CFormListBox, w->m_pictureStrip == 135)},
    {kControlListBox, "ImageWidth", "16", FIELD(CFormListBox, w->m_pictureWidth == 16)},
    {kControlListBox, "SourceResult", "b", FIELD(CFormListBox, w->m_sourceResult == "ab"),
     "<SourceResult>a</SourceResult>"},
    {kControlListBox, "BranchList", "0001", FIELD(CFormListBox, w->m_branchList == "T,0001"),
     "<BranchList>T,</BranchList>"},
    // Text and CommandID mean nothing to a list box.
    {kControlListBox, "CommandID", "5", FIELD(CFormListBox, w->m_commandId == -1)},
    // Its own Source and SourceType fill it (the fill binds the code column).
    {kControlListBox, "Source", "CODE=A1;NAME=Alpha;CODE=B2;NAME=Beta;",
     FIELD(CFormListBox, w->GetCount() == 2 && w->GetItemText(1, 0) == "Beta" && w->GetItemText(1, 1) == "B2" &&
                             w->m_searchColumn == 1 && w->m_sourceText == "CODE=A1;NAME=Alpha;CODE=B2;NAME=Beta;"),
     "<SourceType>2</SourceType>"},
    {kControlListBox, "Value", "B2", FIELD(CFormListBox, w->GetCurSel() == 1), LIST_SOURCE},
    {kControlListBox, "Value", "b2", FIELD(CFormListBox, w->GetCurSel() < 0), LIST_SOURCE},
    {kControlListBox, "Value", "=\"C\"+\"3\"", FIELD(CFormListBox, w->GetCurSel() == 2), LIST_SOURCE},
    {kControlListBox, "BoundColumn", "0", FIELD(CFormListBox, w->m_searchColumn == 0), LIST_SOURCE},
    // A bound column outside the two columns is not taken.
    {kControlListBox, "BoundColumn", "3", FIELD(CFormListBox, w->m_searchColumn == 1), LIST_SOURCE},
    {kControlListBox, "ColumnWidths", "40;60;",
     FIELD(CFormListBox, w->GetColumnCount() == 2 && w->GetColumnWidth(0) == 40 && w->GetColumnWidth(1) == 60),
     LIST_SOURCE},
    // No source type: nothing is filled.
    {kControlListBox, "Source", "CODE=A1;NAME=Alpha;", FIELD(CFormListBox, w->GetCount() == 0)},
};

// The other controls of this half: a few rows each (their own tests cover
// the rest).
const KeyCase kTextRows[] = {
    {kControlTextBox, "Value", "Д", FIELD(CFormTextBox, w->Text() == "Истина"), "<Type>LOGICAL</Type>"},
    {kControlTextBox, "Value", "=2+3", FIELD(CFormTextBox, w->Text() == "5"), "<Type>INT</Type>"},
    {kControlTextBox, "DateFormat", "YMD4", FIELD(CFormTextBox, w->m_dateOrder == 7)},
    {kControlTextBox, "CueBanner", "Найти", FIELD(CFormTextBox, w->m_hintText == "Найти")},
    {kControlTextBox, "HideCueBannerOnFocus", "0", FIELD(CFormTextBox, w->m_hintWithFocus)},
    {kControlTextBox, "Text", "вет", FIELD(CFormTextBox, w->Text() == "Привет"), "<Text>При</Text>"},
    {kControlTextBox, "InputMask", "99-99", FIELD(CFormTextBox, w->m_templateActive)},
    {kControlSpinner, "Type", "FLOAT", FIELD(CFormSpinner, w->m_formatType == 3)},
    {kControlSpinner, "Type", "DATE", FIELD(CFormSpinner, w->m_formatType == 1)},
    {kControlSpinner, "Step", "2,5", FIELD(CFormSpinner, w->m_step == 2.5)},
    {kControlPageFrame, "Position", "BOTTOM", FIELD(CFormTabCtrl, w->m_placement == 1)},
    {kControlPageFrame, "Position", "5", FIELD(CFormTabCtrl, w->m_placement == 0)},
    {kControlPageFrame, "ActivateTimeout", "700", FIELD(CFormTabCtrl, w->m_dragOverDelay == 700)},
    {kControlPageFrame, "ActivePage", "2", FIELD(CFormTabCtrl, w->GetCurSel() == 1),
     "<Page><Text>a</Text></Page><Page><Text>b</Text></Page>"},
    {kControlProgressBar, "Value", "50", FIELD(CCommonProgress, w->GetPercent() == 25), "<Base>200</Base>"},
    {kControlProgressBar, "Style", "3DBORDER", FIELD(CCommonProgress, (w->m_style & 1) == 1)},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(ListBox, ControlKeys, ::testing::ValuesIn(kListRows));
// Both tables run through the same ControlKeys test, so the prefixes must differ. Some rows here
// convert their value: ActivePage counts from 1, so 2 selects tab index 1; a progress value of 50
// on a base of 200 reads as 25 percent; the step "2,5" uses a decimal comma and gives 2.5; the
// unknown position 5 ends as placement 0.
INSTANTIATE_TEST_SUITE_P(TextSpinPagesProgress, ControlKeys, ::testing::ValuesIn(kTextRows));

namespace {

// Gives the control as a list box, or null if it is of another class. The harness still owns it,
// so the pointer must not outlive the FormControlUnderTest.
CFormListBox* ListOf(FormControlUnderTest& control)
{
    return dynamic_cast<CFormListBox*>(control.get());
}

// Calls SetProperty directly, without the reader having opened a description. The same Tracking
// key with value 1 sets m_hotTracking in the table above, but here it must leave the field alone,
// and EndDescription has nothing to finish and returns false.
TEST(ListBoxForm, NothingIsReadOutsideADescription)
{
    FormControlUnderTest control(kControlListBox);
    DescriptionRecord record;
    control.get()->SetProperty(&record, "", 0, "Tracking", "1", 1, nullptr);
    EXPECT_FALSE(ListOf(control)->m_hotTracking);
    EXPECT_FALSE(control.get()->EndDescription(0));
}

// Rows from an earlier description stay in the list, while the pending source description does not
// outlive the one that made it. After the second fill, code C3 is found in rows 2 and 5, and the
// value selects row 5.
TEST(ListBoxForm, FillsAppendAndEachDescriptionStartsAfresh)
{
    FormControlUnderTest control(kControlListBox);
    ASSERT_TRUE(control.Apply("<d>" LIST_SOURCE "<Value>A1</Value></d>"));
    CFormListBox* list = ListOf(control);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetCurSel(), 0);
    ASSERT_TRUE(control.Apply("<d>" LIST_SOURCE "<Value>C3</Value></d>"));
    EXPECT_EQ(list->GetCount(), 6);   // twice the rows
    EXPECT_EQ(list->GetCurSel(), 5);  // the last row whose code is C3
    EXPECT_EQ(list->GetPending(), nullptr);
}

// One slot is kept free, so a fixed capacity of N holds N - 1 rows: 200 gives 199, 1000 gives 999
// and 50 gives 49. With AutoGrow the limit of 50 is no longer final and all 1200 rows go in.
TEST(ListBoxForm, MaxItemsCountReservesItsStorage)
{
    struct Case {
        const char* body;
        int added;
    } cases[] = {
        {"", 199},                                                          // 200 slots hold 199 rows
        {"<MaxItemsCount>1000</MaxItemsCount>", 999},                       // above the 200 reserved at creation
        {"<MaxItemsCount>50</MaxItemsCount>", 49},                          // below it
        {"<MaxItemsCount>50</MaxItemsCount><AutoGrow>1</AutoGrow>", 1200},  // grows by 200 when full
    };
    for (const Case& c : cases) {
        FormControlUnderTest control(kControlListBox);
        ASSERT_TRUE(control.Apply((std::string("<d>") + c.body + "</d>").c_str()));
        CFormListBox* list = ListOf(control);
        int added = 0;
        // 1200 attempts exceed the largest fixed capacity, 1000, so each list without AutoGrow has
        // to start refusing rows; a refused row adds 0 to the count.
        for (int i = 0; i < 1200; ++i)
            added += list->AddItem(("row " + std::to_string(i)).c_str()) ? 1 : 0;
        EXPECT_EQ(added, c.added) << c.body;
        EXPECT_GT(list->GetCapacity(), list->GetCount()) << c.body;
        // Refusals begin only once the list is full, so the last accepted row has the number added
        // - 1. Reading it back checks that the storage behind the final row is real, for example
        // "row 198" when 199 were taken.
        EXPECT_EQ(list->GetItemText(added - 1, 0), ("row " + std::to_string(added - 1)).c_str()) << c.body;
    }
}

// The search starts at the current row itself, runs to the end and goes on from the top. From row
// 5, "мол" passes rows 5 to 9 and 0 to 1 before it finds row 2; with a second match in row 7, that
// one is reached first. Case is ignored, for Cyrillic letters too. A hit becomes the selection,
// and a miss returns -1 and leaves the selection where it was.
TEST(ListBoxForm, SearchItemPrefixFromTheCurrentRowWrapping)
{
    struct Case {
        std::vector<const char*> names;
        int current;
        const char* text;
        int found, selected;
    } cases[] = {
        {{"a", "b", "Молоко", "c", "d", "e", "f", "g", "h", "i"}, 5, "мол", 2, 2},
        {{"a", "b", "Молоко", "c", "d", "e", "f", "Мол", "h", "i"}, 5, "МОЛ", 7, 7},
        {{"a", "b", "c"}, 1, "z", -1, 1},
        {{"a", "b", "c"}, 1, "", 1, 1},  // an empty text matches the first row looked at
        {{"ab", "b"}, 0, "abc", -1, 0},  // longer than the row
    };
    for (const Case& c : cases) {
        FormControlUnderTest control(kControlListBox);
        CFormListBox* list = ListOf(control);
        for (const char* name : c.names)
            list->AddItem(name);
        list->SetCurSel(c.current, false);
        EXPECT_EQ(list->SearchItemPrefix(c.text, 0), c.found) << c.text;
        EXPECT_EQ(list->GetCurSel(), c.selected) << c.text;
    }
    FormControlUnderTest control(kControlListBox);
    // A null text finds nothing; the list is also still empty here.
    EXPECT_EQ(ListOf(control)->SearchItemPrefix(nullptr, 0), -1);
    // A column the row lacks reads as empty.
    ListOf(control)->AddItem("x");
    EXPECT_EQ(ListOf(control)->SearchItemPrefix("x", 4), -1);
}

// The scroll zones include the pixel exactly three away from an edge: 3 and height - 3 scroll, 4
// and height - 4 do not. Inside a zone the list reports DROPEFFECT_SCROLL and posts itself a
// WM_VSCROLL; elsewhere it returns 0 and posts nothing.
TEST(ListBoxForm, DragScrollsWithinThreePixelsOfAnEdge)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CGWnd host;
    ASSERT_TRUE(host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, 0));
    CFormListBox list;
    ASSERT_TRUE(list.CreateList(&host, 0, 1));
    MoveWindow(list.m_hWnd, 0, 0, 120, 100, TRUE);
    // Forty rows are meant to overflow the 100 pixel window, so that there is something to scroll;
    // the assertion below stops the test if no vertical bar has appeared.
    for (int i = 0; i < 40; ++i)
        list.AddItem(("row " + std::to_string(i)).c_str());
    list.UpdateScrollBar();
    ASSERT_GT(list.EmbeddedBarExtent(TRUE, TRUE), 0);
    // The lower cases are counted from the real client height, not from the 100 passed to
    // MoveWindow.
    const int height = list.GetClientSize().cy;
    struct Case {
        int y;
        DWORD effect;
        WPARAM scroll;  // ~0u: none posted
    } cases[] = {{0, DROPEFFECT_SCROLL, SB_LINEUP},
                 {2, DROPEFFECT_SCROLL, SB_LINEUP},
                 {3, DROPEFFECT_SCROLL, SB_LINEUP},
                 {4, 0, ~0u},
                 {height / 2, 0, ~0u},
                 {height - 4, 0, ~0u},
                 {height - 3, DROPEFFECT_SCROLL, SB_LINEDOWN},
                 {height, DROPEFFECT_SCROLL, SB_LINEDOWN}};
    for (const Case& c : cases) {
        // Empties the queue of scroll messages first, so that one left by an earlier step is not
        // taken for this case's answer.
        MSG m;
        while (PeekMessageA(&m, list.m_hWnd, WM_VSCROLL, WM_VSCROLL, PM_REMOVE)) {
        }
        EXPECT_EQ(list.OnDragScroll(0, POINT{10, c.y}), c.effect) << c.y;
        // The scroll is posted, not sent, so it waits in the queue and can be inspected without
        // the list moving.
        const bool posted = PeekMessageA(&m, list.m_hWnd, WM_VSCROLL, WM_VSCROLL, PM_REMOVE) != FALSE;
        EXPECT_EQ(posted, c.scroll != ~0u) << c.y;
        // A failed EXPECT does not end the test, so the message is read only when one arrived and
        // one was expected. The marker for none cannot be 0, because SB_LINEUP is 0.
        if (posted && c.scroll != ~0u) {
            EXPECT_EQ(LOWORD(m.wParam), c.scroll) << c.y;
        }
    }
    list.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
