// The grid's in-place editor.
#include "forms/grid/inplaceedit.h"

#include <algorithm>

#include "core/base/object.h"
#include "core/value/evalvalue.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/muldiv.h"
#include "platform/window/commctrl.h"
#include "platform/window/stdctrls.h"
#include "platform/window/winuser.h"
#include "ui/framework/app.h"
#include "ui/framework/fontinfo.h"

namespace {

// One flag for every editor: while an edit is being ended, a nested end
// of any editor is ignored.
bool g_endingEdit = false;

bool CtrlHeld()
{
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// The characters that start an edit without being typed: none (1),
// Backspace, Tab, Enter, Space and the navigation keys 33-40.
bool IsSilentInitial(int32_t ch)
{
    return ch == 1 || ch == 8 || ch == 9 || ch == 13 || (ch >= 32 && ch <= 40);
}

}  // namespace

CInPlaceEdit::CInPlaceEdit(const GridEditParams& params) : m_params(params) {}

CInPlaceEdit::~CInPlaceEdit() = default;

bool CInPlaceEdit::IsEnding()
{
    return g_endingEdit;
}

CGWnd* CInPlaceEdit::SelectionWindow() const
{
    return m_selection && IsLiveObject(m_selection) ? m_selection : nullptr;
}

CInPlaceEdit* CInPlaceEdit::Open(const GridEditParams& params)
{
    CGWnd* owner = params.owner;
    if (!owner || !owner->GetSafeHwnd())
        return nullptr;
    auto* editor = new CInPlaceEdit(params);
    editor->m_getParamsMessage = RegisterWindowMessageA(kGridMessageGetEditParams);
    editor->m_maskSelectOnFocus = true;
    const DWORD style = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | params.style;
    if (!editor->CreateBox(owner, style, params.controlId)) {
        delete editor;
        return nullptr;
    }
    const RECT& r = params.screenRect;
    editor->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    if (params.hasFont) {
        // The style keeps heights at 120 dots per inch.
        const LOGFONTA& f = params.font;
        const int points = std::max(1, MulDiv(f.lfHeight < 0 ? -f.lfHeight : f.lfHeight, 72, 120));
        editor->m_textFont.Set(f.lfFaceName, points, f.lfWeight > 699, f.lfItalic != 0, f.lfUnderline != 0, false,
                               f.lfCharSet);
        editor->OnFontChanged();
    }
    editor->ShowValue();
    // The text stands where the column shows it.
    if (params.alignment >= 0)
        editor->SetAlignment(params.alignment);
    editor->m_startText = editor->GetText();
    editor->SetModified(false);
    const COLORREF colours[4] = {params.backColor, params.textColor, params.selBackColor, params.selTextColor};
    const int roles[4] = {1, 2, 7, 8};
    for (int i = 0; i < 4; ++i)
        if (colours[i] != static_cast<COLORREF>(-1))
            editor->m_colors.SetColor(roles[i], static_cast<CGColorValue>(colours[i]));
    ShowWindow(editor->m_hWnd, SW_SHOW);
    UpdateWindow(editor->m_hWnd);
    if (IsLiveObject(editor) && editor->m_hWnd)
        ::SetFocus(editor->m_hWnd);
    // The key that started the edit replaces the text. It is typed now, not
    // posted: keys typed after it may already wait in the queue (for the
    // grid, which hands them on), and a posted one would land behind them.
    const int32_t initial = params.initialChar;
    if (IsLiveObject(editor) && editor->m_hWnd && !IsSilentInitial(initial)) {
        const UINT message = initial >= 128 ? WM_IME_CHAR : WM_CHAR;
        SendMessageA(editor->m_hWnd, message, static_cast<WPARAM>(initial & 0xFF), 0);
    }
    return IsLiveObject(editor) ? editor : nullptr;
}

void CInPlaceEdit::ShowValue()
{
    const CEvalValue& value = m_params.value;
    switch (value.GetType()) {
    case kEvalShort:
    case kEvalLong:
    case kEvalChar: SetIntegerValue(value.GetInt(), false); break;
    case kEvalFloat:
    case kEvalDouble:
        SetFormat(kTextBoxNumber, -1, m_params.precision, -1);
        SetNumberValue(value.GetDouble(), false);
        break;
    case kEvalDate: SetDateValue(value.GetDate(), true, false); break;
    case kEvalLogical: {
        CString text;
        value.Format(text, 8, 0, true);
        SetText(text.GetText(), false);
        break;
    }
    default: {
        CString text;
        if (!value.IsEmpty())
            value.Format(text, 8);
        SetText(text.GetText(), false);
        break;
    }
    }
}

void CInPlaceEdit::FocusGrid()
{
    CGWnd* grid = m_params.owner;
    if (grid && IsLiveObject(grid) && grid->GetSafeHwnd())
        ::SetFocus(grid->m_hWnd);
    else
        EndEdit();
}

void CInPlaceEdit::Leave(int32_t key, bool choose)
{
    // Text the column's value type cannot hold is said and stays to be
    // corrected.
    if (CString refusal; RefusesTypedText(&refusal)) {
        ShowRefusal(refusal);
        return;
    }
    m_lastKey = key;
    if (choose && IsSelectionSourceKind(m_params.sourceKind)) {
        OpenSelection();
        return;
    }
    FocusGrid();
}

void CInPlaceEdit::OnChar(WPARAM wParam, LPARAM lParam)
{
    const int32_t ch = static_cast<int32_t>(wParam);
    if (ch == '\r' || ch == '\t') {
        Leave(ch, true);
        return;
    }
    if (ch == 27) {
        SetText(m_startText.GetText(), true);
        m_lastKey = 27;
        FocusGrid();
        return;
    }
    if (ch == ' ' && CtrlHeld()) {
        m_lastKey = 32;
        OpenSelection();
        return;
    }
    // The other control characters are the editor's own: BackSpace did its
    // work on key-down, and Ctrl chords (Ctrl+A, C, V, X, Z) in the text
    // box. Handed on, they would reach the grid as typing.
    if (ch < 32)
        return;
    CCTextBox::OnChar(wParam, lParam);
    if (!IsLiveObject(this) || !m_hWnd)
        return;
    WidenToText();
    SearchSelection();
}

LRESULT CInPlaceEdit::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    const bool ctrl = CtrlHeld();
    switch (wParam) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: Leave(static_cast<int32_t>(wParam), true); return 0;
    case VK_TAB:
        // Its character ends the edit, and the grid then moves on once;
        // handed on to the grid as well, the key moved it a second time.
        return 0;
    case VK_LEFT:
    case VK_RIGHT:
        if (ctrl) {
            Leave(static_cast<int32_t>(wParam), true);
            return 0;
        }
        break;
    default: break;
    }
    const LRESULT result = CCTextBox::OnKeyDown(wParam, lParam);
    if (IsLiveObject(this) && m_hWnd)
        SearchSelection();
    return result;
}

