/*
 * Collects object members and menu items piece by piece while a description is read, and delivers
 * each one when its closing element arrives. An element start only opens a pending state, the ends
 * of the inner elements fill it, and the outer end hands it over. Members go to the object through
 * IFormMembers; the methods of a target without an object go to the script repository through
 * SetObjectScript. The caller keeps MemberState and MenuState between calls, so the calls must
 * come in document order with the same state.
 */
#include "forms/elements.h"

#include <vector>

#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "forms/namelist.h"
#include "forms/scriptcontext.h"
#include "forms/scriptdepo.h"
#include "forms/vocabulary.h"
#include "script/evaluate.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wnd.h"

// {6A3F0C51-2B7E-4D1A-9C44-7E0B5D2A9F13}
const IID IID_IFormMembers = {0x6A3F0C51, 0x2B7E, 0x4D1A, {0x9C, 0x44, 0x7E, 0x0B, 0x5D, 0x2A, 0x9F, 0x13}};

namespace {

bool Is(const char* element, const char* name)
{
    return SameTextNoCase(element, name);
}

// The object's member interface (one reference), or null.
IFormMembers* MembersOf(IDispatch* object)
{
    if (!object)
        return nullptr;
    void* members = nullptr;
    if (FAILED(object->QueryInterface(IID_IFormMembers, &members)))
        return nullptr;
    return static_cast<IFormMembers*>(members);
}

// The pending flag falls first, so a property without a name or an object is dropped without
// blocking the elements after it. The text of a Property is evaluated with the object and its form
// in scope; an empty text or a missing evaluator adds the property with a default-constructed
// value.
void EndProperty(MemberState* s, const MemberTarget& target, bool array)
{
    s->inProperty = false;
    if (!target.object || s->propertyName.IsBlank())
        return;
    IFormMembers* members = MembersOf(target.object);
    if (!members)
        return;
    if (array) {
        members->AddArrayProperty(s->propertyName.GetText(), s->count);
    } else {
        CEvalValue value;
        if (!s->value.IsEmpty() && target.evaluator) {
            CScriptObjectsScope scope(target.evaluator, target.formObject, target.object);
            target.evaluator->Evaluate(s->value.GetText(), &value);
        }
        members->AddDynamicProperty(s->propertyName.GetText(), value);
    }
    members->Release();
}

// The repository serves only targets without an object: when an object is there but does not take
// members, the method is dropped rather than stored under the name.
void EndMethod(MemberState* s, const MemberTarget& target)
{
    s->inMethod = false;
    if (IFormMembers* members = MembersOf(target.object)) {
        members->AddScriptMethod(s->methodName.GetText(), s->script.GetText(), s->parameters.GetText());
        members->Release();
    } else if (!target.object && target.metadata && target.objectName) {
        SetObjectScript(target.metadata, target.objectName, s->methodName.GetText(), s->script.GetText(),
                        s->parameters.GetText());
    }
}

}  // namespace

void MenuState::ResetItem()
{
    text.Clear();
    parameter.Clear();
    imageSetName.Clear();
    imageSet = -1;
    id = -1;
    parentId = 0;
    flags = 0;
    activeImage = -1;
    inactiveImage = -1;
}

// objectName points into the control's own string, so the target is for use at once and must not
// outlive the control or a change of its name.
MemberTarget ControlMemberTarget(const CGWnd& control)
{
    MemberTarget target;
    target.object = control.GetWindowObject();
    target.formObject = control.m_ownerForm ? control.m_ownerForm->GetWindowObject() : nullptr;
    target.objectName = control.m_objectName.GetText();
    target.metadata = control.m_metadata;
    target.evaluator = control.m_evaluator;
    return target;
}

bool ParseMemberElement(const char* element, const char* value, int32_t end, MemberState* s, const MemberTarget& target)
{
    if (!element || !s)
        return false;
    const char* text = value ? value : "";
    if (!end) {
        // Members do not nest: a start inside an open one is left unhandled, while the ends of its
        // Name, Value or Script are picked up below.
        if (s->inProperty || s->inMethod)
            return false;
        if (Is(element, "Method")) {
            s->inMethod = true;
            s->methodName.Clear();
            s->parameters.Clear();
            s->script.Clear();
            return true;
        }
        if (Is(element, "Property") || Is(element, "Array")) {
            s->inProperty = true;
            s->propertyName.Clear();
            s->value.Clear();
            s->count = 0;
            return true;
        }
        return false;
    }
    if (s->inProperty) {
        if (Is(element, "Name")) {
            s->propertyName = text;
        } else if (Is(element, "Value")) {
            s->value = text;
            // A text with a leading '=' is computed now and replaced by its string result, which
            // the end of Property then evaluates once more. Without an evaluator or an object the
            // text stays as written, '=' included.
            if (text[0] == '=' && target.evaluator && target.object) {
                CScriptObjectsScope scope(target.evaluator, target.formObject, target.object);
                s->value = target.evaluator->EvaluateString(text + 1);
            }
        } else if (Is(element, "Count")) {
            s->count = DescriptionInt(text);
        } else if (Is(element, "Property")) {
            EndProperty(s, target, false);
        } else if (Is(element, "Array")) {
            EndProperty(s, target, true);
        } else {
            return false;
        }
        return true;
    }
    if (s->inMethod) {
        if (Is(element, "Name"))
            s->methodName = text;
        else if (Is(element, "Parameters"))
            s->parameters = text;
        else if (Is(element, "Script"))
            s->script = text;
        else if (Is(element, "Method"))
            EndMethod(s, target);
        else
            return false;
        return true;
    }
    return false;
}

