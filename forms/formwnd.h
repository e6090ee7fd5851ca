// The forms operations of every window (CGWnd, ui/framework/wnd.h) that
// need the forms engine: the script context of a window, applying its
// description chain, running expressions, and the forms link through
// which the framework fires events and lets the forms engine see a
// window's messages first (forms/eventdispatch.cpp).
#pragma once

#include "core/value/evalvalue.h"
#include "forms/scriptcontext.h"
#include "platform/ole/oleauto.h"

class CEvaluate;
class CGWnd;

// Installs the forms link into the framework (once is enough; the
// metadata's constructor does it).
void InstallFormsLink();

// Evaluates the text in the window's evaluator with THISFORM and ЭТАФОРМА
// bound to the window's object and THIS and ЭТОТОБЪЕКТ to `self`, the four
// restored afterwards. False without evaluator, text or result, or when the
// evaluation fails.
bool RunInFormContext(CGWnd* wnd, IDispatch* self, const char* text, CEvalValue* result);
// Saves the four names (evaluator null: the window's), then binds THISFORM
// and ЭТАФОРМА to the owning form's object and THIS and ЭТОТОБЪЕКТ to the
// window's own (each only when there is one).
void SaveAndBindScriptObjects(CGWnd* wnd, SavedScriptObjects* saved, CEvaluate* evaluator = nullptr);
void RestoreScriptObjects(CGWnd* wnd, const SavedScriptObjects& saved, CEvaluate* evaluator = nullptr);
// The automation object's property of that name; false without object or
// property.
bool GetDynamicProperty(CGWnd* wnd, const char* name, CEvalValue* out);
// WindowStyle and WindowStyleEx of a description on the window's creation
// styles; false for other keys.
bool ParseWindowStyleProperty(const char* key, const char* value, CGWnd* wnd);

// The automation layer's answer to a window going away: the object forgets
// its window. Called before the window releases its reference.
using WindowObjectDetach = void (*)(IDispatch* object, CGWnd* wnd);
void SetWindowObjectDetach(WindowObjectDetach detach);

// The forms handling of a window's messages (the framework calls them
// through the link): false stops the message.
BOOL FormsBeforeMessage(CGWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
void FormsAfterMessage(CGWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
