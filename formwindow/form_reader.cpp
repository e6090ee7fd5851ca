// The form's description reader and the two loads. A description is read
// in one pass: form keys at every level, FormControl entries (level 2)
// with their ObjectDefinition (level 3), a control's own keys delegated
// inside FormControlDescription, members and menus. Later descriptions of
// the chain find the controls of earlier ones by ObjectName and change
// them.
#include <cstdlib>

#include "automation/factory.h"
#include "automation/object.h"
#include "core/base/object.h"
#include "core/formats/tagparser.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "core/workers/branch.h"
#include "datasource/datasource.h"
#include "forms/descreader.h"
#include "forms/elements.h"
#include "forms/formresources.h"
#include "forms/formwnd.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "ui/controls/items/static.h"
#include "ui/controls/tabctrl/tabctrl.h"

namespace {

// Keys are matched without regard to case, so "caption" and "Caption" reach the same branch
// everywhere in this reader.
bool Is(const char* key, const char* name)
{
    return SameTextNoCase(key, name);
}

// A number with '.' or ',' as the decimal point and an optional exponent.
double DescriptionNumber(const char* text)
{
    // Works on a copy because the comma is replaced in place and the caller's text must stay as it
    // was. "1,5" becomes "1.5" and gives 1.5. Every comma counts as a decimal point, so "1,234.5"
    // stops at the second point and gives 1.234. Null or text with no leading number gives 0.
    CString copy(text ? text : "");
    for (char* c = const_cast<char*>(copy.GetText()); c && *c; ++c)
        if (*c == ',')
            *c = '.';
    return std::strtod(copy.GetText(), nullptr);
}

// The page item kind of a control type; 0 for separators.
int32_t PageItemKindOf(int32_t type)
{
    // The result also decides whether a control may go on a page at all: RunControlStep skips the
    // page when it is 0. A type not named here is treated as a window.
    switch (type) {
    case kControlLabel: return kPageItemLabel;
    case kControlGroupBox: return kPageItemGroupBox;
    case kControlImage: return kPageItemImage;
    case kControlFormSeparator: return 0;
    default: return kPageItemWindow;
    }
}

// An entry a FormControlDescription made that never reached the list.
void DropPendingEntry(DescriptionParseState* s)
{
    // The parse state owns the entry only while currentInserted is false. Once the entry is in the
    // form's control list, or was found there, only the pointer is forgotten; deleting it here
    // would leave the list with a dangling entry.
    if (s->current && !s->currentInserted)
        delete s->current;
    s->current = nullptr;
    s->currentInserted = false;
}

// Takes the pointer by reference so that the form's own member becomes null, which is how
// ReadDescriptionElement knows that no description is open. A null state is accepted.
void DeleteParseState(DescriptionParseState*& s)
{
    if (s)
        DropPendingEntry(s);
    delete s;
    s = nullptr;
}

// The form's automation object as an IObject (no reference), or null.
IObject* FormObjectOf(CForm* form)
{
    void* found = nullptr;
    IDispatch* object = form->GetWindowObject();
    if (!object || FAILED(object->QueryInterface(IID_IObject, &found)) || !found)
        return nullptr;
    auto* o = static_cast<IObject*>(static_cast<IDispatch*>(found));
    // The reference from QueryInterface is given back at once, so the result is borrowed: it stays
    // valid only while the form's window object lives, and callers must neither release nor keep
    // it.
    o->Release();
    return o;
}

// A common key at form level: the form applies the value of the code.
void ApplyFormCommonKey(CForm* f, int32_t code, const DescriptionRecord& r)
{
    // The record lives as long as the parse state and still holds values from earlier keys, so
    // only the field belonging to this code may be read. Copying the whole record would apply
    // stale values.
    switch (code) {
    case 1: f->m_designLeft = r.left; break;
    case 2: f->m_designWidth = r.width; break;
    case 3: f->m_designTop = r.top; break;
    case 4: f->m_designHeight = r.height; break;
    case 5: f->m_border = r.border ? TRUE : FALSE; break;
    case 6: f->SetBorderStyle(r.borderStyle); break;
    case 7: f->m_alignment = r.alignment; break;
    case 8: f->m_colors.SetColor(2, static_cast<CGColorValue>(r.foreColor)); break;
    case 9: f->m_colors.SetColor(1, static_cast<CGColorValue>(r.backColor)); break;
    case 41: f->m_colors.SetColor(4, static_cast<CGColorValue>(r.disabledForeColor)); break;
    case 42: f->m_colors.SetColor(3, static_cast<CGColorValue>(r.disabledBackColor)); break;
    case 12: f->m_toolTipText = r.toolTip; break;
    case 13: f->m_textFont.SetFaceName(r.fontName.GetText()); break;
    case 14: f->m_textFont.SetPointSize(r.fontSize); break;
    case 15: f->m_textFont.SetBold(r.fontBold != 0); break;
    case 16: f->m_textFont.m_logFont.lfItalic = r.fontItalic ? 1 : 0; break;
    case 39: f->m_textFont.SetUnderline(r.fontUnderline != 0); break;
    case 40: f->m_textFont.m_logFont.lfStrikeOut = r.fontStrikeout ? 1 : 0; break;
    case 17: f->m_textFont.SetCharSet(r.fontCharSet); break;
    case 26:
        // The form and its control list each keep the branch list, so both are set together;
        // LoadByObjectId does the same.
        f->m_branchList = r.branchList;
        if (CFormControlsArray* controls = f->GetControls())
            controls->SetBranchList(r.branchList.GetText());
        break;
    case 31: f->m_initiallyVisible = r.visible ? TRUE : FALSE; break;
    case 36: f->m_controlId = r.commandId; break;
    case 37: f->m_menuAtCursor = r.showMenuOnCursor ? TRUE : FALSE; break;
    case 38: f->m_allowDragAndDrop = r.allowDragAndDrop ? TRUE : FALSE; break;
    case 20: f->m_captionImageSet = r.imageSet; break;  // the caption picture's set
    default: break;                                     // the other common keys mean nothing to a form
    }
}

// A common key inside FormControl: the values the control step applies.
void StoreControlCommonKey(DescriptionParseState* s, int32_t code, const DescriptionRecord& r)
{
    // Nothing is applied yet, because the control may not exist until its FormControl element
    // ends. The values wait in the parse state for RunControlStep.
    switch (code) {
    case 35: s->layout = r.layout; break;
    case 1: s->left = r.left; break;
    case 3: s->top = r.top; break;
    case 2: s->width = r.width; break;
    case 4: s->height = r.height; break;
    case 36: s->commandId = r.commandId; break;
    // Stored as 0 or 1 rather than as a flag: the control step tests enabled against -1 to tell
    // "not given" from "disabled".
    case 31: s->visible = r.visible ? 1 : 0; break;
    case 32: s->enabled = r.enabled ? 1 : 0; break;
    default: break;
    }
}

// The form keys (any level); false for another key.
bool ApplyFormKey(CForm* f, const char* key, const char* value, int32_t n, bool b)
{
    const BOOL flag = b ? TRUE : FALSE;
    struct FlagKey {
        const char* key;
        BOOL CForm::*member;
    };
    static const FlagKey kFlags[] = {
        {"AutoCenter", &CForm::m_autoCenter}, {"Closable", &CForm::m_closable}, {"Sizable", &CForm::m_sizable},
        {"ThickFrame", &CForm::m_thickFrame}, {"Moveable", &CForm::m_moveable}, {"MaxButton", &CForm::m_maxButton},
        {"MinButton", &CForm::m_minButton},   {"OnTop", &CForm::m_onTop},       {"KeyPreview", &CForm::m_keyPreview},
        {"Titlebar", &CForm::m_titlebar},     {"Border", &CForm::m_border},
    };
    if (Is(key, "Caption")) {
        // "@Title" names the text resource "@Title" (the resource readers
        // of the common keys drop the sign: that name serves as well).
        CFormResources* resources = f->m_metadata ? f->m_metadata->GetResources() : nullptr;
        CString loaded;
        // The full name with its "@" is tried first. If resource texts are off, there are no
        // resources or the name is not found, ResourceText decides what the caption becomes.
        // Reading value[0] relies on the caller having replaced a null value with "".
        if (value[0] == '@' && f->m_resourceTexts && resources && resources->LoadText(value, &loaded))
            f->m_caption = loaded;
        else
            f->m_caption = ResourceText(value, f->m_metadata, f->m_resourceTexts != FALSE);
        return true;
    }
    // Each key is tied to a member through a pointer to member, so a new plain flag needs only a
    // new row in the table. The limits below work the same way with whole numbers.
    for (const FlagKey& k : kFlags)
        if (Is(key, k.key)) {
            f->*k.member = flag;
            return true;
        }
    struct LimitKey {
        const char* key;
        int CGWnd::*member;
    };
    static const LimitKey kLimits[] = {
        {"MaxHeight", &CGWnd::m_maxHeight}, {"MaxWidth", &CGWnd::m_maxWidth}, {"MinHeight", &CGWnd::m_minHeight},
        {"MinWidth", &CGWnd::m_minWidth},   {"MaxLeft", &CGWnd::m_maxLeft},   {"MaxTop", &CGWnd::m_maxTop},
        {"MinLeft", &CGWnd::m_minLeft},     {"MinTop", &CGWnd::m_minTop},
    };
    for (const LimitKey& k : kLimits)
        if (Is(key, k.key)) {
            f->*k.member = n;
            return true;
        }
    if (Is(key, "ScrollBars")) {
        f->m_scrollBarsMode = n;
        return true;
    }
    if (Is(key, "WindowState")) {
        // Clamped to 0..2: -3 is stored as 0 and 5 as 2.
        f->m_windowState = n < 0 ? 0 : (n > 2 ? 2 : n);
        return true;
    }
    if (Is(key, "WindowType")) {
        f->m_windowType = n;
        return true;
    }
    if (Is(key, "ImageNumber")) {
        f->m_captionImage = n < 0 ? -1 : n;
        return true;
    }
    if (Is(key, "OwnDataEnvironment")) {
        f->m_ownDataEnvironment = flag;
        // A form with its own data environment takes the common evaluator away from its automation
        // object, and one without gets it back. With no automation object only the flag is kept,
        // and the key still counts as handled.
        if (IObject* object = FormObjectOf(f))
            object->SetEvaluator(b ? nullptr : GetAutomationEnvironment().evaluator);
        return true;
    }
    return false;
}

// FormControlDescription: the control's own description begins or ends.
void ReadControlDescription(CForm* f, DescriptionParseState* s, int end, CTagTextParser* reader, int layer)
{
    // The entry stays in s->current after its description ends, because RunControlStep still has
    // to place it in the list when the enclosing FormControl closes.
    if (end) {
        s->inControlDescription = false;
        if (s->current)
            s->current->EndDescription(layer);
        return;
    }
    // A nested one, or one for a control that does not exist and has no
    // type, ends the reading of this description quietly.
    if (s->inControlDescription) {
        reader->StopQuietly();
        return;
    }
    if (!s->current) {
        CFormControlsArray* controls = f->GetControls();
        // An existing control is changed directly in the list, so what its description sets stays
        // even if the control step later does nothing. Marking it as inserted keeps
        // DropPendingEntry from deleting it.
        CFormControl* found = s->objectName.IsBlank() ? nullptr : controls->FindByName(s->objectName.GetText());
        if (found) {
            s->current = found;
            s->currentInserted = true;
        } else if (s->type == 0) {
            reader->StopQuietly();
            return;
        } else {
            // The entry is built from what has been read so far, so the ObjectDefinition with
            // name, type and class id, and the layout key, must come before
            // FormControlDescription. The new entry belongs to the parse state until the control
            // step inserts it.
            s->current = controls->CreateEntry(f, s->layout, s->classId.GetText(), s->objectName.GetText(), s->type,
                                               nullptr, f->m_branchList.GetText());
            s->currentInserted = false;
            if (!s->current) {
                reader->StopQuietly();
                return;
            }
        }
    }
    s->current->BeginDescription(layer);
    s->inControlDescription = true;
}

}  // namespace

