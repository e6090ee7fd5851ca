// Dialog data exchange: each function moves one member variable into its
// control (loading) or reads the control into it (saving and validating,
// dx->m_bSaveAndValidate). A value that does not validate shows its
// message, puts the focus on the control (a text box gets its text
// selected) and throws the framework's exception, which the dialog's data
// update catches.
#pragma once

#include "core/text/cstring.h"
#include "ui/framework/wnd_dispatch.h"

// "Введите, пожалуйста, целое число."
#define CG_IDP_PARSE_INT 61712

// The control `id` of the dialog, remembered as the last prepared one.
HWND PrepareDataControl(CGDataExchange* dx, int id, BOOL isEdit);
// Focus on the last prepared control (its text selected when it is a text
// box), then the framework exception is thrown.
[[noreturn]] void FailDataExchange(CGDataExchange* dx);

// Values outside 0..2 become 0 when loading.
void DDX_Check(CGDataExchange* dx, int id, int& value);
void DDX_CheckBool(CGDataExchange* dx, int id, BYTE& value);
// Saving reads the window text (up to 255 characters when it reports no
// length); loading selects the first item that starts with the text, else
// sets the text.
void DDX_CBString(CGDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CGDataExchange* dx, int id, int& value);
void DDX_CBIndex(CGDataExchange* dx, int id, int& value);
// A decimal integer with blanks around it; anything else (an empty text
// too) fails with the message CG_IDP_PARSE_INT.
void DDX_TextInt(CGDataExchange* dx, int id, int& value);
void DDX_Text(CGDataExchange* dx, int id, CString& value);

// Parses what DDX_TextInt accepts; false for anything else.
bool ParseDialogInt(const char* text, int* value);

// The string resource `stringId` (up to 255 characters) with "%1" replaced
// by `argument` (null: nothing) and every other placeholder (%2..%9, %A..%Z)
// by "?"; a '%' before any other character stays. False, leaving the
// target as it was, when there is no such string.
BOOL FormatStringResource1(CString& target, UINT stringId, const char* argument);
