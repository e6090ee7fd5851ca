// The computed report view's commands: the message map, which commands are
// enabled, the clipboard and undo commands, palette colours, insertion
// tools, scrolling by key and the print entry points.
#include <algorithm>

#include "core/odbc/database.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/scrollinfo.h"
#include "report/cell_flags.h"
#include "report/reportview.h"
#include "report/view_commands.h"
#include "ui/framework/app.h"
#include "ui/framework/commdlg.h"
#include "ui/framework/frame.h"
#include "ui/framework/preview.h"

// Whether a command is enabled is worked out in two separate places: the update handlers mapped
// here, and IsCommandEnabledNow, reached through message 1137. A changed rule has to be made in
// both if both ways of asking are to agree.
CG_BEGIN_MESSAGE_MAP(CBlankovarView, CCListView)
CG_ON_COMMAND(57607, OnPrintAllCommand)
CG_ON_COMMAND(57613, OnPrintSelectionCommand)
CG_ON_COMMAND(57608, OnPrintDirectCommand)
CG_ON_COMMAND(57609, OnPrintPreview)
CG_ON_COMMAND(57614, OnPreviewSelection)
CG_ON_MESSAGE(kMsgPreviewSetup, OnPreviewSetup)
CG_ON_COMMAND(40061, OnEnterValue)
CG_ON_COMMAND(57634, OnCopy)
CG_ON_COMMAND(57647, OnCopyStyle)
CG_ON_COMMAND(57635, OnCut)
CG_ON_COMMAND(57637, OnPaste)
CG_ON_COMMAND(40063, OnDelete)
CG_ON_COMMAND(57636, OnFind)
CG_ON_COMMAND(40200, OnFind)
CG_ON_COMMAND(40076, OnReportSettings)
CG_ON_COMMAND(40207, OnHideRelatedCells)
CG_ON_COMMAND(40205, OnShowDependentCells)
CG_ON_COMMAND(40206, OnShowInfluencingCells)
CG_ON_COMMAND(57643, OnUndoCommand)
CG_ON_COMMAND(57644, OnRedoCommand)
CG_ON_COMMAND(40062, OnCellFormat)
CG_ON_COMMAND(57642, OnSelectAllCommand)
CG_ON_MESSAGE(1147, SetZoomAndNotify)
CG_ON_MESSAGE(kMsgAnimationStep, OnAnimationStep)
CG_ON_COMMAND_RANGE(40099, 40198, OnLinkCommand)
CG_ON_MESSAGE(kMsgProgressBegin, OnProgressBegin)
CG_ON_MESSAGE(kMsgProgressStep, OnProgressStep)
CG_ON_MESSAGE(kMsgProgressEnd, OnProgressEnd)
CG_ON_MESSAGE(kMsgWaitText, SetWaitText)
CG_ON_MESSAGE(kMsgWaitStep, OnWaitStep)
CG_ON_MESSAGE(kMsgWaitEnd, OnWaitEnd)
CG_ON_UPDATE_COMMAND_UI_RANGE(40023, 40027, OnUpdateAlign)
CG_ON_UPDATE_COMMAND_UI_RANGE(40031, 40039, OnUpdateAlign)
CG_ON_UPDATE_COMMAND_UI_RANGE(40045, 40060, OnUpdateSelection)
CG_ON_UPDATE_COMMAND_UI(40062, OnUpdateSelection)
CG_ON_UPDATE_COMMAND_UI(57634, OnUpdateSelection)
CG_ON_UPDATE_COMMAND_UI(57647, OnUpdateCopyStyle)
CG_ON_UPDATE_COMMAND_UI(57635, OnUpdateEditSelection)
CG_ON_UPDATE_COMMAND_UI(40063, OnUpdateEditSelection)
CG_ON_UPDATE_COMMAND_UI(40061, OnUpdateEditSelection)
CG_ON_UPDATE_COMMAND_UI(57637, OnUpdatePaste)
CG_ON_UPDATE_COMMAND_UI(40200, OnUpdateFindReplace)
CG_ON_UPDATE_COMMAND_UI_RANGE(40042, 40043, OnUpdateMultiSelection)
CG_ON_UPDATE_COMMAND_UI(40044, OnUpdateEqualSize)
CG_ON_COMMAND_EX_RANGE(40023, 40027, OnAlignCommand)
CG_ON_COMMAND_EX_RANGE(40031, 40044, OnAlignCommand)
CG_ON_COMMAND_EX_RANGE(40045, 40060, OnColorCommand)
CG_ON_COMMAND_EX(40077, OnColorCommand)
CG_ON_COMMAND(40078, OnChooseColor)
CG_ON_COMMAND_RANGE(40066, 40072, OnToolCommand)
CG_ON_COMMAND_RANGE(40092, 40092, OnToolCommand)
CG_ON_COMMAND(40080, OnDataFormats)
CG_ON_MESSAGE(1137, IsCommandEnabled)
CG_ON_MESSAGE(1148, OnQueryIsReportView)
CG_ON_MESSAGE(kMsgDrawFrozenColumns, DrawFrozenColumns)
CG_ON_MESSAGE(kMsgDrawFrozenRows, DrawFrozenRows)
CG_ON_MESSAGE(kMsgFreezeColumns, FreezeColumns)
CG_ON_MESSAGE(kMsgFreezeRows, FreezeRows)
CG_ON_MESSAGE(kMsgSetFrameCaption, OnSetFrameCaption)
CG_END_MESSAGE_MAP()

