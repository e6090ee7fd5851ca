/*
 * Sets a form's button up from description keys and turns its click into form events. Keys come in
 * through SetProperty and are applied one by one, so a key that reads other fields, such as Type,
 * sees only what earlier keys left there. Click and the base class's click both end in SendClick,
 * which fires the change, click and command events in that order and may then end the form's modal
 * loop. A script run by an event can destroy the button or the form, so both are tested with
 * IsLiveObject before they are used again.
 */
#include "forms/controls/formbutton.h"

#include "core/base/object.h"
#include "core/text/textutil.h"
#include "forms/events.h"
#include "forms/formresources.h"
#include "forms/libraryres.h"
#include "forms/metadata.h"
#include "platform/kernel/msgbox.h"
#include "script/evaluate.h"
#include "ui/framework/formslink.h"

CG_IMPLEMENT_DYNCREATE(CFormButton, CCButton)

namespace {

// Keeps the low 16 bits as a signed number: 65535 becomes -1 and 70000 becomes 4464.
int16_t Low16(int32_t value)
{
    return static_cast<int16_t>(value & 0xFFFF);
}

// -1 marks a value that was not set; 0 is a real value and is kept.
int OrDefault(int value, int fallback)
{
    return value != -1 ? value : fallback;
}

}  // namespace

int ButtonStyleFromText(const char* value, int32_t integer, bool* highlight)
{
    // A number wins and the word is not looked at, so *highlight stays as it was even for 2, the
    // hypertext style. A 0 goes on to the words and, matching none, ends as plain.
    if (integer != 0)
        return integer;
    CString word(value ? value : "");
    word.TrimLeft();
    word.TrimRight();
    if (SameTextNoCase(word.GetText(), "XP"))
        return CFormButton::kStyleXp;
    if (SameTextNoCase(word.GetText(), "FLAT"))
        return CFormButton::kStyleFlat;
    if (SameTextNoCase(word.GetText(), "HEADER"))
        return CFormButton::kStyleHeader;
    if (SameTextNoCase(word.GetText(), "HYPERTEXT")) {
        // The caller may pass null when it has no use for the flag; other styles leave the flag
        // alone and never clear it.
        if (highlight)
            *highlight = true;
        return CFormButton::kStyleHypertext;
    }
    return CFormButton::kStylePlain;
}

CFormButton::CFormButton()
{
    // A form's button is flat until its description gives it a border.
    m_flat = TRUE;
    UpdateKind();
    // The button reports its own click; the generic click of a mouse
    // release would report it twice.
    m_noGenericClick = TRUE;
    // Picture strips are the library's (131 by default).
    m_pictureModule = LibraryModuleHandle();
}

void CFormButton::SetProperty(DescriptionRecord* record, const char* owner, int, const char* key, const char* value,
                              int end, CTagTextParser* reader)
{
    ReadControlKey(this, this, &m_reading, record, owner, key, value, end, reader);
}

bool CFormButton::ApplyCommonKey(int32_t code, const DescriptionRecord& r)
{
    switch (code) {
    case 5:
        SetFlat(r.border ? FALSE : TRUE);
        m_framed = r.border;
        Redraw();
        return true;
    case 20: SetPictureStrip(r.imageSet); return true;
    case 22:
    case 23:
        if (code == 22)
            m_pictureWidth = r.imageWidth;
        else
            m_pictureHeight = r.imageHeight;
        // The cell size goes to the strip that is current at this moment. Without an image list
        // only the field is kept.
        if (m_imageList) {
            if (code == 22)
                m_imageList->SetCellWidth(r.imageWidth, m_pictureStrip);
            else
                m_imageList->SetCellHeight(r.imageHeight, m_pictureStrip);
        }
        return true;
    case 33: SetAutoSize(r.autoSize); return true;
    case 34: SetCaption(r.text.GetText()); return true;
    case 36: m_commandId = r.commandId; return true;
    default: return ApplyCommonWindowKey(this, code, r);
    }
}