void CInPlaceEdit::WidenToText()
{
    CGWnd* grid = m_params.owner;
    if (!grid || !IsLiveObject(grid) || !grid->GetSafeHwnd())
        return;
    LOGFONTA font = m_textFont.m_logFont;
    const std::string text = Text() + "  ";
    const SIZE size = MeasureTextWithFont(&font, nullptr, text.c_str());
    RECT mine{};
    GetWindowRect(m_hWnd, &mine);
    POINT origin{mine.left, mine.top};
    ScreenToClient(grid->m_hWnd, &origin);
    const int width = mine.right - mine.left;
    const int wanted = size.cx + 2 * m_marginX + 2;
    if (wanted <= width)
        return;
    RECT client{};
    ::GetClientRect(grid->m_hWnd, &client);
    const int widest = std::max(width, static_cast<int>(client.right) - origin.x);
    const int newWidth = std::min(wanted, widest);
    if (newWidth > width)
        MoveWindow(origin.x, origin.y, newWidth, mine.bottom - mine.top, TRUE);
}

void CInPlaceEdit::SearchSelection()
{
    CGWnd* window = SelectionWindow();
    const GridSelectionWindowHooks& hooks = GetGridSelectionWindowHooks();
    if (window && hooks.search)
        hooks.search(window, GetText().GetText());
}

