// Dialogs: creation from a template, the default dialog procedure, the
// modal loop of DialogBox, EndDialog, dialog units and the helpers that
// address controls by id.
#include "platform/window/dialog.h"

#include "platform/gdi/wingdi.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/winerror.h"
#include "platform/window/dlgparse.h"
#include "platform/window/stdctrls.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

// What the layer keeps of a dialog beside its window.
struct DialogInfo {
    HFONT font = nullptr;  // owned when ownFont
    // True while the record must delete the font itself: set for a font made from the template,
    // cleared once WM_SETFONT brings in somebody else's handle.
    bool ownFont = false;
    // Pixel size of one average character of the dialog's font; 4 horizontal or 8 vertical dialog
    // units make up one such character.
    SIZE baseUnits{};
    int defId = 0;  // 0: none set
    // The control to focus again when the dialog is reactivated. The handle can outlive its
    // control, so readers check IsWindow and IsChild first.
    HWND lastFocus = nullptr;
    // Set by EndDialog and polled by the modal loop; the window itself still exists at that point.
    bool ended = false;
    INT_PTR result = 0;
};

// Guards the map of records. std::mutex is not recursive, so it must not be held across a call
// that can send a message back to a dialog, since handling that message looks up the record and
// takes the lock again.
std::mutex& InfoLock()
{
    static std::mutex m;
    return m;
}
std::map<HWND, DialogInfo>& Infos()
{
    static std::map<HWND, DialogInfo> m;
    return m;
}
// Returns a pointer that stays usable after the lock is released, because std::map does not move
// its nodes. It dies when WM_NCDESTROY erases the record, so look it up again after any call that
// may destroy the dialog. Null means the window has no record, either not yet or no longer.
DialogInfo* InfoOf(HWND h)
{
    std::lock_guard g(InfoLock());
    auto it = Infos().find(h);
    return it == Infos().end() ? nullptr : &it->second;
}

constexpr const char* kDialogFont = "MS Sans Serif";
constexpr int kDialogPoints = 8;

HFONT MakeFont(const char* face, int points, int weight, bool italic)
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    // The negative height asks for character height instead of cell height, and the 36 rounds to
    // the nearest pixel: 8 points at 96 dpi give (768 + 36) / 72 = 11, passed as -11.
    return CreateFontA(-((points * dpi + 36) / 72), 0, 0, 0, weight ? weight : FW_NORMAL, italic, 0, 0, DEFAULT_CHARSET,
                       0, 0, 0, 0, face);
}

// Win32's rule: the average width of the 52 Latin letters, rounded, and
// the font's height.
SIZE BaseUnitsOf(HFONT font)
{
    // Fallback when nothing can be measured; at 4 by 8, ScaleX and ScaleY turn one dialog unit
    // into one pixel.
    SIZE units{4, 8};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return units;
    HGDIOBJ old = SelectObject(dc, font);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    TEXTMETRICA tm{};
    if (GetTextExtentPoint32A(dc, kLetters, 52, &extent) && GetTextMetricsA(dc, &tm)) {
        // Dividing by 26 and then halving with the 1 added rounds the average over 52 letters: an
        // extent of 338 gives 13, then 14 / 2 = 7, where the exact average is 6.5.
        units.cx = (extent.cx / 26 + 1) / 2;
        units.cy = tm.tmHeight;
    }
    // The caller's font has to leave the DC before the DC goes, or the caller could not delete it
    // afterwards.
    SelectObject(dc, old);
    DeleteDC(dc);
    return units;
}

// Measured on the first call and kept for the life of the process. These units serve dialogs
// without a usable font of their own and GetDialogBaseUnits.
const SIZE& LayerBaseUnits()
{
    static const SIZE units = [] {
        HFONT f = MakeFont(kDialogFont, kDialogPoints, FW_NORMAL, false);
        SIZE u = BaseUnitsOf(f);
        DeleteObject(f);
        return u;
    }();
    return units;
}

