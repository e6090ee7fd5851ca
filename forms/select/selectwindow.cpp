// The selection window: construction, the list view and its fill, accept,
// cancel and close, focus loss, keys, moving and sizing with the mouse,
// the sizes kept in the registry, and painting.
#include "forms/select/selectwindow.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "core/text/charclass.h"
#include "core/value/evalvalue.h"
#include "datasource/datasource.h"
#include "forms/controls/listfill.h"
#include "forms/formresources.h"
#include "forms/libraryres.h"
#include "forms/metadata.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/registry.h"
#include "platform/window/commctrl.h"
#include "platform/window/winmsg.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "ui/framework/app.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/dc.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/wndclass.h"

namespace {

// No caption and no sizing border, so outer size and client size are the same and Open can pass
// m_cx and m_cy straight to OnSize. Moving and sizing are done by the mouse handlers through
// ZoneAt. WS_CLIPCHILDREN keeps OnDraw's background fill off the view and the buttons.
constexpr DWORD kSelectWindowStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// Turns a null text into an empty one, so that the strings and fill functions fed from the
// parameters get a valid pointer.
const char* Safe(const char* text)
{
    return text ? text : "";
}

bool StartsWithEquals(const CString& text)
{
    return text.GetText()[0] == '=';
}

// Height in pixels of one digit in the given font, or in the device context's default font when
// the font is null. 13 stands in when measuring gives nothing, so callers can multiply the result
// without a zero size.
int TextHeight(HWND wnd, HFONT font)
{
    HDC dc = GetDC(wnd);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(dc, "9", 1, &size);
    // The font goes back before ReleaseDC, so the caller's font does not stay selected in a
    // released context.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return size.cy > 0 ? size.cy : 13;
}

// Gives an open registry key that the caller must close, or null when the current thread's
// application is not a CGWinApp.
HKEY AppKey()
{
    auto* app = dynamic_cast<CGWinApp*>(GetCurrentThreadApp());
    return app ? app->GetAppRegistryKey() : nullptr;
}

// Writes *value only when it returns true. A missing entry, another type than REG_DWORD or data
// longer than four bytes all give false and leave *value as it was.
bool ReadPixels(const char* name, int* value)
{
    HKEY key = AppKey();
    if (!key)
        return false;
    DWORD data = 0, type = 0, size = sizeof data;
    const bool ok =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == 0 && type == REG_DWORD;
    RegCloseKey(key);
    if (ok)
        *value = static_cast<int>(data);
    return ok;
}

void WritePixels(const char* name, int value)
{
    HKEY key = AppKey();
    if (!key)
        return;
    // Clamped before the cast, because -1 would otherwise be stored as 4294967295.
    const DWORD data = static_cast<DWORD>(std::max(value, 0));
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
}

// Case-insensitive prefix through the code page's case table.
bool BeginsWithNoCase(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its terminator. An empty prefix matches every text,
    // so FillList checks that there is an initial text before it calls this.
    for (; *prefix; ++text, ++prefix)
        if (!*text ||
            ToUpperChar(static_cast<unsigned char>(*text)) != ToUpperChar(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

std::string UpperText(const char* text)
{
    std::string out(text ? text : "");
    // The cast keeps letters above 127 from reaching the case table as negative numbers.
    for (char& c : out)
        c = ToUpperChar(static_cast<unsigned char>(c));
    return out;
}

}  // namespace

namespace {

// A view's notification to its window: 2 chosen, 3 cancelled.
void NotifySelectWindow(HWND view, int code)
{
    // SendMessage returns only after the window has handled the choice, and by then the view may
    // be destroyed. Callers return without touching the view again.
    if (HWND parent = view ? ::GetParent(view) : nullptr)
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(kSelectViewId, code), reinterpret_cast<LPARAM>(view));
}

// A view that lost the focus to a window outside the selection window
// tells the window, which then accepts.
void ReportFocusLoss(HWND view, HWND next)
{
    HWND parent = view ? ::GetParent(view) : nullptr;
    // A null next counts as outside. A move to the window itself or to one of its children, such
    // as the Accept button, is not reported.
    if (!parent || (next && (next == parent || ::IsChild(parent, next))))
        return;
    NMHDR header{view, kSelectViewId, static_cast<UINT>(NM_KILLFOCUS)};
    ::SendMessageA(parent, WM_NOTIFY, kSelectViewId, reinterpret_cast<LPARAM>(&header));
}

bool CtrlHeld()
{
    // The high bit of GetKeyState is the pressed state, as of the message being handled.
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// The keys every view answers itself, so that they work where no message
// loop pre-translates them for the window: Esc cancels; Enter (and Space
// where `spaceChooses`) chooses unless the view marks; Ctrl+Enter accepts
// a multiple choice as the Accept button does.
bool ViewKey(HWND view, WPARAM key, bool markMode, bool spaceChooses)
{
    if (key == VK_ESCAPE) {
        NotifySelectWindow(view, kSelectViewCancelled);
        return true;
    }
    // Tested before plain Enter, because a marking view lets plain Enter fall through to its own
    // handling. Without marking, Ctrl+Enter does the same as Enter.
    if (key == VK_RETURN && CtrlHeld()) {
        if (!markMode)
            NotifySelectWindow(view, kSelectViewChosen);
        else if (HWND parent = ::GetParent(view))
            ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
    }
    if ((key == VK_RETURN || (key == VK_SPACE && spaceChooses)) && !markMode) {
        NotifySelectWindow(view, kSelectViewChosen);
        return true;
    }
    return false;
}

}  // namespace

// ---- the list view ---------------------------------------------------------

void CSFQListBox::NotifyOwner(int code)
{
    NotifySelectWindow(m_hWnd, code);
}

LRESULT CSFQListBox::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    // Only Esc and Ctrl+Enter go to ViewKey here. Enter and Space mean something else in this
    // list, so they are handled below.
    if (wParam == VK_ESCAPE || (wParam == VK_RETURN && CtrlHeld())) {
        ViewKey(m_hWnd, wParam, m_markMode, false);
        return 0;
    }
    // In a marking list Enter and Space toggle the check of the current row. With no current row
    // nothing changes, but the key is still consumed.
    if ((wParam == VK_RETURN || wParam == VK_SPACE) && m_markMode) {
        if (GetCurSel() >= 0)
            SetCheck(GetCurSel(), !GetCheck(GetCurSel()));
        return 0;
    }
    // Without marking Enter chooses, while Space goes on to the base list.
    if (wParam == VK_RETURN) {
        NotifyOwner(kSelectViewChosen);
        return 0;
    }
    return CCListBox::OnKeyDown(wParam, lParam);
}

void CSFQListBox::OnLButtonDblClk(UINT flags, int x, int y)
{
    CCListBox::OnLButtonDblClk(flags, x, y);
    // The base handler may run code that deletes this list, so its life is tested before a member
    // is read. In a marking list a double click does not choose.
    if (IsLiveObject(this) && m_hWnd && !m_markMode)
        NotifyOwner(kSelectViewChosen);
}

void CSFQListBox::OnKillFocus(HWND next)
{
    CCListBox::OnKillFocus(next);
    if (IsLiveObject(this))
        ReportFocusLoss(m_hWnd, next);
}

// ---- the tree view ---------------------------------------------------------

LRESULT CSFQTreeCtrl::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    // Here Space chooses as well as Enter. In a marking tree ViewKey returns false for both, and
    // the base tree handles them.
    if (ViewKey(m_hWnd, wParam, m_markMode, true))
        return 0;
    return CTreeCtrl::OnKeyDown(wParam, lParam);
}

void CSFQTreeCtrl::OnLButtonDblClk(UINT flags, int x, int y)
{
    CTreeNode* node = nullptr;
    // The hit is worked out before the base handler runs, since that handler may change the tree
    // and leave the node pointer stale. Only a node without children chooses; a double click on a
    // parent node is left to the base tree.
    const bool leaf = HitTest(POINT{x, y}, &node) == kTreeHitRow && node && node->GetChildCount() == 0;
    CTreeCtrl::OnLButtonDblClk(flags, x, y);
    if (leaf && !m_markMode && IsLiveObject(this) && m_hWnd)
        NotifySelectWindow(m_hWnd, kSelectViewChosen);
}

void CSFQTreeCtrl::OnKillFocus(HWND next)
{
    CTreeCtrl::OnKillFocus(next);
    if (IsLiveObject(this))
        ReportFocusLoss(m_hWnd, next);
}

// ---- the text view -----------------------------------------------------------

LRESULT CSFQEditCtrl::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    // Enter alone is a new line.
    if ((wParam == VK_ESCAPE || (wParam == VK_RETURN && CtrlHeld())) && ViewKey(m_hWnd, wParam, false, false))
        return 0;
    return CEdit::OnKeyDown(wParam, lParam);
}

