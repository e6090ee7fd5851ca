/*
 * Lets scripts drive a form's code editor: its text, caret, keyword lists, searches, clipboard and
 * events. InvokeOwn fetches the editor once, refuses the call when there is none, and sends ids
 * 830 to 845 to Property and 1830 to 1853 to Method. Both work on the editor itself, partly
 * through its fields and partly through Scintilla messages, so no state is kept here. The window
 * member `modified` takes a separate way through WindowProperty. Raw messages from scripts pass
 * only if CommandAllowed finds them in the table of plain messages.
 */
#include "automation/scilexerobject.h"

#include <string>

#include "automation/variantout.h"
#include "forms/controls/scilexerform.h"
#include "forms/vocabulary.h"
#include "ui/editor/editorsetup.h"
#include "ui/editor/scimsg.h"

const IID IID_ISciLexer = {0x712A7DB3, 0x94D8, 0x4ABE, {0x9B, 0x44, 0x0A, 0x40, 0x20, 0x0D, 0xF3, 0xE6}};

namespace {

// The editor messages whose wParam and lParam are numbers only.
constexpr int32_t kPlainMessages[] = {
    SCI_CLEARALL,
    SCI_GETLENGTH,
    SCI_GETCHARAT,
    SCI_GETCURRENTPOS,
    SCI_GETANCHOR,
    SCI_GETSTYLEAT,
    SCI_REDO,
    SCI_SELECTALL,
    SCI_SETSAVEPOINT,
    SCI_CANREDO,
    SCI_POSITIONFROMPOINT,
    SCI_GOTOLINE,
    SCI_GOTOPOS,
    SCI_SETANCHOR,
    SCI_GETENDSTYLED,
    SCI_SETTABWIDTH,
    SCI_GETTABWIDTH,
    SCI_STYLECLEARALL,
    SCI_STYLESETFORE,
    SCI_STYLESETBACK,
    SCI_STYLESETBOLD,
    SCI_STYLESETITALIC,
    SCI_STYLESETSIZE,
    SCI_STYLEGETFORE,
    SCI_STYLEGETBACK,
    SCI_STYLEGETBOLD,
    SCI_STYLEGETITALIC,
    SCI_STYLEGETSIZE,
    SCI_AUTOCCANCEL,
    SCI_AUTOCACTIVE,
    SCI_AUTOCPOSSTART,
    SCI_AUTOCCOMPLETE,
    SCI_AUTOCSETCHOOSESINGLE,
    SCI_AUTOCSETIGNORECASE,
    SCI_AUTOCGETCURRENT,
    SCI_SETLINEINDENTATION,
    SCI_GETLINEINDENTATION,
    SCI_GETLINEINDENTPOSITION,
    SCI_GETCOLUMN,
    SCI_GETLINEENDPOSITION,
    SCI_SETCURRENTPOS,
    SCI_SETSELECTIONSTART,
    SCI_GETSELECTIONSTART,
    SCI_SETSELECTIONEND,
    SCI_GETSELECTIONEND,
    SCI_GETFIRSTVISIBLELINE,
    SCI_GETLINECOUNT,
    SCI_GETMODIFY,
    SCI_SETSEL,
    SCI_POINTXFROMPOSITION,
    SCI_POINTYFROMPOSITION,
    SCI_LINEFROMPOSITION,
    SCI_POSITIONFROMLINE,
    SCI_LINESCROLL,
    SCI_SCROLLCARET,
    SCI_SETREADONLY,
    SCI_CANUNDO,
    SCI_EMPTYUNDOBUFFER,
    SCI_UNDO,
    SCI_CUT,
    SCI_COPY,
    SCI_PASTE,
    SCI_CLEAR,
    SCI_GETTEXTLENGTH,
    SCI_CALLTIPCANCEL,
    SCI_CALLTIPACTIVE,
    SCI_CALLTIPPOSSTART,
    SCI_GETFOLDLEVEL,
    SCI_GETLASTCHILD,
    SCI_GETFOLDPARENT,
    SCI_SHOWLINES,
    SCI_HIDELINES,
    SCI_GETLINEVISIBLE,
    SCI_SETFOLDEXPANDED,
    SCI_GETFOLDEXPANDED,
    SCI_TOGGLEFOLD,
    SCI_ENSUREVISIBLE,
    SCI_GETMARGINTYPEN,
    SCI_SETMARGINWIDTHN,
    SCI_GETMARGINWIDTHN,
    SCI_GETMARGINMASKN,
    SCI_GETMARGINSENSITIVEN,
    SCI_WORDSTARTPOSITION,
    SCI_WORDENDPOSITION,
    SCI_ZOOMIN,
    SCI_ZOOMOUT,
    SCI_SETZOOM,
    SCI_GETZOOM,
    SCI_LINESONSCREEN,
    SCI_BEGINUNDOACTION,
    SCI_ENDUNDOACTION,
    SCI_DELETERANGE,
    SCI_LINEDOWN,
    SCI_LINEDOWNEXTEND,
    SCI_LINEUP,
    SCI_LINEUPEXTEND,
    SCI_CHARLEFT,
    SCI_CHARLEFTEXTEND,
    SCI_CHARRIGHT,
    SCI_CHARRIGHTEXTEND,
    SCI_WORDLEFT,
    SCI_WORDLEFTEXTEND,
    SCI_WORDRIGHT,
    SCI_WORDRIGHTEXTEND,
    SCI_CANCEL,
    SCI_TAB,
    SCI_BACKTAB,
    SCI_LINESCROLLDOWN,
    SCI_LINESCROLLUP,
    SCI_LINEDOWNRECTEXTEND,
    SCI_LINEUPRECTEXTEND,
    SCI_CHARLEFTRECTEXTEND,
    SCI_CHARRIGHTRECTEXTEND,
    SCI_GETHSCROLLBAR,
    SCI_SETHSCROLLBAR,
    SCI_GETMARGINLEFT,
    SCI_GETMARGINRIGHT,
    SCI_GETLEXER,
    SCI_COLOURISE,
};

// Reads slot k as a number and takes a missing argument as 0, so callers need not check the count.
// Reals go through TruncatedInteger, other types through VariantToInt.
int32_t IntegerArgument(const DISPPARAMS* params, UINT k)
{
    if (params->cArgs <= k)
        return 0;
    const VARIANT& v = params->rgvarg[k];
    return v.vt == VT_R4 || v.vt == VT_R8 ? TruncatedInteger(v) : VariantToInt(&v);
}

}  // namespace

