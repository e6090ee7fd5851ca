/*
 * Runs one in-place text editor over a tree cell and reports the result to the tree. Open ends any
 * earlier editor, builds the box, records it in g_activeEditor and installs the mouse hook. Enter,
 * Escape, focus loss and outside clicks all lead to End, which notifies the tree synchronously and
 * only posts the close. The object therefore outlives its edit until PostNcDestroy deletes it, and
 * m_ended marks that interval.
 */
#include "forms/tree/treeedit.h"

#include "core/base/object.h"
#include "platform/window/stdctrls.h"

namespace {

CTreeInPlaceEdit* g_activeEditor = nullptr;
HHOOK g_mouseHook = nullptr;
bool g_ending = false;

}  // namespace

CTreeInPlaceEdit* CTreeInPlaceEdit::Active()
{
    return g_activeEditor && IsLiveObject(g_activeEditor) ? g_activeEditor : nullptr;
}

bool CTreeInPlaceEdit::ActiveFor(const CTreeCtrl* tree)
{
    CTreeInPlaceEdit* editor = Active();
    // An ended editor can still be returned by Active while its posted close is pending, so
    // m_ended is tested too.
    return editor && !editor->m_ended && editor->m_params.tree == tree;
}

void CTreeInPlaceEdit::EndActive()
{
    if (CTreeInPlaceEdit* editor = Active())
        editor->End();
}

bool CTreeInPlaceEdit::Open(const CTreeEditParams& params, char initial)
{
    CTreeCtrl* tree = params.tree;
    if (!tree || !tree->m_hWnd)
        return false;
    // The earlier editor reports its text before the new one exists; its window may be destroyed
    // only later.
    EndActive();
    auto* editor = new CTreeInPlaceEdit;
    editor->m_params = params;
    if (!editor->CreateBox(tree, WS_CHILD | ES_AUTOHSCROLL, static_cast<UINT>(params.controlId))) {
        delete editor;
        return false;
    }
    // A plain left-aligned box without a frame or side margins: the text
    // stays where the cell shows it, and the rectangle, as wide as the
    // text, holds it.
    editor->m_flat = TRUE;
    editor->m_marginX = 0;
    editor->m_alignment = 1;
    const RECT& r = params.rect;
    editor->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    editor->m_textFont.CopyFrom(params.font);
    editor->SetText(params.text.GetText(), false);
    editor->SelectAll(false);
    const COLORREF colours[4] = {params.backColor, params.textColor, params.selBackColor, params.selTextColor};
    const int roles[4] = {1, 2, 7, 8};
    // A colour of -1 keeps the text box's own setting for that role.
    for (int i = 0; i < 4; ++i)
        if (colours[i] != static_cast<COLORREF>(-1))
            editor->m_colors.SetColor(roles[i], static_cast<CGColorValue>(colours[i]));
    ShowWindow(editor->m_hWnd, SW_SHOW);
    UpdateWindow(editor->m_hWnd);
    // Taken once, in the screen coordinates the hook receives; moving the window later would leave
    // this rectangle stale.
    GetWindowRect(editor->m_hWnd, &editor->m_screenRect);
    g_activeEditor = editor;
    if (!g_mouseHook)
        g_mouseHook = SetWindowsHookExA(WH_MOUSE_LL, &CTreeInPlaceEdit::MouseHook, nullptr, 0);
    ::SetFocus(editor->m_hWnd);
    // The cast prevents sign extension where char is signed: byte 0xE9 is sent as 233, not as a
    // huge WPARAM made from -23.
    if (initial)
        PostMessageA(editor->m_hWnd, WM_CHAR, static_cast<unsigned char>(initial), 0);
    return true;
}

LRESULT CALLBACK CTreeInPlaceEdit::MouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    CTreeInPlaceEdit* editor = Active();
    if (code >= 0 && editor && !editor->m_ended && lParam) {
        const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        const RECT& r = editor->m_screenRect;
        // Right and bottom are exclusive: with left 100 and right 200, x = 199 is inside and x =
        // 200 is outside.
        const bool outside =
            info->pt.x < r.left || info->pt.x >= r.right || info->pt.y < r.top || info->pt.y >= r.bottom;
        if (outside) {
            switch (wParam) {
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case 0x020B:  // extra button
                // The click itself is still passed on below, so it reaches its target after the
                // edit has ended.
                editor->End();
                break;
            case WM_MOUSEWHEEL: return 1;  // swallowed
            default: break;
            }
        }
    }
    return CallNextHookEx(g_mouseHook, code, wParam, lParam);
}

LRESULT CTreeInPlaceEdit::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        if (wParam == VK_ESCAPE)
            m_params.cancelled = true;
        else if (m_params.tree && IsLiveObject(m_params.tree))
            m_params.tree->SwallowReturnChar();
        // Moving the focus ends the edit through OnKillFocus, so cancelled must already be set
        // here. End is called directly only when no tree window can take the focus.
        if (m_params.tree && IsLiveObject(m_params.tree) && m_params.tree->m_hWnd)
            ::SetFocus(m_params.tree->m_hWnd);
        else
            End();
        return 0;
    }
    return CCTextBox::OnKeyDown(wParam, lParam);
}

void CTreeInPlaceEdit::OnKillFocus(HWND next)
{
    if (next == m_hWnd)
        return;
    CCTextBox::OnKillFocus(next);
    End();
}

BOOL CTreeInPlaceEdit::PreTranslateMessage(MSG* msg)
{
    if (msg && (msg->message == WM_SYSCHAR || msg->message == WM_MOUSEWHEEL))
        return TRUE;
    return CCTextBox::PreTranslateMessage(msg);
}

void CTreeInPlaceEdit::End()
{
    // The notification handler or hiding the window can shift the focus and re-enter here. m_ended
    // stops a second report from this editor, and g_ending blocks every editor meanwhile.
    if (m_ended || g_ending)
        return;
    g_ending = true;
    m_ended = true;
    if (g_mouseHook) {
        UnhookWindowsHookEx(g_mouseHook);
        g_mouseHook = nullptr;
    }
    // Text and changed flag are filled in even after Escape; the receiver has to look at
    // cancelled.
    m_params.text = GetText();
    m_params.changed = IsModified();
    CTreeCtrl* tree = m_params.tree;
    if (tree && IsLiveObject(tree) && tree->m_hWnd) {
        CTreeEditNotify notify;
        notify.hdr.hwndFrom = m_hWnd;
        notify.hdr.idFrom = static_cast<UINT_PTR>(m_params.controlId);
        notify.hdr.code = static_cast<UINT>(kTreeEditEndCode);
        notify.params = &m_params;
        // Must stay a synchronous send, because notify lives on the stack and points into this
        // object.
        SendMessageA(tree->m_hWnd, WM_NOTIFY, static_cast<WPARAM>(m_params.controlId),
                     reinterpret_cast<LPARAM>(&notify));
    }
    // The window goes through the message loop, outside this object's own
    // message handling.
    if (m_hWnd && IsWindow(m_hWnd)) {
        ShowWindow(m_hWnd, SW_HIDE);
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    }
    g_ending = false;
}

void CTreeInPlaceEdit::PostNcDestroy()
{
    // A newer editor may already have taken the slot, and its pointer must survive this one's
    // destruction.
    if (g_activeEditor == this)
        g_activeEditor = nullptr;
    delete this;
}