bool CFormButton::ApplyOwnKey(const ControlKeyCall& call)
{
    const char* key = call.key;
    if (SameTextNoCase(key, "CommandFromMenu")) {
        m_menuCommands = call.truth;
    } else if (SameTextNoCase(key, "Type")) {
        ApplyType(call.value);
    } else if (SameTextNoCase(key, "Flat")) {
        SetFlat(call.truth ? TRUE : FALSE);
    } else if (SameTextNoCase(key, "Group")) {
        m_radioGroup = call.integer;
    } else if (SameTextNoCase(key, "Extended")) {
        SetDropDownPart(call.truth);
    } else if (SameTextNoCase(key, "ExWidth")) {
        SetDropDownWidth(Low16(call.integer));
    } else if (SameTextNoCase(key, "ButtonStyle")) {
        // Starts from the present flag because ButtonStyleFromText writes it only for HYPERTEXT;
        // any other style must leave it unchanged.
        bool highlight = m_highlightOverlay;
        m_frameStyle = ButtonStyleFromText(call.value, call.integer, &highlight);
        m_highlightOverlay = highlight;
        Relayout();
    } else if (SameTextNoCase(key, "Default")) {
        m_defaultButton = call.truth;
    } else if (SameTextNoCase(key, "Cancel")) {
        m_cancelButton = call.truth;
    } else if (SameTextNoCase(key, "ImageNumber") || SameTextNoCase(key, "ActiveImage")) {
        SetPictureIndex(Low16(call.integer));
    } else if (SameTextNoCase(key, "PushedImage") || SameTextNoCase(key, "PressedImage")) {
        SetCheckedPicture(Low16(call.integer));
    } else if (SameTextNoCase(key, "InactiveImage")) {
        SetDisabledPicture(Low16(call.integer));
    } else if (SameTextNoCase(key, "InactivePushedImage") || SameTextNoCase(key, "InactivePressedImage")) {
        SetDisabledCheckedPicture(Low16(call.integer));
    } else if (SameTextNoCase(key, "HighLightActive")) {
        m_highlightOverlay = call.truth;
    } else if (SameTextNoCase(key, "Value")) {
        int32_t v = call.integer;
        // A value beginning with "=" is an expression: for "=1+1" the evaluator gets "1+1".
        // Without an evaluator the result is 0, which replaces the integer reading.
        if (call.value[0] == '=')
            v = m_evaluator ? m_evaluator->EvaluateInt(call.value + 1) : 0;
        SetChecked(v);
    } else if (SameTextNoCase(key, "BackImageNumber")) {
        m_backImageNumber = call.integer;
        m_parentPicture = m_backImageNumber;
    } else if (SameTextNoCase(key, "BackImageSet")) {
        m_backImageSet = call.integer;
        LoadBackImageSet();
    } else if (SameTextNoCase(key, "BackImageSetName")) {
        CFormResources* resources = m_metadata ? m_metadata->GetResources() : nullptr;
        const CString name = ResourceText(call.value, m_metadata, m_resourceTexts != FALSE);
        // The members change only when the load succeeds; an unknown name keeps the earlier image
        // set.
        int32_t set = -1;
        if (resources && resources->LoadImageSet(name.GetText(), &set)) {
            m_backImageSet = set;
            m_parentStrip = set;
        }
    } else if (SameTextNoCase(key, "BackImageWidth") || SameTextNoCase(key, "BackImageHeight")) {
        // The size shares its fields with the button's own picture size. It works in either order
        // with BackImageSet: if it comes first, LoadBackImageSet passes the stored size to the
        // load, and if it comes later, the cells of the set are changed here.
        const bool width = SameTextNoCase(key, "BackImageWidth");
        (width ? m_pictureWidth : m_pictureHeight) = call.integer;
        CFormResources* resources = m_metadata ? m_metadata->GetResources() : nullptr;
        if (resources && m_backImageSet > 0) {
            if (width)
                resources->GetImageList().SetCellWidth(call.integer, m_backImageSet);
            else
                resources->GetImageList().SetCellHeight(call.integer, m_backImageSet);
        }
    } else {
        return false;
    }
    return true;
}