BOOL CForm::BeginDescription(int layer)
{
    // Discards the state of a description that was begun but not ended, together with its pending
    // entry, so that nothing from it leaks into the new one.
    DeleteParseState(m_parse);
    m_parse = new DescriptionParseState;
    m_parse->layer = layer;
    m_parse->record.metadata = m_metadata;
    return TRUE;
}

BOOL CForm::EndDescription(int)
{
    // An entry whose FormControl never closed is deleted here with the state, since it was not put
    // into the list.
    DeleteParseState(m_parse);
    return TRUE;
}

BOOL CForm::ApplyDescription(const char* text, int layer)
{
    // Cleared before each run, so the error text belongs to the latest description only.
    m_descriptionError.Clear();
    return ApplyWindowDescription(this, text, layer, &m_descriptionError);
}

void CForm::SetProperty(DescriptionRecord*, const char* owner, int kind, const char* key, const char* value, int end,
                        CTagTextParser* reader)
{
    // The record passed in is ignored; the form parses into the record of its own state, which
    // carries the metadata set in BeginDescription. With no open description the call does
    // nothing.
    ReadDescriptionElement(owner, kind, key, value, end, reader, m_parse ? m_parse->layer : 0);
}

void CForm::ReadDescriptionElement(const char* owner, int kind, const char* key, const char* value, int end,
                                   CTagTextParser* reader, int layer)
{
    DescriptionParseState* s = m_parse;
    if (!s || !key)
        return;
    if (!value)
        value = "";
    // Must come before the delegation below. While a control's description is open, its closing
    // element would otherwise go to the control, and inControlDescription would stay set for the
    // rest of the text.
    if (kind == kDescriptionElement && Is(key, "FormControlDescription")) {
        ReadControlDescription(this, s, end, reader, layer);
        return;
    }
    // Inside a control's own description everything is the control's.
    if (s->inControlDescription && s->current) {
        // The control parses into the same record as the form, one more reason to read only the
        // field named by the code of the current key.
        s->current->ApplyElement(&s->record, owner, kind, key, value, end, reader);
        return;
    }
    if (kind != kDescriptionElement)
        return;  // attributes mean nothing to the form
    // Blank values are sorted out further down, after members and menus have seen the element, so
    // those two parsers also receive elements without text.
    const bool present = !IsBlankText(key) && !IsBlankText(value);
    const int32_t n = DescriptionInt(value);
    const bool b = DescriptionBool(value);

    MemberTarget target;
    target.object = GetWindowObject();
    target.formObject = GetWindowObject();
    target.objectName = m_objectName.GetText();
    target.metadata = m_metadata;
    target.evaluator = m_evaluator;
    // Members and menus are offered each element before the form's own keys, and what they accept
    // goes no further. Moving these calls below the key tests would let a name used in both be
    // taken by the form.
    if (ParseMemberElement(key, value, end, &s->members, target))
        return;
    if (ParseMenuElement(key, value, end, &s->menu, this, m_metadata, m_resourceTexts != FALSE))
        return;

    if (!end) {
        // The level goes 0, 2, 3, 2, 0 over one control: outside, in FormControl, in its
        // ObjectDefinition, and back. A start that does not fit the current level is ignored. Each
        // new FormControl resets the stored values, so nothing carries over from the control
        // before it.
        if (Is(key, "FormControl") && s->level == 0) {
            DropPendingEntry(s);
            s->ResetControl();
            s->level = 2;
        } else if (Is(key, "ObjectDefinition") && s->level == 2) {
            s->level = 3;
        }
        return;
    }
    // A key with blank text is dropped here, so an empty Caption leaves the caption from an
    // earlier description in place.
    if (!present) {
        // Containers count at their end only when their own text is blank.
        if (Is(key, "ObjectDefinition") && s->level == 3) {
            s->level = 2;
        } else if (Is(key, "FormControl") && s->level == 2) {
            RunControlStep();
            s->level = 0;
        }
        return;
    }
    int32_t code = 0;
    // Common keys go to the form at level 0 and to the pending control at level 2. Inside
    // ObjectDefinition they are recognised but applied to neither.
    if (ParseCommonControlProperty(key, value, &s->record, &code, m_resourceTexts != FALSE)) {
        if (s->level == 0)
            ApplyFormCommonKey(this, code, s->record);
        else if (s->level == 2)
            StoreControlCommonKey(s, code, s->record);
        return;
    }
    if (ApplyFormKey(this, key, value, n, b))
        return;
    // These values identify the control. They are kept in the state because both
    // ReadControlDescription and RunControlStep look the control up by name and create it from its
    // type and class id.
    if (s->level == 3) {
        if (Is(key, "ObjectType")) {
            ControlTypeFromName(value, &s->type);
            return;
        }
        if (Is(key, "ClassID")) {
            s->classId = value;
            return;
        }
        if (Is(key, "ObjectName")) {
            s->objectName = value;
            return;
        }
    }
    // Placement keys of the control, held until FormControl closes. Here the number and flag
    // parsed above are used, while the anchor factors are parsed again as decimals.
    if (s->level == 2) {
        if (Is(key, "Anchor")) {
            s->anchor = AnchorFromNames(value);
            return;
        }
        struct FactorKey {
            const char* key;
            double DescriptionParseState::*member;
        };
        static const FactorKey kFactors[] = {
            {"AnchorKoefLeft", &DescriptionParseState::anchorKoefLeft},
            {"AnchorKoefWidth", &DescriptionParseState::anchorKoefWidth},
            {"AnchorKoefTop", &DescriptionParseState::anchorKoefTop},
            {"AnchorKoefHeight", &DescriptionParseState::anchorKoefHeight},
        };
        for (const FactorKey& k : kFactors)
            if (Is(key, k.key)) {
                s->*k.member = DescriptionNumber(value);
                return;
            }
        if (Is(key, "TabIndex")) {
            s->tabIndex = n;
            return;
        }
        if (Is(key, "TabStop")) {
            s->tabStop = b;
            return;
        }
        if (Is(key, "Page")) {
            s->page = value;
            return;
        }
        if (Is(key, "PageID")) {
            s->pageId = n;
            return;
        }
    }
    // Whatever no test above has taken is tried as a window style of the form, including unmatched
    // keys from inside a FormControl.
    ParseWindowStyleProperty(key, value, this);
}

