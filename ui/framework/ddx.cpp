/*
 * Moves values between dialog controls and variables; m_bSaveAndValidate picks the direction, from
 * control to variable when set. Each exchange first calls PrepareDataControl, which finds the
 * control and records it in the exchange object. FailDataExchange relies on that record to return
 * the user to the control before it throws. Whole numbers pass through ParseDialogInt, and a
 * separate helper fills an argument into a string resource.
 */
#include "ui/framework/ddx.h"

#include "core/base/exception.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/strtable.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/app.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndutil.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

const StringResource kDataExchangeStrings[] = {
    {CG_IDP_PARSE_INT, "Введите, пожалуйста, целое число."},
};

// The static makes the registration happen once, at the first failed number.
void RegisterStrings()
{
    static const bool registered = RegisterStringResources(
        kDataExchangeStrings, static_cast<int>(sizeof kDataExchangeStrings / sizeof kDataExchangeStrings[0]));
    (void)registered;
}

// The buffer has one more byte for the closing zero; text beyond maxChars is cut off, and a failed
// read gives an empty string.
std::string WindowText(HWND h, int maxChars)
{
    std::string text(static_cast<size_t>(maxChars) + 1, '\0');
    const int n = GetWindowTextA(h, text.data(), maxChars + 1);
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    return text;
}

}  // namespace

HWND PrepareDataControl(CGDataExchange* dx, int id, BOOL isEdit)
{
    HWND dialog = dx->m_pDlgWnd ? dx->m_pDlgWnd->GetSafeHwnd() : nullptr;
    // Without a window the id itself stands for the control.
    HWND control = dialog ? GetDlgItem(dialog, id) : reinterpret_cast<HWND>(static_cast<intptr_t>(id));
    dx->m_hWndLastControl = control;
    dx->m_bEditLastControl = isEdit;
    return control;
}

// Never returns normally: the exception abandons the rest of the exchange. IsWindow is tested
// because the recorded handle may be a bare id.
void FailDataExchange(CGDataExchange* dx)
{
    if (dx->m_bSaveAndValidate && dx->m_hWndLastControl && IsWindow(dx->m_hWndLastControl)) {
        SetFocus(dx->m_hWndLastControl);
        if (dx->m_bEditLastControl)
            SendMessageA(dx->m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw CException();
}

void DDX_Check(CGDataExchange* dx, int id, int& value)
{
    HWND h = PrepareDataControl(dx, id, FALSE);
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(SendMessageA(h, BM_GETCHECK, 0, 0));
    } else {
        // Only 0, 1 and 2 are button states; anything else becomes 0 in the caller's variable too.
        if (value < 0 || value > 2)
            value = 0;
        SendMessageA(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// The third, indeterminate state is stored as 0, since only BST_CHECKED counts as set.
void DDX_CheckBool(CGDataExchange* dx, int id, BYTE& value)
{
    HWND h = PrepareDataControl(dx, id, FALSE);
    if (dx->m_bSaveAndValidate)
        value = SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    else
        SendMessageA(h, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void DDX_CBString(CGDataExchange* dx, int id, CString& value)
{
    HWND h = PrepareDataControl(dx, id, FALSE);
    if (dx->m_bSaveAndValidate) {
        const int length = GetWindowTextLengthA(h);
        // When no length is reported, up to 255 characters are still read.
        value = WindowText(h, length > 0 ? length : 255).c_str();
    } else if (SendMessageA(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(static_cast<const char*>(value))) == CB_ERR) {
        // No list entry begins with the value, so it is put into the edit field as text.
        SetWindowTextIfChanged(h, value);
    }
}

// -1 stands for no selection in both directions, as it does in DDX_CBIndex.
void DDX_LBIndex(CGDataExchange* dx, int id, int& value)
{
    HWND h = PrepareDataControl(dx, id, FALSE);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(SendMessageA(h, LB_GETCURSEL, 0, 0));
    else
        SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void DDX_CBIndex(CGDataExchange* dx, int id, int& value)
{
    HWND h = PrepareDataControl(dx, id, FALSE);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(SendMessageA(h, CB_GETCURSEL, 0, 0));
    else
        SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

// Accepts one decimal number with blanks around it: " 12 " gives 12, while "12a" and an empty text
// fail. `*value` is written only on success.
bool ParseDialogInt(const char* text, int* value)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    char* end = nullptr;
    // strtol sets errno only on an error, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // A zero must begin with the digit 0, so "0" passes and "-0" does not.
    if (end == text || (v == 0 && *text != '0'))
        return false;
    // Beyond 32 bits is no integer of the dialog's either.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end)
        return false;
    *value = static_cast<int>(v);
    return true;
}

void DDX_TextInt(CGDataExchange* dx, int id, int& value)
{
    HWND h = PrepareDataControl(dx, id, TRUE);
    if (dx->m_bSaveAndValidate) {
        int parsed = 0;
        // At most 31 characters are read. On failure the exception leaves before the assignment,
        // so `value` keeps its old number.
        if (!ParseDialogInt(WindowText(h, 31).c_str(), &parsed)) {
            RegisterStrings();
            ShowMessageById(CG_IDP_PARSE_INT, MB_OK);
            FailDataExchange(dx);
        }
        value = parsed;
    } else {
        SetWindowTextIfChanged(h, std::to_string(value).c_str());
    }
}

void DDX_Text(CGDataExchange* dx, int id, CString& value)
{
    HWND h = PrepareDataControl(dx, id, TRUE);
    if (dx->m_bSaveAndValidate) {
        const int length = GetWindowTextLengthA(h);
        value = WindowText(h, length > 0 ? length : 0).c_str();
    } else {
        SetWindowTextIfChanged(h, value);
    }
}

// Replaces %1 by the argument, a null one counting as empty, and other numbered marks such as %2
// or %A by a question mark. A percent sign before anything else stays: "5% of %1" with "x" gives
// "5% of x". `target` is untouched when the string cannot be loaded.
BOOL FormatStringResource1(CString& target, UINT stringId, const char* argument)
{
    char pattern[256];
    if (LoadStringA(nullptr, stringId, pattern, sizeof pattern) <= 0)
        return FALSE;
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        // At the last character this reads the closing zero, which is not a mark.
        const char next = p[1];
        const bool numbered = (next >= '1' && next <= '9') || (next >= 'A' && next <= 'Z');
        if (*p == '%' && numbered) {
            if (next == '1')
                out += argument ? argument : "";
            else
                out += '?';
            ++p;
        } else {
            out += *p;
        }
    }
    target = out.c_str();
    return TRUE;
}
