// The example forms' script set-up: the controls' objects put on the
// form's object under their names (THISFORM.Items and so on) and the
// buttons' click scripts, with where each button stands for the X tests.
#pragma once

#include <span>

class CForm;
struct IDispatch;

struct ButtonScript {
    const char* button;
    const char* script;
};

// Puts an object on the form's object under the name.
void PutFormObject(CForm* form, const char* name, IDispatch* object);
// Puts each named control's object on the form's object under its name.
void PutControlObjects(CForm* form, std::span<const char* const> names);
// Each button's click script under the button's internal name; with
// printPlaces, prints "Кнопка NAME: X Y", the button's centre on the screen.
void AttachButtonScripts(CForm* form, std::span<const ButtonScript> clicks, bool printPlaces);