bool ParseMenuElement(const char* element, const char* value, int32_t end, MenuState* s, CGWnd* window,
                      CMetaData* metadata, bool resourceTexts)
{
    if (!element || !s || !window)
        return false;
    const char* text = value ? value : "";
    if (!end) {
        if (Is(element, "Menu") && !s->inMenu) {
            s->inMenu = true;
            return true;
        }
        if (Is(element, "MenuItem") && s->inMenu) {
            // Each item starts from the defaults, so an image, flag or parent of the previous item
            // does not carry over.
            s->ResetItem();
            return true;
        }
        return false;
    }
    if (!s->inMenu)
        return false;
    if (Is(element, "Menu")) {
        s->inMenu = false;
    } else if (Is(element, "MenuItem")) {
        CFormResources* resources = metadata ? metadata->GetResources() : nullptr;
        int32_t set = 0;
        // A named set that loads wins over the number read from ImageSet; when the name does not
        // load, that number stays in force.
        if (!s->imageSetName.IsEmpty() && resources && resources->LoadImageSet(s->imageSetName.GetText(), &set))
            s->imageSet = set;
        CGMenuItems& items = window->MenuItems();
        CGMenuItemSpec spec;
        spec.text = s->text.GetText();
        spec.id = s->id;
        spec.hintText = s->parameter.GetText();
        // Checked and Grayed together give flags 2 + 4 = 6, which sets checkMark and grayed here
        // and leaves the other three false.
        spec.isDefault = (s->flags & kMenuDefault) != 0;
        spec.checkMark = (s->flags & kMenuChecked) != 0;
        spec.grayed = (s->flags & kMenuGrayed) != 0;
        spec.disabled = (s->flags & kMenuDisabled) != 0;
        spec.separator = (s->flags & kMenuSeparator) != 0;
        spec.bitmapId = s->imageSet;
        spec.image = s->activeImage;
        spec.disabledImage = s->inactiveImage;
        spec.parentId = s->parentId;
        spec.imageList = resources ? &resources->GetImageList() : nullptr;
        spec.transparency = -2;
        items.AddItem(spec);
        // The cell size belongs to the whole menu, so the last item with an image set above 0
        // decides it; -1 and 0 leave it alone.
        if (resources && s->imageSet > 0) {
            items.m_cellWidth = resources->GetImageList().GetCellWidth(s->imageSet);
            items.m_cellHeight = resources->GetImageList().GetCellHeight(s->imageSet);
        }
    } else if (Is(element, "Text")) {
        s->text = ResourceText(text, metadata, resourceTexts);
    } else if (Is(element, "Parameter")) {
        s->parameter = text;
    } else if (Is(element, "ImageSetName")) {
        s->imageSetName = text;
    } else if (Is(element, "ID")) {
        s->id = DescriptionInt(text);
    } else if (Is(element, "Parent")) {
        s->parentId = DescriptionInt(text);
    } else if (Is(element, "ImageSet")) {
        s->imageSet = DescriptionInt(text);
    } else if (Is(element, "ImageNumber") || Is(element, "ActiveImage")) {
        s->activeImage = DescriptionInt(text);
    } else if (Is(element, "InactiveImage")) {
        s->inactiveImage = DescriptionInt(text);
    } else {
        static const struct {
            const char* name;
            int32_t flag;
        } kFlags[] = {{"Default", kMenuDefault},
                      {"Checked", kMenuChecked},
                      {"Grayed", kMenuGrayed},
                      {"Disabled", kMenuDisabled},
                      {"Separator", kMenuSeparator}};
        // Flags are only added: a false word leaves the bit as it was, so Grayed given as true and
        // then as false within one item stays set.
        for (const auto& f : kFlags)
            if (Is(element, f.name) && DescriptionBool(text))
                s->flags |= f.flag;
    }
    return true;
}

std::vector<CString> ReadScriptParameters(const char* text)
{
    std::vector<CString> names = ReadNameList(text);
    if (!text)
        return names;
    // Separators after the last word stand for one more, empty, name.
    const char* last = text + std::char_traits<char>::length(text);
    const char* p = last;
    // Walks back over the trailing separators: for "a, b," p stops after b, short of the end, and
    // one empty name follows a and b. When p reaches the start, the text holds no name at all and
    // nothing is added.
    while (p > text && !IsNameChar(static_cast<unsigned char>(p[-1])))
        --p;
    if (p != last && p != text)
        names.emplace_back("");
    return names;
}

bool SetObjectScript(CMetaData* metadata, const char* objectName, const char* scriptName, const char* script,
                     const char* parameters)
{
    CScriptDepo* depo = metadata ? metadata->GetScriptDepo() : nullptr;
    if (!depo || !objectName || !scriptName || CString(objectName).IsBlank() || CString(scriptName).IsBlank())
        return false;
    // Only the object's own entry is replaced: an entry found on a parent
    // serves every object built on that parent.
    ScriptRecord* record = depo->FindScript(objectName, scriptName, true);
    // A new entry can start empty because text and parameters are written below for a found and a
    // new record alike.
    if (!record)
        record = depo->AddScript(objectName, scriptName, "", "");
    if (!record)
        return false;
    record->text = script ? script : "";
    record->parameters = ReadScriptParameters(parameters);
    return true;
}