namespace {

// Both ends count, so InRange(40027, 40023, 40027) is true.
bool InRange(UINT id, UINT first, UINT last)
{
    return id >= first && id <= last;
}

}  // namespace

// The view's own flag and the layout lock are set together here, so that they do not drift apart.
void CBlankovarView::SetReadOnly(bool on)
{
    m_readOnly = on;
    SetLockedLayout(on);
}

// ---- enabling ----

bool CBlankovarView::IsCommandEnabledNow(UINT id) const
{
    // The selection count and the read-only state are read once and shared by the tests below. The
    // first test that matches the id gives the answer.
    const int32_t selected = GetSelectionCount();
    const bool editable = !IsReadOnly();
    if (InRange(id, 40023, 40027) || id == 40031)
        return selected > 1;
    if (InRange(id, 40042, 40044))
        return HasMultiSelection() && editable;
    // One selected cell is enough, and read-only does not matter: copying with 57634 stays
    // available in a report that cannot be edited.
    if (InRange(id, 40045, 40060) || id == 40064 || id == 40065 || id == 40077 || id == 40078 || id == 40085 ||
        id == 40087 || id == 57634)
        return selected > 0;
    if (id == 40063 || id == 57635)
        return selected > 0 && editable;
    if (id == 40205 || id == 40206) {
        // While cells are being moved or resized, or a rubber band is drawn, or a move is pending,
        // both relation commands are refused whatever is selected.
        const LVDragState& drag = DragState();
        if (drag.moving || drag.movePending || drag.resizing || drag.rubberBand)
            return false;
        // One fitting cell is enough. Cells that cannot be fetched or lack kInteractive are passed
        // over, and an empty selection skips the loop and ends in false.
        for (int32_t i = 0; i < selected; ++i) {
            const CCell* cell = GetCell(GetSelected(i));
            if (!cell || !(cell->m_flags & CellFlag::kInteractive))
                continue;
            const bool computed = (cell->m_flags & CellFlag::kDependent) != 0;
            // 40206 needs a cell with kDependent, 40205 one without it. With a single interactive
            // cell selected that has kDependent, computed is true: for 40206 the comparison is
            // true == true and the command is enabled, for 40205 it is true == false and the loop
            // runs out.
            if (computed == (id == 40206))
                return true;
        }
        return false;
    }
    // Hiding is on offer while either kind of relation is shown, because OnHideRelatedCells clears
    // both at once.
    if (id == 40207)
        return m_showDependent || m_showInfluencing;
    // These ids depend neither on the selection nor on the read-only state.
    if (InRange(id, 40066, 40073) || InRange(id, 40092, 40094) || id == 40097 || id == 40199 ||
        InRange(id, 40210, 40212) || id == 57603 || id == 57607 || id == 57609 || id == 57613 || id == 57614 ||
        id == 57645)
        return true;
    if (id == 57637) {
        auto* self = const_cast<CBlankovarView*>(this);
        // The order of the && chain matters: m_cellFormat is handed to the clipboard only after
        // registration has succeeded.
        return self->RegisterCellClipboardFormat() && editable && IsClipboardFormatAvailable(m_cellFormat);
    }
    if (id == 57643) {
        const LVUndoStack& undo = const_cast<CBlankovarView*>(this)->UndoStack();
        // The top is an index into the stack, and below 0 there is nothing left to undo. With
        // three entries, tops 0 to 2 allow undo.
        return undo.GetTop() >= 0 && undo.GetTop() < undo.GetCount();
    }
    if (id == 57644) {
        const LVUndoStack& undo = const_cast<CBlankovarView*>(this)->UndoStack();
        // Redo needs an entry above the top. With three entries, top 2 gives 2 < 2 and no redo,
        // while top -1, with everything undone, still allows it.
        return undo.GetTop() < undo.GetCount() - 1;
    }
    if (id == 57647)
        return selected == 1;
    // An id that no test above lists is reported as disabled, so a new command stays unavailable
    // to callers of message 1137 until it is added here.
    return false;
}