void CSFQEditCtrl::OnKillFocus(HWND next)
{
    CEdit::OnKillFocus(next);
    if (IsLiveObject(this))
        ReportFocusLoss(m_hWnd, next);
}

// ---- the grid view ---------------------------------------------------------

// ---- the window --------------------------------------------------------------

CSelectFromQuery::CSelectFromQuery(const SelectFromQueryParams& params)
    : m_params(params),
      m_initialCode(Safe(params.initialCode)),
      m_initialText(Safe(params.initialText)),
      m_sourceText(Safe(params.sourceText)),
      m_viewDescription(Safe(params.viewDescription)),
      m_resultExpression(Safe(params.resultExpression)),
      m_branchList(Safe(params.branchList)),
      m_title(Safe(params.title))
{
    // The rectangle gives position and size. A width or height below 10, also from an inverted
    // rectangle, becomes 10: left 200 and right 150 give -50, so 10.
    m_x = params.screenRect.left;
    m_y = params.screenRect.top;
    m_cx = std::max<int>(params.screenRect.right - params.screenRect.left, 10);
    m_cy = std::max<int>(params.screenRect.bottom - params.screenRect.top, 10);
    // The texts above outlive the caller's record.
    m_params.initialCode = m_params.initialText = m_params.sourceText = nullptr;
    // An empty branch list falls back to the data source's own branch.
    if (m_branchList.IsEmpty() && params.dataSource)
        m_branchList = params.dataSource->GetBranchCode();
    // Mode 1 has neither title nor buttons, whatever the caller asked for. As the views take their
    // marking from showButtons, it also rules out multiple choice.
    if (params.mode == 1) {
        m_params.showTitle = false;
        m_params.showButtons = false;
    }
}

CSelectFromQuery::~CSelectFromQuery()
{
    // Children go before the window. Each Win32 window is destroyed while its C++ object still
    // exists to receive the closing messages.
    if (m_view && m_view->GetSafeHwnd())
        m_view->DestroyWindow();
    m_view.reset();
    for (auto* button : {&m_acceptButton, &m_cancelButton}) {
        if (*button && (*button)->GetSafeHwnd())
            (*button)->DestroyWindow();
        button->reset();
    }
    // When the deletion comes from PostNcDestroy the handle is already null, so the window is not
    // destroyed twice.
    if (m_hWnd)
        DestroyWindow();
}

// The first part of the registry value names, such as ISFQList.Height, so that each view type
// keeps its own size. Null tells the callers that there is no size to read or store.
const char* CSelectFromQuery::RegistryPrefix(int32_t viewType)
{
    switch (viewType) {
    case kSelectViewEdit: return "ISFQEdit";
    case kSelectViewList: return "ISFQList";
    case kSelectViewTree: return "ISFQTree";
    case kSelectViewGrid: return "ISFQGrid";
    default: return nullptr;
    }
}

void CSelectFromQuery::EvaluateTexts()
{
    CEvaluate* evaluator = m_params.evaluator;
    // Bit 0x80 makes all three texts expressions. Without it only a text that begins with '=' is
    // one, and if there is none the evaluator's variables stay untouched.
    const bool all = (m_params.sourceKind & 0x80) != 0;
    if (!evaluator || !(all || StartsWithEquals(m_sourceText) || StartsWithEquals(m_viewDescription) ||
                        StartsWithEquals(m_resultExpression)))
        return;
    const CEvalValue text(m_initialText);
    const CEvalValue code(m_initialCode);
    // Each value goes in under a Russian and an English name, so expressions can use either.
    evaluator->SetVariable("_ЗНАЧЕНИЕПОЛЯ", &text);
    evaluator->SetVariable("_FIELDVALUE", &text);
    evaluator->SetVariable("_ЗНАЧЕНИЕПОЛЯ_КОД", &code);
    evaluator->SetVariable("_FIELDVALUE_CODE", &code);
    for (CString* t : {&m_sourceText, &m_viewDescription, &m_resultExpression}) {
        // A leading '=' is removed before evaluation, also when bit 0x80 is set: "=Name()" is
        // evaluated as "Name()". A text without '=' is evaluated whole under bit 0x80 and is left
        // alone otherwise. Empty texts stay empty.
        if (StartsWithEquals(*t))
            *t = evaluator->EvaluateString(t->GetText() + 1);
        else if (all && !t->IsEmpty())
            *t = evaluator->EvaluateString(t->GetText());
    }
}