void CForm::RunControlStep()
{
    DescriptionParseState* s = m_parse;
    if (!s || !m_controls)
        return;
    // A layer that changes an existing control repeats its ObjectType.
    if (s->type == 0) {
        DropPendingEntry(s);
        return;
    }
    CFormControl* entry = s->objectName.IsBlank() ? nullptr : m_controls->FindByName(s->objectName.GetText());
    // Happens when the name became known only after FormControlDescription had made an entry: the
    // control already in the list wins and the pending one is deleted.
    if (entry && s->current && s->current != entry)
        DropPendingEntry(s);
    if (!entry) {
        // Three ways to get the entry: insert the one FormControlDescription made, keep the listed
        // one it worked on although the final name no longer finds it, or create one when there
        // was no such description. The tab values are set by hand in the first case because
        // CreateEntry was not given them.
        if (s->current && !s->currentInserted) {
            s->current->m_tabIndex = s->tabIndex;
            s->current->m_tabStop = s->tabStop;
            entry = m_controls->InsertEntry(s->current);
            // A failed insert leaves ownership with the parse state, so the entry has to be
            // deleted before the pointer is cleared below.
            if (!entry)
                DropPendingEntry(s);
        } else if (s->current) {
            entry = s->current;
        } else {
            entry = m_controls->CreateControlEntry(s->type, s->layout, s->classId.GetText(), s->objectName.GetText(),
                                                   s->tabIndex, s->tabStop);
        }
        s->current = nullptr;
        s->currentInserted = false;
        if (!entry)
            return;
    }
    // From here the list owns the entry. Clearing the pointer keeps a later DropPendingEntry from
    // touching it.
    s->current = nullptr;
    s->currentInserted = false;
    int32_t left = s->left;
    int32_t top = s->top;
    int32_t width = s->width;
    int32_t height = s->height;
    // A label that sizes itself gives its own width and height.
    if (CStatic* label = entry->GetLabel(); label && label->m_autoSize) {
        // The measured size replaces the described one: with a described width of 80 and a
        // measured width of 64, the entry gets 64.
        label->AutoSize();
        width = label->m_width;
        height = label->m_height;
    }
    // -1 stands for "not given", so a later description that only moves a control sideways keeps
    // its earlier top, width and height.
    if (left != -1)
        entry->m_designLeft = left;
    if (top != -1)
        entry->m_designTop = top;
    if (width != -1)
        entry->m_designWidth = width;
    if (height != -1)
        entry->m_designHeight = height;
    const BOOL redraw = GetSafeHwnd() && !m_paintSuspended ? TRUE : FALSE;
    // Uses the merged design values rather than the locals, which may still be -1. Redraw is asked
    // for only when the form has a window and painting is not suspended.
    entry->SetRect(entry->m_designLeft, entry->m_designTop, entry->m_designWidth, entry->m_designHeight, redraw, FALSE);
    // An entry whose layout is negative keeps it, whatever the description gives.
    if (s->layout > 0 && entry->m_layout >= 0)
        entry->m_layout = s->layout;
    if (s->commandId != -1)
        entry->SetCommandId(s->commandId);
    if (s->enabled != -1)
        entry->SetEnabled(s->enabled ? TRUE : FALSE);
    // Unlike the command id and the enabled state, visibility is set every time: 0 hides the
    // control and every other value shows it.
    entry->SetVisible(s->visible != 0 ? TRUE : FALSE);
    // Anchors need edges, not sizes: left 10 and width 80 give a right edge of 90. They are
    // measured against the form's described size, so the entry's design values must be final by
    // now.
    const RECT design{entry->m_designLeft, entry->m_designTop, entry->m_designLeft + entry->m_designWidth,
                      entry->m_designTop + entry->m_designHeight};
    entry->SetAnchors(design, GetDescriptionWidth(), GetDescriptionHeight(), s->anchor, s->anchorKoefLeft,
                      s->anchorKoefTop, s->anchorKoefWidth, s->anchorKoefHeight);
    if (!s->page.IsBlank() && s->pageId >= 0) {
        // The page frame must already be in the list, so its FormControl has to come before those
        // of the controls on its pages. If it is missing or is not a page frame, the control stays
        // on the form without a page.
        CFormControl* frame = m_controls->FindByName(s->page.GetText());
        const int32_t kind = PageItemKindOf(entry->GetType());
        if (frame && frame->GetType() == kControlPageFrame && kind) {
            FormPageItem item;
            item.kind = kind;
            item.object = entry->GetObject();
            item.objectName = entry->m_objectName;
            item.automation = entry->GetAutomationObject();
            item.visible = s->visible != 0;
            // Runs for each control placed on a page, so the same page id arrives repeatedly. The
            // page is added before the item that goes on it.
            frame->AddPage(s->pageId);
            frame->AddPageItem(s->pageId, item);
            // The page control shows and hides it with its page.
            if (CTabCtrl* pages = frame->GetPageFrame()) {
                CTabItem shown;
                shown.kind = kind;
                shown.control = item.object;
                shown.name = item.objectName;
                shown.visible = item.visible;
                pages->AttachItem(s->pageId, shown, false);
            }
        }
    }
}

