/*
 * Serves a script's reads, puts and calls on a text box control by numeric dispid. A request
 * enters at InvokeOwn and goes through TextboxMember, which checks that a control exists and picks
 * Property or Method by id range. The read-only flag takes its own way through WindowProperty,
 * because its id belongs to the window members. No state is kept here: values are read from and
 * written to the wrapped CCTextBox. A derived object that renumbers a name must turn the id back
 * into the text box's own before it calls TextboxMember.
 */
#include "automation/textboxobject.h"

#include <algorithm>
#include <string>

#include "automation/dispargs.h"
#include "automation/variantout.h"
#include "core/text/textutil.h"
#include "core/value/valueimage.h"
#include "forms/vocabulary.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/controls/textbox/textchars.h"

const IID IID_ITextbox = {0x497A871A, 0xB391, 0x4D86, {0xBB, 0x6C, 0x7B, 0x19, 0xAB, 0x63, 0x25, 0xBF}};

void SetVariantDateOf(VARIANT* out, const CCTextBox* box)
{
    double d = 0.0;
    // A date that does not convert reads as 0.0, whatever the failed conversion left in d.
    if (!DateTimeToOleDate(box->DateValue(), &d))
        d = 0.0;
    VariantClear(out);
    out->vt = VT_DATE;
    out->date = d;
}

CoITextbox::CoITextbox()
{
    m_classIID = IID_ITextbox;
    m_controlType = kControlTextBox;
    m_className = "TEXTBOX";
}

bool CoITextbox::Answers(REFIID iid) const
{
    return iid == IID_ITextbox || IWindow::Answers(iid);
}

// Compares without regard to case. Null matches nothing, so it ends at 0 like an unknown name, and
// a put of type with such a text sets type 0.
int32_t CoITextbox::TypeOfName(const char* name)
{
    static const struct {
        const char* name;
        int32_t code;
    } kTypes[] = {{"CHAR", 2},  {"CHAR_IC", 8}, {"INT", 1},     {"DOUBLE", 3},
                  {"FLOAT", 3}, {"LOGICAL", 5}, {"DATETIME", 6}};
    for (const auto& t : kTypes)
        if (name && SameTextNoCase(t.name, name))
            return t.code;
    return 0;
}

const std::vector<CoIControlObject::MemberName>& CoITextbox::TextboxNames()
{
    // Built on the first call and kept until the program ends, which lets OwnNames hand out a bare
    // pointer into it.
    static const std::vector<MemberName> kNames = {
        {"inputmask", 300},      {"format", 301},         {"maxtextsize", 302},
        {"tabstospaces", 303},   {"text", 304},           {"maxundocount", 305},
        {"dpoint", 306},         {"digits", 307},         {"precision", 308},
        {"textpos", 309},        {"integralheight", 310}, {"value", 311},
        {"type", 312},           {"cuebanner", 313},      {"drawbannerwhenfocus", 314},
        {"textlength", 315},     {"leftwordlen", 316},    {"rightwordlen", 317},
        {"pointpos", 318},       {"selectonentry", 319},  {"emptyvalue", 320},
        {"select", 1300},        {"selectall", 1301},     {"cut", 1302},
        {"paste", 1303},         {"copy", 1304},          {"delete", 1305},
        {"clear", 1306},         {"deletechar", 1307},    {"end", 1308},
        {"begin", 1309},         {"insert", 1310},        {"replacesel", 1311},
        {"refreshtext", 1312},   {"normalizetext", 1313}, {"selectdecimalpart", 1314},
        {"calcsymbolpos", 1315}, {"calcx", 1316},         {"skip", 1317},
        {"undo", 1318},          {"redo", 1319},          {"readonly", 76},
    };
    return kNames;
}