bool CSelectFromQuery::Open()
{
    // Must come before the views are built, because they read the evaluated source text and view
    // description. False from Open is not always a failure: the fill may already have accepted or
    // cancelled.
    EvaluateTexts();
    if (!CreateEx(0, "", kSelectWindowStyle, m_x, m_y, m_cx, m_cy, m_params.owner, 0, nullptr, CG_WNDCLASS_BUTTON)) {
        m_failure = "The selection window could not be created.";
        return false;
    }
    if (m_params.font)
        ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_params.font), FALSE);
    // A quarter more than the text: a text height of 13 gives a title of 16. This is set before
    // CreateButtons, which uses it to work out the room for the buttons.
    if (m_params.showTitle)
        m_titleHeight = TextHeight(m_hWnd, nullptr) * 5 / 4;
    if (m_params.showButtons && !CreateButtons())
        return false;
    // Clears the flags 0x80 (texts are expressions) and 0x10 (show as tree), leaving the kind of
    // source: 0x91 becomes 1.
    const uint32_t k = m_params.sourceKind & ~0x90u;
    bool show = false;
    // The tree flag wins over the view that the source kind would get. Without it the kind must
    // match exactly, so a mixture such as 3 has no view.
    if ((m_params.sourceKind & 0x10) && k != 0) {
        show = BuildTreeView();
    } else if (k == 1 || k == 2) {
        show = BuildListView();
    } else if (k == 4) {
        show = BuildGridView();
    } else if (k == 8) {
        show = BuildEditView();
    } else {
        m_failure = "No view for this source kind.";
    }
    // The callbacks and the owner's handling of the result may have deleted this object, so its
    // life is tested before any member is read.
    if (!IsLiveObject(this) || !m_hWnd || !show)
        return false;
    // Inside the work area: moved left or up, never beyond 0.
    const int workWidth = ::GetSystemMetrics(SM_CXMAXIMIZED) - 2 * ::GetSystemMetrics(SM_CXFRAME);
    const int workHeight = ::GetSystemMetrics(SM_CYMAXIMIZED) - 2 * ::GetSystemMetrics(SM_CYFRAME);
    // With a work width of 1920, a window 300 wide at 1800 moves to 1620. One wider than the work
    // area gives a negative bound and ends at 0.
    m_x = std::max(0, std::min(m_x, workWidth - m_cx));
    m_y = std::max(0, std::min(m_y, workHeight - m_cy));
    // Keeps OnSize from laying out in the middle of the move.
    m_placing = true;
    ::MoveWindow(m_hWnd, m_x, m_y, m_cx, m_cy, FALSE);
    m_placing = false;
    // Called by hand because the layout was held back, and because MoveWindow sends no size
    // message when the size has not changed.
    OnSize(0, m_cx, m_cy);
    ::ShowWindow(m_hWnd, SW_SHOWNA);
    ::UpdateWindow(m_hWnd);
    // Showing and painting run message handlers, which may have closed the window.
    if (!IsLiveObject(this) || !m_hWnd)
        return false;
    if (CCListBox* list = GetListView())
        list->EnsureVisible();
    if (CSFQGridCtrl* grid = GetGridView()) {
        // Without a description the columns come from the query alone, and the window is widened
        // to fit them.
        if (m_viewDescription.IsEmpty() && !WidenGridToColumns(grid))
            return false;
        grid->ShowCurrentRow();
    }
    if (CSFQTreeCtrl* tree = GetTreeView(); tree && tree->GetCurrentNode())
        tree->EnsureNodeVisible(tree->GetCurrentNode(), 0);
    if (CSFQEditCtrl* edit = GetEditView()) {
        // Start and end are equal, so the caret stands after the last character with nothing
        // selected.
        const auto end = static_cast<WPARAM>(m_initialText.GetLength());
        ::SendMessageA(edit->GetSafeHwnd(), EM_SETSEL, end, static_cast<LPARAM>(end));
    }
    if (m_view)
        ::SetFocus(m_view->GetSafeHwnd());
    // Set last. Until then Accept and Cancel send the result but do not call Close, so a choice
    // made while filling leaves the window standing and Open returns false.
    m_shown = true;
    return true;
}

CCListBox* CSelectFromQuery::GetListView() const
{
    // The cast relies on m_viewType being set together with m_view, as each Build method does. The
    // other view getters work the same way and give null for other types.
    return m_viewType == kSelectViewList ? static_cast<CCListBox*>(m_view.get()) : nullptr;
}

bool CSelectFromQuery::BuildListView()
{
    auto* list = new CSFQListBox;
    // m_view takes ownership at once, so the early returns below leak nothing.
    m_view.reset(list);
    m_viewType = kSelectViewList;
    list->m_dataSource = m_params.dataSource;
    list->m_metadata = m_params.formMetadata;
    list->m_evaluator = m_params.evaluator;
    // Showing the buttons means multiple choice: the view then marks rows, and a choice inside it
    // does not close the window.
    list->m_markMode = m_params.showButtons;
    list->m_checkBoxes = m_params.showMarks;
    if (!list->CreateList(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_TABSTOP, kSelectViewId)) {
        m_failure = "The list of the selection window could not be created.";
        return false;
    }
    if (m_params.font)
        ::SendMessageA(list->GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(m_params.font), FALSE);
    // Column 0 shows the text. Column 1 holds the code at width 0, so it is hidden but can still
    // be read by FillList and Accept.
    list->SetColumnCount(2);
    list->SetColumnWidth(0, m_cx);
    list->SetColumnWidth(1, 0);
    CGWnd* self = this;
    FillList(list);
    // The fill may already have decided the result, for example with a single row. m_closing is
    // then set and there is nothing to show.
    if (!IsLiveObject(self) || !m_hWnd || m_closing)
        return false;
    const int item = list->GetRowHeight();
    // Up to 9 rows are shown in full; a longer list gets 7 and scrolls.
    const int n = list->GetCount() <= 9 ? list->GetCount() : 7;
    m_minWidth = m_cx;
    m_minHeight = item * 3 / 2;
    m_maxWidth = ::GetSystemMetrics(SM_CXMAXIMIZED) - m_x;
    m_maxHeight = ::GetSystemMetrics(SM_CYMAXIMIZED) - m_y;
    // The window only grows here. 20 rows of 16 pixels under a title of 16 need 7 * 16 + 16 + 17 =
    // 145.
    m_cy = std::max(m_cy, n * item + m_titleHeight + 17);
    // Comes after the minimum sizes are set, since stored values are compared with them, and after
    // the computed height, which a stored one replaces even if it is smaller.
    ApplyStoredSize(kSelectViewList);
    if (m_params.afterLoadCallback) {
        // The callback sees the filled view and may refuse it by returning false, which makes Open
        // fail.
        const bool shown = m_params.afterLoadCallback(list, kSelectViewList, m_params.callbackContext);
        if (!IsLiveObject(self) || !m_hWnd)
            return false;
        if (!shown)
            m_failure = "The selection was refused after the list was filled.";
        return shown;
    }
    return true;
}

void CSelectFromQuery::FillList(CSFQListBox* list)
{
    // A fill callback replaces the built-in sources altogether.
    if (m_params.fillCallback) {
        m_params.fillCallback(list, kSelectViewList, m_params.callbackContext);
        if (!IsLiveObject(list))
            return;
        // With one row there is nothing to choose, so it is accepted at once. An empty list from
        // the callback takes this path too, whereas an empty built-in source cancels.
        if (list->GetCount() <= 1) {
            list->SetCurSel(0, false);
            Accept();
            return;
        }
        // Makes sure that there is a column 1, as the loop below and Accept read the code from it.
        list->SetColumnCount(std::max(list->GetColumnCount(), 2));
        // The first row stays selected when the initial code is empty or is not found.
        int found = 0;
        for (int i = 0; i < list->GetCount() && !m_initialCode.IsEmpty(); ++i)
            if (list->GetItemText(i, 1) == m_initialCode) {
                found = i;
                break;
            }
        list->SetCurSel(found, false);
        return;
    }
    const uint32_t kind = m_params.sourceKind;
    bool filled = false;
    if (kind & 4)
        filled = FillListFromQuery(list, m_branchList.GetText(), m_sourceText.GetText(), Safe(m_params.codeField),
                                   Safe(m_params.nameField), Safe(m_params.emptyText), Safe(m_params.emptyCode),
                                   m_params.dataSource);
    else if (kind & 1)
        filled = FillListFromSpr(list, m_branchList.GetText(), m_sourceText.GetText(), Safe(m_params.context),
                                 m_params.contextType, Safe(m_params.emptyText), Safe(m_params.emptyCode),
                                 Safe(m_params.order), Safe(m_params.addCondition), Safe(m_params.nameField),
                                 m_params.dataSource);
    else if (kind & 2)
        filled = FillSourceList(list, m_branchList.GetText(), kind, m_sourceText.GetText(), Safe(m_params.parameters),
                                m_params.dataSource);
    if (!IsLiveObject(list))
        return;
    // Nothing to choose from: the owner gets the null result of Cancel and the window is never
    // shown.
    if (!filled || list->GetCount() == 0) {
        Cancel();
        return;
    }
    if (list->GetCount() == 1) {
        list->SetCurSel(0, false);
        Accept();
        return;
    }
    // found is the first row that matches by code or by the start of its text, and counted is the
    // number of matches. With no initial code and rows Red, Reddish and Blue, the text "re" gives
    // found 0 and counted 2, while "bl" gives found 2 and counted 1.
    int found = -1;
    int counted = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        if (found < 0 && !m_initialCode.IsEmpty() && list->GetItemText(i, 1) == m_initialCode) {
            found = i;
            ++counted;
        } else if (!m_initialText.IsEmpty() &&
                   BeginsWithNoCase(list->GetItemText(i, 0).GetText(), m_initialText.GetText())) {
            ++counted;
            if (found < 0)
                found = i;
        }
    }
    // In mode 1 a single match is accepted without showing the list. "bl" from the example above
    // returns Blue's code, while "re" opens the list on Red.
    if (counted == 1 && m_params.mode == 1) {
        list->SetCurSel(found, false);
        Accept();
        return;
    }
    list->SetCurSel(found < 0 ? 0 : found, false);
}

