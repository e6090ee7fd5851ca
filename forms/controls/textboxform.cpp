/*
 * Maps description keys onto a text box and a spinner and reports their value changes to the form
 * as events. Both SetProperty methods take a key through the same steps: BeginControlKey, the
 * common keys, Type, which each class reads in its own way, the shared keys, and last the window
 * style keys. The first step that knows the key ends the search. What a Value key means depends on
 * the type and date order the box has at that moment, so Type and DateFormat have to be read
 * before it.
 */
#include "forms/controls/textboxform.h"

#include "core/base/object.h"
#include "core/text/conversions.h"
#include "core/text/datetime.h"
#include "core/text/textutil.h"
#include "forms/descreader.h"
#include "forms/formresources.h"
#include "forms/formwnd.h"
#include "forms/metadata.h"
#include "forms/namelist.h"
#include "script/evaluate.h"

namespace {

struct WordCode {
    const char* word;
    int32_t code;
};

int32_t CodeOfWord(const char* value, const WordCode* table, size_t count, int32_t noWord)
{
    // Only the first word of the value counts, compared without regard to case. Two failures stay
    // apart: a value without words gives noWord, an unknown word gives -1, so a caller can use a
    // default for the first and ignore the second.
    const std::vector<CString> words = ReadNameList(value);
    if (words.empty())
        return noWord;
    for (size_t i = 0; i < count; ++i)
        if (SameTextNoCase(words[0].GetText(), table[i].word))
            return table[i].code;
    return -1;
}

// The text of a description value: "=" and an expression evaluated as a
// text, else the value.
CString TextValue(CGWnd* wnd, const char* value)
{
    // An empty value passes this test, as value[0] is then the terminator. An expression without
    // an evaluator gives an empty text, not the raw string.
    if (value[0] == '=')
        return wnd->m_evaluator ? wnd->m_evaluator->EvaluateString(value + 1) : CString();
    return CString(value);
}

// Value by the box's value type; types without a reading set nothing.
void ApplyTextBoxValue(CCTextBox* box, const ControlKeyCall& call)
{
    const char* v = call.value;
    CEvaluate* evaluator = box->m_evaluator;
    // The value type picks both the evaluator call and the setter: in an integer box "=2+3" goes
    // to EvaluateInt as "2+3", while a plain value uses the integer already in the call. Without
    // an evaluator a numeric expression counts as 0 and a logical one as false.
    const bool expression = v[0] == '=';
    switch (box->m_formatType) {
    case kTextBoxInteger:
        box->SetIntegerValue(expression ? (evaluator ? evaluator->EvaluateInt(v + 1) : 0) : call.integer, true);
        break;
    case kTextBoxText:
    case 8: box->SetText(TextValue(box, v).GetText(), true); break;
    case kTextBoxNumber:
        box->SetNumberValue(expression ? (evaluator ? evaluator->EvaluateDouble(v + 1) : 0) : StrToDouble(v), true);
        break;
    case kTextBoxLogical: {
        const bool truth = expression ? (evaluator && evaluator->EvaluateBool(v + 1)) : call.truth;
        box->SetIntegerValue(truth ? 1 : 0, true);
        break;
    }
    case kTextBoxDateTime:
    case kTextBoxDate: {
        CDateTime date;
        // Without an evaluator the date stays as constructed and is still set. Plain text is read
        // in the box's current m_dateOrder.
        if (expression) {
            if (evaluator)
                evaluator->EvaluateDate(v + 1, &date);
        } else {
            ParseDateTime(&date, v, box->m_dateOrder);
        }
        box->SetDateValue(date, box->m_formatType == kTextBoxDate, true);
        break;
    }
    default: break;
    }
}

// A text that may name a text resource ("@name") when the window resolves
// resource names.
CString MaybeResource(CGWnd* wnd, const char* value)
{
    return ResourceText(value, wnd->m_metadata, wnd->m_resourceTexts != FALSE);
}

}  // namespace

// The common keys of the text box and the spinner.
void ApplyTextBoxCommonKey(CCTextBox* box, int32_t code, const DescriptionRecord& r)
{
    // Code 10 is tested first so that ApplyCommonWindowKey never sees it.
    if (code == 10 || ApplyCommonWindowKey(box, code, r))
        return;  // TransparentColor means nothing to a text box
    switch (code) {
    case 5:
        box->m_flat = r.border ? FALSE : TRUE;
        box->SetFlatFrame(r.border ? TRUE : FALSE);
        break;
    case 6: box->SetBorderStyle(r.borderStyle); break;
    case 18: box->m_readOnly = r.readOnly; break;
    case 19: box->m_hideSelection = r.hideSelection; break;
    case 30: box->m_autoHeight = r.integralHeight; break;
    case 38: box->m_dragAndDrop = r.allowDragAndDrop; break;
    // Appends instead of replacing: a box holding "ab" that reads "cd" is set to "abcd".
    case 34: box->SetText((box->GetText() + r.text).GetText(), true); break;
    default: break;  // the rest mean nothing to a text box
    }
}