// Horizontal dialog units to pixels, rounded to nearest: 7 units at a base width of 6 give (42 +
// 2) / 4 = 11.
int ScaleX(int v, const SIZE& u)
{
    return (v * u.cx + 2) / 4;
}
// Vertical counterpart, in eighths of the font height: 14 units at a height of 13 give (182 + 4) /
// 8 = 23.
int ScaleY(int v, const SIZE& u)
{
    return (v * u.cy + 4) / 8;
}

DLGPROC DialogProcOf(HWND h)
{
    return reinterpret_cast<DLGPROC>(GetWindowLongA(h, DWLP_DLGPROC));
}

// Messages whose answer the dialog procedure gives itself rather than
// through DWLP_MSGRESULT.
bool AnswersDirectly(UINT message)
{
    // For these the returned value carries the answer, such as a brush handle for the WM_CTLCOLOR
    // messages, so DefDlgProcA must pass it on unchanged instead of reading it as a handled flag.
    return message == WM_INITDIALOG || message == WM_COMPAREITEM || message == WM_VKEYTOITEM ||
           message == WM_CHARTOITEM || message == WM_QUERYDRAGICON || message == WM_CTLCOLORMSGBOX ||
           message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLORBTN ||
           message == WM_CTLCOLORDLG || message == WM_CTLCOLORSCROLLBAR || message == WM_CTLCOLORSTATIC;
}

UINT DlgCodeOf(HWND h)
{
    return static_cast<UINT>(SendMessageA(h, WM_GETDLGCODE, 0, 0));
}

// The first push button that calls itself the default one.
int FindDefaultButton(HWND dialog)
{
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (DlgCodeOf(h) & DLGC_DEFPUSHBUTTON)
            return GetDlgCtrlID(h);
    return 0;
}

void SetButtonDefault(HWND button, bool isDefault)
{
    const UINT code = DlgCodeOf(button);
    // Controls that report neither push button code are left alone; otherwise making a check box
    // the default would rewrite its type bits and turn it into a push button.
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE));
    const DWORD type = isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    SendMessageA(button, BM_SETSTYLE, (style & ~BS_TYPEMASK) | type, TRUE);
}