void CSelectFromQuery::ApplyStoredSize(int32_t viewType)
{
    const char* prefix = RegistryPrefix(viewType);
    if (!prefix)
        return;
    int value = 0;
    // The stored size is the view's, so the margins that OnSize takes off are added here. With a
    // title of 16, a stored height of 150 gives a window of 177, and OnSize then gets 177 - 16 -
    // 11 = 150 again. Values below the minimum are ignored.
    if (ReadPixels((std::string(prefix) + ".Height").c_str(), &value) && value >= m_minHeight)
        m_cy = m_titleHeight + value + 11;
    if (ReadPixels((std::string(prefix) + ".Width").c_str(), &value) && value >= m_minWidth)
        m_cx = value + 5;
}

// Runs at the end of every layout, so the registry follows each step of a resize and also the
// first placement in Open.
void CSelectFromQuery::StoreSize()
{
    const char* prefix = RegistryPrefix(m_viewType);
    if (!prefix || !m_view || !m_view->GetSafeHwnd())
        return;
    RECT r{};
    ::GetClientRect(m_view->GetSafeHwnd(), &r);
    // The view's outer size, as it was placed.
    ::GetWindowRect(m_view->GetSafeHwnd(), &r);
    WritePixels((std::string(prefix) + ".Height").c_str(), r.bottom - r.top);
    WritePixels((std::string(prefix) + ".Width").c_str(), r.right - r.left);
}

// Sends the result to the owner, with a null text meaning that nothing was chosen. The callers
// pass the text of local strings, so the pointer is good only during the message and the owner
// must copy what it keeps.
void CSelectFromQuery::SendResult(const char* text)
{
    if (m_params.owner && m_params.owner->GetSafeHwnd() && m_params.resultMessage)
        ::SendMessageA(m_params.owner->GetSafeHwnd(), m_params.resultMessage, 0, reinterpret_cast<LPARAM>(text));
}

void CSelectFromQuery::Accept()
{
    if (m_closing)
        return;
    // Set before anything is called. The callback or the owner may move the focus, which leads
    // back here through OnKillFocus or OnNotify, and the result must not be sent twice.
    m_closing = true;
    m_accepted = true;
    CGWnd* self = this;
    if (m_params.acceptCallback) {
        CString result;
        // The callback makes the result from the view itself and takes the place of the default
        // reading for each view type below.
        m_params.acceptCallback(m_view.get(), m_viewType, m_params.acceptContext, &result);
        if (!IsLiveObject(self))
            return;
        SendResult(result.GetText());
    } else if (CSFQGridCtrl* grid = GetGridView()) {
        CEvalValue value;
        // The grid's result is an expression evaluated on its current row. If the evaluation fails
        // no message is sent, but the window still closes.
        if (grid->EvaluateExpression(m_resultExpression.GetText(), &value)) {
            CString text;
            value.Format(text, 8);
            if (!IsLiveObject(self))
                return;
            SendResult(text.GetText());
        }
    } else if (CSFQTreeCtrl* tree = GetTreeView()) {
        CTreeNode* node = tree->GetCurrentNode();
        // Copied into a local first, so the text stays valid even if the owner's handling of the
        // message destroys the tree.
        const CString parameter = node ? node->GetParameter() : CString();
        SendResult(node ? parameter.GetText() : nullptr);
    } else if (CSFQEditCtrl* edit = GetEditView()) {
        CString text;
        edit->ReadText(&text);
        SendResult(text.GetText());
    } else if (CCListBox* list = GetListView()) {
        const int current = list->GetCurSel();
        // The result is the hidden code in column 1, not the visible text. Without a current row
        // the owner gets null.
        const CString code = current >= 0 ? list->GetItemText(current, 1) : CString();
        SendResult(current >= 0 ? code.GetText() : nullptr);
    } else {
        SendResult(nullptr);
    }
    // The owner may have deleted the window while handling the result, so its life is tested
    // before m_shown is read.
    if (IsLiveObject(self) && m_shown)
        Close();
}

void CSelectFromQuery::Cancel()
{
    if (m_closing)
        return;
    // Shares the flag with Accept, so whichever of the two comes first decides the result.
    m_closing = true;
    m_accepted = false;
    CGWnd* self = this;
    SendResult(nullptr);
    if (IsLiveObject(self) && m_shown)
        Close();
}

void CSelectFromQuery::Close()
{
    if (!m_hWnd)
        return;
    // In a modal loop the window is only hidden and the loop ended. Turning m_selfDelete off keeps
    // the object alive for the code that ran the loop.
    if (ContinueModal()) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        EndModalLoop(m_accepted ? IDOK : IDCANCEL);
        m_selfDelete = false;
        return;
    }
    // PostNcDestroy may delete the object inside this call, so nothing may touch a member
    // afterwards. Accept and Cancel both end with Close for that reason.
    DestroyWindow();
}

void CSelectFromQuery::PostNcDestroy()
{
    // Cleared before the delete, because the destructor destroys any window whose handle is still
    // set.
    m_hWnd = nullptr;
    if (m_selfDelete)
        delete this;
}

void CSelectFromQuery::SearchText(const char* text)
{
    // The grid is filtered to names that contain the text, replacing the previous filter; an empty
    // text brings all rows back. The list searches by the start of its items. Tree and text views
    // ignore the call.
    if (GetGridView())
        FilterGrid(nullptr, text, true);
    else if (CCListBox* list = GetListView())
        list->SearchItemPrefix(text, 0);
}

