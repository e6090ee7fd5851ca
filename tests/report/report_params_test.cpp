// The report parameters dialog and the value source dialog without a
// display: a new report's one parameter, every edit saved at once, the
// enabling by type, moving and deleting, the value source's modes and
// value rows, the characters a stored value list cannot carry, and Cancel
// leaving the caller's parameters as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_answers.h"
#include "report/params_source_dialog.h"
#include "report/report_params_dialog.h"
#include "report/template_model.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/textbox/textbox.h"

namespace {

// The value source dialog answers with a query source.
struct PlayedParams : Played<PlayedParams, CR_ReportParams> {
    using Played::Played;
    // Counts presses of the source button that reach EditSource, so the test can assert after
    // DoModal that exactly one did.
    int sourceCalls = 0;
    // Takes the place of the nested value source dialog, so a press of kSourceId finishes inside
    // the step without a second window. Returning true stands for OK, and the edited source then
    // has to show up in the current parameter.
    bool EditSource(ParamValueSource& source) override
    {
        ++sourceCalls;
        source.type = kSourceQuery;
        source.code = "SELECT code, name FROM sklad";
        // A query source carries no value rows, the same shape the real dialog returns when it is
        // confirmed in query mode.
        source.items.clear();
        return true;
    }
};
using ScriptedSource = ScriptedDialog<CR_ParametersSource>;

// Types a text into a box as the user does: the text, then its change.
void Type(HWND dialog, int id, const char* text)
{
    // The text has to be in the box before the command goes out, because the dialog saves the
    // field when EN_CHANGE reaches it.
    SetDlgItemTextA(dialog, id, text);
    Command(dialog, id, EN_CHANGE);
}

// Selecting in code and then sending CBN_SELCHANGE stands in for the user's pick. The command is
// what makes the dialog store the row and re-enable its radio buttons.
void ChooseRow(HWND dialog, int id, int row)
{
    ControlOf<CCComboBox>(dialog, id)->SetCurSel(row);
    Command(dialog, id, CBN_SELCHANGE);
}

// Unlike ChooseRow this sends no command of its own. The call on the list must be enough for the
// dialog to follow the new row, and the moving test depends on that.
void SelectListRow(HWND dialog, int id, int row)
{
    ControlOf<CCListBox>(dialog, id)->SetCurSel(row, true);
}

bool ButtonOn(HWND dialog, int id)
{
    return ControlOf<CCButton>(dialog, id)->IsChecked();
}

// Asks the control object for its state, where Enabled in the source dialog tests takes the dialog
// and the id. The result is a BOOL, hence the comparison with FALSE.
bool ButtonEnabled(HWND dialog, int id)
{
    return ControlOf<CCButton>(dialog, id)->IsEnabledState() != FALSE;
}

// Fields not named here keep the defaults of ReportParam. The caller owns the result and hands it
// on by moving it into an array.
std::unique_ptr<ReportParam> Param(const char* name, const char* type, int kind = kParamSingle)
{
    auto p = std::make_unique<ReportParam>();
    p->name = name;
    p->type = type;
    p->paramType = kind;
    return p;
}

// A host whose dictionary list has two entries.
struct DictionaryHost : ScratchProfile {
    std::vector<PickerEntry> PickerList(int kind) override
    {
        // Any kind but 4 gets an empty list, so a dialog that asked for another list would fail
        // the check for two dictionary rows.
        if (kind != 4)
            return {};
        // Each entry pairs a shown text with its stored code. Row 1 must therefore give back
        // "sklad", and a stored "nom" must select row 0.
        return {{"Номенклатура", "nom"}, {"Склады", "sklad"}};
    }
};

using ReportParamsDialog = DesignerDialogTest;

// The controls exist only while DoModal runs, so they are read inside the step. The parameters
// stay with the dialog object and are read again after it returns.
TEST_F(ReportParamsDialog, ANewReportOpensWithOneUnnamedCharacterParameter)
{
    PlayedParams d(&owner);
    d.step = [](PlayedParams& p) {
        EXPECT_EQ(ControlOf<CCListBox>(p.m_hWnd, CR_ReportParams::kListId)->GetCount(), 1);
        EXPECT_EQ(p.Current(), 0);
        // The untouched width is -1, which differs from the 0 that a typed non-number gives in the
        // next test.
        EXPECT_EQ(Text(p.m_hWnd, CR_ReportParams::kWidthId), "-1");
        EXPECT_EQ(ControlOf<CCComboBox>(p.m_hWnd, CR_ReportParams::kTypeId)->GetCurSel(), 0);
        EXPECT_TRUE(ButtonOn(p.m_hWnd, CR_ReportParams::kValueRadio));
        Command(p.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    ASSERT_EQ(d.Params().size(), 1u);
    const ReportParam& offered = *d.Params()[0];
    EXPECT_TRUE(offered.name.IsEmpty());
    EXPECT_EQ(offered.type, CString("Символьный"));
    EXPECT_EQ(offered.width, -1);
    EXPECT_EQ(offered.page, 0);
    EXPECT_EQ(offered.paramType, kParamSingle);
    // Confirmed without a name it is no parameter: the report gets none
    // (a nameless one would make every run ask for parameters).
    ReportParamArray out;
    // GetParams returns how many parameters it handed over, and that is fewer than Params() holds
    // when a name is empty: here 0 against 1.
    EXPECT_EQ(d.GetParams(out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(ReportParamsDialog, EveryEditIsSavedAtOnceAndTypesEnableTheirKinds)
{
    ReportParamArray params;
    // Starts as a list parameter, so the first type chosen from the table visibly resets the kind
    // to kParamSingle.
    params.push_back(Param("Склад", "Символьный", kParamList));
    PlayedParams d(&owner);
    d.SetParams(params);
    d.step = [](PlayedParams& p) {
        const HWND h = p.m_hWnd;
        EXPECT_TRUE(ButtonOn(h, CR_ReportParams::kListRadio));
        Type(h, CR_ReportParams::kNameId, "Дата1");
        // Read while the dialog is still open and before OK, which is what shows that the edit was
        // stored at once. The list row must take the new name in the same step.
        EXPECT_EQ(p.Params()[0]->name, CString("Дата1"));
        EXPECT_EQ(ControlOf<CCListBox>(h, CR_ReportParams::kListId)->GetItemText(0, 0), CString("Дата1"));
        // Width and page read as decimal integers, 0 for a non-number.
        Type(h, CR_ReportParams::kWidthId, "abc");
        Type(h, CR_ReportParams::kPageId, "3");
        Type(h, CR_ReportParams::kInitialId, "ДАТА()");
        EXPECT_EQ(p.Params()[0]->width, 0);
        EXPECT_EQ(p.Params()[0]->page, 3);
        EXPECT_EQ(p.Params()[0]->initval, CString("ДАТА()"));

        // Each row gives a type's index and the expected enabling of value, list, interval and
        // source. Type 0 allows all four, type 3 only a value and a source, and type 6 nothing.
        const struct {
            int row;
            bool value, list, interval, source;
        } table[] = {
            {0, true, true, true, true},     {1, true, false, true, true}, {2, true, false, true, true},
            {3, true, false, false, true},   {4, true, false, true, true}, {5, true, false, true, true},
            {6, false, false, false, false},
        };
        for (const auto& t : table) {
            ChooseRow(h, CR_ReportParams::kTypeId, t.row);
            // The combo box row is also the index into Types(), so the order of that table and the
            // order of the rows have to agree.
            EXPECT_EQ(p.Params()[0]->type, CString(CR_ReportParams::Types()[static_cast<size_t>(t.row)]));
            EXPECT_EQ(ButtonEnabled(h, CR_ReportParams::kValueRadio), t.value) << t.row;
            EXPECT_EQ(ButtonEnabled(h, CR_ReportParams::kListRadio), t.list) << t.row;
            EXPECT_EQ(ButtonEnabled(h, CR_ReportParams::kIntervalRadio), t.interval) << t.row;
            EXPECT_EQ(ButtonEnabled(h, CR_ReportParams::kSourceId), t.source) << t.row;
            // Choosing a type turns "Значение" on, except for "Метка".
            EXPECT_EQ(ButtonOn(h, CR_ReportParams::kValueRadio), t.row != 6) << t.row;
            EXPECT_FALSE(ButtonOn(h, CR_ReportParams::kListRadio));
            // The kind is kParamSingle for type 6 as well, although its value button is off. The
            // radio buttons alone do not tell the kind.
            EXPECT_EQ(p.Params()[0]->paramType, kParamSingle);
        }
        // "Интервал" of a date.
        ChooseRow(h, CR_ReportParams::kTypeId, 5);
        Click(h, CR_ReportParams::kIntervalRadio);
        EXPECT_EQ(p.Params()[0]->paramType, kParamInterval);
        // The value source comes back into the parameter.
        Command(h, CR_ReportParams::kSourceId);
        EXPECT_EQ(p.Params()[0]->source.type, kSourceQuery);
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.sourceCalls, 1);
    ReportParamArray out;
    // Fatal on purpose, because the lines below index out[0].
    ASSERT_EQ(d.GetParams(out), 1);
    EXPECT_EQ(out[0]->name, CString("Дата1"));
    EXPECT_EQ(out[0]->type, CString("Дата"));
    EXPECT_EQ(out[0]->source.code, CString("SELECT code, name FROM sklad"));
    // The caller's array is its own until it copies back.
    EXPECT_EQ(params[0]->name, CString("Склад"));
}

TEST_F(ReportParamsDialog, MovingAndDeletingKeepListAndArrayTogether)
{
    ReportParamArray params;
    for (const char* name : {"А", "Б", "В"})
        params.push_back(Param(name, "Числовой/Целый"));
    PlayedParams d(&owner);
    d.SetParams(params);
    d.step = [](PlayedParams& p) {
        const HWND h = p.m_hWnd;
        auto* list = ControlOf<CCListBox>(h, CR_ReportParams::kListId);
        Command(h, CR_ReportParams::kUpId);  // the first cannot move up
        EXPECT_EQ(p.Params()[0]->name, CString("А"));
        // The order goes from А Б В to Б А В. The selection moves with the parameter to row 1, so
        // a second press would carry the same one further.
        Command(h, CR_ReportParams::kDownId);
        EXPECT_EQ(p.Params()[1]->name, CString("А"));
        EXPECT_EQ(list->GetItemText(0, 0), CString("Б"));
        EXPECT_EQ(list->GetCurSel(), 1);
        EXPECT_EQ(p.Current(), 1);
        SelectListRow(h, CR_ReportParams::kListId, 2);
        Command(h, CR_ReportParams::kDownId);  // the last cannot move down
        EXPECT_EQ(p.Params()[2]->name, CString("В"));
        EXPECT_EQ(Text(h, CR_ReportParams::kNameId), "В");
        // The current row is 2 at the start. After each deletion another row has to become
        // current, otherwise the second or third press would find nothing to delete and the list
        // would not end empty.
        for (int i = 0; i < 3; ++i)
            Command(h, CR_ReportParams::kDeleteId);
        EXPECT_EQ(list->GetCount(), 0);
        // The value -1 means that no parameter is current, the state in which the edit boxes have
        // nothing to write to.
        EXPECT_EQ(p.Current(), -1);
        // Nothing to edit until a parameter is added: typing there says so
        // and leaves the box empty.
        PresetMessageBoxes boxes;
        Type(h, CR_ReportParams::kNameId, "Новый");
        // Typing must not create a parameter by itself; only the add button does that.
        EXPECT_TRUE(p.Params().empty());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find("\"+\""), std::string::npos) << boxes.shown[0].text;
        EXPECT_EQ(Text(h, CR_ReportParams::kNameId), "");
        // Deleting from the empty list must do nothing, and adding must still work from that state
        // and give one parameter.
        Command(h, CR_ReportParams::kDeleteId);
        Command(h, CR_ReportParams::kAddId);
        EXPECT_EQ(p.Params().size(), 1u);
        Command(h, IDCANCEL);
    };
    ASSERT_EQ(d.DoModal(), IDCANCEL);
    // All moves and deletions were made on the dialog's own copies, so after Cancel the caller
    // still has three parameters in their first order.
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0]->name, CString("А"));
    EXPECT_EQ(params[2]->name, CString("В"));
}

using ParamsSourceDialog = DesignerDialogTest;

TEST_F(ParamsSourceDialog, AListWithoutValuesShowsOneEmptyRowAndSurvivesAQueryDetour)
{
    ParamValueSource source;
    ScriptedSource d(&owner);
    d.SetSource(source);
    d.step = [](ScriptedSource& s) {
        const HWND h = s.m_hWnd;
        // A source left at its defaults opens with no kind of value source chosen, and the value
        // list is disabled until the list button is clicked.
        EXPECT_TRUE(ButtonOn(h, CR_ParametersSource::kNoneRadio));
        EXPECT_FALSE(Enabled(h, CR_ParametersSource::kValuesId));
        Click(h, CR_ParametersSource::kListRadio);
        auto* list = ControlOf<CCListBox>(h, CR_ParametersSource::kValuesId);
        // Switching to the list with nothing stored offers one blank row, so there is something to
        // type into without pressing add.
        EXPECT_EQ(list->GetCount(), 1);
        EXPECT_EQ(s.m_count, 1);
        EXPECT_TRUE(Enabled(h, CR_ParametersSource::kCodeId));
        Type(h, CR_ParametersSource::kCodeId, "01");
        Type(h, CR_ParametersSource::kNameId, "Москва");
        // Column 0 shows the name and column 1 the code, whatever order they were typed in.
        EXPECT_EQ(list->GetItemText(0, 0), CString("Москва"));
        EXPECT_EQ(list->GetItemText(0, 1), CString("01"));
        // The added row becomes the current one, so the next two edits land in row 1 and leave the
        // first row alone.
        Command(h, CR_ParametersSource::kAddId);
        Type(h, CR_ParametersSource::kNameId, "Тула");
        Type(h, CR_ParametersSource::kCodeId, "02");
        // A ';' cannot be stored in a value list: refused, the value stays.
        Type(h, CR_ParametersSource::kCodeId, "02;3");
        ASSERT_EQ(PresetMessageBoxes::shown.size(), 1u);
        EXPECT_NE(PresetMessageBoxes::shown[0].text.find("';'"), std::string::npos);
        // Both the stored value and the box go back to "02", the last text that was accepted.
        // Leaving the refused text in the box would show a code that is not stored.
        EXPECT_EQ(s.m_values[1]->code, CString("02"));
        EXPECT_EQ(Text(h, CR_ParametersSource::kCodeId), "02");
        // To the query and back: the list is as it was.
        Click(h, CR_ParametersSource::kQueryRadio);
        // Only the visible list is emptied in query mode. The values are kept aside, and the
        // return to list mode below fills the two rows again.
        EXPECT_EQ(list->GetCount(), 0);
        EXPECT_TRUE(Enabled(h, CR_ParametersSource::kQueryId));
        EXPECT_FALSE(Enabled(h, CR_ParametersSource::kCodeId));
        Click(h, CR_ParametersSource::kListRadio);
        ASSERT_EQ(list->GetCount(), 2);
        EXPECT_EQ(list->GetItemText(1, 0), CString("Тула"));
        // After the detour the first row is current again, so the box shows "01" although the
        // second row was being edited before it.
        EXPECT_EQ(Text(h, CR_ParametersSource::kCodeId), "01");
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    d.GetSource(source);
    EXPECT_EQ(source.type, kSourceList);
    // A list keeps its data in items, so code stays empty; a query or a dictionary uses code
    // instead.
    EXPECT_TRUE(source.code.IsEmpty());
    ASSERT_EQ(source.items.size(), 2u);
    EXPECT_EQ(source.items[1]->name, CString("Тула"));
    EXPECT_EQ(source.items[1]->code, CString("02"));
}

TEST_F(ParamsSourceDialog, OkWithAnotherTypeDropsTheValues)
{
    DictionaryHost host;
    host.main = owner.m_hWnd;
    ParamValueSource source;
    source.type = kSourceList;
    source.items.push_back(std::make_unique<ReportParamValue>(ReportParamValue{"1", "Один"}));
    source.items.push_back(std::make_unique<ReportParamValue>(ReportParamValue{"2", "Два"}));
    // Each case gives the radio button, the expected type, the expected code and the number of
    // values that may remain.
    const struct {
        int radio;
        int type;
        const char* text;
        size_t values;
    } cases[] = {
        {CR_ParametersSource::kQueryRadio, kSourceQuery, "SELECT 1", 0},
        {CR_ParametersSource::kDictionaryRadio, kSourceDictionary, "sklad", 0},
        {CR_ParametersSource::kNoneRadio, kSourceNone, "", 0},
        {CR_ParametersSource::kListRadio, kSourceList, "", 0},  // every row deleted
    };
    // Every case opens a new dialog on the same two-value source and reads its result into a
    // separate variable, so one case cannot affect the next.
    for (const auto& c : cases) {
        ScriptedSource d(&owner);
        d.SetSource(source);
        d.step = [&c](ScriptedSource& s) {
            const HWND h = s.m_hWnd;
            EXPECT_EQ(ControlOf<CCListBox>(h, CR_ParametersSource::kValuesId)->GetCount(), 2);
            // The list is already the chosen mode here, so this case empties the rows in place of
            // clicking a button.
            if (c.type == kSourceList) {
                Command(h, CR_ParametersSource::kDeleteId);
                Command(h, CR_ParametersSource::kDeleteId);
                Command(h, CR_ParametersSource::kDeleteId);  // nothing left: nothing happens
                EXPECT_EQ(s.m_count, 0);
            } else
                Click(h, c.radio);
            if (c.type == kSourceQuery)
                Type(h, CR_ParametersSource::kQueryId, c.text);
            if (c.type == kSourceDictionary) {
                auto* box = ControlOf<CCComboBox>(h, CR_ParametersSource::kDictionaryId);
                ASSERT_EQ(box->GetCount(), 2);
                // No CBN_SELCHANGE follows, so OK has to read the selected entry from the combo
                // box itself. Row 1 gives the code "sklad".
                box->SetCurSel(1);
            }
            Command(h, IDOK);
        };
        ASSERT_EQ(d.DoModal(), IDOK);
        ParamValueSource out;
        d.GetSource(out);
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.code, CString(c.text));
        EXPECT_EQ(out.items.size(), c.values);
    }
    // A stored dictionary code selects its entry; Cancel keeps the source.
    ParamValueSource dictionary;
    dictionary.type = kSourceDictionary;
    dictionary.code = "nom";
    ScriptedSource d(&owner);
    d.SetSource(dictionary);
    d.step = [](ScriptedSource& s) {
        EXPECT_EQ(ControlOf<CCComboBox>(s.m_hWnd, CR_ParametersSource::kDictionaryId)->GetCurSel(), 0);
        EXPECT_TRUE(Enabled(s.m_hWnd, CR_ParametersSource::kDictionaryId));
        EXPECT_FALSE(Enabled(s.m_hWnd, CR_ParametersSource::kQueryId));
        Click(s.m_hWnd, CR_ParametersSource::kListRadio);
        // The mode was switched to a list just before Cancel. The source given to SetSource must
        // still be the dictionary "nom" afterwards.
        Command(s.m_hWnd, IDCANCEL);
    };
    ASSERT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(dictionary.type, kSourceDictionary);
    EXPECT_EQ(dictionary.code, CString("nom"));
}

}  // namespace