CoISciLexer::CoISciLexer()
{
    m_classIID = IID_ISciLexer;
    m_controlType = kControlSciLexer;
    m_className = "SCILEXER";
}

// Passes only an exact match in the table, so a message not listed is refused even if it would do
// no harm. SCI_SETTEXT and SCI_REPLACESEL, which this class sends with text pointers, are absent
// for that reason. Before adding an entry, check that both its parameters are plain numbers.
bool CoISciLexer::CommandAllowed(int32_t message)
{
    for (int32_t plain : kPlainMessages)
        if (plain == message)
            return true;
    return false;
}

bool CoISciLexer::Answers(REFIID iid) const
{
    return iid == IID_ISciLexer || IWindow::Answers(iid);
}

// The table is static, so the returned pointer stays valid after the call. A new id must also lie
// in one of the two ranges InvokeOwn tests, or the name would resolve and the call would do
// nothing.
const CoIControlObject::MemberName* CoISciLexer::OwnNames(int32_t* count) const
{
    static const MemberName kNames[] = {
        {"findstring", 830},
        {"replacestring", 831},
        {"autocomletelist", 832},
        {"keywords", 833},
        {"concepts", 834},
        {"constants", 835},
        {"functions", 836},
        {"operators", 837},
        {"helptext", 838},
        {"text", 839},
        {"imageset", 840},
        {"imagesetname", 841},
        {"currentposition", 842},
        {"currentline", 844},
        {"lexer", 845},
        {"find", 1830},
        {"findreplace", 1831},
        {"command", 1832},
        {"select", 1833},
        {"selection", 1834},
        {"replace", 1835},
        {"modified", 1836},
        {"savepoint", 1837},
        {"onscifind", 1838},
        {"onscifindreplace", 1839},
        {"onscinotfound", 1840},
        {"onsciesc", 1841},
        {"cut", 1842},
        {"copy", 1843},
        {"paste", 1844},
        {"clear", 1845},
        {"undo", 1846},
        {"redo", 1847},
        {"comment", 1848},
        {"uncomment", 1849},
        {"canundo", 1850},
        {"canredo", 1851},
        {"setmssqlkeywords", 1852},
        {"setdefaultkeywords", 1853},
    };
    *count = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

CSciLexerCtrl* CoISciLexer::Editor() const
{
    return WrappedAs<CSciLexerCtrl>();
}

HRESULT CoISciLexer::WindowProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result)
{
    // On a code editor `modified` reads the editor's own state.
    if (id == 77 && !put) {
        // Without an editor this reads as false instead of failing, unlike the members in
        // InvokeOwn. A put of 77 does not come here and goes on to the window object.
        CSciLexerCtrl* editor = Editor();
        SetVariantBool(result, editor && editor->Send(SCI_GETMODIFY) != 0);
        return S_OK;
    }
    return IWindow::WindowProperty(id, put, item, result);
}