// Moves the focus as keyboard navigation does, selecting the whole text of edit controls. The
// record is looked up after SetFocus because focus handlers can run code that destroys the dialog.
void FocusControl(HWND dialog, HWND control)
{
    if (!control)
        return;
    SetFocus(control);
    if (DlgCodeOf(control) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
    if (DialogInfo* info = InfoOf(dialog))
        info->lastFocus = control;
}

void CenterOver(HWND dialog, HWND owner)
{
    RECT r{}, area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(dialog, &r);
    if (owner && IsWindowVisible(owner))
        GetWindowRect(owner, &area);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Centres within the owner, or within the screen if the owner is absent or hidden: an owner
    // spanning 100 to 500 and a dialog 200 wide give 100 + (400 - 200) / 2 = 200.
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    // The outer max wins for a dialog larger than the screen, which keeps its top left corner, and
    // so its caption, in view.
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - w));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - h));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool RegisterDialogClass()
{
    // Registration is tried once and its outcome kept, failure included.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
        wc.lpfnWndProc = DefDlgProcA;
        // Reserves the window bytes behind DWLP_DLGPROC and DWLP_MSGRESULT, which DefDlgProcA
        // reads and writes.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = WC_DIALOG;
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

// Builds the window hidden, stores its record, attaches the procedure, creates the controls and
// then sends WM_INITDIALOG. Showing comes last so that the user does not see a half-built dialog.
// Since the dialog procedure can destroy the window along the way, IsWindow is checked between the
// stages, and null is returned if it is gone.
HWND CreateFromDesc(HINSTANCE instance, const winsys::DialogDesc& d, HWND parent, DLGPROC proc, LPARAM param)
{
    RegisterStandardControls();
    if (!RegisterDialogClass())
        return nullptr;
    DialogInfo info;
    if (d.hasFont) {
        info.font =
            MakeFont(d.fontName.empty() ? kDialogFont : d.fontName.c_str(), d.pointSize, d.weight, d.italic != 0);
        info.ownFont = info.font != nullptr;
        info.baseUnits = info.font ? BaseUnitsOf(info.font) : LayerBaseUnits();
    } else {
        info.baseUnits = LayerBaseUnits();
    }
    DWORD style = d.style;
    const bool child = (style & WS_CHILD) != 0;
    RECT r{0, 0, ScaleX(d.cx, info.baseUnits), ScaleY(d.cy, info.baseUnits)};
    // Grows the client size to a frame size. r.left and r.top become zero or negative, so adding
    // them to the position below puts the client area, not the frame, at the template's
    // coordinates.
    AdjustWindowRectEx(&r, style & ~WS_VISIBLE, FALSE, d.exStyle);
    POINT at{ScaleX(d.x, info.baseUnits), ScaleY(d.y, info.baseUnits)};
    // A top-level dialog's position is from its owner's client area.
    if (!child && parent && !(style & DS_ABSALIGN))
        ClientToScreen(parent, &at);
    HWND owner = parent;
    // A top-level window is owned by another top-level window, so a child passed as parent is
    // replaced by its root. The position above was still taken from the parent as given.
    if (!child && owner)
        owner = GetAncestor(owner, GA_ROOT);
    LPCSTR className = WC_DIALOG;
    if (d.classOrdinal)
        className = MAKEINTATOM(d.classOrdinal);
    else if (!d.className.empty())
        className = d.className.c_str();
    HMENU menu = nullptr;
    HWND dialog =
        CreateWindowExA(d.exStyle, className, d.caption.c_str(), style & ~WS_VISIBLE, at.x + r.left, at.y + r.top,
                        r.right - r.left, r.bottom - r.top, child ? parent : owner, menu, instance, nullptr);
    if (!dialog) {
        if (info.ownFont)
            DeleteObject(info.font);
        return nullptr;
    }
    {
        std::lock_guard g(InfoLock());
        // From here the font belongs to the record and is deleted in WM_NCDESTROY, which is why
        // the later failure paths just destroy the window.
        Infos()[dialog] = info;
    }
    // Set after creation, so the procedure does not see the messages sent during CreateWindowExA;
    // DefDlgProcA finds no procedure then and uses the default handling.
    SetWindowLongA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    // The record already holds this handle, so the WM_SETFONT default sees no change and ownership
    // stays with the record.
    if (info.font)
        SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(info.font), FALSE);
    // The stock font needs no deletion, and it is not entered in the record.
    HFONT controlFont = info.font ? info.font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const auto& item : d.items) {
        HWND control = CreateWindowExA(
            item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
            (item.style | WS_CHILD) & ~WS_POPUP, ScaleX(item.x, info.baseUnits), ScaleY(item.y, info.baseUnits),
            ScaleX(item.cx, info.baseUnits), ScaleY(item.cy, info.baseUnits), dialog,
            reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)), instance, const_cast<BYTE*>(item.creationData));
        if (!control) {
            // With DS_NOFAILCREATE a control that cannot be created is skipped; without it one
            // failure abandons the whole dialog.
            if (d.style & DS_NOFAILCREATE)
                continue;
            DestroyWindow(dialog);
            return nullptr;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), FALSE);
        if (DlgCodeOf(control) & DLGC_DEFPUSHBUTTON) {
            // The first default push button in template order wins; later ones do not replace it.
            if (DialogInfo* own = InfoOf(dialog); own && own->defId == 0)
                own->defId = GetDlgCtrlID(control);
        }
    }
    if (!IsWindow(dialog))
        return nullptr;
    if (style & DS_CENTER)
        CenterOver(dialog, owner);
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // A nonzero answer asks for the focus to be set here. The first tab stop is looked up again
    // because the handler may have enabled, disabled or added controls.
    if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dialog)) {
        first = GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (first)
            FocusControl(dialog, first);
    }
    if (!IsWindow(dialog))
        return nullptr;
    if (style & WS_VISIBLE) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
    }
    return dialog;
}

