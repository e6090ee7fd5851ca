/*
 * Turns the members of a text box object into standard edit messages sent to the wrapped CEdit
 * window. The name table gives each member a dispid; InvokeOwn sends 350 to 370 to Property and
 * 1350 to 1370 to Method, while read-only and modified go through WindowProperty. Several settings
 * live twice, in a field of the CEdit and in its window, and a put updates the field and then
 * sends the message. Without a window the messages answer 0, so the fields still change but the
 * text and selection members have no effect.
 */
#include "automation/editboxobject.h"

#include <algorithm>
#include <string>

#include "automation/dispargs.h"
#include "automation/variantout.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "forms/automationtext.h"
#include "forms/controls/editboxform.h"
#include "forms/vocabulary.h"
#include "platform/window/editmsg.h"
#include "ui/editor/scimsg.h"

const IID IID_IEditbox = {0xBDE40954, 0xA537, 0x40EE, {0x9E, 0x0B, 0x8C, 0x86, 0x61, 0x8D, 0xC7, 0x0D}};

namespace {

// The window's message answer; 0 without a window.
LRESULT Send(const CEdit* box, UINT msg, WPARAM w = 0, LPARAM l = 0)
{
    HWND hwnd = box ? box->GetSafeHwnd() : nullptr;
    return hwnd ? ::SendMessageA(hwnd, msg, w, l) : 0;
}

// Without a box or a window the text is empty, so callers can't tell that from a box with nothing
// in it.
std::string WindowText(const CEdit* box)
{
    CString text;
    if (box && box->GetSafeHwnd())
        box->ReadText(&text);
    return text.GetText();
}

HRESULT TextResult(VARIANT* result, const std::string& text)
{
    // The result is written without a null test, so callers must pass one. The string is a new
    // BSTR, which the receiver of the VARIANT has to free.
    result->vt = VT_BSTR;
    return AnsiToBstr(&result->bstrVal, text.c_str());
}

// An optional integer argument.
int32_t EditIntAt(const DISPPARAMS* params, UINT i, int32_t missing)
{
    return i < params->cArgs ? VariantToInt(&params->rgvarg[i]) : missing;
}

bool BoolAt(const DISPPARAMS* params, UINT i)
{
    // A missing argument counts as true, so leaving out an optional flag is the same as switching
    // it on.
    return i < params->cArgs ? VariantToBool(&params->rgvarg[i]) == VARIANT_TRUE : true;
}

// The text of a line; empty past the last one.
std::string LineText(const CEdit* box, int32_t line)
{
    // Lines count from 0. Past the last one there is no start to ask for, so the answer is given
    // here and no further message is sent.
    if (!box || !box->GetSafeHwnd() || line < 0 || line >= Send(box, EM_GETLINECOUNT))
        return {};
    // EM_LINELENGTH takes the index of a character and not a line number, so the start of the line
    // has to be asked for first.
    const LRESULT start = Send(box, EM_LINEINDEX, static_cast<WPARAM>(line));
    const int length = static_cast<int>(Send(box, EM_LINELENGTH, static_cast<WPARAM>(start)));
    // EM_GETLINE reads the buffer's size from its first WORD, so even an empty line needs room for
    // that. A line of 2 characters gets 4 + 1 = 5 bytes, one of 10 gets 11.
    std::string buffer(static_cast<size_t>(std::max(length, 4)) + 1, '\0');
    const WORD size = static_cast<WORD>(buffer.size());
    std::memcpy(buffer.data(), &size, sizeof size);
    const int copied =
        static_cast<int>(Send(box, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer.data())));
    // EM_GETLINE adds no terminating null; the returned count alone tells where the text ends and
    // cuts off the rest of the buffer.
    buffer.resize(static_cast<size_t>(std::max(copied, 0)));
    return buffer;
}

}  // namespace

CoIEditbox::CoIEditbox()
{
    m_classIID = IID_IEditbox;
    m_controlType = kControlEditBox;
    m_className = "EDITBOX";
}

bool CoIEditbox::Answers(REFIID iid) const
{
    // Also answers for what the window base class knows, so the object can be asked for either
    // interface.
    return iid == IID_IEditbox || IWindow::Answers(iid);
}

