#include "report/expression_entry.h"

#include <algorithm>
#include <vector>

#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "report/reportview_dialogs.h"
#include "ui/controls/button/button.h"
#include "ui/editor/editorsetup.h"
#include "ui/framework/dc.h"

namespace {
void RegisterTemplate()
{
    static const bool done = [] {
        DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_CENTER, 0, 0, 0,
                                305, 207, "Ввод текста", "MS Sans Serif", 8);
        return RegisterDialogResource(MAKEINTRESOURCEA(CR_EnterExpression::kTemplateId), t.Bytes().data(),
                                      t.Bytes().size());
    }();
    (void)done;
}

SIZE WindowSize(HWND h)
{
    RECT r{};
    if (h)
        GetWindowRect(h, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT At(int x, int y, SIZE s)
{
    return RECT{x, y, x + s.cx, y + s.cy};
}
}  // namespace

ExpressionEntryLayout LayOutExpressionEntry(int width, int height, int editorTop, SIZE ok, SIZE cancel, SIZE choose)
{
    ExpressionEntryLayout l;
    l.cancel = At(width - cancel.cx - 10, height - cancel.cy - 5, cancel);
    l.ok = At(width - ok.cx - cancel.cx - 15, height - ok.cy - 5, ok);
    l.choose = At(10, height - choose.cy - 5, choose);
    l.editor = RECT{4, editorTop, width - 4, std::max(editorTop, height - cancel.cy - 16)};
    return l;
}

CR_EnterExpression::CR_EnterExpression(CGWnd* parent) : CGDialog((RegisterTemplate(), kTemplateId), parent)
{
    // Enter belongs to the editor (a new line); Ctrl+Enter confirms.
    m_enterUntouched = 1;
    // The label's bold 9 points, laid out for 120 dots per inch.
    m_labelFont =
        CreateFontA(-(9 * 120 + 36) / 72, 0, 0, 0, FW_BOLD, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
}

CR_EnterExpression::~CR_EnterExpression()
{
    DestroyWindow();
    if (m_labelFont)
        DeleteObject(m_labelFont);
}

BOOL CR_EnterExpression::OnInitDialog()
{
    SetWindowTextA(m_hWnd, "Ввод выражения.");
    // The framework may initialise a dialog twice: the controls are made once.
    if (m_editor)
        return CGDialog::OnInitDialog();
    m_editor = CreateEditorWindow(m_hWnd, kEditorId, false);
    m_cancel = std::make_unique<CCButton>(this, IDCANCEL);
    m_cancel->InitPushButton("Отмена", "Выйти без сохранения", 27);
    m_cancel->SetAlignFlag(1);
    m_cancel->SetAutoSize(true);
    m_ok = std::make_unique<CCButton>(this, IDOK);
    m_ok->InitPushButton("Ввести", "Ввести выражение", 38);
    m_ok->SetAlignFlag(1);
    m_ok->SetAutoSize(true);
    m_choose = std::make_unique<CCButton>(this, kChooseId);
    m_choose->InitPushButton("Выбрать", "Выбора понятия, функции и т.п.", 171);
    m_choose->SetAutoSize(true);

    // The default size, centred over the owner (the screen without one).
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (HWND owner = ::GetParent(m_hWnd))
        GetWindowRect(owner, &over);
    const int x = over.left + (over.right - over.left - kDefaultSize.cx) / 2;
    const int y = over.top + (over.bottom - over.top - kDefaultSize.cy) / 2;
    SetWindowPos(m_hWnd, nullptr, std::max(0, x), std::max(0, y), kDefaultSize.cx, kDefaultSize.cy, SWP_NOZORDER);
    LayOut();
    CGDialog::OnInitDialog();
    if (m_editor) {
        SendMessageA(m_editor, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(m_text.GetText()));
        SendMessageA(m_editor, SCI_SETSAVEPOINT, 0, 0);
        ::SetFocus(m_editor);
    }
    return FALSE;
}

void CR_EnterExpression::LayOut()
{
    if (!m_hWnd || !m_ok || !m_cancel || !m_choose || !m_ok->m_hWnd || !m_cancel->m_hWnd || !m_choose->m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const ExpressionEntryLayout l =
        LayOutExpressionEntry(client.right, client.bottom, kEditorTop, WindowSize(m_ok->m_hWnd),
                              WindowSize(m_cancel->m_hWnd), WindowSize(m_choose->m_hWnd));
    SetWindowPos(m_cancel->m_hWnd, nullptr, l.cancel.left, l.cancel.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(m_ok->m_hWnd, nullptr, l.ok.left, l.ok.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(m_choose->m_hWnd, nullptr, l.choose.left, l.choose.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (m_editor)
        ::MoveWindow(m_editor, l.editor.left, l.editor.top, l.editor.right - l.editor.left,
                     l.editor.bottom - l.editor.top, TRUE);
}

void CR_EnterExpression::OnSize(UINT type, int cx, int cy)
{
    InvalidateSizeEdges();
    CGDialog::OnSize(type, cx, cy);
    LayOut();
}

void CR_EnterExpression::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    HGDIOBJ old = SelectObject(h, m_labelFont);
    SetBkMode(h, TRANSPARENT);
    SetTextColor(h, GetSysColor(COLOR_BTNTEXT));
    RECT label{5, 4, 5 + 220, 4 + 20};
    DrawTextA(h, "Выражение:", -1, &label, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    SelectObject(h, old);
}

BOOL CR_EnterExpression::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN) {
        const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (ctrl && msg->wParam == VK_RETURN) {
            OnOK();
            return TRUE;
        }
        if (!ctrl && msg->wParam == VK_ESCAPE) {
            if (m_editor && SendMessageA(m_editor, SCI_AUTOCACTIVE, 0, 0))
                SendMessageA(m_editor, SCI_AUTOCCANCEL, 0, 0);
            else if (m_editor && SendMessageA(m_editor, SCI_CALLTIPACTIVE, 0, 0))
                SendMessageA(m_editor, SCI_CALLTIPCANCEL, 0, 0);
            else
                OnCancel();
            return TRUE;
        }
    }
    return CGDialog::PreTranslateMessage(msg);
}

BOOL CR_EnterExpression::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kChooseId) {
        // The picker of concepts, functions and objects is not part of this
        // build.
        MessageBoxA(m_hWnd, "Выбор понятий, функций и объектов не входит в эту сборку.", "Ввод выражения.",
                    MB_OK | MB_ICONINFORMATION);
        if (m_editor)
            ::SetFocus(m_editor);
        return TRUE;
    }
    return CGDialog::OnCommand(wParam, lParam);
}

void CR_EnterExpression::OnOK()
{
    if (m_editor) {
        const int size = EditorGetText(m_editor, nullptr, 0);
        std::vector<char> buffer(static_cast<size_t>(std::max(size, 1)) + 1, '\0');
        EditorGetText(m_editor, buffer.data(), static_cast<int>(buffer.size()));
        m_text = buffer.data();
    }
    EndDialog(IDOK);
}

void CR_EnterExpression::OnCancel()
{
    if (m_editor && SendMessageA(m_editor, SCI_GETMODIFY, 0, 0)) {
        switch (MessageBoxA(nullptr, "Сохранить внесенные изменения?", "Ввод текста", MB_YESNOCANCEL)) {
        case IDYES: OnOK(); return;
        case IDNO: break;
        default: return;
        }
    }
    EndDialog(IDCANCEL);
}

bool RunExpressionEntry(CGWnd* owner, CString& text)
{
    CR_EnterExpression dialog(owner);
    dialog.m_text = text;
    const INT_PTR result = dialog.DoModal();
    if (result == -1) {
        BuiltInReportViewDialogs().m_unavailable = "Окно \"Ввод выражения.\" не удалось открыть.";
        return false;
    }
    if (result != IDOK)
        return false;
    text = dialog.m_text;
    return true;
}