HRESULT CoISciLexer::InvokeOwn(DISPID id, WORD, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CSciLexerCtrl* editor = Editor();
    // This is the one null test for the editor: Property and Method use the pointer without
    // checking it again.
    if (!editor)
        return SetError(OLE_E_BLANK);
    if (id >= 830 && id <= 845)
        return Property(editor, id, put, result);
    if (id >= 1830 && id <= 1853)
        return Method(editor, id, params, result);
    return S_OK;
}

HRESULT CoISciLexer::Property(CSciLexerCtrl* editor, DISPID id, const ControlPut& put, VARIANT* result)
{
    // The order must follow the ids, because the index is id - 830: 833 gives entry 3, the
    // keywords, and 838 gives entry 8, the help text. Inserting an entry in the middle would shift
    // each member after it to the wrong field.
    CString* const texts[] = {&editor->m_findString, &editor->m_replaceString, &editor->m_autocompleteList,
                              &editor->m_keyWords,   &editor->m_concepts,      &editor->m_constants,
                              &editor->m_functions,  &editor->m_operators,     &editor->m_helpText};
    if (id >= 830 && id <= 838) {
        CString& text = *texts[id - 830];
        if (!put.put) {
            SetVariantText(result, text.GetText());
            return S_OK;
        }
        // The field is set first and then handed on, so a later read returns the stored text and
        // does not ask the editor. Ids 833 to 837 become keyword sets 0 to 4, for example
        // constants (835) is set 2. The find, replace, autocomplete and help texts are only
        // stored.
        text = TextOfVariant(*put.value).c_str();
        // The keyword lists go to the lexer: statements, concepts and
        // constants, functions and operators.
        if (id >= 833 && id <= 837)
            editor->SendKeywords(static_cast<int>(id - 833), text);
        return S_OK;
    }
    switch (id) {
    // The text is not kept in a field: a read fetches it from the editor and a put replaces the
    // whole content. The local string must live until Send returns, since the message carries only
    // its address. The message reads up to the first zero byte.
    case 839:
        if (!put.put) {
            CString text;
            editor->GetText(&text);
            SetVariantText(result, text.GetText());
        } else {
            const std::string text = TextOfVariant(*put.value);
            editor->Send(SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        return S_OK;
    // 840 and 841 share the field m_imageSet and the same conversion on a put. They differ in what
    // a read gives: the number here, the name for 841.
    case 840:
        if (!put.put)
            SetVariantLong(result, editor->m_imageSet);
        else
            editor->m_imageSet = ImageSetOfArgument(*put.value);
        return S_OK;
    case 841:
        if (!put.put)
            return ImageSetNameResult(editor->m_imageSet, result);
        editor->m_imageSet = ImageSetOfArgument(*put.value);
        return S_OK;
    // SCI_SETCURRENTPOS moves the caret but leaves the anchor, so the text between the two becomes
    // selected, and it does not scroll. The same holds for a put of currentline below.
    case 842:
        if (!put.put)
            SetVariantLong(result, static_cast<int32_t>(editor->Send(SCI_GETCURRENTPOS)));
        else
            editor->Send(SCI_SETCURRENTPOS, static_cast<WPARAM>(put.integer));
        return S_OK;
    case 844:
        if (!put.put) {
            const LRESULT caret = editor->Send(SCI_GETCURRENTPOS);
            SetVariantLong(result,
                           static_cast<int32_t>(editor->Send(SCI_LINEFROMPOSITION, static_cast<WPARAM>(caret))));
        } else {
            const LRESULT start = editor->Send(SCI_POSITIONFROMLINE, static_cast<WPARAM>(put.integer));
            // Scintilla answers -1 for a line beyond the end of the document. The caret then stays
            // where it is and the put still returns S_OK.
            if (start >= 0)
                editor->Send(SCI_SETCURRENTPOS, static_cast<WPARAM>(start));
        }
        return S_OK;
    case 845:
        if (!put.put)
            SetVariantLong(result, editor->m_lexer);
        else
            editor->SetLexer(put.integer);
        return S_OK;
    default: return S_OK;  // 843 is not used
    }
}

// Arguments are taken in slot order, a[0] being the first. Members that index the array directly
// test n before they do so; the others read through IntegerArgument, which covers missing slots.
HRESULT CoISciLexer::Method(CSciLexerCtrl* editor, DISPID id, DISPPARAMS* params, VARIANT* result)
{
    const UINT n = params->cArgs;
    const VARIANT* a = params->rgvarg;
    switch (id) {
    case 1830:
        if (n > 0 && !IsTextArgument(a[0]))
            return SetError(E_INVALIDARG);
        // With a text this starts a search for it, without one it repeats through FindNext. The
        // temporary string lives to the end of the full expression, so its pointer stays good
        // during the call.
        SetVariantBool(result, n > 0 ? editor->FindText(TextOfVariant(a[0]).c_str()) : editor->FindNext());
        return S_OK;
    case 1831:
        if ((n > 0 && !IsTextArgument(a[0])) || (n > 1 && !IsTextArgument(a[1])))
            return SetError(E_INVALIDARG);
        // A single argument means an empty replacement text. With no arguments ReplaceNext carries
        // on from what the editor already holds.
        SetVariantBool(result, n > 0 ? editor->FindAndReplace(TextOfVariant(a[0]).c_str(),
                                                              n > 1 ? TextOfVariant(a[1]).c_str() : "")
                                     : editor->ReplaceNext());
        return S_OK;
    case 1832: {
        // A message whose wParam or lParam is a pointer would turn a
        // script's number into a memory address: those answer 0.
        const int32_t message = IntegerArgument(params, 0);
        // Stays 0 when the message is refused, so a script cannot tell a refusal from a message
        // whose own answer is 0. No error is raised in either case.
        LRESULT answer = 0;
        if (CommandAllowed(message))
            answer = editor->Send(static_cast<UINT>(message), static_cast<WPARAM>(IntegerArgument(params, 1)),
                                  static_cast<LPARAM>(IntegerArgument(params, 2)));
        SetVariantLong(result, static_cast<int32_t>(answer));
        return S_OK;
    }
    // Missing ends count as 0, so select() passes 0 and 0.
    case 1833: editor->SetSelection(IntegerArgument(params, 0), IntegerArgument(params, 1)); return S_OK;
    case 1834: {
        CString text;
        editor->GetSelectedText(&text);
        SetVariantText(result, text.GetText());
        return S_OK;
    }
    // There are two forms. One text replaces the current selection, or is inserted at the caret
    // when nothing is selected. Three arguments such as 2, 5 and a text go to SetSelection as a
    // start, an end and the text. Other counts, or a wrong type in the text's place, give
    // E_INVALIDARG.
    case 1835:
        if (n == 1 && IsTextArgument(a[0])) {
            const std::string text = TextOfVariant(a[0]);
            editor->Send(SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
            return S_OK;
        }
        if (n == 3 && IsTextArgument(a[2])) {
            const std::string text = TextOfVariant(a[2]);
            editor->SetSelection(IntegerArgument(params, 0), IntegerArgument(params, 1), text.c_str());
            return S_OK;
        }
        return SetError(E_INVALIDARG);
    // Gives the same answer as reading the window member `modified` (77). The savepoint member
    // below makes both read false until the text changes again.
    case 1836: SetVariantBool(result, editor->Send(SCI_GETMODIFY) != 0); return S_OK;
    case 1837: editor->Send(SCI_SETSAVEPOINT); return S_OK;
    // The members 1838 to 1841 only fire an event. No search or replacement runs here, and the
    // return code is the one FireForResult gives.
    case 1838: return FireForResult(CSciLexerCtrl::kEventSciFind, result);
    case 1839: return FireForResult(CSciLexerCtrl::kEventSciFindReplace, result);
    case 1840: {
        const std::string text = n > 0 ? TextOfVariant(a[0]) : std::string();
        return FireForResult(CSciLexerCtrl::kEventSciNotFound, result, -1, text.c_str());
    }
    case 1841: {
        // Without an argument the current key state is used. A negative number becomes 0, so
        // onsciesc(-3) fires with 0 and never with the -1 that onscinotfound passes in the same
        // place.
        const int32_t keys = n > 0 ? IntegerArgument(params, 0) : CurrentKeyState();
        return FireForResult(CSciLexerCtrl::kEventSciEsc, result, keys < 0 ? 0 : keys, nullptr);
    }
    case 1842: editor->Send(SCI_CUT); return S_OK;
    case 1843: editor->Send(SCI_COPY); return S_OK;
    case 1844: editor->Send(SCI_PASTE); return S_OK;
    // Deletes the selection only; emptying the whole document is SCI_CLEARALL, which a script can
    // reach through `command`.
    case 1845: editor->Send(SCI_CLEAR); return S_OK;
    case 1846: editor->Send(SCI_UNDO); return S_OK;
    case 1847: editor->Send(SCI_REDO); return S_OK;
    case 1848: editor->CommentLines(); return S_OK;
    case 1849: editor->UncommentLines(); return S_OK;
    case 1850: SetVariantBool(result, editor->Send(SCI_CANUNDO) != 0); return S_OK;
    case 1851: SetVariantBool(result, editor->Send(SCI_CANREDO) != 0); return S_OK;
    case 1852: SetupEditorSqlKeywords(editor->GetSafeHwnd()); return S_OK;
    case 1853:
        // Both setup calls need a window handle. Without one nothing is set up and the call still
        // returns S_OK.
        if (HWND hwnd = editor->GetSafeHwnd()) {
            SetupEditorFolding(hwnd);
            SetupEditorKeywords(hwnd, editor->m_lineNumbers);
        }
        return S_OK;
    default: return S_OK;
    }
}
