// The grid's column filter window.
#include "forms/grid/gridfilterwnd.h"

#include <cstdlib>
#include <cstring>

#include "core/base/object.h"
#include "core/value/fieldtype.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/winuser.h"
#include "ui/controls/button/button.h"
#include "ui/controls/button/checkglyphs.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/textbox/textbox.h"

namespace {

// Numbers given to the child controls. kRemove and kFromRecord also appear in the message map,
// whereas the And and Or buttons have no handler and are read when the condition is built.
constexpr UINT kList1 = 42001;
constexpr UINT kList2 = 42002;
constexpr UINT kBox1 = 43001;
constexpr UINT kBox2 = 43002;
constexpr UINT kAnd = 41001;
constexpr UINT kOr = 41002;
constexpr UINT kRemove = 44000;
constexpr UINT kFromRecord = 45000;

// A comparison offered in the lists. The code is what goes into the filter's conditionFrom and
// conditionTo, the text is what the user sees.
struct Condition {
    int32_t code;
    const char* text;
};
// Codes 1 to 3 look inside a text and are offered for text columns alone. Codes must stay single
// digits, because AddConditionRow turns each into one character.
constexpr Condition kConditions[] = {
    {1, "Содержит"},   {2, "Начинается с"}, {3, "Заканчивается на"},     {4, "Равно"},
    {5, "Меньше чем"}, {6, "Больше чем"},   {7, "Меньше или равно чем"}, {8, "Больше или равно чем"},
};

bool IsTextType(int32_t type)
{
    return type == FIELD_CHAR || type == FIELD_TEXT;
}

}  // namespace

// Only stores what it is given; the window and its controls are made later by Build.
CGridFilter::CGridFilter(CGridCtrl* grid, int32_t valueType, int32_t subrow, int32_t headerRow, int32_t columnId,
                         CGImageList* images, COLORREF back, const CEvalValue& current)
    : CGridPopupWindow(grid, back, images),
      m_valueType(valueType),
      m_subrow(subrow),
      m_headerRow(headerRow),
      m_columnId(columnId),
      m_current(current)
{}

// Defined here, where the control classes are complete, as the smart pointers need that to delete
// them.
CGridFilter::~CGridFilter() = default;

// Creates and shows the window, or returns null. The caller does not get ownership: the pointer is
// good only while the window lives.
CGridFilter* CGridFilter::Open(CGridCtrl* grid, int32_t valueType, int32_t subrow, int32_t headerRow, int32_t columnId,
                               const DataCursorFilter* existing, int x, int y, CGImageList* images, COLORREF back,
                               const CEvalValue& current)
{
    if (!grid || !IsLiveObject(grid) || !grid->GetSafeHwnd())
        return nullptr;
    auto* window = new CGridFilter(grid, valueType, subrow, headerRow, columnId, images, back, current);
    if (!window->Build(x, y, existing)) {
        // After a failed Build the object is deleted here only if it still exists and has no
        // window handle.
        if (IsLiveObject(window) && !window->m_hWnd)
            delete window;
        return nullptr;
    }
    // Showing the window can run other code that closes it, so the pointer is tested before it is
    // handed out.
    return IsLiveObject(window) ? window : nullptr;
}

// Builds one condition, a list of comparisons and a value box, for row 1 or 2. The controls are
// made in local pointers and moved into the members at the end.
void CGridFilter::AddConditionRow(int row)
{
    auto list = std::make_unique<CCComboBox>();
    list->CreateBox(this, 0, row == 1 ? kList1 : kList2);
    if (CCListBox* items = list->GetList()) {
        // The first column holds the visible text and the second the code, which SelectedCode and
        // SelectCode read back.
        items->SetColumnCount(2);
        items->SetColumnWidth(0, 250);
        for (const Condition& c : kConditions) {
            if (c.code <= 3 && !IsTextType(m_valueType))
                continue;
            char code[4];
            code[0] = static_cast<char>('0' + c.code);
            code[1] = 0;
            items->AddItem(c.text, 0);
            // AddItem puts in the text, and the code is then set on the last item.
            items->SetItemText(code, items->GetCount() - 1, 1);
        }
    }
    // The first entry is code 1 for a text column and code 4 for the others, where codes 1 to 3
    // were left out.
    list->SetCurSel(0);
    auto box = std::make_unique<CCTextBox>();
    box->CreateBox(this, 0, row == 1 ? kBox1 : kBox2);
    box->SetInputMask("K");
    box->SetTipText("Укажите требуемое значение.");
    box->EnableToolTips(TRUE);
    SetInitialValue(box.get());
    // The rows leave room for the radio buttons: row 1 covers 5 to 29, the buttons 31 to 55, and
    // row 2 starts at 57.
    const int top = row == 1 ? 5 : 57;
    list->MoveWindowClamped(5, top, 193, 24, FALSE);
    box->MoveWindowClamped(202, top, 193, 24, FALSE);
    if (row == 1) {
        m_list1 = std::move(list);
        m_box1 = std::move(box);
    } else {
        m_list2 = std::move(list);
        m_box2 = std::move(box);
    }
}