LRESULT CBlankovarView::IsCommandEnabled(WPARAM id, LPARAM)
{
    return IsCommandEnabledNow(static_cast<UINT>(id)) ? 1 : 0;
}

void CBlankovarView::OnUpdateAlign(CGCmdUI* state)
{
    // Two selected cells are not enough by themselves; the document must have a selection list as
    // well.
    state->Enable(GetSelectionCount() >= 2 && Doc().HasSelectionList());
}

void CBlankovarView::OnUpdateSelection(CGCmdUI* state)
{
    state->Enable(GetSelectionCount() > 0);
}

void CBlankovarView::OnUpdateCopyStyle(CGCmdUI* state)
{
    state->Enable(GetSelectionCount() == 1);
}

void CBlankovarView::OnUpdateEditSelection(CGCmdUI* state)
{
    state->Enable(GetSelectionCount() > 0 && !IsReadOnly());
}

void CBlankovarView::OnUpdatePaste(CGCmdUI* state)
{
    state->Enable(!IsReadOnly() && RegisterCellClipboardFormat() && IsClipboardFormatAvailable(m_cellFormat));
}

void CBlankovarView::OnUpdateFindReplace(CGCmdUI* state)
{
    state->Enable(FALSE);
}

void CBlankovarView::OnUpdateMultiSelection(CGCmdUI* state)
{
    state->Enable(HasMultiSelection());
}

void CBlankovarView::OnUpdateEqualSize(CGCmdUI* state)
{
    state->Enable(GetSelectionCount() >= 2 || Doc().HasSelectionList());
}

// ---- the clipboard, deletion and undo ----

void CBlankovarView::OnCopy()
{
    if (IsReady())
        CopyToClipboard();
}

void CBlankovarView::OnCopyStyle()
{
    if (!IsReady())
        return;
    CopyStyle();
    if (GetSafeHwnd())
        ::SetFocus(GetSafeHwnd());
}

void CBlankovarView::OnCut()
{
    if (!IsReady())
        return;
    // The copy has to come first, since the deletion takes away the cells it reads. This function
    // pushes no undo entry itself: OnDelete does, and a second push here would add another entry
    // for the same cut.
    OnCopy();
    OnDelete();
}

void CBlankovarView::OnPaste()
{
    if (!IsReady())
        return;
    // The undo entry is pushed before the cells change, so that it can hold the state to go back
    // to. OnDelete keeps the same order.
    PushUndo();
    Paste();
}

void CBlankovarView::OnDelete()
{
    if (!IsReady())
        return;
    PushUndo();
    DeleteSelection();
}