bool CSelectFromQuery::CreateButtons()
{
    CGImageList* images = m_params.imageList;
    int32_t set = m_params.buttonImageSet;
    int32_t pictures[2] = {m_params.acceptImage, m_params.cancelImage};
    // Without an image set from the caller, the form resources are tried first and then the
    // default strip. In both cases pictures 0 and 2 replace the caller's picture numbers.
    if (set < 1) {
        CFormResources* resources = m_params.formMetadata ? m_params.formMetadata->GetResources() : nullptr;
        int32_t loaded = -1;
        if (resources && resources->LoadImageSet("SystemAcceptButtons", &loaded)) {
            images = &resources->GetImageList();
            set = loaded;
        } else {
            set = CCButton::kDefaultStrip;
        }
        pictures[0] = 0;
        pictures[1] = 2;
    }
    const char* tips[2] = {"Accept selection.", "Cancel selection."};
    std::unique_ptr<CCButton>* buttons[2] = {&m_acceptButton, &m_cancelButton};
    for (int i = 0; i < 2; ++i) {
        auto button = std::make_unique<CCButton>();
        button->m_imageList = images;
        // With no image list the button takes its pictures from the library's own module.
        if (!images)
            button->m_pictureModule = LibraryModuleHandle();
        button->InitToolButton(pictures[i], -1, set, tips[i]);
        button->SetFlat(TRUE);
        // The ids 1 and 2 are IDOK and IDCANCEL, which the message map sends to OnButtonCommand.
        // The order of the two buttons in the arrays therefore matters.
        if (!button->CreateButton(this, static_cast<UINT>(i + 1))) {
            m_failure = "A button of the selection window could not be created.";
            return false;
        }
        ::MoveWindow(button->GetSafeHwnd(), 0, 0, 18, 18, FALSE);
        *buttons[i] = std::move(button);
    }
    // In a title the buttons stand side by side and need 18 pixels. Without one they are stacked,
    // 18 + 18 + 4 = 40, so the window is at least 51 high. OnSize places them to match.
    const int v = m_titleHeight > 0 ? std::max(18, m_titleHeight) : 18 + 18 + 4;
    m_cy = std::max(m_cy, v + 11);
    return true;
}

// With its Accept and Cancel buttons, IDOK and IDCANCEL are the window's;
// without them they go on as unhandled.
bool CSelectFromQuery::OnButtonCommand(UINT id)
{
    if (!m_acceptButton)
        return false;
    if (id == IDOK)
        Accept();
    else
        Cancel();
    return true;
}

void CSelectFromQuery::OnViewChosen()
{
    // With buttons a choice inside the view does not close the window; that takes the Accept
    // button or Ctrl+Enter.
    if (!m_params.showButtons)
        Accept();
}

// The views' WM_COMMAND carries kSelectViewId as the control id and the choice as the notification
// code, so the last two entries must agree with NotifySelectWindow.
CG_BEGIN_MESSAGE_MAP(CSelectFromQuery, CGWnd)
CG_ON_COMMAND_EX(IDOK, OnButtonCommand)
CG_ON_COMMAND_EX(IDCANCEL, OnButtonCommand)
CG_ON_CONTROL(kSelectViewChosen, kSelectViewId, OnViewChosen)
CG_ON_CONTROL(kSelectViewCancelled, kSelectViewId, Cancel)
CG_END_MESSAGE_MAP()

bool CSelectFromQuery::FocusInside(HWND wnd) const
{
    // Null, which means that no window of this thread has the focus, counts as outside.
    return wnd && (wnd == m_hWnd || ::IsChild(m_hWnd, wnd));
}

void CSelectFromQuery::OnKillFocus(HWND next)
{
    CGWnd::OnKillFocus(next);
    // Closing moves the focus too, so a window already on its way out must not accept again.
    if (m_closing || FocusInside(next))
        return;
    Accept();
}

BOOL CSelectFromQuery::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    *result = 1;
    // lParam is either a pointer to an NMHDR or the bare code itself. Values from -99 to -1 are
    // codes, so NM_KILLFOCUS may arrive as plain -8 and must not be dereferenced.
    const auto small = static_cast<intptr_t>(lParam);
    const int code = small >= -99 && small <= -1 ? static_cast<int>(small)
                     : lParam                    ? reinterpret_cast<const NMHDR*>(lParam)->code
                                                 : 0;
    // The grid view's row activated (a double click on a row): chosen,
    // as Enter chooses.
    if (code == kGridNotifyActivate && m_viewType == kSelectViewGrid && m_shown) {
        OnViewChosen();
        return TRUE;
    }
    if (code != NM_KILLFOCUS)
        return TRUE;
    // The real focus is asked for instead of relying on the message, so a focus that has come back
    // to the window or its buttons does not accept.
    HWND focus = ::GetFocus();
    if (FocusInside(focus))
        return TRUE;
    Accept();
    return TRUE;
}

BOOL CSelectFromQuery::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN) {
        const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
        const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
        const WPARAM key = msg->wParam;
        // Ctrl+Shift with an arrow key resizes by 2 pixels a step. This comes first so that the
        // view does not get these arrows.
        if (ctrl && shift && (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)) {
            ResizeBy(key == VK_LEFT ? -2 : key == VK_RIGHT ? 2 : 0, key == VK_UP ? -2 : key == VK_DOWN ? 2 : 0);
            return TRUE;
        }
        if (key == VK_ESCAPE && !ctrl && !shift) {
            Cancel();
            return TRUE;
        }
        // The grid view takes Space as Enter when it does not mark.
        const bool gridChoose =
            key == VK_SPACE && m_viewType == kSelectViewGrid && !m_params.showButtons && m_params.mode != 1;
        // Plain Enter accepts only without buttons and outside the text view: there it is a new
        // line, and in a marking view it belongs to the row. Ctrl+Enter accepts in every view, and
        // with Shift held Enter goes on to the view.
        if ((key == VK_RETURN || gridChoose) && !shift &&
            ((!m_params.showButtons && m_viewType != kSelectViewEdit) || ctrl)) {
            Accept();
            return TRUE;
        }
    }
    return CGWnd::PreTranslateMessage(msg);
}

void CSelectFromQuery::ResizeBy(int dx, int dy)
{
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // std::clamp needs its upper bound to be no less than its lower one. Near the right edge of
    // the screen the maximum may be smaller, for example 200 against a minimum of 300, and the
    // width then stays at 300.
    const int width = std::clamp<int>(r.right - r.left + dx, m_minWidth, std::max(m_minWidth, m_maxWidth));
    const int height = std::clamp<int>(r.bottom - r.top + dy, m_minHeight, std::max(m_minHeight, m_maxHeight));
    ::MoveWindow(m_hWnd, r.left, r.top, width, height, TRUE);
}

// Tells which part of the window a client point is in: 0 inside, 2 right edge, 3 title, 4 bottom
// edge, 5 corner. In a client area of 300 by 200 with a title of 16, (297, 100) gives 2, (100,
// 197) gives 4 and (295, 195) gives 5.
int CSelectFromQuery::ZoneAt(int x, int y) const
{
    const SIZE size = GetClientSize();
    const int w = size.cx, h = size.cy;
    // Tested first, so the right end of the title moves the window and does not size it.
    if (y < m_titleHeight)
        return 3;
    if (x >= w - 5 && y < h - 11)
        return 2;
    if (x < w - 11 && y >= h - 5)
        return 4;
    if (x < w - 11 || y < h - 11)
        return 0;
    return 5;
}

BOOL CSelectFromQuery::OnSetCursor(HWND wnd, UINT hit, UINT message)
{
    // The view and the buttons keep their own cursors.
    if (wnd != m_hWnd)
        return CGWnd::OnSetCursor(wnd, hit, message);
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    // Indexed by the result of ZoneAt. Zone 1 is not returned and only fills its place, and a new
    // zone needs an entry here.
    static const LPCSTR cursors[] = {IDC_ARROW, IDC_ARROW, IDC_SIZEWE, IDC_SIZEALL, IDC_SIZENS, IDC_SIZENWSE};
    ::SetCursor(::LoadCursorA(nullptr, cursors[ZoneAt(pt.x, pt.y)]));
    return TRUE;
}