// Works on a copy, so the shared table keeps its numbers. Names must match exactly, case included:
// a change {"emptyvalue", 326} turns 320 into 326, and a change whose name is not in the table
// does nothing. The extra names are appended afterwards and so are never renumbered.
std::vector<CoIControlObject::MemberName> CoITextbox::NamesWith(const std::vector<MemberName>& renumbered,
                                                                const std::vector<MemberName>& extra)
{
    std::vector<MemberName> names = TextboxNames();
    for (MemberName& name : names)
        for (const MemberName& change : renumbered)
            if (std::string(name.name) == change.name)
                name.id = change.id;
    names.insert(names.end(), extra.begin(), extra.end());
    return names;
}

const CoIControlObject::MemberName* CoITextbox::OwnNames(int32_t* count) const
{
    *count = static_cast<int32_t>(TextboxNames().size());
    return TextboxNames().data();
}

bool CoITextbox::TakesText(DISPID id) const
{
    // These are the members whose puts are read purely as text. Value (311) and type (312) are
    // left out because their puts branch on the variant's type.
    return id == 300 || id == 301 || id == 304 || id == 313 || id == 320;
}

CCTextBox* CoITextbox::Box() const
{
    return WrappedAs<CCTextBox>();
}

HRESULT CoITextbox::WindowProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result)
{
    CCTextBox* box = Box();
    // A null put means a read. Without a control the id falls through to the window object's own
    // handling.
    if (id == 76 && box) {
        if (!put)
            SetVariantBool(result, box->m_readOnly);
        else
            box->m_readOnly = put->flag;
        return S_OK;
    }
    return IWindow::WindowProperty(id, put, item, result);
}

HRESULT CoITextbox::InvokeOwn(DISPID id, WORD, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    return TextboxMember(id, params, put, result);
}

// Property and Method use the box without testing it, so this check has to come first. An id
// outside both ranges succeeds and does nothing.
HRESULT CoITextbox::TextboxMember(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    if (!Box())
        return SetError(OLE_E_BLANK);
    if (id >= 300 && id <= 320)
        return Property(id, put, result);
    if (id >= 1300 && id <= 1319)
        return Method(id, params, result);
    return S_OK;
}

// The box's format type decides the variant type, so a logical box, like a character one, gives
// its shown text and not a VT_BOOL.
void CoITextbox::ReadValue(CCTextBox* box, VARIANT* result)
{
    switch (box->m_formatType) {
    case kTextBoxInteger: SetVariantLong(result, box->IntValue()); break;
    case kTextBoxNumber:
        VariantClear(result);
        result->vt = VT_R8;
        result->dblVal = box->NumberValue();
        break;
    case kTextBoxDateTime: SetVariantDateOf(result, box); break;
    default: SetVariantText(result, box->GetText().GetText()); break;
    }
}

// Here the type of the incoming variant picks the setter, not the box's present format type.
void CoITextbox::WriteValue(CCTextBox* box, const VARIANT& value)
{
    switch (value.vt) {
    case VT_I2: box->SetIntegerValue(value.iVal, true); break;
    case VT_I4: box->SetIntegerValue(value.lVal, true); break;
    case VT_UI1: box->SetIntegerValue(value.bVal, true); break;
    case VT_R4: box->SetNumberValue(value.fltVal, true); break;
    case VT_R8: box->SetNumberValue(value.dblVal, true); break;
    case VT_DATE: {
        CDateTime date;
        // A date out of range is stored as an empty date instead of being refused.
        if (!OleDateToDateTime(value.date, &date))
            date = CDateTime();
        box->SetDateValue(date, date.time == 0, true);
        break;
    }
    case VT_BSTR: box->ReplaceText(AnsiFromBSTR(value.bstrVal).c_str()); break;
    // A VT_I1 is taken as one character and a VT_UI1 as a number: 65 replaces the text with "A" in
    // the first case and sets the integer 65 in the second.
    case VT_I1: {
        const char text[2] = {value.cVal, 0};
        box->ReplaceText(text);
        break;
    }
    case VT_BOOL: {
        // The logical slot first, so the type change shows the new word.
        box->ClearUndo();
        // Only the exact VARIANT_TRUE, which is -1, counts as true.
        box->SetLogicalSlot(value.boolVal == VARIANT_TRUE);
        box->SetFormat(kTextBoxLogical, -1, -1, -1);
        box->Invalidate(FALSE);
        break;
    }
    default: break;  // any other type changes nothing
    }
}

