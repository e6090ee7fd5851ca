// The linked reports and the additional attributes of cells without a
// display: adding, choosing a report, switching kinds with the text kept,
// moving, parameters that storage could not carry, and the additional
// attributes' exchange order, output condition and change flags; the cell
// properties dialog hands both back only after OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_answers.h"
#include "report/cell_properties.h"
#include "report/cell_reports_dialog.h"
#include "report/extended_cp_dialog.h"
#include "report/link_text.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"

namespace {

// The text editor and the report chooser answer from the test.
struct PlayedReports : Played<PlayedReports, CR_CellReports> {
    using Played::Played;
    std::vector<CString> texts;  // the editor's answers, in order
    CString report;
    // Hands out one answer per call and removes it, so presses of an edit button get the texts in
    // order. With no text left it returns false, as a cancelled editor would.
    bool EditText(CString& text) override
    {
        if (texts.empty())
            return false;
        text = texts.front();
        texts.erase(texts.begin());
        return true;
    }
    // An empty report name plays a cancelled chooser.
    bool ChooseReport(CString& name) override
    {
        if (report.IsEmpty())
            return false;
        name = report;
        return true;
    }
};
using ScriptedExtras = ScriptedDialog<CR_ExtendedCP>;

// Sends EN_CHANGE itself after setting the text, so the dialog's handler runs without relying on
// the control to notify.
void TypeText(HWND dialog, int id, const char* text)
{
    SetDlgItemTextA(dialog, id, text);
    Command(dialog, id, EN_CHANGE);
}

// Asks the control object for its state, since the dialogs use their own button class.
bool On(HWND dialog, int id)
{
    return ControlOf<CCButton>(dialog, id)->IsChecked();
}

using CellReportsDialog = DesignerDialogTest;

// Starts from an empty list, where adding is the one command that may work, and follows a new item
// through typing, choosing a report and setting a condition.
TEST_F(CellReportsDialog, AnEmptyListOnlyAddsAndAChosenReportNamesTheItem)
{
    PlayedReports d(&owner);
    d.report = "Продажи за период";
    d.step = [](PlayedReports& p) {
        const HWND h = p.m_hWnd;
        // -1 means that no item is being edited; the fields stay disabled until there is one.
        EXPECT_EQ(p.Edited(), -1);
        EXPECT_FALSE(Enabled(h, CR_CellReports::kNameId));
        EXPECT_FALSE(Enabled(h, CR_CellReports::kReportRadio));
        // The commands are sent straight to the dialog, past any disabled button, so the handlers
        // themselves must cope with having no item. The report chooser would answer here, and
        // still no item may appear.
        for (int id : {CR_CellReports::kDeleteId, CR_CellReports::kUpId, CR_CellReports::kDownId,
                       CR_CellReports::kParamsId, CR_CellReports::kReportButton, CR_CellReports::kConditionButton})
            Command(h, id);
        EXPECT_TRUE(p.Items().empty());
        // A new item is a report with an empty name, and it becomes the edited one at once: its
        // radio button is on and the report button alone matches its kind.
        Command(h, CR_CellReports::kAddId);
        ASSERT_EQ(p.Items().size(), 1u);
        EXPECT_EQ(p.Items()[0].kind, kLinkReport);
        EXPECT_TRUE(On(h, CR_CellReports::kReportRadio));
        EXPECT_TRUE(Enabled(h, CR_CellReports::kReportButton));
        EXPECT_FALSE(Enabled(h, CR_CellReports::kQueryButton));
        EXPECT_FALSE(Enabled(h, CR_CellReports::kReportBox));  // the kind boxes only show
        auto* list = ControlOf<CCListBox>(h, CR_CellReports::kListId);
        EXPECT_EQ(list->GetItemText(0, 0), CString(""));
        TypeText(h, CR_CellReports::kNameId, "Мой отчет");
        // The list row follows the name while it is typed, with no separate step to apply it.
        EXPECT_EQ(list->GetItemText(0, 0), CString("Мой отчет"));
        // The chosen report overwrites the typed name.
        Command(h, CR_CellReports::kReportButton);
        // Choosing a report fills two fields, the visible name and the text that holds the
        // report's name.
        EXPECT_EQ(p.Items()[0].text[CR_CellReports::kName], CString("Продажи за период"));
        EXPECT_EQ(p.Items()[0].text[CR_CellReports::kText], CString("Продажи за период"));
        EXPECT_EQ(Text(h, CR_CellReports::kReportBox), "Продажи за период");
        EXPECT_EQ(list->GetItemText(0, 0), CString("Продажи за период"));
        TypeText(h, CR_CellReports::kConditionId, "Сумма > 0");
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    CCellExtList out;
    // The items are copied out after the dialog has closed. The condition was typed just before
    // OK, so this also proves that the last edit is not lost.
    d.CopyItemsTo(&out);
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(out.GetAt(0)->text[CR_CellReports::kCondition], CString("Сумма > 0"));
}

// The items start as query, command, link, and the first one is followed by its name through every
// step. The dialog is cancelled at the end, so the cell's list must come out as it went in.
TEST_F(CellReportsDialog, KindsKeepTheTextAndItemsMove)
{
    CCellExtList cell;
    cell.Add(kLinkQuery, "Остатки", "SELECT * FROM ostatki", "", "");
    cell.Add(kLinkCommand, "Печать", "ПЕЧАТЬ()", "", "");
    cell.Add(kLinkLink, "Сайт", "http://example.org", "", "");
    PlayedReports d(&owner);
    // The dialog works on its own copy of the items, which is what makes Cancel possible.
    d.CopyItemsFrom(&cell);
    // One answer for each press of the parameters button: the first holds a '#' and is refused,
    // the second is accepted.
    d.texts = {"Склад=1#2", "Склад=1"};
    d.step = [](PlayedReports& p) {
        const HWND h = p.m_hWnd;
        auto* list = ControlOf<CCListBox>(h, CR_CellReports::kListId);
        EXPECT_EQ(list->GetCurSel(), 0);
        EXPECT_EQ(Text(h, CR_CellReports::kQueryBox), "SELECT * FROM ostatki");
        // A query switched to a link keeps its text.
        Click(h, CR_CellReports::kLinkRadio);
        // The text belongs to the item and not to its kind, so changing the kind only changes
        // which box shows it and which button edits it.
        EXPECT_EQ(p.Items()[0].kind, kLinkLink);
        EXPECT_EQ(p.Items()[0].text[CR_CellReports::kText], CString("SELECT * FROM ostatki"));
        EXPECT_TRUE(Enabled(h, CR_CellReports::kLinkButton));
        EXPECT_FALSE(Enabled(h, CR_CellReports::kQueryButton));
        // Selecting another row and coming back reloads the boxes from the item, so the next two
        // checks see the stored state and not leftovers in the controls.
        list->SetCurSel(1, true);
        list->SetCurSel(0, true);
        EXPECT_EQ(Text(h, CR_CellReports::kLinkBox), "SELECT * FROM ostatki");
        EXPECT_EQ(Text(h, CR_CellReports::kQueryBox), "");
        // A '#' would end the parameters in storage: refused.
        Command(h, CR_CellReports::kParamsId);
        ASSERT_EQ(PresetMessageBoxes::shown.size(), 1u);
        EXPECT_NE(PresetMessageBoxes::shown[0].text.find("'#'"), std::string::npos);
        // A refused text must leave the parameters as they were, here empty, and not store the
        // part before the '#'.
        EXPECT_TRUE(p.Items()[0].text[CR_CellReports::kParameters].IsEmpty());
        Command(h, CR_CellReports::kParamsId);
        EXPECT_EQ(p.Items()[0].text[CR_CellReports::kParameters], CString("Склад=1"));
        // Moving: the first up and the last down do nothing.
        Command(h, CR_CellReports::kUpId);
        EXPECT_EQ(p.Items()[0].text[CR_CellReports::kName], CString("Остатки"));
        Command(h, CR_CellReports::kDownId);
        EXPECT_EQ(p.Items()[1].text[CR_CellReports::kName], CString("Остатки"));
        EXPECT_EQ(list->GetItemText(0, 0), CString("Печать"));
        // The moved item stays the edited one, so its index goes from 0 to 1 along with it.
        EXPECT_EQ(p.Edited(), 1);
        // The first of these moves the item from 1 to 2; the second finds it last and leaves it
        // there.
        Command(h, CR_CellReports::kDownId);
        Command(h, CR_CellReports::kDownId);
        EXPECT_EQ(p.Items()[2].text[CR_CellReports::kName], CString("Остатки"));
        // Delete needs no confirmation; the next selection is edited.
        Command(h, CR_CellReports::kDeleteId);
        // The order was command, link, query. Deleting the query at index 2 leaves two items, and
        // the edited index falls back to 1, the link named "Сайт".
        EXPECT_EQ(p.Items().size(), 2u);
        EXPECT_EQ(p.Edited(), 1);
        EXPECT_EQ(Text(h, CR_CellReports::kNameId), "Сайт");
        Command(h, IDCANCEL);
    };
    ASSERT_EQ(d.DoModal(), IDCANCEL);
    // The one message is the refused '#': neither the deletion nor Cancel asked anything.
    EXPECT_EQ(PresetMessageBoxes::shown.size(), 1u);
    // The cell's own list is untouched.
    ASSERT_EQ(cell.GetCount(), 3);
    EXPECT_EQ(cell.GetAt(0)->kind, kLinkQuery);
    EXPECT_TRUE(cell.GetAt(0)->text[CR_CellReports::kParameters].IsEmpty());
}

using ExtendedDialog = DesignerDialogTest;

// The stored condition 2 has no expression to refer to, so the list is empty, the box is off and
// OK returns 0.
TEST_F(ExtendedDialog, WithoutExpressionsTheConditionComesBackAsNone)
{
    ScriptedExtras d(&owner);
    d.m_values.outputCondition = 2;
    d.m_values.wrap = 1;
    d.m_cellKind = kCellSeparator;
    d.step = [](ScriptedExtras& s) {
        const HWND h = s.m_hWnd;
        EXPECT_EQ(ControlOf<CCComboBox>(h, CR_ExtendedCP::kConditionList)->GetCount(), 0);
        EXPECT_FALSE(On(h, CR_ExtendedCP::kConditionBox));
        EXPECT_FALSE(Enabled(h, CR_ExtendedCP::kConditionList));
        // A separator line has neither wrap nor digits.
        EXPECT_EQ(GetDlgItem(h, CR_ExtendedCP::kWrap), nullptr);
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_values.outputCondition, 0);
    // The wrap control does not exist for this kind of cell, so the stored value has to pass
    // through unchanged and unmarked.
    EXPECT_EQ(d.m_values.wrap, 1);
    EXPECT_TRUE(d.m_changes.outputCondition);  // every OK sets it
    EXPECT_FALSE(d.m_changes.wrap || d.m_changes.position || d.m_changes.interactive);
}

// Opens with condition, interactivity and position already set, changes interactivity alone, and
// checks which values and which change flags come back. The loop after it covers the choice of
// condition and position.
TEST_F(ExtendedDialog, ClearingInteractivityClearsTheDependentCellAndMarksOnlyIt)
{
    ScriptedExtras d(&owner);
    // The second expression is empty and gets no row. The list holds "Сумма > 0", "Склад = 1" and
    // the empty entry, which makes three rows.
    d.SetExpressionList({"Сумма > 0", "", "Склад = 1"});
    d.m_values.outputCondition = 3;
    d.m_values.interactive = 1;
    d.m_values.dependent = 1;
    d.m_values.position = 2;
    d.step = [](ScriptedExtras& s) {
        const HWND h = s.m_hWnd;
        auto* list = ControlOf<CCComboBox>(h, CR_ExtendedCP::kConditionList);
        // Non-empty expressions keyed by their place, and one empty entry.
        ASSERT_EQ(list->GetCount(), 3);
        // The key is the place counted from 0, while outputCondition counts from 1 and uses 0 for
        // none. The stored 3 therefore means key 2, which is row 1.
        EXPECT_EQ(list->GetItemText(1, 1), CString("2"));
        EXPECT_EQ(list->GetCurSel(), 1);
        EXPECT_TRUE(On(h, CR_ExtendedCP::kConditionBox));
        EXPECT_TRUE(On(h, CR_ExtendedCP::kFromEnd));
        EXPECT_TRUE(Enabled(h, CR_ExtendedCP::kDependent));
        EXPECT_NE(GetDlgItem(h, CR_ExtendedCP::kWrap), nullptr);
        // The box starts on, so one click turns it off, and the dependent box must be cleared and
        // disabled in the same step.
        Click(h, CR_ExtendedCP::kInteractive);
        EXPECT_FALSE(On(h, CR_ExtendedCP::kDependent));
        EXPECT_FALSE(Enabled(h, CR_ExtendedCP::kDependent));
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_values.interactive, 0);
    EXPECT_EQ(d.m_values.dependent, 0);
    EXPECT_EQ(d.m_values.outputCondition, 3);
    EXPECT_EQ(d.m_values.position, 2);
    EXPECT_TRUE(d.m_changes.interactive);
    EXPECT_TRUE(d.m_changes.outputCondition);
    // The dependent value went from 1 to 0 without a mark of its own; code that applies only
    // marked values learns of it through the interactive mark.
    EXPECT_FALSE(d.m_changes.dependent || d.m_changes.position || d.m_changes.wrap || d.m_changes.cyclic);

    // Another expression and a position; the condition box off gives 0.
    const struct {
        // Row 0 has key 0 and gives condition 1. The same row with the box off gives 0, and so
        // does row 2, the empty entry.
        int row;
        bool boxOn;
        int condition;
    } cases[] = {{0, true, 1}, {0, false, 0}, {2, true, 0}};
    for (const auto& c : cases) {
        // A new dialog for each case, so no value or change flag is carried over from the one
        // before.
        ScriptedExtras e(&owner);
        e.SetExpressionList({"Сумма > 0", "", "Склад = 1"});
        e.m_values.outputCondition = 3;
        e.step = [&c](ScriptedExtras& s) {
            const HWND h = s.m_hWnd;
            ControlOf<CCComboBox>(h, CR_ExtendedCP::kConditionList)->SetCurSel(c.row);
            // The notification is sent by hand so that the dialog takes note of the new row.
            Command(h, CR_ExtendedCP::kConditionList, CBN_SELCHANGE);
            // The stored condition 3 opens the dialog with the box on, so a click switches it off.
            if (!c.boxOn)
                Click(h, CR_ExtendedCP::kConditionBox);
            Click(h, CR_ExtendedCP::kSectionSize);
            Command(h, IDOK);
        };
        ASSERT_EQ(e.DoModal(), IDOK);
        EXPECT_EQ(e.m_values.outputCondition, c.condition) << c.row << c.boxOn;
        // The section size button stands for position 3, as the from-end button above stood for 2.
        EXPECT_EQ(e.m_values.position, 3);
        EXPECT_TRUE(e.m_changes.position);
    }
}

// The cell properties dialog shows the links and additional-attributes
// buttons unless restricted; the links come back unmarked without edits.
TEST_F(CellReportsDialog, CellPropertiesTakeTheLinksBackOnlyOnOk)
{
    CCellExtList cell;
    cell.Add(kLinkReport, "Остатки", "Остатки", "", "");
    // Without edits, OK and Cancel must look the same to the caller: one link in the list and no
    // change mark.
    for (const int answer : {IDOK, IDCANCEL}) {
        ScriptedDialog<CR_Properties> d(&owner);
        d.SetCellLinks(&cell);
        d.step = [answer](ScriptedDialog<CR_Properties>& p) {
            ASSERT_NE(GetDlgItem(p.m_hWnd, CR_Properties::kLinks), nullptr);
            ASSERT_NE(GetDlgItem(p.m_hWnd, CR_Properties::kExtended), nullptr);
            Command(p.m_hWnd, answer);
        };
        ASSERT_EQ(d.DoModal(), answer);
        ASSERT_EQ(d.Links().size(), 1u);
        EXPECT_FALSE(d.m_marks.links);
    }
    // The restricted template view: "Ссылки" is left out.
    ScriptedDialog<CR_Properties> restricted(&owner);
    // The restriction removes the links button alone; the additional attributes stay within reach.
    restricted.m_restricted = true;
    restricted.step = [](ScriptedDialog<CR_Properties>& p) {
        EXPECT_EQ(GetDlgItem(p.m_hWnd, CR_Properties::kLinks), nullptr);
        EXPECT_NE(GetDlgItem(p.m_hWnd, CR_Properties::kExtended), nullptr);
        Command(p.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(restricted.DoModal(), IDCANCEL);
}

}  // namespace