const CoIControlObject::MemberName* CoIEditbox::OwnNames(int32_t* count) const
{
    // "readonly" and "modified" have dispids outside this class's own ranges and are answered in
    // WindowProperty. "text" and "value" read alike but are written differently, which is why they
    // have separate dispids.
    static const MemberName kNames[] = {
        {"maxtextsize", 351},
        {"tabstospaces", 352},
        {"text", 353},
        {"maxundocount", 354},
        {"textpos", 355},
        {"value", 356},
        {"readonly", 76},
        {"modified", 77},
        {"cuebanner", 357},
        {"drawbannerwhenfocus", 358},
        {"textlength", 359},
        {"leftwordlen", 360},
        {"rightwordlen", 361},
        {"linescount", 350},
        {"type", 362},
        {"leftmargin", 363},
        {"rightmargin", 364},
        {"selection", 365},
        {"line", 366},
        {"firstvisibleline", 367},
        {"linefromchar", 368},
        {"lineindex", 369},
        {"linelength", 370},
        {"select", 1350},
        {"selectall", 1351},
        {"cut", 1352},
        {"paste", 1353},
        {"copy", 1354},
        {"delete", 1355},
        {"clear", 1356},
        {"deletechar", 1357},
        {"end", 1358},
        {"begin", 1359},
        {"insert", 1360},
        {"replacesel", 1361},
        {"refreshtext", 1362},
        {"calcsymbolpos", 1363},
        {"calcxy", 1364},
        {"undo", 1365},
        {"redo", 1366},
        {"showballoontip", 1367},
        {"hideballoontip", 1368},
        {"emptyundobuffer", 1369},
        {"scroll", 1370},
    };
    *count = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

CEdit* CoIEditbox::Box() const
{
    return WrappedAs<CEdit>();
}

HRESULT CoIEditbox::WindowProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result)
{
    CEdit* box = Box();
    if (id == 76) {
        if (!put) {
            // Without a box the answer is true: nothing can be typed into it.
            SetVariantBool(result, !box || box->m_readOnly);
        } else if (box && box->GetSafeHwnd()) {
            // The field and the window's own state are changed together, and only when there is a
            // window; before that an assignment is dropped.
            box->m_readOnly = put->flag ? TRUE : FALSE;
            Send(box, EM_SETREADONLY, put->flag ? 1 : 0);
        }
        return S_OK;
    }
    // Only reading is handled here. An assignment to modified goes on to the base class.
    if (id == 77 && !put) {
        SetVariantBool(result, Send(box, EM_GETMODIFY) != 0);
        return S_OK;
    }
    return IWindow::WindowProperty(id, put, item, result);
}

HRESULT CoIEditbox::InvokeOwn(DISPID id, WORD, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    if (id >= 350 && id <= 370)
        return Property(id, params, put, result);
    if (id >= 1350 && id <= 1370)
        return Method(id, params, result);
    return S_OK;  // other dispids of the class's range: nothing
}