void CBlankovarView::OnUndoCommand()
{
    if (IsReady())
        Undo();
}

void CBlankovarView::OnRedoCommand()
{
    if (IsReady())
        Redo();
}

void CBlankovarView::OnSelectAllCommand()
{
    if (IsReady())
        SelectAllCmd();
}

void CBlankovarView::OnHideRelatedCells()
{
    if (!IsReady())
        return;
    m_dependentGroups.Clear();
    m_influencingGroups.Clear();
    // The flags must fall together with the groups: IsCommandEnabledNow looks only at the flags to
    // decide whether 40207 is enabled.
    m_showDependent = m_showInfluencing = false;
    InvalidateClientRect(nullptr, false);
    UpdateView();
}

// ---- zoom ----

LRESULT CBlankovarView::SetZoomAndNotify(WPARAM zoom, LPARAM)
{
    // The main window is told the value SetZoom returns, which may differ from the one asked for.
    // Zero means there is nothing to pass on.
    const int32_t inForce = SetZoom(static_cast<int32_t>(zoom));
    if (inForce != 0)
        if (CGWnd* main = GetMainWindow(); main && main->m_hWnd && main != this)
            SendMessageA(main->m_hWnd, 1147, static_cast<WPARAM>(inForce), 0);
    return 1;
}

// ---- layout, colours and insertion tools ----

bool CBlankovarView::OnAlignCommand(UINT id)
{
    // Returning true while the view is not ready reports the command as handled, though nothing
    // was done.
    if (!IsReady())
        return true;
    return RunLayoutCommand(*this, id);
}

bool CBlankovarView::OnColorCommand(UINT id)
{
    if (!IsReady())
        return HasColorPaletteBar();
    return ApplyPaletteColor(*this, PaletteColor(id));
}

COLORREF CBlankovarView::AskColor()
{
    CGColorDialog dialog(0, CC_FULLOPEN, this);
    // A cancelled dialog yields kNoPaletteColor, which callers must test for before using the
    // result as a colour, as OnChooseColor does.
    if (dialog.DoModal() != IDOK)
        return kNoPaletteColor;
    return dialog.GetColor();
}

void CBlankovarView::OnChooseColor()
{
    if (!IsReady())
        return;
    const COLORREF colour = AskColor();
    if (colour != kNoPaletteColor)
        ApplyPaletteColor(*this, colour);
}

namespace {
// The insertion tool buttons, in the tool bar's order.
constexpr UINT kToolButtons[] = {40066, 40092, 40067, 40068, 40069, 40070, 40071};
constexpr UINT kSelectionTool = 40066;
// This button is not in kToolButtons, so choosing another tool leaves it pressed.
constexpr UINT kKeepToolButton = 40073;
}  // namespace

void CBlankovarView::OnToolCommand(UINT id)
{
    // The mode is cleared first and set again only if the chosen button turns out to be pressed.
    // If 40068 is pressed, m_tool becomes 40068; if it is up, or the selection tool was chosen, no
    // tool stays active.
    m_toolActive = false;
    m_tool = 0;
    for (UINT button : kToolButtons)
        if (button != id)
            SetToolButtonPressed(FindToolButton(button), false);
    HWND chosen = FindToolButton(id);
    if (chosen && id != kSelectionTool && IsToolButtonPressed(chosen)) {
        m_toolActive = true;
        m_tool = static_cast<int32_t>(id);
    }
}

void CBlankovarView::ResetToolMode()
{
    // While the keep button is down, the current tool survives the reset and can be used again.
    if (IsToolButtonPressed(FindToolButton(kKeepToolButton)))
        return;
    // m_tool still holds the id of the button to release, so this must run before it is set to 0.
    SetToolButtonPressed(FindToolButton(static_cast<UINT>(m_tool)), false);
    m_toolActive = false;
    m_tool = 0;
    SetToolButtonPressed(FindToolButton(kSelectionTool), true);
}

// ---- scrolling by key ----

