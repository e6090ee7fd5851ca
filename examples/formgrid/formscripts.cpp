/*
 * Ties a form's controls to its scripts by looking each control up by name. PutControlObjects
 * passes what it finds to PutFormObject, which adds a dynamic property to the form's object;
 * AttachButtonScripts works apart from them and needs button windows that already exist. Missing
 * forms, controls or interfaces are skipped without any report to the caller.
 */
#include "examples/formgrid/formscripts.h"

#include "automation/object.h"
#include "core/value/oleobject.h"
#include "examples/example_main.h"
#include "forms/metadata.h"
#include "forms/scriptdepo.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"

void PutFormObject(CForm* form, const char* name, IDispatch* object)
{
    IDispatch* formObject = form ? form->GetWindowObject() : nullptr;
    void* found = nullptr;
    if (!formObject || !object || FAILED(formObject->QueryInterface(IID_IObject, &found)) || !found)
        return;
    // A successful QueryInterface hands over a reference, which the Release below gives back.
    auto* target = static_cast<IObject*>(static_cast<IDispatch*>(found));
    CEvalValue value;
    SetEvalDispatch(&value, object);
    target->AddDynamicProperty(name, value);
    target->Release();
}

void PutControlObjects(CForm* form, std::span<const char* const> names)
{
    if (!form || !form->GetControls())
        return;
    for (const char* name : names)
        if (CFormControl* entry = form->GetControls()->FindByName(name))
            PutFormObject(form, name, entry->GetAutomationObject());
}

void AttachButtonScripts(CForm* form, std::span<const ButtonScript> clicks, bool printPlaces)
{
    if (!form || !form->GetControls())
        return;
    for (const ButtonScript& click : clicks) {
        CFormControl* entry = form->GetControls()->FindByName(click.button);
        CGWnd* button = entry ? entry->GetWindow() : nullptr;
        if (!button || !button->GetSafeHwnd())
            continue;
        // The name in the table only finds the control; the script is filed under the window's
        // m_objectName. Without metadata or a depot, the place is still printed.
        if (form->m_metadata && form->m_metadata->GetScriptDepo())
            form->m_metadata->GetScriptDepo()->AddScript(button->m_objectName, "EVENT_MOUSEUP", click.script, "");
        if (!printPlaces)
            continue;
        RECT r{};
        GetClientRect(button->GetSafeHwnd(), &r);
        // Client coordinates start at 0,0, so a 90 by 24 button gives 45,12 before the shift to
        // the screen.
        POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(button->GetSafeHwnd(), &centre);
        PrintText("Кнопка %s: %d %d\n", click.button, static_cast<int>(centre.x), static_cast<int>(centre.y));
    }
}
