/*
 * Connects windows to the forms engine through a table of callbacks that InstallFormsLink hands to
 * the framework. Through that table window events are fired and description chains are applied.
 * Script text runs in the window's own evaluator, either as it stands or with the script objects
 * bound around it. The detach callback is state shared by all windows; until SetWindowObjectDetach
 * sets it, a departing window's object is not told.
 */
#include "forms/formwnd.h"

#include "core/base/object.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "forms/descreader.h"
#include "forms/events.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "script/evaluate.h"
#include "ui/framework/formslink.h"
#include "ui/framework/wnd.h"

namespace {

WindowObjectDetach g_detach = nullptr;

BOOL LinkFireEvent(CGWnd* receiver, int event, CGWnd* sender)
{
    return FireWindowEvent(receiver, event, sender) ? TRUE : FALSE;
}

BOOL LinkFireEventArgs(CGWnd* receiver, int event, CGWnd* sender, int count, const int* a)
{
    // A sender that is gone or a null argument array fires nothing and answers TRUE, as an event
    // that passed would. So does a count outside 1 to 4.
    if (!IsLiveObject(sender) || !a)
        return TRUE;
    IDispatch* object = sender->GetWindowObject();
    const char* name = sender->m_objectName.GetText();
    bool passed = true;
    switch (count) {
    case 1: passed = FireEventArg1(receiver, event, object, name, a[0]); break;
    case 2: passed = FireEventArgs2(receiver, event, object, name, a[0], a[1]); break;
    case 3: passed = FireEventArgs3(receiver, event, object, name, a[0], a[1], a[2]); break;
    case 4: passed = FireEventArgs4(receiver, event, object, name, a[0], a[1], a[2], a[3]); break;
    default: break;
    }
    return passed ? TRUE : FALSE;
}

BOOL LinkApplyObjectDescriptions(CGWnd* wnd)
{
    CMetaData* metadata = wnd->m_metadata;
    if (!metadata)
        return FALSE;
    // Set before the name check, so an unnamed window still gets the image list although the
    // answer is FALSE.
    if (CFormResources* resources = metadata->GetResources())
        wnd->m_imageList = &resources->GetImageList();
    if (wnd->m_objectName.IsEmpty())
        return FALSE;
    metadata->AddObject(wnd->m_objectId.GetText(), wnd->m_objectName.GetText());
    int32_t count = 0;
    const char** chain = metadata->GetDescriptionChain(wnd->m_objectId.GetText(), &count);
    if (!chain || count <= 0) {
        // The chain array belongs to this function, so both exits free it; delete[] on null does
        // nothing.
        delete[] chain;
        return FALSE;
    }
    // The root-most ancestor first, so that the object's own description
    // is applied last and wins.
    for (int32_t i = count - 1; i >= 0 && IsLiveObject(wnd); --i)
        wnd->ApplyDescription(DescriptionFromDatabase(chain[i]).GetText(), i);
    delete[] chain;
    return TRUE;
}

void LinkRunExpression(CGWnd* wnd, UINT, const char* text)
{
    if (!wnd->m_evaluator || !text)
        return;
    CEvalValue ignored;
    wnd->m_evaluator->Evaluate(text, &ignored);
}

void LinkWindowGone(CGWnd* wnd)
{
    // A window with an object goes to the detach callback; only one without an object has its name
    // removed from the metadata here.
    if (IDispatch* object = wnd->GetWindowObject()) {
        if (g_detach)
            g_detach(object, wnd);
    } else if (wnd->m_metadata && !wnd->m_objectName.IsEmpty()) {
        wnd->m_metadata->RemoveObject(wnd->m_objectName.GetText());
    }
}

const CGFormsLink kFormsLink = {
    &LinkFireEvent,     &FormsBeforeMessage, &FormsAfterMessage, &LinkApplyObjectDescriptions,
    &LinkRunExpression, &LinkWindowGone,     &LinkFireEventArgs,
};

}  // namespace

void InstallFormsLink()
{
    SetFormsLink(&kFormsLink);
}

void SetWindowObjectDetach(WindowObjectDetach detach)
{
    g_detach = detach;
}

bool RunInFormContext(CGWnd* wnd, IDispatch* self, const char* text, CEvalValue* result)
{
    if (!wnd || !wnd->m_evaluator || !text || !result)
        return false;
    CScriptObjectsScope scope(wnd->m_evaluator, wnd->GetWindowObject(), self);
    return wnd->m_evaluator->Evaluate(text, result);
}

void SaveAndBindScriptObjects(CGWnd* wnd, SavedScriptObjects* saved, CEvaluate* evaluator)
{
    if (!wnd)
        return;
    if (!evaluator)
        evaluator = wnd->m_evaluator;
    // Saving has to come before binding, or the new objects would be saved in place of the old.
    // RestoreScriptObjects needs the same evaluator argument to put them back where they came
    // from.
    SaveScriptObjects(evaluator, saved);
    IDispatch* form = IsLiveObject(wnd->m_ownerForm) ? wnd->m_ownerForm->GetWindowObject() : nullptr;
    BindScriptObjects(evaluator, form, wnd->GetWindowObject());
}

void RestoreScriptObjects(CGWnd* wnd, const SavedScriptObjects& saved, CEvaluate* evaluator)
{
    if (!wnd)
        return;
    RestoreScriptObjects(evaluator ? evaluator : wnd->m_evaluator, saved);
}

bool GetDynamicProperty(CGWnd* wnd, const char* name, CEvalValue* out)
{
    if (!wnd || !wnd->GetWindowObject() || !name || !out)
        return false;
    CEvalOleObject* wrapper = CEvalOleObject::FromDispatch(wnd->GetWindowObject());
    const bool found = wrapper->GetPropertySimple(name, out);
    wrapper->Release();
    return found;
}

bool ParseWindowStyleProperty(const char* key, const char* value, CGWnd* wnd)
{
    if (!key || !wnd)
        return false;
    // Works on copies, so an unknown key leaves both of the window's style words untouched.
    uint32_t style = wnd->m_windowStyle;
    uint32_t exStyle = wnd->m_windowExStyle;
    if (SameTextNoCase(key, "WindowStyle"))
        ParseWindowStyleNames(value, &style, &exStyle, false);
    else if (SameTextNoCase(key, "WindowStyleEx"))
        ParseWindowStyleNames(value, &style, &exStyle, true);
    else
        return false;
    wnd->m_windowStyle = style;
    wnd->m_windowExStyle = exStyle;
    return true;
}