// Gives the box an empty or zero value of the column's type, which also sets how the box formats
// its input.
void CGridFilter::SetInitialValue(CCTextBox* box) const
{
    switch (m_valueType) {
    case FIELD_INT:
    case 8:
    case 9: box->SetIntegerValue(0, false); break;
    case FIELD_FLOAT:
    case FIELD_DOUBLE:
        box->SetFormat(kTextBoxNumber, 16, 2, -1);
        box->SetNumberValue(0, false);
        break;
    case FIELD_DATETIME:
    case FIELD_DATETIME2: box->SetDateValue(CDateTime(), true, false); break;
    case FIELD_LOGICAL:
        // This format must be set here, as TakeCurrentValue sets only the value for logical
        // columns.
        box->SetFormat(kTextBoxLogical, -1, -1, -1);
        box->SetIntegerValue(0, false);
        break;
    default: box->SetText("", false); break;
    }
}

// Creates the controls and then loads either the existing filter or the current value. The result
// is false only when the popup itself could not be created.
bool CGridFilter::Build(int x, int y, const DataCursorFilter* existing)
{
    if (!CreatePopup(x, y, kWidth, kHeight))
        return false;
    AddConditionRow(1);
    const auto radio = [this](std::unique_ptr<CCButton>* slot, UINT id, const char* caption, const char* tip, int x0,
                              int w) {
        *slot = std::make_unique<CCButton>();
        (*slot)->CreateButton(this, id);
        // The built-in radio glyphs: without a picture the chosen operation
        // would not show.
        (*slot)->InitRadioButton(caption, tip, 1, kGlyphRadioEmpty, kGlyphRadioMarked, -1);
        (*slot)->MoveWindowClamped(x0, 31, w, 24, FALSE);
    };
    radio(&m_and, kAnd, "И", "Использовать логическую операцию И.", 35, 60);
    radio(&m_or, kOr, "ИЛИ", "Использовать логическую операцию ИЛИ.", 105, 70);
    m_and->SetChecked(1);
    AddConditionRow(2);
    // The second condition is optional. Its extra entry has the code "000", which reads back as 0,
    // and is selected at first, so a new filter starts with one condition.
    if (CCListBox* items = m_list2->GetList()) {
        items->AddItem("не указано", 0);
        items->SetItemText("000", items->GetCount() - 1, 1);
        m_list2->SetCurSel(items->GetCount() - 1);
    }
    const auto picture = [this](std::unique_ptr<CCButton>* slot, UINT id, int normal, const char* tip, int x0) {
        *slot = std::make_unique<CCButton>();
        (*slot)->CreateButton(this, id);
        (*slot)->InitToolButton(normal, normal, m_strip >= 0 ? m_strip : CCButton::kDefaultStrip, tip);
        (*slot)->MoveWindowClamped(x0, 85, 28, 24, FALSE);
    };
    picture(&m_remove, kRemove, 2, "Удалить фильтр.", 5);
    picture(&m_fromRecord, kFromRecord, 34, "Установить значение из текущей записи.", 34);
    picture(&m_set, IDOK, 0, "Установить фильтр.", 335);
    picture(&m_close, IDCANCEL, 4, "Закрыть окно", 367);
    // The lists must be complete by now, the extra entry included, or a stored second code of 0
    // would not be found.
    if (existing) {
        m_and->SetChecked(existing->andor == 1 ? 1 : 0);
        m_or->SetChecked(existing->andor == 2 ? 1 : 0);
        SelectCode(m_list1.get(), existing->conditionFrom);
        SelectCode(m_list2.get(), existing->conditionTo);
        m_box1->SetText(existing->valueFrom.GetText(), false);
        m_box2->SetText(existing->valueTo.GetText(), false);
    } else {
        // A new condition starts from the current row's value, selected so
        // that typing replaces it.
        TakeCurrentValue();
    }
    ShowAndFocus(m_box1.get());
    // Showing the window may have closed it, so the object is tested before its members.
    if (IsLiveObject(this) && m_box1 && m_box1->GetSafeHwnd())
        m_box1->SelectAll(true);
    return true;
}

int32_t CGridFilter::SelectedCode(const CCComboBox* list)
{
    // No list or no selection gives 0, the same code as the second list's extra entry.
    const int index = list ? list->GetCurSel() : -1;
    return index < 0 ? 0 : std::atoi(list->GetItemText(index, 1).GetText());
}

void CGridFilter::SelectCode(CCComboBox* list, int32_t code)
{
    // A code that is not in the list selects the first entry, for example code 2 when the column
    // is not text.
    int found = 0;
    for (int i = 0; i < list->GetCount(); ++i)
        if (std::atoi(list->GetItemText(i, 1).GetText()) == code) {
            found = i;
            break;
        }
    list->SetCurSel(found);
}

