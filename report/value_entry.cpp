// Value entry in a computed report: the entered text goes into the selected
// cells by their value types; interactive cells update their variables or
// expressions and the interactive calculations run again.
#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "core/text/conversions.h"
#include "core/text/datetime.h"
#include "platform/kernel/msgbox.h"
#include "report/cell_flags.h"
#include "report/reportview.h"

namespace {
constexpr const char* kEntryTitle = "Ввод значения";

int32_t ValueType(const CBTreeNode* node)
{
    // The skip flag is masked out so that a flagged node still compares equal to its plain type; a
    // missing node gives 0.
    return node ? (node->type & ~CBTreeNode::kSkipFlag) : 0;
}

// A number as the user may type it: blanks around, '.' or ',' before the
// fraction, an exponent.
bool IsNumberEntry(const char* text)
{
    CString number(text ? text : "");
    // Works on a local copy: "1,5" is tested as "1.5" while the caller's text keeps its comma.
    number.ReplaceChar(',', '.');
    return number.IsNumber();
}

// Both flags are needed. For such a cell the entry edits its expression, not its value, so it is
// exempt from the number check.
bool IsComputedInteractive(const CCell& cell)
{
    return (cell.m_flags & CellFlag::kInteractive) && (cell.m_flags & CellFlag::kDependent);
}
}  // namespace

CString CBlankovarView::EnteredValueDefault() const
{
    // Several selected cells have no single value to offer, so the entry starts empty.
    if (GetSelectionCount() != 1)
        return CString();
    const CellId id = GetSelected(0);
    const CCell* cell = IsValidCell(id) ? GetCell(id) : nullptr;
    if (!cell)
        return CString();
    if (IsComputedInteractive(*cell))
        return Report().m_interactive.GetItemText(id);
    char* text = FormatTypedValue(GetCellValueNode(id), nullptr, nullptr, nullptr);
    CString out(text ? text : "");
    // The formatted buffer is given back only after out has been built from it.
    MemRealloc(text, 0, false);
    return out;
}

// Works in two passes: the first only checks, the second writes. One numeric cell that refuses the
// text therefore stops the whole entry before an undo step is made or a cell is changed.
bool CBlankovarView::ApplyEnteredValue(const char* entered, CString* message)
{
    const char* text = entered ? entered : "";
    // A numeric cell takes numbers only; a computed interactive cell takes a
    // new expression whatever its value's type.
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        const CellId id = GetSelected(i);
        const CCell* cell = IsValidCell(id) ? GetCell(id) : nullptr;
        if (!cell || IsComputedInteractive(*cell))
            continue;
        const int32_t type = ValueType(GetCellValueNode(id));
        if ((type == CBTreeNode::kInt || type == CBTreeNode::kDouble) && !IsNumberEntry(text)) {
            if (message)
                *message = CString("Значение \"") + text + "\" не является числом: числовая ячейка его не примет.";
            return false;
        }
    }
    // Taken before the first write, so the undo step holds the old values.
    if (GetSelectionCount() > 0)
        PushUndo();
    // Stays false until the calculations have run. The refusal above returns earlier, so no return
    // can leave the flag cleared.
    Report().m_drawing = false;
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        const CellId id = GetSelected(i);
        const CCell* cell = IsValidCell(id) ? GetCell(id) : nullptr;
        if (!cell)
            continue;
        switch (ValueType(GetCellValueNode(id))) {
        case CBTreeNode::kInt: SetCellIntValue(id, TextToInt(text), false); break;
        case CBTreeNode::kDouble: {
            // The check accepted a comma, so it is replaced here as well: "2,5" is stored as 2.5.
            CString number(text);
            number.ReplaceChar(',', '.');
            SetCellDoubleValue(id, StrToDouble(number), false);
            break;
        }
        case CBTreeNode::kDateTime: {
            CDateTime date;
            ParseDateTime(&date, text, -1);
            SetCellDateTimeValue(id, date, false);
            break;
        }
        default: SetCellText(id, text, false); break;
        }
        InvalidateCell(id);
        // This must follow the switch above: for an input cell AssignCellValue builds its
        // assignment from the value the cell holds now. For a computed cell the typed text becomes
        // the new expression, which RunAll then evaluates.
        if (cell->m_flags & CellFlag::kInteractive) {
            if (cell->m_flags & CellFlag::kDependent)
                Report().m_interactive.SetItemText(id, text);
            else
                Report().m_interactive.AssignCellValue(id);
        }
    }
    // A run can change cells outside the selection, so the whole client area is redrawn. When
    // nothing ran, the cells invalidated in the loop are enough.
    if (Report().m_interactive.RunAll())
        InvalidateClientRect(nullptr, false);
    Report().m_drawing = true;
    SetModified(true);
    return true;
}

void CBlankovarView::OnEnterValue()
{
    if (!IsReady() || GetSelectionCount() == 0)
        return;
    ReportViewDialogs& dialogs = Dialogs();
    CString text = EnteredValueDefault();
    // Cleared first, so a text found after a failed call comes from this call. An empty one means
    // the user just cancelled, and nothing is shown.
    dialogs.m_unavailable.Empty();
    if (!dialogs.EnterExpression(this, text)) {
        if (!dialogs.m_unavailable.IsEmpty())
            ShowEditMessage(dialogs.m_unavailable, kEntryTitle);
        return;
    }
    CString message;
    if (!ApplyEnteredValue(text, &message))
        ShowEditMessage(message, kEntryTitle);
}

void CBlankovarView::ShowEditMessage(const char* text, const char* title)
{
    if (!Doc().m_noPrompts)
        MessageBoxA(GetSafeHwnd(), text, title, MB_OK | MB_ICONEXCLAMATION);
}

ReportViewDialogs& CBlankovarView::Dialogs()
{
    return m_dialogs ? *m_dialogs : BuiltInReportViewDialogs();
}

// Interactive items are found by cell id, so when the move gives the cell a new id they have to
// follow it, or later lookups by that id would miss them.
CellId CBlankovarDocument::MoveCellToPage(CellId id, int32_t page)
{
    const CellId moved = CLVDocument::MoveCellToPage(id, page);
    if (moved != id)
        m_interactive.RenumberCell(id, moved);
    return moved;
}