HRESULT CoIEditbox::Property(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CEdit* box = Box();
    // Only a missing box is an error. A box without a window passes, and its message-based
    // properties then read as 0 or empty.
    if (!box)
        return SetError(OLE_E_BLANK);
    if (!put.put) {
        switch (id) {
        case 350: SetVariantLong(result, static_cast<int32_t>(Send(box, EM_GETLINECOUNT))); break;
        case 351: SetVariantLong(result, static_cast<int32_t>(Send(box, EM_GETLIMITTEXT))); break;
        case 352: SetVariantLong(result, box->m_tabWidth); break;
        case 353:
        case 356: return TextResult(result, WindowText(box));
        case 354: SetVariantLong(result, box->m_undoLimit); break;
        case 355: {
            DWORD start = 0;
            // The position is asked for through a pointer because the message's return value packs
            // start and end into 16 bits each. With a selection, the start of it is the text
            // position.
            Send(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
            SetVariantLong(result, static_cast<int32_t>(start));
            break;
        }
        case 357: return TextResult(result, box->GetSafeHwnd() ? box->GetCueBanner().GetText() : "");
        case 358: SetVariantBool(result, box->m_showCueWhileFocused); break;
        case 359: SetVariantLong(result, static_cast<int32_t>(Send(box, WM_GETTEXTLENGTH))); break;
        case 360: SetVariantLong(result, box->GetLeftWordLength()); break;
        case 361: SetVariantLong(result, box->GetRightWordLength()); break;
        case 362: SetVariantLong(result, 2); break;
        // One answer holds both margins, the left in the low word and the right in the high word.
        case 363: SetVariantLong(result, LOWORD(Send(box, EM_GETMARGINS))); break;
        case 364: SetVariantLong(result, HIWORD(Send(box, EM_GETMARGINS))); break;
        case 365: {
            DWORD start = 0, end = 0;
            Send(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            const std::string text = WindowText(box);
            // Both ends are held inside the text, as substr throws for a start past the end. With
            // 5 characters and a selection from 3 to 9, the result is the 2 characters from 3 to
            // 5.
            const size_t from = std::min<size_t>(start, text.size());
            const size_t to = std::clamp<size_t>(end, from, text.size());
            return TextResult(result, text.substr(from, to - from));
        }
        case 366: return TextResult(result, LineText(box, EditIntAt(params, 0, 0)));
        case 367: SetVariantLong(result, static_cast<int32_t>(Send(box, EM_GETFIRSTVISIBLELINE))); break;
        case 368:
        case 369:
        case 370: {
            // The order follows the dispids: 369 - 368 = 1 picks EM_LINEINDEX. A missing argument
            // is sent as -1, which for EM_LINEFROMCHAR and EM_LINEINDEX means the current line.
            static const UINT kMessage[] = {EM_LINEFROMCHAR, EM_LINEINDEX, EM_LINELENGTH};
            const int32_t arg = EditIntAt(params, 0, -1);
            SetVariantLong(result, static_cast<int32_t>(Send(box, kMessage[id - 368], static_cast<WPARAM>(arg))));
            break;
        }
        default: break;
        }
        return S_OK;
    }
    const int32_t n = put.integer;
    switch (id) {
    case 351:
        // A negative limit is raised to 0 before it is stored and sent.
        box->m_maxLength = std::max(n, 0);
        Send(box, EM_LIMITTEXT, static_cast<WPARAM>(box->m_maxLength));
        break;
    case 352: {
        box->m_tabWidth = n;
        // A count of 1 makes the one distance hold for all tab stops. The message gets a pointer
        // to the local n, which is fine because SendMessage returns only after it was handled.
        Send(box, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&n));
        break;
    }
    // The temporary string lives until the whole statement ends, which is after SendMessage has
    // returned. Splitting the line would leave the pointer dangling.
    case 353: Send(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(TextOfVariant(*put.value).c_str())); break;
    case 354: box->m_undoLimit = n; break;
    case 355:
        // Equal start and end place the caret without selecting anything; the second message
        // brings it into view.
        Send(box, EM_SETSEL, static_cast<WPARAM>(n), n);
        Send(box, EM_SCROLLCARET);
        break;
    case 356: {
        CEvalValue value;
        CString text;
        // A value that can't be converted leaves the text empty, so the assignment then clears the
        // box and still succeeds.
        if (EvalValueFromVariant(&value, put.value))
            value.Format(text, 8, 0, false);
        Send(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetText()));
        break;
    }
    case 357:
        box->m_cueBanner = TextOfVariant(*put.value).c_str();
        box->SetCueBanner(box->m_cueBanner.GetText(), box->m_showCueWhileFocused);
        break;
    // Only kept in the field. The window hears of it when a cue banner is next assigned, since
    // SetCueBanner takes the flag along.
    case 358: box->m_showCueWhileFocused = put.IsTrue(); break;
    case 363:
    case 364:
        if (id == 363)
            box->m_leftMargin = n;
        else
            box->m_rightMargin = n;
        // The message sets both margins at once, so the one that didn't change is sent from its
        // field. With a right margin of 4, a new left of 8 goes out as the pair 8 and 4.
        Send(box, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
             MAKELPARAM(static_cast<WORD>(box->m_leftMargin), static_cast<WORD>(box->m_rightMargin)));
        break;
    default: break;  // type and the read-only properties take nothing
    }
    return S_OK;
}