// The dialog's own handling after its dialog procedure declined.
LRESULT DefaultDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogInfo* info = InfoOf(dialog);
    switch (message) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(dialog, &r);
        // Asking through the dialog's own window lets the dialog procedure supply the background
        // brush before the default below is used.
        HBRUSH brush =
            reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_BTNFACE);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return TRUE;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORMSGBOX:
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CLOSE:
        // Closing is turned into a Cancel click, so the dialog procedure decides what happens;
        // nothing is destroyed here. The lParam is null if there is no IDCANCEL control.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
    case WM_SETFONT:
        // A font set from outside stays the sender's property, while a replaced font made from the
        // template is deleted. The base units follow the new font, so MapDialogRect changes with
        // it; a null font keeps the old units.
        if (info && reinterpret_cast<HFONT>(wParam) != info->font) {
            if (info->ownFont)
                DeleteObject(info->font);
            info->font = reinterpret_cast<HFONT>(wParam);
            info->ownFont = false;
            if (info->font)
                info->baseUnits = BaseUnitsOf(info->font);
        }
        return 0;
    case WM_GETFONT: return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    case DM_GETDEFID: {
        // An id of 0 counts as unset and leads to a search of the children. The reply holds the id
        // in the low word and DC_HASDEFID in the high word, or is 0 if there is no default button.
        const int id = info && info->defId ? info->defId : FindDefaultButton(dialog);
        return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
        if (!info)
            return FALSE;
        // The old button is demoted before the new one is promoted; in the other order, setting
        // the same id twice would leave that button plain.
        if (HWND old = info->defId ? GetDlgItem(dialog, info->defId) : nullptr)
            SetButtonDefault(old, false);
        info->defId = static_cast<int>(wParam);
        if (HWND now = GetDlgItem(dialog, info->defId))
            SetButtonDefault(now, true);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        // With lParam nonzero, wParam is the control's handle; otherwise it is a direction, 0 for
        // the next tab stop and nonzero for the previous one.
        HWND to =
            lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
        FocusControl(dialog, to);
        return 0;
    }
    case WM_ACTIVATE:
        if (!info)
            break;
        // Deactivation remembers the focused control and activation returns to it, falling back to
        // the first tab stop if it has gone. Plain SetFocus is used because FocusControl would
        // select all the text of an edit control on each return.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(dialog, focus))
                info->lastFocus = focus;
        } else {
            HWND to = IsWindow(info->lastFocus) && IsChild(dialog, info->lastFocus)
                          ? info->lastFocus
                          : GetNextDlgTabItem(dialog, nullptr, FALSE);
            if (to)
                SetFocus(to);
        }
        return 0;
    case WM_SETFOCUS: {
        // The dialog window does not keep the focus itself but hands it on to a control, when
        // there is one to take it.
        HWND to = info && IsWindow(info->lastFocus) && IsChild(dialog, info->lastFocus)
                      ? info->lastFocus
                      : GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (to)
            SetFocus(to);
        return 0;
    }
    case WM_NCDESTROY: {
        // The default handling runs before the lock is taken, since a message coming back here
        // would need the same lock. Erasing the record invalidates pointers obtained from InfoOf
        // and is what tells the modal loop that the dialog is gone.
        LRESULT r = DefWindowProcA(dialog, message, wParam, lParam);
        std::lock_guard g(InfoLock());
        auto it = Infos().find(dialog);
        if (it != Infos().end()) {
            if (it->second.ownFont)
                DeleteObject(it->second.font);
            Infos().erase(it);
        }
        return r;
    }
    default: break;
    }
    return DefWindowProcA(dialog, message, wParam, lParam);
}

}  // namespace