HRESULT CoITextbox::Property(DISPID id, const ControlPut& put, VARIANT* result)
{
    CCTextBox* box = Box();
    if (!put.put) {
        switch (id) {
        // Id 300 works on the template and id 301 on m_inputMask, although the script names for
        // them are inputmask and format. An inactive template reads as an empty text.
        case 300: SetVariantText(result, box->m_templateActive ? box->m_template.GetText() : ""); break;
        case 301: SetVariantText(result, box->m_inputMask.GetText()); break;
        case 302: SetVariantLong(result, box->m_maxLength); break;
        case 303: SetVariantLong(result, box->m_tabWidth); break;
        case 304: SetVariantText(result, box->GetText().GetText()); break;
        case 305: SetVariantLong(result, box->m_undoLimit); break;
        // The separator is read as a signed byte, so a character above 127 comes out negative:
        // 0xB7 reads as -73.
        case 306: SetVariantLong(result, static_cast<signed char>(box->m_decimalSeparator)); break;
        case 307: SetVariantLong(result, box->m_formatWidth); break;
        case 308: SetVariantLong(result, box->m_formatPrecision); break;
        case 309: SetVariantLong(result, box->Caret()); break;
        case 310: SetVariantBool(result, box->m_autoHeight); break;
        case 311: ReadValue(box, result); break;
        case 312: SetVariantLong(result, box->m_formatType); break;
        case 313: SetVariantText(result, box->m_hintText.GetText()); break;
        case 314: SetVariantBool(result, box->m_hintWithFocus); break;
        case 315: SetVariantLong(result, box->TextLength()); break;
        // The distance from the start of the word back at the caret: with the caret at 7 and the
        // word starting at 4 this gives 3. The next member measures forward to the word's end in
        // the same way.
        case 316: SetVariantLong(result, box->Caret() - FindWordStart(box->Text(), box->Caret())); break;
        case 317: SetVariantLong(result, FindWordEnd(box->Text(), box->Caret()) - box->Caret()); break;
        case 318: {
            const size_t at = box->Text().find(box->m_decimalSeparator);
            // Without a separator the position is the text's length, as if the point stood at the
            // end: "12.50" gives 2 and "125" gives 3.
            SetVariantLong(result, at == std::string::npos ? box->TextLength() : static_cast<int32_t>(at));
            break;
        }
        case 319: SetVariantBool(result, box->m_maskSelectOnFocus); break;
        case 320: SetVariantText(result, box->m_emptyValueText.GetText()); break;
        default: break;
        }
        return S_OK;
    }
    // Numeric members use this converted value; text members and value itself go back to the
    // original variant.
    const int32_t n = put.integer;
    switch (id) {
    case 300:
        box->SetTemplateText(TextOfVariant(*put.value).c_str());
        box->Invalidate(FALSE);
        break;
    case 301: box->SetInputMask(TextOfVariant(*put.value).c_str()); break;
    case 302: box->SetMaxLength(n); break;
    case 303: box->m_tabWidth = std::max(n, 0); break;
    case 304: {
        // A script's text goes in also while the user may not edit.
        const bool readOnly = box->m_readOnly;
        // The flag is lifted only for the SetText call and then put back, so the user's editing
        // right is unchanged afterwards.
        box->m_readOnly = false;
        box->SetText(TextOfVariant(*put.value).c_str(), true);
        box->m_readOnly = readOnly;
        break;
    }
    case 305: box->m_undoLimit = n; break;
    // Only the low byte is kept, so 44 sets a comma and 300 (0x12C) sets the same comma.
    case 306: box->m_decimalSeparator = static_cast<char>(n & 0xFF); break;
    case 307: box->m_formatWidth = n; break;
    case 308: box->m_formatPrecision = n; break;
    case 309: box->SetCaretIndex(n); break;
    case 310: box->SetIntegralHeight(put.IsTrue()); break;
    case 311: WriteValue(box, *put.value); break;
    case 312:
        // The type may be given by name or by code: "INT" and 1 both set type 1.
        box->SetFormat(put.value->vt == VT_BSTR ? TypeOfName(TextOfVariant(*put.value).c_str()) : n, -1, -1, -1);
        box->ClearUndo();
        box->Invalidate(FALSE);
        break;
    case 313: box->m_hintText = TextOfVariant(*put.value).c_str(); break;
    case 314: box->m_hintWithFocus = put.IsTrue(); break;
    case 319: box->m_maskSelectOnFocus = put.IsTrue(); break;
    case 320: box->m_emptyValueText = TextOfVariant(*put.value).c_str(); break;
    default: break;  // textlength, leftwordlen, rightwordlen and pointpos are read only
    }
    return S_OK;
}