void CForm::SetFormError(int32_t code, const char* text)
{
    // The error is kept on the form and also passed to its automation object when there is one, so
    // script code and the host see the same code.
    m_errorCode = code;
    m_errorText = text ? text : "";
    if (IObject* object = FormObjectOf(this))
        object->SetError(static_cast<HRESULT>(code), text);
}

BOOL CForm::LoadByObjectId(CGWnd* parent, const char* branchList, const char* objectId, const char* name)
{
    // The parent is stored even if the load then fails. Blank arguments leave the branch list,
    // object id and name as they were, so a form can be loaded again with only some of them given.
    m_parentObject = parent;
    if (!IsBlankText(branchList)) {
        m_branchList = branchList;
        // The branch list has to be in place before the descriptions are applied, because control
        // entries are created with it.
        m_controls->SetBranchList(branchList);
    }
    if (!IsBlankText(objectId))
        m_objectId = objectId;
    if (!IsBlankText(name))
        m_objectName = name;
    // Without metadata or an object id there is nothing to look descriptions up by; this returns
    // FALSE without setting a form error.
    if (!m_metadata || m_objectId.IsBlank())
        return FALSE;
    return ApplyObjectDescriptions();
}

BOOL CForm::LoadByIdentity(CGWnd* parent, const char* branchList, int32_t identity, const char* name)
{
    CDataSource* source = m_dataSource;
    if (!source) {
        SetFormError(-1, "Нет источника данных формы.");
        return FALSE;
    }
    // Turns the numeric identity into the object id that LoadByObjectId needs. The query runs on
    // the data source's own branch, not on the branchList argument, which is only passed on.
    const CString sql = CString("SELECT objectid\t\t\t\t\t\t\t\t\t FROM metadatadepository WHERE identity_column = '") +
                        IntToString(identity) + "'";
    const char* branch = source->GetBranchCode().GetText();
    CString objectId;
    if (!source->QueryFieldOnBranch(branch, sql.GetText(), &objectId, "objectid", 0, false) || objectId.IsBlank()) {
        // The most specific text wins: the branch connection's error, then the data source's, then
        // a message naming the identity. Parent, name and branch list are untouched on this path.
        CString text = source->GetErrorText();
        if (CBranchConnection* connection = source->GetBranchConnection(branch);
            connection && !connection->m_errorText.IsBlank())
            text = connection->m_errorText;
        if (text.IsBlank())  // the query ran and found no row
            text = CString("Нет описания формы с идентификатором ") + IntToString(identity) + ".";
        SetFormError(-1, text.GetText());
        return FALSE;
    }
    return LoadByObjectId(parent, branchList, objectId.GetText(), name);
}