// The Type keys set the button up from the fields as they are now.
void CFormButton::ApplyType(const char* value)
{
    CString word(value ? value : "");
    word.TrimLeft();
    word.TrimRight();
    // Caption and tip are copied first, since the Init calls below set the button up anew and are
    // given these texts as arguments.
    const CString caption = GetCaption();
    const CString tip = m_toolTipText;
    if (SameTextNoCase(word.GetText(), "CHECKBOX")) {
        // Only pictures still at -1 get a default: fields of 7, -1, -1, -1 are passed as 7, -3,
        // -4, -5.
        InitCheckBox(caption.GetText(), tip.GetText(), OrDefault(m_normalPicture, -2), OrDefault(m_checkedPicture, -3),
                     OrDefault(m_disabledPicture, -4), OrDefault(m_disabledCheckedPicture, -5), m_pictureStrip);
    } else if (SameTextNoCase(word.GetText(), "RADIOBUTTON")) {
        // Group 0 is replaced by 1, so a radio button without a Group key still gets a nonzero
        // group.
        InitRadioButton(caption.GetText(), tip.GetText(), m_radioGroup == 0 ? 1 : m_radioGroup,
                        OrDefault(m_normalPicture, -6), OrDefault(m_checkedPicture, -7), m_pictureStrip);
    } else if (SameTextNoCase(word.GetText(), "PICTURE")) {
        // InitToolButton takes no pushed picture, so the present one is saved before the call and
        // set again after it.
        const int pushed = m_checkedPicture;
        InitToolButton(m_normalPicture, m_disabledPicture, m_pictureStrip, tip.GetText());
        SetCheckedPicture(pushed);
    } else if (SameTextNoCase(word.GetText(), "SEPARATOR")) {
        m_separator = true;
    }
}

void CFormButton::LoadBackImageSet()
{
    m_parentStrip = m_backImageSet;
    CFormResources* resources = m_metadata ? m_metadata->GetResources() : nullptr;
    // Set numbers of 0 and below, including the initial -1, load nothing, though m_parentStrip has
    // already taken the number.
    if (resources && m_backImageSet > 0)
        resources->LoadBuiltinImageSet(m_backImageSet, m_pictureWidth, m_pictureHeight);
}

// The event follows each call, even when the value is the one the button already had. It goes to
// the form only while the form is alive.
void CFormButton::SetValueByProgram(int value)
{
    SetChecked(value);
    if (m_ownerForm && IsLiveObject(m_ownerForm))
        FireWindowEvent(m_ownerForm, kEventProgrammaticChange, this);
}

void CFormButton::Click()
{
    SendClick();
}

void CFormButton::SendClick()
{
    // With no live form there is nobody to take the events, and the base class handles the click.
    CGWnd* form = IsLiveObject(m_ownerForm) ? m_ownerForm : nullptr;
    if (!form) {
        CCButton::SendClick();
        return;
    }
    const int kind = GetKind();
    // Only check boxes and radio buttons hold a value that a click can change, so only they report
    // a change, and they do so before the click itself.
    if (kind == kCheckBox || kind == kFlatCheckBox || kind == kRadio || kind == kFlatRadio) {
        FireWindowEvent(form, kEventInteractiveChange, this);
        if (!IsLiveObject(this) || !IsLiveObject(form))
            return;
    }
    // A default or cancel button that no script answers ends the form's
    // modal run as a dialog's OK and Cancel do.
    const bool closes = (m_defaultButton || m_cancelButton) && !HasEventScript(form, kEventClick, this) &&
                        !HasEventScript(form, kEventCommand, form);
    // Whether the form closes was decided above, before this event runs, so what the script does
    // to the handlers no longer alters it.
    FireWindowEvent(form, kEventClick, this);
    if (!IsLiveObject(this) || !IsLiveObject(form))
        return;
    // The form's own command: code 0, the command id, the button's window.
    const int id = m_commandId != -1 ? m_commandId : m_controlId;
    // With m_commandId at -1 and a control id of 105 the arguments are 0, 105 and the window
    // handle as an int.
    const int args[3] = {0, id, static_cast<int>(reinterpret_cast<intptr_t>(m_hWnd))};
    FireFormEventArgs(form, kEventCommand, form, 3, args);
    // The loop is ended only if it is still running, as a script may have ended it already. A
    // button marked both default and cancel gives IDOK.
    if (closes && IsLiveObject(this) && IsLiveObject(form) && form->ContinueModal())
        form->EndModalLoop(m_defaultButton ? IDOK : IDCANCEL);
}

bool CFormButton::DropDownPressed()
{
    if (IsLiveObject(m_ownerForm))
        FireWindowEvent(m_ownerForm, kEventExClick, this);
    // Tells the caller whether the button outlived the script; after false it must not be touched.
    return IsLiveObject(this);
}