// The arguments must already be in script order, since required ones are read from index 0 and
// optional flags after them.
HRESULT CoITextbox::Method(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CCTextBox* box = Box();
    const UINT n = params->cArgs;
    const VARIANT* a = params->rgvarg;
    // A missing optional argument counts as false, so callers need not test n for it.
    auto flag = [&](UINT i) { return i < n && VariantToBool(&a[i]) == VARIANT_TRUE; };
    switch (id) {
    case 1300:
        if (n < 2)
            return SetError(E_INVALIDARG);
        box->SetSelection(VariantToInt(&a[0]), VariantToInt(&a[1]), flag(2));
        break;
    case 1301: box->SelectAll(flag(0)); break;
    case 1302:
        // A read-only box lets the selection be copied, not taken out.
        if (box->m_readOnly)
            box->Copy();
        else
            box->Cut();
        break;
    case 1303:
        if (!box->m_readOnly)
            box->Paste();
        break;
    case 1304: box->Copy(); break;
    case 1305:
        if (!box->m_readOnly)
            box->DeleteChar();
        break;
    case 1306: box->ClearText(false); break;
    case 1307:
        if (!box->m_readOnly) {
            box->DeleteSelection(true);
            box->UpdateView(true, true);
        }
        break;
    case 1308: box->MoveCaretToEnd(); break;
    case 1309: box->MoveCaretHome(); break;
    // The argument is checked before the read-only flag, so a wrong call fails on a read-only box
    // too, while a correct one succeeds there without changing anything.
    case 1310: {
        if (n < 1 || !IsTextArgument(a[0]))
            return SetError(E_INVALIDARG);
        if (box->m_readOnly)
            break;
        const std::string text = TextOfVariant(a[0]);
        const bool overwrite = flag(1);
        // Characters go in one by one, with the third argument true for the first only: "abc"
        // passes true, false, false. The unsigned cast keeps a byte such as 0xE0 at 224 instead of
        // a negative number. The view is updated once, after the loop.
        for (size_t i = 0; i < text.size(); ++i)
            box->InsertChar(static_cast<unsigned char>(text[i]), i == 0, true, overwrite);
        box->UpdateView(true, true);
        break;
    }
    case 1311:
        if (n < 1 || !IsTextArgument(a[0]))
            return SetError(E_INVALIDARG);
        if (!box->m_readOnly)
            box->InsertText(TextOfVariant(a[0]).c_str(), true);
        break;
    case 1312: box->SafeUpdateWindow(); break;
    case 1313: box->ParseValue(); break;
    case 1314: box->FindDecimalSeparator(); break;
    case 1315:
        // An exact count is required here, where other methods accept extra arguments.
        if (n != 2)
            return SetError(E_INVALIDARG);
        SetVariantLong(result, box->CharIndexFromX(VariantToInt(&a[0]), VariantToInt(&a[1])));
        break;
    case 1316:
        if (n != 1)
            return SetError(E_INVALIDARG);
        SetVariantLong(result, box->XFromCharIndex(VariantToInt(&a[0])));
        break;
    case 1317:
        if (n != 1)
            return SetError(E_INVALIDARG);
        box->MoveCaret(VariantToInt(&a[0]));
        box->UpdateView(true, true);
        break;
    case 1318: box->Undo(); break;
    case 1319: box->Redo(); break;
    default: break;
    }
    return S_OK;
}