// The keys the text box and the spinner share (after Type, which differs).
// False for another key.
bool ApplySharedTextKey(CCTextBox* box, const ControlKeyCall& call, bool spinner)
{
    // A known key returns true even when it changes nothing, such as Value for a type without a
    // reading, so the caller does not try it as a window style key.
    const char* key = call.key;
    if (SameTextNoCase(key, "MaxUndo")) {
        box->m_undoLimit = call.integer;
    } else if (SameTextNoCase(key, "MaxText")) {
        box->m_maxLength = call.integer;
    } else if (SameTextNoCase(key, "DecimalPoint")) {
        box->m_decimalSeparator = call.value[0];
        // A spinner applies the change at once by passing its whole format to SetFormat again; a
        // text box only stores the field. Digits and Precition below work the same way.
        if (spinner)
            box->SetFormat(box->m_formatType, box->m_formatWidth, box->m_formatPrecision, box->m_alignment);
    } else if (SameTextNoCase(key, "Digits")) {
        box->m_formatWidth = call.integer;
        if (spinner)
            box->SetFormat(box->m_formatType, box->m_formatWidth, box->m_formatPrecision, box->m_alignment);
    } else if (SameTextNoCase(key, "Precition")) {
        box->m_formatPrecision = call.integer;
        if (spinner)
            box->SetFormat(box->m_formatType, box->m_formatWidth, box->m_formatPrecision, box->m_alignment);
    } else if (SameTextNoCase(key, "HideCueBannerOnFocus")) {
        // Stored reversed: a true value hides the hint on focus, so m_hintWithFocus becomes false.
        box->m_hintWithFocus = !call.truth;
    } else if (SameTextNoCase(key, "InputMask")) {
        if (spinner)
            box->m_template = call.value;
        else
            box->SetTemplateText(call.value);
    } else if (SameTextNoCase(key, "SelectOnEntry")) {
        box->m_maskSelectOnFocus = call.truth;
    } else if (SameTextNoCase(key, "CueBanner")) {
        box->m_hintText = MaybeResource(box, call.value);
    } else if (SameTextNoCase(key, "EmptyValue")) {
        box->m_emptyValueText = MaybeResource(box, call.value);
    } else if (SameTextNoCase(key, "Format")) {
        box->SetInputMask(call.value);
    } else if (SameTextNoCase(key, "TabToSpace")) {
        box->m_tabWidth = call.integer;
    } else if (SameTextNoCase(key, "Value")) {
        ApplyTextBoxValue(box, call);
    } else {
        return false;
    }
    return true;
}

namespace {

void FireBoxEvent(CCTextBox* box, int event)
{
    if (box->m_ownerForm && IsLiveObject(box))
        FireWindowEvent(box->m_ownerForm, event, box);
}

CFormResources* ResourcesOf(CGWnd* wnd)
{
    return wnd->m_metadata ? wnd->m_metadata->GetResources() : nullptr;
}

COLORREF ColourValue(CGWnd* wnd, const char* value)
{
    return ParseColorExpression(value, ResourcesOf(wnd), wnd->m_metadata ? wnd->m_metadata->GetLocale() : 0);
}

}  // namespace

int32_t TextBoxTypeFromWord(const char* value)
{
    // FLOAT and DOUBLE share 3, BOOL and LOGICAL share 5. A blank value gives 8, which no word
    // here names and ApplyTextBoxValue reads as text.
    static const WordCode kTypes[] = {{"INT", 1},  {"CHAR", 2},    {"FLOAT", 3},    {"DOUBLE", 3},
                                      {"BOOL", 5}, {"LOGICAL", 5}, {"DATETIME", 6}, {"DATE", 9}};
    return CodeOfWord(value, kTypes, std::size(kTypes), 8);
}