void CSelectFromQuery::OnLButtonDown(UINT flags, int x, int y)
{
    const int zone = ZoneAt(x, y);
    if (zone == 0) {
        CGWnd::OnLButtonDown(flags, x, y);
        return;
    }
    m_dragZone = zone;
    POINT pt{x, y};
    ::ClientToScreen(m_hWnd, &pt);
    // Kept in screen coordinates, because client coordinates shift along with the window while it
    // is being moved. The capture set below keeps the drag going when the mouse leaves the window.
    m_dragStart = pt;
    ::GetWindowRect(m_hWnd, &m_dragRect);
    ::SetCapture(m_hWnd);
}

void CSelectFromQuery::OnMouseMove(UINT flags, int x, int y)
{
    // If something else has taken the capture, the movement no longer belongs to the drag.
    if (m_dragZone == 0 || ::GetCapture() != m_hWnd) {
        CGWnd::OnMouseMove(flags, x, y);
        return;
    }
    POINT pt{x, y};
    ::ClientToScreen(m_hWnd, &pt);
    // Measured from the start of the drag and not from the previous message, so rounding and
    // clamping do not add up. A width of 300 dragged from x 500 to x 540 becomes 340, however many
    // messages lie between.
    const int dx = pt.x - m_dragStart.x, dy = pt.y - m_dragStart.y;
    int left = m_dragRect.left, top = m_dragRect.top;
    int width = m_dragRect.right - m_dragRect.left, height = m_dragRect.bottom - m_dragRect.top;
    const int maxWidth = std::max(m_minWidth, m_maxWidth), maxHeight = std::max(m_minHeight, m_maxHeight);
    // The title moves the window and leaves its size alone; the other zones change only the size.
    if (m_dragZone == 3) {
        left += dx;
        top += dy;
    }
    if (m_dragZone == 2 || m_dragZone == 5)
        width = std::clamp(width + dx, m_minWidth, maxWidth);
    if (m_dragZone == 4 || m_dragZone == 5)
        height = std::clamp(height + dy, m_minHeight, maxHeight);
    RECT now{};
    ::GetWindowRect(m_hWnd, &now);
    // Changes of up to one pixel are skipped to spare a move and a new layout. They are not lost,
    // since the next message again counts from the start of the drag.
    if (std::abs(now.left - left) <= 1 && std::abs(now.top - top) <= 1 && std::abs(now.right - now.left - width) <= 1 &&
        std::abs(now.bottom - now.top - height) <= 1)
        return;
    ::MoveWindow(m_hWnd, left, top, width, height, TRUE);
}

void CSelectFromQuery::OnLButtonUp(UINT flags, int x, int y)
{
    if (m_dragZone != 0) {
        m_dragZone = 0;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        return;
    }
    CGWnd::OnLButtonUp(flags, x, y);
}

void CSelectFromQuery::OnSize(UINT, int cx, int cy)
{
    // Size messages also come before the view exists and while Open is placing the window; in both
    // cases there is nothing to lay out yet.
    if (m_placing || !m_view || !m_view->GetSafeHwnd())
        return;
    const int top = std::max(m_titleHeight, 1);
    // Leaves 11 pixels below the view and 5 at the right for the sizing zones and the grip. The
    // lower limit of 1 keeps a tiny window from giving a negative size.
    int height = std::max(cy - m_titleHeight - 11, 1);
    int width = std::max(cx - 5, 1);
    if (m_acceptButton && m_cancelButton) {
        const int bw = 18, bh = 18;
        if (m_titleHeight > 0) {
            // Centred in the title: a title of 24 gives y 3, and one lower than the buttons gives
            // 0.
            const int y = std::max(0, (m_titleHeight - bh) / 2);
            ::MoveWindow(m_acceptButton->GetSafeHwnd(), cx - 2 * bw - 4, y, bw, bh, TRUE);
            ::MoveWindow(m_cancelButton->GetSafeHwnd(), cx - bw - 4, y, bw, bh, TRUE);
        } else {
            ::MoveWindow(m_acceptButton->GetSafeHwnd(), cx - bw - 2, 2, bw, bh, TRUE);
            ::MoveWindow(m_cancelButton->GetSafeHwnd(), cx - bw - 2, bh + 4, bw, bh, TRUE);
            // The stacked buttons take a strip at the right, so the view gives up 18 pixels of
            // width and gains some height. A window of 300 by 200 gets a view of 277 by 194, with
            // the buttons starting at x 280.
            height = std::max(cy - m_titleHeight - 6, 1);
            width = std::max(width - bw, 1);
        }
    }
    ::MoveWindow(m_view->GetSafeHwnd(), 1, top, width, height, TRUE);
    // The text column follows the view's width and the code column stays hidden.
    if (CCListBox* list = GetListView())
        list->SetColumnWidth(0, width);
    StoreSize();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CSelectFromQuery::OnDraw(CGDC* cgdc, const RECT& client, const RECT&)
{
    HDC dc = cgdc->GetSafeHdc();
    const int w = client.right - client.left, h = client.bottom - client.top;
    HBRUSH back = CreateSolidBrush(m_params.backColor);
    FillRect(dc, &client, back);
    DeleteObject(back);
    if (m_titleHeight > 0) {
        const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
        const COLORREF light = LightenColor(caption, 32);
        for (int y = 1; y <= m_titleHeight; ++y) {
            const int t = m_titleHeight > 1 ? (y - 1) * 255 / (m_titleHeight - 1) : 255;
            const auto mix = [&](int a, int b) { return static_cast<BYTE>(a + (b - a) * t / 255); };
            HPEN pen =
                CreatePen(PS_SOLID, 1,
                          RGB(mix(GetRValue(light), GetRValue(caption)), mix(GetGValue(light), GetGValue(caption)),
                              mix(GetBValue(light), GetBValue(caption))));
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, 1, y, nullptr);
            LineTo(dc, w - 1, y);
            // The old pen goes back first, because GDI does not delete a pen that is still
            // selected into a device context.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        RECT title{1, 1, w - 1, m_titleHeight};
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, m_title.GetText(), -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    HPEN frame = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, frame);
    // The empty brush makes Rectangle draw the outline alone, without filling over the title.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, w, h);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(frame);
    // The size grip: dots of three shades in a staircase at the corner.
    static const int32_t dot[3][3] = {{-25, -60, -100}, {10, -25, -75}, {255, -10, -50}};
    // Three dots of 3 pixels with gaps of one pixel make 11 each way. Pixels outside the dots stay
    // 0.
    int32_t mask[11 * 11] = {};
    auto put = [&](int row, int column) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mask[(10 - (row * 4 + r)) * 11 + column * 4 + c] = dot[r][c];
    };
    // Three dots at the bottom, two above them and one at the top, all against the right side.
    for (int column = 0; column < 3; ++column)
        put(0, column);
    put(1, 1);
    put(1, 2);
    put(2, 2);
    // The offset of 12 ends the grip one pixel short of the edge, so the frame line stays visible.
    ApplyShadeMask(dc, w - 12, h - 12, mask, 11, 11);
}