void CBlankovarView::PostScroll(bool vertical, int32_t kind)
{
    if (!IsReady())
        return;
    // The structure starts zeroed, so a view without a window works with position 0 and maximum 0.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (GetSafeHwnd())
        GetScrollInfo(vertical ? SB_VERT : SB_HORZ, &info, SIF_ALL);
    // Line up is the default, and any kind without a case of its own keeps it together with the
    // current position.
    UINT code = SB_LINEUP;
    int position = info.nPos;
    switch (kind) {
    case 1:
    case 4: code = SB_LINEDOWN; break;
    case 5: code = SB_PAGEDOWN; break;
    case 6: code = SB_PAGEUP; break;
    case 7:
        code = SB_TOP;
        position = 0;
        break;
    case 8:
        code = SB_BOTTOM;
        // The jump to the end carries the range's maximum: with nMax 500, kind 8 gives SB_BOTTOM
        // and 500.
        position = info.nMax;
        break;
    default: break;
    }
    // With a window, the scroll is only queued and takes place when the message is handled, after
    // this function has returned.
    if (GetSafeHwnd())
        PostMessageA(GetSafeHwnd(), vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position), 0);
    else
        HandleScroll(!vertical, code, position);  // a view without a window scrolls at once
}

// ---- printing ----

void CBlankovarView::OnFilePrint()
{
    if (!IsReady())
        return;
    // The result is kept because it picks the print path below: with stored settings the call goes
    // straight to CGView and bypasses CCListView's own handling.
    const bool stored = TakeStoredPrintSettings(*this, Report().m_database);
    SavePageSettings();
    // m_printingNow is true only for the length of the print call, so an early return added in
    // between would have to reset it.
    m_printingNow = true;
    if (stored)
        CGView::OnFilePrint();
    else
        CCListView::OnFilePrint();
    m_printingNow = false;
}

void CBlankovarView::OnFilePrintDirect()
{
    const bool stored = TakeStoredPrintSettings(*this, Report().m_database);
    SavePageSettings();
    m_printingNow = true;
    if (stored) {
        // With stored settings the document's print choices are reset to the whole report, so a
        // selection or page range left from an earlier print does not limit this one.
        Doc().m_printSelection = 0;
        Doc().m_pageRange = 0;
        Doc().m_printAll = 1;
        Doc().m_scaledPrinting = 0;
        CGView::OnFilePrintDirect();
    } else {
        CCListView::OnFilePrintDirect();
    }
    m_printingNow = false;
}

void CBlankovarView::OnFilePrintSetup()
{
    if (!IsReady())
        return;
    // The result is not needed here, since setup goes through CCListView in either case.
    TakeStoredPrintSettings(*this, Report().m_database);
    SavePageSettings();
    CCListView::OnFilePrintSetup();
}

void CBlankovarView::OnPrintAllCommand()
{
    if (IsReady())
        PrintAll();
}

void CBlankovarView::OnPrintSelectionCommand()
{
    if (IsReady())
        PrintSelection();
}

void CBlankovarView::OnPrintDirectCommand()
{
    OnFilePrintDirect();
}

void CBlankovarView::OnPrintPreview()
{
    if (IsReady())
        OpenReportPreview(*this, false, "Предварительный просмотр отчета");
}

void CBlankovarView::OnPreviewSelection()
{
    if (IsReady())
        OpenReportPreview(*this, true, "Предварительный просмотр выделенного фрагмента");
}

LRESULT CBlankovarView::OnPreviewSetup(WPARAM, LPARAM)
{
    if (!IsReady())
        return 0;
    // The choices are set before setup opens, so it starts from the whole report. Unlike
    // OnFilePrintDirect, this leaves m_scaledPrinting as it was.
    Doc().m_printSelection = 0;
    Doc().m_pageRange = 0;
    Doc().m_printAll = 1;
    // The flag marks this setup run as made for the preview and must be dropped afterwards, or a
    // later ordinary setup would look the same.
    m_printSetupForPreview = true;
    OnFilePrintSetup();
    m_printSetupForPreview = false;
    return 1;
}