HRESULT CoIEditbox::Method(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CEdit* box = Box();
    if (!box)
        return SetError(OLE_E_BLANK);
    const UINT n = params->cArgs;
    const VARIANT* a = params->rgvarg;
    switch (id) {
    case 1350: {
        if (n < 2)
            return SetError(E_INVALIDARG);
        Send(box, EM_SETSEL, static_cast<WPARAM>(VariantToInt(&a[0])), VariantToInt(&a[1]));
        // Scrolls to the caret only when a third argument is present and false. A selection from 0
        // to 5 alone doesn't scroll; the same with false does.
        if (n > 2 && !BoolAt(params, 2))
            Send(box, EM_SCROLLCARET);
        return S_OK;
    }
    case 1351:
        Send(box, EM_SETSEL, 0, Send(box, WM_GETTEXTLENGTH));
        Send(box, EM_SCROLLCARET);
        return S_OK;
    case 1352: Send(box, WM_CUT); return S_OK;
    case 1353: Send(box, WM_PASTE); return S_OK;
    case 1354: Send(box, WM_COPY); return S_OK;
    case 1355:
    // Replaces the selection with nothing, in a way that undo can bring back. With no selection
    // nothing is removed.
    case 1357: Send(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("")); return S_OK;
    case 1356: Send(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("")); return S_OK;
    case 1358:
    case 1359: {
        // The end is the text length and the beginning is 0; the caret goes there with no
        // selection.
        const LRESULT at = id == 1358 ? Send(box, WM_GETTEXTLENGTH) : 0;
        Send(box, EM_SETSEL, static_cast<WPARAM>(at), at);
        Send(box, EM_SCROLLCARET);
        return S_OK;
    }
    case 1360:
    case 1361: {
        if (n < 1 || !IsTextArgument(a[0]))
            return SetError(E_INVALIDARG);
        // Replacing the selection can always be undone. An insert can unless its second argument
        // is false, as a missing one counts as true. Both overwrite a selection if there is one.
        const bool undoable = id == 1361 || BoolAt(params, 1);
        Send(box, EM_REPLACESEL, undoable ? TRUE : FALSE, reinterpret_cast<LPARAM>(TextOfVariant(a[0]).c_str()));
        return S_OK;
    }
    case 1362: box->Invalidate(TRUE); return S_OK;
    case 1363:
        if (n != 2)
            return SetError(E_INVALIDARG);
        // The x goes into the low word and the y into the high word. The window's answer is
        // returned as it is, not split into its parts.
        SetVariantLong(result, static_cast<int32_t>(Send(box, EM_CHARFROMPOS, 0,
                                                         MAKELPARAM(static_cast<WORD>(VariantToInt(&a[0])),
                                                                    static_cast<WORD>(VariantToInt(&a[1]))))));
        return S_OK;
    case 1364:
        if (n != 1)
            return SetError(E_INVALIDARG);
        // The position also comes back as one packed number, which the caller has to take apart.
        SetVariantLong(result,
                       static_cast<int32_t>(Send(box, EM_POSFROMCHAR, static_cast<WPARAM>(VariantToInt(&a[0])))));
        return S_OK;
    case 1365: Send(box, EM_UNDO); return S_OK;
    case 1366: return S_OK;  // redo does nothing, as in the edit control it stands for
    case 1367:
        if (n < 2 || !IsTextArgument(a[0]) || !IsTextArgument(a[1]))
            return SetError(E_INVALIDARG);
        Send(box, EM_SHOWBALLOONTIP);  // no balloon tips: the window refuses it
        return S_OK;
    case 1368: Send(box, EM_HIDEBALLOONTIP); return S_OK;
    case 1369: Send(box, EM_EMPTYUNDOBUFFER); return S_OK;
    case 1370:
        // The arguments swap places: the first one counts lines and goes into the message's second
        // parameter, the second counts characters and goes into the first. Both are 0 when left
        // out.
        Send(box, EM_LINESCROLL, static_cast<WPARAM>(EditIntAt(params, 1, 0)), EditIntAt(params, 0, 0));
        return S_OK;
    default: return S_OK;
    }
}