bool CSelectFromQuery::WidenGridToColumns(CSFQGridCtrl* grid)
{
    // The columns the query alone gives fit their shown values and their
    // captions; the window widens to show them all, within the work area.
    grid->FitColumns(10);
    // False is returned only when the window or the grid has gone, which tells Open to stop.
    // Having nothing to widen is still true.
    if (!IsLiveObject(this) || !m_hWnd || !IsLiveObject(grid))
        return false;
    const int32_t last = grid->GetColumnCount() - 1;
    if (last < 0)
        return true;
    RECT view{};
    ::GetWindowRect(grid->GetSafeHwnd(), &view);
    RECT client{};
    ::GetClientRect(grid->GetSafeHwnd(), &client);
    // What the columns and the grid's own vertical scroll bar need, and
    // the window's margins around the grid.
    const int needed =
        grid->GetColumnLeft(last) + grid->GetVisibleColumnWidth(last) + ::GetSystemMetrics(SM_CXVSCROLL) + 4;
    // What the window is wider than the grid's client area. A last column at 400 that is 120 wide
    // needs 400 + 120 + 17 + 4 = 541 with a scroll bar of 17. A window of 300 around a client area
    // of 278 adds 22, so the window becomes 563.
    const int extra = m_cx - static_cast<int>(client.right - client.left);
    const int workWidth = ::GetSystemMetrics(SM_CXMAXIMIZED) - 2 * ::GetSystemMetrics(SM_CXFRAME);
    const int width = std::min(needed + extra, workWidth);
    // The window only grows; a width from the caller or the registry that is already enough is
    // kept.
    if (width <= m_cx)
        return true;
    m_cx = width;
    // The wider window may now pass the right edge, so it is moved left again, as in Open.
    m_x = std::max(0, std::min(m_x, workWidth - m_cx));
    m_placing = true;
    ::MoveWindow(m_hWnd, m_x, m_y, m_cx, m_cy, TRUE);
    m_placing = false;
    OnSize(0, m_cx, m_cy);
    return IsLiveObject(this) && m_hWnd;
}

CSFQGridCtrl* CSelectFromQuery::GetGridView() const
{
    return m_viewType == kSelectViewGrid ? static_cast<CSFQGridCtrl*>(m_view.get()) : nullptr;
}

bool CSelectFromQuery::BuildGridView()
{
    auto* grid = new CSFQGridCtrl;
    m_view.reset(grid);
    m_viewType = kSelectViewGrid;
    grid->m_dataSource = m_params.dataSource;
    grid->m_metadata = m_params.formMetadata;
    grid->m_evaluator = m_params.evaluator;
    grid->m_branchList = m_branchList;
    grid->m_markMode = m_params.showButtons;
    grid->m_controlId = static_cast<int>(kSelectViewId);
    grid->m_windowStyle = 0x56010000u;
    // Applied before the grid is created. Without a description the columns are left to the query.
    if (!m_viewDescription.IsEmpty())
        grid->ApplyDescription(m_viewDescription.GetText(), 0);
    CGWnd* self = this;
    // The statement has to be in place before CreateInForm, after which the grid's error state is
    // checked. With a callback it stays unset and the callback supplies the rows.
    if (!m_params.fillCallback)
        grid->m_sql.statement = m_sourceText;
    if (!grid->CreateInForm(this, this, TRUE)) {
        if (IsLiveObject(self))
            m_failure = "The grid of the selection window could not be created.";
        return false;
    }
    if (!IsLiveObject(self) || !m_hWnd)
        return false;
    grid->SetReadOnly(true);
    grid->SetMarking(true);
    grid->SetSingleRowMark(!m_params.showButtons && m_params.mode != 1);
    if (m_params.fillCallback) {
        m_params.fillCallback(grid, kSelectViewGrid, m_params.callbackContext);
        if (!IsLiveObject(self) || !m_hWnd)
            return false;
    } else if (grid->HasError()) {
        // The text is taken before Cancel, because the owner's handling of the result may destroy
        // the grid.
        m_failure = grid->GetErrorText();
        Cancel();
        return false;
    } else if (m_params.ownerKeys == 2) {
        // With ownerKeys 2 the rows that do not match are filtered out; otherwise they all stay
        // and LocateInGrid only moves to the match.
        FilterGrid(m_initialCode.GetText(), m_initialText.GetText(), false);
    } else {
        LocateInGrid(m_initialCode.GetText(), m_initialText.GetText());
    }
    CDataCursor* cursor = grid->GetDataCursor();
    const int rows = cursor ? cursor->GetRecordCount() : 0;
    if (rows <= 1) {
        // Makes the row current first, as Accept evaluates the result expression on the current
        // row. One row is accepted and none cancels; either way the grid is not shown and Open
        // returns false.
        grid->GoToRow(0, false);
        if (rows == 1)
            Accept();
        else
            Cancel();
        return false;
    }
    // The distance between the first two rows, which exist here because fewer than two rows have
    // returned above.
    const int rowHeight = std::max(grid->GetRowTop(1) - grid->GetRowTop(0), 16);
    m_minWidth = m_cx;
    m_minHeight = rowHeight * 3 / 2;
    m_maxWidth = ::GetSystemMetrics(SM_CXMAXIMIZED) - m_x;
    m_maxHeight = ::GetSystemMetrics(SM_CYMAXIMIZED) - m_y;
    // Room for at most 10 rows: 25 rows of 18 under a title of 16 give 180 + 16 + 11 = 207.
    m_cy = std::max(m_cy, std::min(rows, 10) * rowHeight + m_titleHeight + 11);
    ApplyStoredSize(kSelectViewGrid);
    if (m_params.afterLoadCallback) {
        const bool shown = m_params.afterLoadCallback(grid, kSelectViewGrid, m_params.callbackContext);
        if (!IsLiveObject(self) || !m_hWnd)
            return false;
        if (!shown)
            m_failure = "The selection was refused after the grid was filled.";
        return shown;
    }
    return true;
}

void CSelectFromQuery::GridColumns(int* code, int* name) const
{
    *code = *name = -1;
    CSFQGridCtrl* grid = GetGridView();
    CDataCursor* cursor = grid ? grid->GetDataCursor() : nullptr;
    if (!cursor)
        return;
    *code = cursor->FindField("code");
    *name = cursor->FindField("name");
    // A field that is not found takes column 0, or column 1 if the other field already has 0. With
    // neither found the code is 0 and the name 1; with only a name, in column 0, the code is 1.
    // Without a cursor both stay -1.
    if (*code < 0)
        *code = *name == 0 ? 1 : 0;
    if (*name < 0)
        *name = *code == 0 ? 1 : 0;
}

void CSelectFromQuery::FilterGrid(const char* code, const char* name, bool reset)
{
    CSFQGridCtrl* grid = GetGridView();
    CDataCursor* cursor = grid ? grid->GetDataCursor() : nullptr;
    if (!cursor)
        return;
    int codeField = -1, nameField = -1;
    GridColumns(&codeField, &nameField);
    if (reset)
        cursor->ClearFilter();
    DataCursorFilter filter;
    bool built = false;
    // A code must match exactly and takes precedence; the name is used only when there is no code,
    // and matches anywhere in the field.
    if (code && *code) {
        filter.fieldName = cursor->GetFieldName(codeField);
        filter.conditionFrom = kFilterEqual;
        filter.valueFrom = code;
        built = true;
    } else if (name && *name) {
        filter.fieldName = cursor->GetFieldName(nameField);
        filter.conditionFrom = kFilterContains;
        filter.valueFrom = name;
        built = true;
    }
    if (built)
        cursor->ApplyFilter(&filter);
    // The rows have changed, so the grid returns to the first one and its layout is worked out
    // again. With no condition and no reset the grid is left as it was.
    if (built || reset) {
        grid->GoToRow(0, true);
        grid->RecalcColumnLayout(false, false);
        ::InvalidateRect(grid->GetSafeHwnd(), nullptr, FALSE);
    }
}