int32_t DateOrderFromWord(const char* value)
{
    // A blank value gives 3, the one order code from 0 to 8 that no word names.
    static const WordCode kOrders[] = {{"DMY", 0},  {"MDY", 1},  {"YDM", 2},  {"DMY4", 4},
                                       {"MDY4", 5}, {"YDM4", 6}, {"YMD4", 7}, {"TIME", 8}};
    return CodeOfWord(value, kOrders, std::size(kOrders), 3);
}

// ---- CFormTextBox ----------------------------------------------------------

BOOL CFormTextBox::ApplyDescription(const char* text, int layer)
{
    return ApplyWindowDescription(this, text, layer);
}

void CFormTextBox::SetProperty(DescriptionRecord* record, const char* owner, int, const char* key, const char* value,
                               int end, CTagTextParser* reader)
{
    ControlKeyCall call;
    if (!BeginControlKey(this, &m_reading, record, owner, key, value, end, reader, &call))
        return;
    int32_t code = 0;
    if (ReadCommonKey(this, call, &code)) {
        ApplyTextBoxCommonKey(this, code, *record);
        return;
    }
    if (SameTextNoCase(key, "Type")) {
        // An unknown word (-1) leaves the current format alone, while a blank one sets type 8.
        const int32_t type = TextBoxTypeFromWord(call.value);
        if (type >= 0)
            SetFormat(type, -1, -1, -1);
        return;
    }
    if (SameTextNoCase(key, "DateFormat")) {
        // Resolved as a resource name whatever m_resourceTexts says, unlike CueBanner and
        // EmptyValue, which go through MaybeResource.
        const int32_t order = DateOrderFromWord(ResourceText(call.value, m_metadata, true).GetText());
        if (order >= 0)
            m_dateOrder = order;
        return;
    }
    if (!ApplySharedTextKey(this, call, false))
        ApplyWindowStyleKey(this, call);
}

void CFormTextBox::NotifyChange()
{
    // With a form only the event is fired and the base class's notification is skipped.
    if (m_ownerForm)
        FireBoxEvent(this, kEventInteractiveChange);
    else
        CCTextBox::NotifyChange();
}

void CFormTextBox::OnValueSet()
{
    FireBoxEvent(this, kEventProgrammaticChange);
}

// ---- CFormSpinner ----------------------------------------------------------

BOOL CFormSpinner::ApplyDescription(const char* text, int layer)
{
    return ApplyWindowDescription(this, text, layer);
}

void CFormSpinner::SetProperty(DescriptionRecord* record, const char* owner, int, const char* key, const char* value,
                               int end, CTagTextParser* reader)
{
    ControlKeyCall call;
    if (!BeginControlKey(this, &m_reading, record, owner, key, value, end, reader, &call))
        return;
    int32_t code = 0;
    if (ReadCommonKey(this, call, &code)) {
        ApplyTextBoxCommonKey(this, code, *record);
        return;
    }
    if (SameTextNoCase(key, "Type")) {
        const int32_t type = TextBoxTypeFromWord(call.value);
        // A spinner is numeric only: words for kTextBoxNumber give that type and the rest, even a
        // blank (8) or unknown (-1) word, give integers. So Type sets a format here every time,
        // unlike in the text box.
        SetFormat(type == kTextBoxNumber ? kTextBoxNumber : kTextBoxInteger, -1, -1, -1);
        return;
    }
    if (ApplySharedTextKey(this, call, true))
        return;
    // Limits and step are stored as plain numbers, without "=" expressions and without being
    // compared, so their order in the description does not matter.
    if (SameTextNoCase(key, "ShadowColor"))
        m_colors.SetColor(5, static_cast<CGColorValue>(ColourValue(this, call.value)));
    else if (SameTextNoCase(key, "ButtonColor"))
        m_buttonColour = ColourValue(this, call.value);
    else if (SameTextNoCase(key, "MinValue"))
        m_minimum = StrToDouble(call.value);
    else if (SameTextNoCase(key, "MaxValue"))
        m_maximum = StrToDouble(call.value);
    else if (SameTextNoCase(key, "Step"))
        m_step = StrToDouble(call.value);
    else if (SameTextNoCase(key, "TimerInterval"))
        m_repeatDelay = call.integer;
    else
        ApplyWindowStyleKey(this, call);
}

void CFormSpinner::NotifyChange()
{
    if (m_ownerForm)
        FireBoxEvent(this, kEventInteractiveChange);
    else
        CSpinnerBox::NotifyChange();
}

void CFormSpinner::OnValueSet()
{
    // Does nothing for a spinner without a form, as FireBoxEvent checks for one.
    FireBoxEvent(this, kEventProgrammaticChange);
}