bool CInPlaceEdit::OpenSelection()
{
    if (SelectionWindow())
        return true;
    const bool changed = IsModified() || GetText() != m_startText;
    GridEditParams params;
    params.owner = this;
    params.dataSource = m_params.dataSource;
    params.formMetadata = m_params.formMetadata;
    params.evaluator = m_params.evaluator;
    params.row = m_params.row;
    params.subrow = m_params.subrow;
    params.columnId = m_params.columnId;
    // Below the editor, with the cell's width.
    RECT mine{};
    GetWindowRect(m_hWnd, &mine);
    const int height = mine.bottom - mine.top;
    POINT topLeft{m_params.screenRect.left, m_params.screenRect.top};
    POINT bottomRight{m_params.screenRect.right, m_params.screenRect.bottom};
    if (m_params.owner && IsLiveObject(m_params.owner) && m_params.owner->GetSafeHwnd()) {
        ClientToScreen(m_params.owner->m_hWnd, &topLeft);
        ClientToScreen(m_params.owner->m_hWnd, &bottomRight);
    }
    params.screenRect = RECT{topLeft.x, topLeft.y + height, bottomRight.x, bottomRight.y + height};
    params.controlId = kGridEditControlId;
    params.hasFont = true;
    params.font = m_textFont.m_logFont;
    params.sourceKind = m_params.sourceKind;
    if (changed)
        params.initialText = GetText();
    else
        params.initialCode = m_params.initialCode;
    params.sourceText = m_params.sourceText;
    params.viewDescription = m_params.viewDescription;
    params.resultExpression = m_params.resultExpression;
    params.branchList = m_params.branchList;
    params.resultMessage = m_params.resultMessage;
    params.imageList = m_params.imageList;
    params.textColor = m_colors.GetColor(2);
    params.backColor = m_colors.GetColor(1);
    params.selBackColor = m_colors.GetColor(7);
    params.selTextColor = m_colors.GetColor(8);
    params.ownerKeys = changed ? 2 : 1;
    params.mode = m_params.mode;
    params.showTitle = m_params.showTitle;
    params.title = m_params.title;
    params.showButtons = m_params.showButtons;
    if (SendToOwner(m_getParamsMessage, 0, reinterpret_cast<LPARAM>(&params)) == -1)
        return false;
    if (!IsLiveObject(this))
        return false;
    const GridSelectionWindowHooks& hooks = GetGridSelectionWindowHooks();
    if (!hooks.open)
        return false;
    CGWnd* window = hooks.open(params);
    if (!IsLiveObject(this))
        return false;
    m_selection = window && IsLiveObject(window) ? window : nullptr;
    return m_selection != nullptr;
}

LRESULT CInPlaceEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != 0 && message == m_params.resultMessage) {
        // The selection window chose (or cancelled): the grid applies it,
        // and the end of the edit reports nothing of its own.
        m_valueSet = true;
        CGWnd* grid = m_params.owner;
        if (grid && IsLiveObject(grid) && grid->GetSafeHwnd())
            SendMessageA(grid->m_hWnd, message, wParam, lParam);
        else
            ::SetFocus(nullptr);
        return 0;
    }
    if (message == WM_IME_CHAR) {
        // A character of the system code page above 127.
        OnChar(wParam, lParam);
        return 0;
    }
    return CCTextBox::WindowProc(message, wParam, lParam);
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg)
{
    // Alt+character never reaches the editor.
    if (msg && msg->message == WM_SYSCHAR)
        return TRUE;
    return CCTextBox::PreTranslateMessage(msg);
}

