/*
 * Sets up the --controls form and then reports its state. Preparation runs once the form stands;
 * on the display a repeating 100 ms timer then calls the report, while a --png run only prepares.
 * The click scripts reach a control as a member of THISFORM and the C++ code finds it in the
 * form's control list by the same name, so the form file, the name list and the scripts must
 * agree. Scripts and report meet only in the controls: a click changes them and a later tick
 * prints the difference.
 */
#include "examples/formgrid/controlspage.h"

#include <cstdio>
#include <string>

#include "automation/object.h"
#include "core/value/oleobject.h"
#include "examples/example_main.h"
#include "examples/formgrid/formscripts.h"
#include "forms/controls/commonprogress.h"
#include "forms/controls/scilexerform.h"
#include "forms/metadata.h"
#include "forms/scriptdepo.h"
#include "forms/select/selectbox.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/spinner/spinnerbox.h"
#include "ui/controls/tabctrl/tabctrl.h"
#include "ui/controls/textbox/textbox.h"

namespace {

// Holds every control name that the scripts below use after THISFORM; a script that drives a
// further control needs its name here too.
const char* const kControlNames[] = {"Pages", "Amount", "Count", "Items", "Vendor", "Code", "Progress"};

// The click scripts of the buttons, by button name.
const ButtonScript kControlClicks[] = {
    // Types a value into the text box, sets the spinner, fills the list
    // and names a vendor in the selection box.
    {"Fill", "THISFORM.Amount.value = 1250.5; s = THISFORM.Count; s.minvalue = 0; s.maxvalue = 50; "
             "s.changeandsetvalue(7); l = THISFORM.Items; l.clear(); l.additem('Яблоки'); l.additem('Груши'); "
             "l.additem('Сливы'); l.additem('Вишня'); l.search('Гр'); THISFORM.Vendor.text = 'ООО Ромашка'"},
    // Moves the current row of the list down and removes the last one.
    {"Move", "l = THISFORM.Items; l.moveitemdown(-1, 1); l.deleteitem(l.listcount - 1)"},
    // The code page: the editor's text with its lexer, the progress bar.
    {"ShowCode", "p = THISFORM.Pages; p.activepage = 2; c = THISFORM.Code; c.lexer = 56; "
                 "c.setmssqlkeywords(); c.text = 'SELECT code, name' + CHR(10) + 'FROM goods'; c.currentposition = 0; "
                 "b = THISFORM.Progress; b.base = 200; b.value = 150"},
    {"ShowInput", "THISFORM.Pages.activepage = 1"},
};

// Null for a null form, a form without controls or an unknown name, so callers test one pointer.
CGWnd* WindowOf(CForm* form, const char* name)
{
    CFormControl* entry = form && form->GetControls() ? form->GetControls()->FindByName(name) : nullptr;
    return entry ? entry->GetWindow() : nullptr;
}

// Also null when the window is of another class, since dynamic_cast passes null through and
// rejects a mismatch.
template <class T>
T* ControlOf(CForm* form, const char* name)
{
    return dynamic_cast<T*>(WindowOf(form, name));
}

}  // namespace

void PrepareControlsPage(CForm* form)
{
    if (!form || !form->GetControls())
        return;
    PutControlObjects(form, kControlNames);
    AttachButtonScripts(form, kControlClicks, true);
    if (CGWnd* amount = WindowOf(form, "Amount"); amount && amount->GetSafeHwnd()) {
        POINT pt{20, 12};
        ClientToScreen(amount->GetSafeHwnd(), &pt);
        PrintText("Поле Amount: %d %d\n", static_cast<int>(pt.x), static_cast<int>(pt.y));
    }
    if (auto* items = ControlOf<CCListBox>(form, "Items"); items && items->GetSafeHwnd()) {
        // Where the list's first row starts and how high its rows are.
        POINT pt{0, 3 + items->GetRowOffset()};
        ClientToScreen(items->GetSafeHwnd(), &pt);
        PrintText("Строки Items: %d %d %d\n", static_cast<int>(pt.x), static_cast<int>(pt.y), items->GetRowHeight());
    }
    PrintText("Элементы готовы\n");
    // Output to a pipe is held in a buffer, so without the flush a reader would get the positions
    // late.
    std::fflush(stdout);
}

void ReportControlsPage(CForm* form)
{
    // Starts empty while a snapshot always has its labels, so the first complete one is printed.
    static std::string shown;
    auto* pages = ControlOf<CTabCtrl>(form, "Pages");
    auto* amount = ControlOf<CCTextBox>(form, "Amount");
    auto* count = ControlOf<CSpinnerBox>(form, "Count");
    auto* items = ControlOf<CCListBox>(form, "Items");
    auto* vendor = ControlOf<CSelectBox>(form, "Vendor");
    auto* code = ControlOf<CSciLexerCtrl>(form, "Code");
    auto* progress = ControlOf<CCommonProgress>(form, "Progress");
    // One missing control silences the whole report and leaves the remembered text as it was.
    if (!pages || !amount || !count || !items || !vendor || !code || !progress)
        return;
    const CTabRecord* page = pages->GetTab(pages->GetCurSel());
    std::string rows;
    for (int i = 0; i < items->GetCount(); ++i)
        rows += std::string(i ? "," : "") + items->GetItemText(i, 0).GetText();
    CString text;
    code->GetText(&text);
    std::string editor = text.GetText();
    // Keeps the editor's text on one output line: the query of ShowCode becomes "SELECT code,
    // name|FROM goods".
    for (char& c : editor)
        if (c == '\n')
            c = '|';
    const std::string now = "Страница: " + std::to_string(page ? page->id : -1) +
                            "\nСумма: " + amount->GetText().GetText() + "\nКол-во: " + count->GetText().GetText() +
                            "\nСписок: " + rows + " / " + std::to_string(items->GetCurSel()) +
                            "\nПоставщик: " + vendor->Text() + "\nКод: " + editor +
                            "\nПрогресс: " + std::to_string(progress->GetPercent()) + "\n";
    // Compares the snapshot as a whole, so one changed value prints all the lines again.
    if (now == shown)
        return;
    shown = now;
    PrintText("%s", now.c_str());
    std::fflush(stdout);
}