void CSelectFromQuery::LocateInGrid(const char* code, const char* name)
{
    CSFQGridCtrl* grid = GetGridView();
    CDataCursor* cursor = grid ? grid->GetDataCursor() : nullptr;
    if (!cursor)
        return;
    int codeField = -1, nameField = -1;
    GridColumns(&codeField, &nameField);
    const bool byCode = code && *code;
    const bool byName = !byCode && name && *name;
    int found = 0;
    if (byCode || byName) {
        // Both sides are put in upper case, so case does not matter. A code must be equal as a
        // whole, while a name may stand anywhere: "oak" finds "Red Oak".
        const std::string wanted = UpperText(byCode ? code : name);
        for (int i = 0; i < cursor->GetRecordCount(); ++i) {
            // The cursor itself moves from record to record to read the field, so GoToRow below is
            // needed even when nothing is found. It then settles on row 0.
            cursor->Go(i, false);
            const std::string value = UpperText(cursor->GetText(byCode ? codeField : nameField).GetText());
            if (byCode ? value == wanted : value.find(wanted) != std::string::npos) {
                found = i;
                break;
            }
        }
    }
    grid->GoToRow(found, true);
    ::InvalidateRect(grid->GetSafeHwnd(), nullptr, FALSE);
}

CSFQTreeCtrl* CSelectFromQuery::GetTreeView() const
{
    return m_viewType == kSelectViewTree ? static_cast<CSFQTreeCtrl*>(m_view.get()) : nullptr;
}

CSFQEditCtrl* CSelectFromQuery::GetEditView() const
{
    return m_viewType == kSelectViewEdit ? static_cast<CSFQEditCtrl*>(m_view.get()) : nullptr;
}

bool CSelectFromQuery::BuildTreeView()
{
    auto* tree = new CSFQTreeCtrl;
    m_view.reset(tree);
    m_viewType = kSelectViewTree;
    tree->m_dataSource = m_params.dataSource;
    tree->m_metadata = m_params.formMetadata;
    tree->m_evaluator = m_params.evaluator;
    tree->m_branchList = m_branchList;
    tree->m_markMode = m_params.showButtons;
    tree->m_mark = m_params.showMarks;
    LOGFONTA logFont{};
    // The format takes the font as a description and not as a handle. It is set before creation,
    // and if the handle cannot be read the tree keeps its default.
    if (m_params.font && ::GetObjectA(m_params.font, sizeof logFont, &logFont) > 0) {
        CGFontInfo font;
        font.SetLogFont(&logFont);
        tree->DefaultFormat().SetFont(font);
    }
    CGWnd* self = this;
    if (!tree->CreateFromDescription(nullptr, this, m_viewDescription.GetText(), kSelectViewId, 0x56010000u)) {
        if (IsLiveObject(self))
            m_failure = "The tree of the selection window could not be created.";
        return false;
    }
    if (!IsLiveObject(self) || !m_hWnd)
        return false;
    FillTree(tree);
    if (!IsLiveObject(self) || !m_hWnd || m_closing)
        return false;
    const CTreeNode* first = tree->GetRoot()->GetChild(0);
    // An empty tree has no row to measure, so 16 is used.
    const int rowHeight = first && first->GetRowHeight() > 0 ? first->GetRowHeight() : 16;
    m_minWidth = m_cx;
    m_minHeight = rowHeight * 3 / 2;
    m_maxWidth = ::GetSystemMetrics(SM_CXMAXIMIZED) - m_x;
    m_maxHeight = ::GetSystemMetrics(SM_CYMAXIMIZED) - m_y;
    // Room for five minimum heights: rows of 16 give a minimum of 24, so 16 + 120 + 11 = 147 with
    // a title of 16.
    m_cy = std::max(m_cy, m_titleHeight + 5 * m_minHeight + 11);
    ApplyStoredSize(kSelectViewTree);
    if (m_params.afterLoadCallback) {
        const bool shown = m_params.afterLoadCallback(tree, kSelectViewTree, m_params.callbackContext);
        if (!IsLiveObject(self) || !m_hWnd)
            return false;
        if (!shown)
            m_failure = "The selection was refused after the tree was filled.";
        return shown;
    }
    return true;
}

void CSelectFromQuery::FillTree(CSFQTreeCtrl* tree)
{
    CGWnd* self = this;
    // The same mask as in Open, leaving the bare source kind without the tree and expression
    // flags.
    const uint32_t k = m_params.sourceKind & ~0x90u;
    const char* folders = Safe(m_params.chosenFolders);
    const char* codes = Safe(m_params.chosenCodes);
    if (m_params.fillCallback)
        m_params.fillCallback(tree, kSelectViewTree, m_params.callbackContext);
    else if (k == 1)
        tree->FillTreeFromDictionary(m_branchList.GetText(), m_sourceText.GetText(), folders, codes,
                                     m_params.dataSource);
    else if (k == 2)
        tree->FillTreeFromList(m_branchList.GetText(), 2, m_sourceText.GetText(), codes, m_params.dataSource);
    else if (k == 4)
        tree->FillTreeFromQuery(m_branchList.GetText(), m_sourceText.GetText(), nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, folders, codes, m_params.dataSource);
    if (!IsLiveObject(self) || !IsLiveObject(tree) || !tree->GetSafeHwnd())
        return;
    CTreeNode* first = tree->GetRoot()->GetChild(0);
    // Where the tree opens: with buttons the first node is expanded; otherwise the chosen folder
    // is selected, then the node of the initial code, and with neither given the first node is
    // expanded. Open later scrolls to the current node.
    if (m_params.showButtons) {
        if (first)
            tree->ExpandNode(first);
    } else if (*folders) {
        // atoi stops at the first character that is not a digit, so "12,15" looks for node 12. If
        // there is no such node nothing is selected.
        if (CTreeNode* node = tree->FindNodeByKey(std::atoi(folders)))
            tree->SelectNode(node, false, false, 0);
    } else if (m_initialCode.IsEmpty()) {
        if (first)
            tree->ExpandNode(first);
    } else if (CTreeNode* node = tree->FindNodeByParameter(m_initialCode.GetText(), -1, 0, false)) {
        tree->SelectNode(node, false, false, 0);
    }
}

bool CSelectFromQuery::BuildEditView()
{
    auto* edit = new CSFQEditCtrl;
    m_view.reset(edit);
    m_viewType = kSelectViewEdit;
    // Set before the edit window is created. Open later puts the caret after this same text.
    edit->m_text = m_initialText;
    if (!edit->CreateEditWindow(this, CEdit::kDefaultStyle, kSelectViewId)) {
        m_failure = "The text field of the selection window could not be created.";
        return false;
    }
    if (m_params.font)
        ::SendMessageA(edit->GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(m_params.font), FALSE);
    const int line = TextHeight(m_hWnd, m_params.font);
    m_minWidth = m_cx;
    // Never less than two lines. With lines of 13 and a title of 16 the window starts at least 16
    // + 26 + 11 = 53 high.
    m_minHeight = 2 * line;
    m_maxWidth = ::GetSystemMetrics(SM_CXMAXIMIZED) - m_x;
    m_maxHeight = ::GetSystemMetrics(SM_CYMAXIMIZED) - m_y;
    m_cy = std::max(m_cy, m_titleHeight + 2 * line + 11);
    ApplyStoredSize(kSelectViewEdit);
    CGWnd* self = this;
    if (m_params.afterLoadCallback) {
        const bool shown = m_params.afterLoadCallback(edit, kSelectViewEdit, m_params.callbackContext);
        if (!IsLiveObject(self) || !m_hWnd)
            return false;
        if (!shown)
            m_failure = "The selection was refused after the text field was filled.";
        return shown;
    }
    return true;
}