// Window procedure of the dialog class: the dialog procedure is asked first, and
// DefaultDialogMessage runs if it returns 0 or none is set.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (DLGPROC proc = DialogProcOf(dialog)) {
        // Cleared before each call so that a procedure returning TRUE without setting a result
        // yields 0 and not the result of an earlier message.
        SetWindowLongA(dialog, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc(dialog, message, wParam, lParam);
        // WM_INITDIALOG's answer is the procedure's own: FALSE keeps the
        // focus where the procedure put it.
        if (message == WM_INITDIALOG)
            return handled;
        // The procedure may have destroyed the dialog, and then DWLP_MSGRESULT can no longer be
        // read.
        if (!IsWindow(dialog))
            return AnswersDirectly(message) ? handled : 0;
        if (handled)
            return AnswersDirectly(message) ? handled : GetWindowLongA(dialog, DWLP_MSGRESULT);
    }
    // Without a dialog procedure the answer is TRUE, which makes CreateFromDesc focus the first
    // tab stop.
    if (message == WM_INITDIALOG)
        return TRUE;
    return DefaultDialogMessage(dialog, message, wParam, lParam);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND parent, DLGPROC proc, LPARAM param)
{
    winsys::DialogDesc d;
    if (!winsys::ParseDialogTemplate(tmpl, &d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateFromDesc(instance, d, parent, proc, param);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    HRSRC res = FindResourceA(instance, name, RT_DIALOG);
    if (!res)
        return nullptr;
    return CreateDialogIndirectParamA(
        instance, static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(instance, res))), parent, proc, param);
}

// Runs a nested message loop until EndDialog marks the record, the window is destroyed or WM_QUIT
// arrives. Returns EndDialog's result, or -1 if the dialog could not be created or vanished
// without its record.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM param)
{
    winsys::DialogDesc d;
    if (!winsys::ParseDialogTemplate(tmpl, &d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (owner)
        owner = GetAncestor(owner, GA_ROOT);
    // Remembers whether this call did the disabling; an owner that was already disabled, say by
    // another modal dialog, must stay so afterwards.
    const bool disabledOwner = owner && IsWindowEnabled(owner);
    if (disabledOwner)
        EnableWindow(owner, FALSE);
    // Keeps CreateFromDesc from showing the window, so a dialog that calls EndDialog during
    // WM_INITDIALOG never flashes up.
    d.style &= ~WS_VISIBLE;
    HWND dialog = CreateFromDesc(instance, d, owner, proc, param);
    if (!dialog) {
        if (disabledOwner)
            EnableWindow(owner, TRUE);
        return -1;
    }
    DialogInfo* info = InfoOf(dialog);
    if (info && !info->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
    }
    bool quit = false;
    int quitCode = 0;
    MSG msg;
    // The record is looked up on every round because a dispatched message may have destroyed the
    // dialog and erased it.
    while ((info = InfoOf(dialog)) != nullptr && !info->ended) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (owner && !(d.style & DS_NOIDLEMSG))
                SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
            // The owner's WM_ENTERIDLE handler may have ended the dialog, so the state is checked
            // again before GetMessageA can block.
            if ((info = InfoOf(dialog)) == nullptr || info->ended)
                break;
        }
        // Zero means WM_QUIT was taken from the queue. Its code is kept and posted again at the
        // end, so that the enclosing message loop stops too.
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    info = InfoOf(dialog);
    // Read before DestroyWindow, which erases the record. If WM_QUIT broke the loop without
    // EndDialog, this is the initial 0.
    const INT_PTR result = info ? info->result : -1;
    // The owner is enabled before the dialog is destroyed; with it still disabled, Windows would
    // activate some other window instead.
    if (disabledOwner)
        EnableWindow(owner, TRUE);
    if (owner && GetActiveWindow() == dialog)
        SetActiveWindow(owner);
    DestroyWindow(dialog);
    if (quit)
        PostQuitMessage(quitCode);
    return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    HRSRC res = FindResourceA(instance, name, RT_DIALOG);
    if (!res)
        return -1;
    return DialogBoxIndirectParamA(instance, static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(instance, res))),
                                   owner, proc, param);
}