UINT CInPlaceEdit::OnGetDlgCode(LPARAM)
{
    return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB;
}

bool CInPlaceEdit::FocusIsOurs(HWND window) const
{
    if (!window)
        return false;
    if (window == m_hWnd || (m_hWnd && ::IsChild(m_hWnd, window)))
        return true;
    CGWnd* selection = SelectionWindow();
    return selection && selection->m_hWnd && (window == selection->m_hWnd || ::IsChild(selection->m_hWnd, window));
}

void CInPlaceEdit::OnKillFocus(HWND next)
{
    CCTextBox::OnKillFocus(next);
    if (!IsLiveObject(this) || FocusIsOurs(next) || IsShowingRefusal())
        return;
    // Left by the mouse with text the value type cannot hold: the cell
    // keeps its value and the person is told why.
    CString refusal;
    if (!RefusesTypedText(&refusal)) {
        EndEdit();
        return;
    }
    SetText(m_startText.GetText(), false);
    SetModified(false);
    CGWnd* grid = m_params.owner;
    EndEdit();
    if (grid && IsLiveObject(grid))
        ShowMessageBox(refusal.GetText(), "Ошибка ввода", MB_OK | MB_ICONEXCLAMATION, grid);
}

BOOL CInPlaceEdit::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && static_cast<int>(header->code) == NM_KILLFOCUS && !FocusIsOurs(GetFocus()) && !IsShowingRefusal()) {
        EndEdit();
        if (result)
            *result = 1;
        return TRUE;
    }
    return CCTextBox::OnNotify(wParam, lParam, result);
}

void CInPlaceEdit::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    if (CGWnd* window = SelectionWindow(); window && window->m_hWnd)
        PostMessageA(window->m_hWnd, WM_MOUSEWHEEL, wParam, lParam);
}

int32_t CInPlaceEdit::EndEdit()
{
    if (g_endingEdit || m_ended)
        return 0;
    g_endingEdit = true;
    m_ended = true;
    auto* grid = dynamic_cast<CGridCtrl*>(m_params.owner);
    const bool gridAlive = grid && IsLiveObject(grid);
    // The cell may have been refilled meanwhile: only the grid's own cell
    // at the edited place is told.
    if (gridAlive) {
        CGridCell* cell = grid->GetCell(m_params.row, m_params.subrow, m_params.columnId, false, false);
        if (cell && cell == m_params.cell && cell->m_editor == this)
            cell->DetachEditor();
    }
    LRESULT result = 0;
    if (!m_valueSet && m_params.owner && IsLiveObject(m_params.owner) && m_params.owner->GetSafeHwnd()) {
        GridEditNotification notify;
        notify.hdr.hwndFrom = m_hWnd;
        notify.hdr.idFrom = m_params.controlId;
        notify.hdr.code = kGridEditEndCode;
        notify.row = m_params.row;
        notify.subrow = m_params.subrow;
        notify.columnId = m_params.columnId;
        notify.key = m_lastKey;
        notify.text = GetText();
        notify.changed = IsModified() || notify.text != m_startText;
        result = SendMessageA(m_params.owner->m_hWnd, WM_NOTIFY, m_params.controlId, reinterpret_cast<LPARAM>(&notify));
    }
    // The window closes through the message loop, outside this object's
    // own message handling.
    if (IsLiveObject(this) && m_hWnd && IsWindow(m_hWnd)) {
        ShowWindow(m_hWnd, SW_HIDE);
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    }
    g_endingEdit = false;
    return static_cast<int32_t>(result) == 0 ? 1 : static_cast<int32_t>(result);
}

void CInPlaceEdit::PostNcDestroy()
{
    delete this;
}