DataCursorFilter CGridFilter::BuildCondition() const
{
    DataCursorFilter filter;
    filter.conditionFrom = SelectedCode(m_list1.get());
    filter.conditionTo = SelectedCode(m_list2.get());
    // 1 stands for And, 2 for Or, and 0 for neither button checked. Build reads the same numbers
    // back from an existing filter.
    filter.andor = m_and->IsChecked() ? 1 : (m_or->IsChecked() ? 2 : 0);
    filter.valueFrom = m_box1->GetText();
    filter.valueTo = m_box2->GetText();
    return filter;
}

void CGridFilter::SetFilter()
{
    if (CGridCtrl* grid = Grid()) {
        // The condition is built from the controls first, because setting the filter may run code
        // that destroys this window.
        const DataCursorFilter filter = BuildCondition();
        grid->SetColumnFilter(&filter, m_columnId, m_subrow, m_headerRow, true);
    }
    // The window closes even when the grid is gone, unless it has been destroyed already.
    if (IsLiveObject(this))
        Close();
}

void CGridFilter::RemoveFilters()
{
    if (CGridCtrl* grid = Grid())
        grid->ClearFilter(true);
    if (IsLiveObject(this))
        Close();
}

// Fills the first box with the value the window was opened with, selected so that typing replaces
// it. Build, the button and Ctrl+Up all come here, and the second box is left alone even if it has
// the focus.
void CGridFilter::TakeCurrentValue()
{
    CCTextBox* box = m_box1.get();
    switch (m_valueType) {
    case FIELD_INT:
    case 8:
    case 9: box->SetIntegerValue(m_current.GetInt(), true); break;
    case FIELD_FLOAT:
    case FIELD_DOUBLE:
        box->SetFormat(kTextBoxNumber, 16, 2, -1);
        box->SetNumberValue(m_current.GetDouble(), true);
        break;
    case FIELD_DATETIME:
    case FIELD_DATETIME2: box->SetDateValue(m_current.GetDate(), true, true); break;
    case FIELD_LOGICAL: box->SetIntegerValue(m_current.IsTrue() ? 1 : 0, true); break;
    case FIELD_CHAR:
    case FIELD_TEXT:
    case FIELD_BINARY: {
        // These types go in as formatted text. Binary columns are included here although
        // IsTextType does not count them as text.
        CString text;
        m_current.Format(text, 8);
        box->SetText(text.GetText(), true);
        break;
    }
    default: break;
    }
}

// Button clicks reach the same methods as the keys handled in PreTranslateMessage.
CG_BEGIN_MESSAGE_MAP(CGridFilter, CGridPopupWindow)
CG_ON_COMMAND(IDOK, SetFilter)
CG_ON_COMMAND(IDCANCEL, Close)
CG_ON_COMMAND(kRemove, RemoveFilters)
CG_ON_COMMAND(kFromRecord, TakeCurrentValue)
CG_END_MESSAGE_MAP()

bool CGridFilter::InBox(HWND window) const
{
    // A null handle matches nothing, even while a box has no window yet.
    return window && ((m_box1 && window == m_box1->m_hWnd) || (m_box2 && window == m_box2->m_hWnd));
}

bool CGridFilter::InList(HWND window) const
{
    for (const CCComboBox* list : {m_list1.get(), m_list2.get()}) {
        if (!list)
            continue;
        // A combo box and its drop-down list are two windows, and the focus can be in either, so
        // both handles are compared.
        if (window == list->m_hWnd)
            return true;
        const CCListBox* items = list->GetList();
        if (items && window == items->m_hWnd)
            return true;
    }
    return false;
}

// Handles the keys before the controls see them. Returning TRUE swallows the key, while a break
// passes it on to the base class and so to the control.
BOOL CGridFilter::PreTranslateMessage(MSG* msg)
{
    if (!msg || msg->message != WM_KEYDOWN)
        return CGridPopupWindow::PreTranslateMessage(msg);
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const HWND focus = msg->hwnd;
    switch (msg->wParam) {
    case VK_TAB: MoveFocus((GetKeyState(VK_SHIFT) & 0x8000) != 0); return TRUE;
    case VK_RETURN:
        // Enter sets the filter from a value box, and Ctrl+Enter does so from anywhere. Elsewhere
        // plain Enter goes to the next control.
        if (ctrl || InBox(focus))
            SetFilter();
        else
            MoveFocus(false);
        // SetFilter may have destroyed this window, so nothing of the object is used after it.
        return TRUE;
    case VK_ESCAPE: Close(); return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
        // In a value box the plain arrows must keep moving the caret. With Ctrl they change the
        // focus from there too.
        if (!ctrl && InBox(focus))
            break;
        MoveFocus(msg->wParam == VK_LEFT);
        return TRUE;
    case VK_UP:
        if (ctrl) {
            // Ctrl+Up loads the current value, and the key then still goes to the base class.
            TakeCurrentValue();
            break;
        }
        // In a list the up and down keys choose an entry, so they are left to it.
        if (InList(focus))
            break;
        MoveFocus(true);
        return TRUE;
    case VK_DOWN:
        if (InList(focus))
            break;
        MoveFocus(false);
        return TRUE;
    default: break;
    }
    return CGridPopupWindow::PreTranslateMessage(msg);
}