// Records the result and hides the window but does not destroy it; that is left to
// DialogBoxIndirectParamA once its loop has seen the flag. A modeless dialog therefore stays
// hidden until its creator destroys it. A second call replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogInfo* info = InfoOf(dialog);
    if (!info)
        return FALSE;
    info->ended = true;
    info->result = result;
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Wakes a loop waiting in GetMessage.
    PostMessageA(dialog, WM_NULL, 0, 0);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    const SIZE& u = LayerBaseUnits();
    // Width in the low word and height in the high word, from the default dialog font and not from
    // that of a particular dialog.
    return MAKELONG(u.cx, u.cy);
}

// Converts dialog units to pixels in place with the dialog's own font. At base units of 6 by 13, a
// rectangle of 0, 0, 50, 14 becomes 0, 0, 75, 23. Without a record the rectangle is left
// untouched.
BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    if (!rect)
        return FALSE;
    DialogInfo* info = InfoOf(dialog);
    if (!info)
        return FALSE;
    const SIZE u = info->baseUnits;
    rect->left = ScaleX(rect->left, u);
    rect->right = ScaleX(rect->right, u);
    rect->top = ScaleY(rect->top, u);
    rect->bottom = ScaleY(rect->bottom, u);
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND h = GetDlgItem(dialog, id);
    // A missing control also gives 0, which callers cannot tell from a control that answered 0.
    return h ? SendMessageA(h, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND h = GetDlgItem(dialog, id);
    return h ? SetWindowTextA(h, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int maxCount)
{
    // Emptied up front so that the caller has a terminated string even if the control does not
    // exist.
    if (buffer && maxCount > 0)
        *buffer = 0;
    HWND h = GetDlgItem(dialog, id);
    return h ? static_cast<UINT>(GetWindowTextA(h, buffer, maxCount)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295"
    // otherwise.
    const std::string text =
        isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(static_cast<unsigned>(value));
    return SetDlgItemTextA(dialog, id, text.c_str());
}

// Returns 0 for every failure, so a caller has to pass ok to tell a real 0 from missing or
// malformed text.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned)
{
    if (ok)
        *ok = FALSE;
    char buf[64];
    if (!GetDlgItem(dialog, id))
        return 0;
    GetDlgItemTextA(dialog, id, buf, sizeof buf);
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    // A leading minus is refused outright for unsigned reads, so even "-0" fails.
    if (!isSigned && *p == '-')
        return 0;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    // Covers text without digits, the empty string included, and numbers too large for long long.
    if (end == p || errno == ERANGE)
        return 0;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Nothing but blanks may follow the number: "12 " is accepted, "12a" is not.
    if (*end)
        return 0;
    // Parsing in 64 bits allows an exact range check: 4294967295 passes as unsigned but is refused
    // as signed.
    if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX))
        return 0;
    if (ok)
        *ok = TRUE;
    // A negative value comes back as its unsigned bit pattern, -5 as 0xFFFFFFFB, which the caller
    // casts back to int.
    return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND h = GetDlgItem(dialog, id);
    if (!h)
        return FALSE;
    SendMessageA(h, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    // A missing control reads as 0, the same value as BST_UNCHECKED.
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    if (!IsWindow(dialog))
        return FALSE;
    // Both ends are included and ids without a control are skipped. If check lies outside the
    // range, the whole group ends up cleared.
    for (int id = first; id <= last; ++id)
        if (HWND h = GetDlgItem(dialog, id))
            SendMessageA(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
