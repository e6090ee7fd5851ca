// Dialogs of the window layer: dialog templates in memory (DLGTEMPLATE and
// DLGTEMPLATEEX, Win32's binary layout with UTF-16 texts) and the program's
// table of dialog resources, dialogs created from them (modeless, or modal
// with a loop of their own), the default dialog procedure, dialog units
// and the small helpers that address a dialog's controls by id.
//
// A dialog's controls are created by class name; the standard classes
// (EDIT, BUTTON, STATIC, LISTBOX, COMBOBOX, SCROLLBAR) are the layer's own
// (stdctrls.h). Dialog units come from the dialog's font: the template's
// font (DS_SETFONT), else the layer's dialog font, "MS Sans Serif" at 8
// points, which the drawing layer maps to a font of the machine.
#pragma once

#include "platform/window/winuser.h"

#include <string>
#include <vector>

#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// The window class of dialogs whose template names none.
#define WC_DIALOG MAKEINTATOM(0x8002)
// Extra bytes of a dialog window: the message result, the dialog procedure
// and one value for the program.
#define DLGWINDOWEXTRA 30
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

#define MSGF_DIALOGBOX 0
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_DIALOG MAKEINTRESOURCEA(5)

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
struct HRSRC__;
using HRSRC = HRSRC__*;

// ---- building templates in memory ------------------------------------------
// Builds a DLGTEMPLATE (with DS_SETFONT when a font is named) and its items
// in Win32's layout; texts are code page 1251 and become UTF-16.
class DialogTemplateBuilder {
public:
    DialogTemplateBuilder(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, const char* caption,
                          const char* fontName = "MS Sans Serif", WORD pointSize = 8, const char* className = nullptr);
    // A control: a class name ("BUTTON", "EDIT", "STATIC", "LISTBOX",
    // "SCROLLBAR" and "COMBOBOX" are written as their ordinals) and its text.
    // WS_CHILD | WS_VISIBLE are added to the style.
    void AddItem(DWORD style, short x, short y, short cx, short cy, WORD id, const char* className, const char* text,
                 DWORD exStyle = 0);
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_bytes.data()); }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

// ---- the resource table ------------------------------------------------------
// Adds (or replaces) a resource of the program, kept as a copy: dialog
// templates (RT_DIALOG), bitmaps (RT_BITMAP: a BMP file image or a packed
// DIB) and cursors (RT_CURSOR: a .cur file image). Names are an integer id
// (MAKEINTRESOURCE) or a text compared without case.
bool RegisterResource(LPCSTR name, LPCSTR type, const void* bytes, size_t size);
bool RegisterDialogResource(LPCSTR name, const void* tmpl, size_t size);
// As RegisterResource, but the resource belongs to a module (a library's
// handle): two modules may each have their own resource of one id.
bool RegisterModuleResource(HMODULE module, LPCSTR name, LPCSTR type, const void* bytes, size_t size);
// Only the three types above are known; null otherwise and for a name not
// registered (ERROR_RESOURCE_NAME_NOT_FOUND). A module's own resource comes
// first; without one (and for a null module) the program's.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// ---- creating and running dialogs --------------------------------------------
// Creates the dialog and its controls (each gets the dialog's font by
// WM_SETFONT), then sends WM_INITDIALOG (wParam the first tab stop, lParam
// `param`); when the dialog procedure answers TRUE the focus goes to that
// control. WS_VISIBLE in the template shows the dialog afterwards. A
// control that cannot be created fails the whole dialog unless the template
// has DS_NOFAILCREATE. Null on failure (a bad template, an unknown class).
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
// Disables the owner, shows the dialog and runs its loop (IsDialogMessage,
// WM_ENTERIDLE to the owner while idle unless DS_NOIDLEMSG) until EndDialog;
// then enables the owner again, destroys the dialog and answers the result.
// -1 when the dialog cannot be created. A WM_QUIT ends the loop and is
// posted again.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
// Stores the result, hides the dialog and ends its modal loop.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The default handling of a dialog's messages: the dialog procedure first;
// then WM_CLOSE becomes WM_COMMAND IDCANCEL, DM_GETDEFID / DM_SETDEFID keep
// the default button (BM_SETSTYLE on the buttons), the focus goes back to
// the control that had it, WM_NEXTDLGCTL moves it, WM_GETFONT answers the
// dialog's font, and the background is the button face.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- dialog units ----------------------------------------------------------------
// The layer's dialog font's average character width (low word) and height
// (high word) in pixels.
LONG GetDialogBaseUnits();
// Dialog units of the dialog's font to pixels: x and cx times the width / 4,
// y and cy times the height / 8.
BOOL MapDialogRect(HWND dialog, RECT* rect);

// ---- controls by id --------------------------------------------------------------
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// *ok is FALSE for a text that is not a number (or out of range).
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks the others of first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
