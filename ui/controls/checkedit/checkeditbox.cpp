/*
 * Shows a resizable modal dialog around a multi-line edit box and two buttons. RunCheckEditBox
 * builds the dialog and runs it; the constructor registers the template and makes the font,
 * OnInitDialog creates the controls, and LayOut places them then and after every size change. The
 * geometry itself is computed by LayOutCheckEdit, which touches no window.
 */
#include "ui/controls/checkedit/checkeditbox.h"

#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"
#include "ui/controls/button/button.h"
#include "ui/framework/dc.h"

#include <algorithm>
#include <string>

CString CheckEditSampleText()
{
    std::string text;
    for (int line = 1; line <= 28; ++line) {
        if (line > 1)
            text += "\r\n";
        text += std::to_string(line) + ". ";
        const int greetings = line == 8 ? 10 : 1;
        for (int i = 0; i < greetings; ++i)
            text += i ? " Hello World!!!" : "Hello World!!!";
    }
    return CString(text.c_str());
}

// For a client area of 400 x 300, an OK button of 80 x 25 and a Cancel button of 90 x 25, Cancel
// starts at (300, 270) and OK at (215, 270), ending at 295. The edit box runs from (4, 4) to (396,
// 259), 11 pixels above the buttons.
CheckEditLayout LayOutCheckEdit(int width, int height, SIZE okSize, SIZE cancelSize)
{
    CheckEditLayout l{};
    const int cancelX = width - cancelSize.cx - 10, cancelY = height - cancelSize.cy - 5;
    l.cancel = RECT{cancelX, cancelY, cancelX + cancelSize.cx, cancelY + cancelSize.cy};
    const int okX = width - okSize.cx - cancelSize.cx - 15, okY = height - okSize.cy - 5;
    l.ok = RECT{okX, okY, okX + okSize.cx, okY + okSize.cy};
    // The bottom falls above the top once the height is less than the Cancel button's plus 20;
    // LayOut clamps the resulting negative height to 0.
    l.edit = RECT{4, 4, width - 4, 4 + height - cancelSize.cy - 20};
    return l;
}

namespace {

// Template 148: no controls of its own; a frame that can be resized.
void RegisterTemplate()
{
    // The static initializer registers the template once per process, however many dialogs are
    // constructed.
    static const bool done = [] {
        DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_CENTER, 0, 0, 0,
                                305, 207, "Ввод текста", "MS Sans Serif", 8);
        return RegisterDialogResource(MAKEINTRESOURCEA(CCheckEditBox::kTemplateId), t.Bytes().data(), t.Bytes().size());
    }();
    (void)done;
}

SIZE WindowSize(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

// The comma expression registers the template before the base constructor receives its id. The
// font height works out as -1116 / 72 = -15; the negative sign asks for character height rather
// than cell height.
CCheckEditBox::CCheckEditBox(CGWnd* parent) : CGDialog((RegisterTemplate(), kTemplateId), parent)
{
    // 9 points laid out for 120 dots per inch.
    m_font = CreateFontA(-(9 * 120 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, "Courier New");
}

CCheckEditBox::~CCheckEditBox()
{
    // The window goes first, while the button objects and the font that its edit box uses still
    // exist.
    DestroyWindow();
    if (m_font)
        DeleteObject(m_font);
}

BOOL CCheckEditBox::OnInitDialog()
{
    m_ok = std::make_unique<CCButton>(this, IDOK);
    m_cancel = std::make_unique<CCButton>(this, IDCANCEL);
    m_cancel->InitPushButton("Отмена", "Выйти без сохранения", 27);
    m_cancel->SetAlignFlag(1);
    m_cancel->SetAutoSize(true);
    m_ok->InitPushButton("Ввести", "Ввести выражение", 38);
    m_ok->SetAlignFlag(1);
    m_ok->SetAutoSize(true);
    if (HWND old = GetDlgItem(m_hWnd, kEditId))
        SendMessageA(old, WM_CLOSE, 0, 0);
    // ES_WANTRETURN makes Enter start a new line in the text instead of pressing the dialog's
    // default button.
    m_edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                 ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN,
                             4, 4, 100, 100, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr,
                             nullptr);
    if (m_edit) {
        SendMessageA(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        SetWindowTextA(m_edit, CheckEditSampleText());
        // From line 2, column 3 to line 5, column 6.
        const auto from = SendMessageA(m_edit, EM_LINEINDEX, 1, 0) + 3;
        const auto to = SendMessageA(m_edit, EM_LINEINDEX, 4, 0) + 6;
        SendMessageA(m_edit, EM_SETSEL, static_cast<WPARAM>(from), to);
    }
    LayOut();
    CGDialog::OnInitDialog();
    if (m_edit)
        ::SetFocus(m_edit);
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
    // focus to its own choice of control.
    return FALSE;
}

void CCheckEditBox::LayOut()
{
    // A size message can arrive before OnInitDialog has made the buttons, and their real sizes are
    // needed below.
    if (!m_ok || !m_cancel || !m_ok->m_hWnd || !m_cancel->m_hWnd || !m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const CheckEditLayout l =
        LayOutCheckEdit(client.right, client.bottom, WindowSize(m_ok->m_hWnd), WindowSize(m_cancel->m_hWnd));
    // Both buttons are only moved; they keep the sizes that were measured for the layout.
    SetWindowPos(m_cancel->m_hWnd, nullptr, l.cancel.left, l.cancel.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(m_ok->m_hWnd, nullptr, l.ok.left, l.ok.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (m_edit)
        ::MoveWindow(m_edit, l.edit.left, l.edit.top, l.edit.right - l.edit.left,
                     std::max<int>(0, l.edit.bottom - l.edit.top), TRUE);
}

void CCheckEditBox::OnSize(UINT type, int cx, int cy)
{
    InvalidateSizeEdges();
    CGDialog::OnSize(type, cx, cy);
    LayOut();
}

void CCheckEditBox::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    FillClientBackground(dc->GetSafeHdc());
    DrawClientBorder(dc->GetSafeHdc(), 6);
}

int RunCheckEditBox(CGWnd* parent, CString* error)
{
    CCheckEditBox dialog(parent);
    const INT_PTR result = dialog.DoModal();
    // -1 is DoModal's failure result, so it can't be confused with IDOK or IDCANCEL.
    if (result == -1 && error)
        *error = "Проверка EditBox: окно диалога не удалось создать.";
    return static_cast<int>(result);
}
