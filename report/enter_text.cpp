/*
 * Runs a modal window in which one text is edited in a Scintilla control, with find and replace,
 * an object picker and a remembered window placement. DoDataExchange carries m_text into the
 * editor and back, and the save point it sets there lets OnCancel tell whether the user changed
 * anything. Key presses go through PreTranslateMessage to HandleEditorKey, which knows only an
 * editor handle and a set of callbacks. The last find and replace texts are process-wide and are
 * copied into each window as it is constructed. The placement is read in the constructor, applied
 * in OnInitDialog and stored in OnDestroy, while the window handle still exists.
 */
#include "report/enter_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/msgbox.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "report/dialog_frame.h"
#include "report/find_replace.h"
#include "report/select_object.h"
#include "ui/controls/button/button.h"
#include "ui/editor/editorsetup.h"
#include "ui/framework/dc.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wnd_dispatch.h"

namespace {
// Both the number of entries in the button's menu and the highest notification code OnNotify
// accepts from it, so the two stay in step.
constexpr int kChooseItems = 3;
constexpr int kFindShownWhole = 25;  // longer find texts are cut in the message
constexpr int kFindShownCut = 20;

// The buffer has at least one byte even when the editor reports no size. The result is cut at the
// first NUL, so no terminator is counted in its length.
std::string EditorText(HWND editor)
{
    const int size = EditorGetText(editor, nullptr, 0);
    std::string text(static_cast<size_t>(std::max(size, 1)), '\0');
    EditorGetText(editor, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A null handle gives 0 x 0, because the rectangle starts zeroed.
SIZE WindowSize(HWND h)
{
    RECT r{};
    if (h)
        GetWindowRect(h, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Whether a stored placement may be applied: its own length, and a normal
// rectangle that is not empty and lies at least partly on the screen.
bool UsablePlacement(const WINDOWPLACEMENT& p)
{
    const RECT& r = p.rcNormalPosition;
    if (p.length != sizeof(WINDOWPLACEMENT) || r.right <= r.left || r.bottom <= r.top)
        return false;
    // The screen starts at 0, 0.
    const int right = GetSystemMetrics(SM_CXVIRTUALSCREEN), bottom = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // An overlap of one pixel is enough. On a screen 1920 wide, a rectangle with left 1919 passes
    // and one with left 1920 does not.
    return r.left < right && r.right > 0 && r.top < bottom && r.bottom > 0;
}
}  // namespace

// Replaces the next match, or all from there to the end of the text, and returns the number
// replaced. A null editor, an empty find text or no match gives 0 and leaves the text alone; a
// null replacement deletes the match. Afterwards the caret stands behind the last text put in.
int EditorReplace(HWND editor, const char* find, const char* replacement, bool all)
{
    if (!editor || !find || !*find)
        return 0;
    if (!replacement)
        replacement = "";
    const int findLength = static_cast<int>(std::strlen(find));
    int start = -1, end = -1;
    if (EditorFindText(editor, find, &start, &end, false, 0) < 0)
        return 0;
    if (!all) {
        Sci(editor, SCI_SETTARGETSTART, static_cast<WPARAM>(start));
        Sci(editor, SCI_SETTARGETEND, static_cast<WPARAM>(end));
        // The length -1 tells Scintilla that the replacement ends at its NUL. The reply is the
        // number of bytes put in, which places the caret behind them.
        const int put = static_cast<int>(
            Sci(editor, SCI_REPLACETARGET, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(replacement)));
        Sci(editor, SCI_GOTOPOS, static_cast<WPARAM>(start + put));
        return 1;
    }
    // Every match to the end of the text, each search going on after the
    // previous match (in the text as it is, which is where it goes on after
    // the replacement in the text as it becomes). The new text of the range
    // from the first match to the last is put in at once.
    const int length = static_cast<int>(Sci(editor, SCI_GETLENGTH));
    const std::string text = EditorText(editor);
    const std::string with = replacement;
    // `copied` is the offset in the old text up to which `result` is complete. With "a-b-a", find
    // "a" and replacement "xy", the first match gives "xy" and copied 1; the match at 4 adds "-b-"
    // and "xy", copied 5. Then bytes 0 to 5 are replaced by "xy-b-xy", the caret goes to 7 and the
    // count is 2.
    const int first = start;
    std::string result;
    int count = 0, copied = first;
    while (start >= 0) {
        result.append(text, static_cast<size_t>(copied), static_cast<size_t>(start - copied));
        result += with;
        copied = end;
        ++count;
        // Going on from the end of the match keeps matches from overlapping, and start + 1
        // guarantees progress. The end is reset because the search has overwritten it with the end
        // of the match.
        start = std::max(end, start + 1);
        end = length;
        // A remainder shorter than the find text ends the loop without another search.
        if (start + findLength > length || EditorFindText(editor, find, &start, &end, false, 0) < 0)
            break;
    }
    // The positions are still those of the old text, since nothing has been changed in the editor
    // during the loop.
    Sci(editor, SCI_SETTARGETSTART, static_cast<WPARAM>(first));
    Sci(editor, SCI_SETTARGETEND, static_cast<WPARAM>(copied));
    Sci(editor, SCI_REPLACETARGET, result.size(), reinterpret_cast<LPARAM>(result.c_str()));
    Sci(editor, SCI_GOTOPOS, static_cast<WPARAM>(first) + result.size());
    return count;
}

// The order of the captions matters: entries get the ids 1 to 3, and OnNotify turns the codes 1 to
// 3 into the picker modes 0 to 2.
std::unique_ptr<CCButton> MakeChooseButton(CGWnd* owner, int id)
{
    auto choose = std::make_unique<CCButton>(owner, static_cast<UINT>(id));
    choose->InitPushButton("Выбрать", "Выбора понятия, функции и т.п.", 171);
    choose->SetAutoSize(true);
    choose->SetDropDownPart(true);
    choose->SetDropDownWidth(15);
    const char* items[kChooseItems] = {"Выбрать понятие", "Выбрать функцию", "Выбрать объект/свойство/метод"};
    for (int i = 0; i < kChooseItems; ++i) {
        CGMenuItemSpec item;
        item.text = items[i];
        item.id = i + 1;
        choose->MenuItems().AddItem(item);
    }
    return choose;
}

std::string EditorWholeText(HWND editor)
{
    return EditorText(editor);
}

// A text of 25 characters is shown whole; one of 26 becomes its first 20 and "...", 23 in all.
CString NotFoundText(const CString& text)
{
    CString shown = text;
    if (text.GetLength() > kFindShownWhole)
        shown = text.Left(kFindShownCut) + "...";
    return CString("Не удалось найти '") + shown + "'";
}

CG_BEGIN_MESSAGE_MAP(CR_EnterText, CGDialog)
CG_END_MESSAGE_MAP()

CString& CR_EnterText::LastFindText()
{
    static CString text;
    return text;
}

CString& CR_EnterText::LastReplaceText()
{
    static CString text;
    return text;
}

CR_EnterText::CR_EnterText(CGWnd* parent) : CR_EnterText(parent, "EnterText_WINDOWPLACEMENT", SIZE{620, 440}, 4, true)
{}

// The comma expression registers the dialog template before the base constructor receives its id.
// ReadPlacement has to come after the member initialisers: it looks up m_placementName and may
// overwrite m_defaultSize.
CR_EnterText::CR_EnterText(CGWnd* parent, const char* placementName, SIZE defaultSize, int editorTop, bool lineNumbers)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Ввод текста", true), kTemplateId), parent),
      m_findText(LastFindText()),
      m_replaceText(LastReplaceText()),
      m_editorTop(editorTop),
      m_lineNumbers(lineNumbers),
      m_placementName(placementName),
      m_defaultSize(defaultSize)
{
    // Enter makes a new line in the editor; Ctrl+Enter confirms.
    m_enterUntouched = 1;
    ReadPlacement();
}

CR_EnterText::~CR_EnterText()
{
    // The window goes while this class's members still exist; by the time the base destructor
    // runs, they are gone.
    DestroyWindow();
}

void CR_EnterText::ReadPlacement()
{
    HKEY key = DialogHost().OpenProfileKey();
    if (!key)
        return;
    WINDOWPLACEMENT stored{};
    DWORD type = 0, size = sizeof stored;
    const LSTATUS status =
        RegQueryValueExA(key, m_placementName, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size);
    RegCloseKey(key);
    // Anything but a whole record of this layout keeps the default size.
    if (status != ERROR_SUCCESS || type != REG_BINARY || size != sizeof stored || !UsablePlacement(stored))
        return;
    m_placement = stored;
    // A zero width is the sign for OnInitDialog to apply m_placement instead of centring on a
    // default size.
    m_defaultSize = SIZE{0, 0};
}

void CR_EnterText::WritePlacement()
{
    WINDOWPLACEMENT now{};
    // GetWindowPlacement needs the length filled in, and UsablePlacement checks the same field
    // when the record is read back.
    now.length = sizeof now;
    if (!m_hWnd || !GetWindowPlacement(m_hWnd, &now))
        return;
    HKEY key = DialogHost().OpenProfileKey();
    if (!key)
        return;
    // A failed write keeps the old placement; nothing to tell the user.
    RegSetValueExA(key, m_placementName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&now), sizeof now);
    RegCloseKey(key);
}

BOOL CR_EnterText::OnInitDialog()
{
    // The framework may initialise a dialog twice: the controls are made once.
    if (m_editor)
        return CGDialog::OnInitDialog();
    m_editor = CreateEditorWindow(m_hWnd, kEditorId, m_lineNumbers);
    m_cancel = std::make_unique<CCButton>(this, IDCANCEL);
    m_cancel->InitPushButton("Отмена", "Выйти без сохранения", kPictureCancel);
    m_ok = std::make_unique<CCButton>(this, IDOK);
    m_ok->InitPushButton("Ввести", "Ввести выражение", kPictureOk);
    for (CCButton* b : {m_cancel.get(), m_ok.get()}) {
        b->SetAlignFlag(1);
        b->SetAutoSize(true);
    }
    if (m_showChoose)
        m_choose = MakeChooseButton(this, kChooseId);
    LayOut();
    if (m_defaultSize.cx > 0)
        PlaceDialog(m_hWnd, m_defaultSize.cx, m_defaultSize.cy);
    else
        SetWindowPlacement(m_hWnd, &m_placement);
    // The placement decides the final client size, so the controls are laid out again for it.
    LayOut();
    CGDialog::OnInitDialog();
    if (m_editor)
        ::SetFocus(m_editor);
    // FALSE keeps the dialog manager from moving the focus away from the editor.
    return FALSE;
}

void CR_EnterText::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    if (!m_editor)
        return;
    if (!dx->m_bSaveAndValidate) {
        Sci(m_editor, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(m_text.GetText()));
        // Loading the text counts as a change, so the save point is set after it; otherwise
        // OnCancel would ask about a text nobody touched.
        Sci(m_editor, SCI_SETSAVEPOINT);
        return;
    }
    m_text = EditorText(m_editor).c_str();
}

// Puts the two buttons at the bottom right, the choose button at the bottom left and the editor
// above them. OnSize can call it before the buttons exist, and then it does nothing.
void CR_EnterText::LayOut()
{
    if (!m_hWnd || !m_ok || !m_cancel || !m_ok->m_hWnd || !m_cancel->m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right, h = client.bottom;
    const SIZE ok = WindowSize(m_ok->m_hWnd), cancel = WindowSize(m_cancel->m_hWnd);
    SetWindowPos(m_cancel->m_hWnd, nullptr, w - cancel.cx - 10, h - cancel.cy - 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(m_ok->m_hWnd, nullptr, w - ok.cx - cancel.cx - 15, h - ok.cy - 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (m_choose && m_choose->m_hWnd)
        SetWindowPos(m_choose->m_hWnd, nullptr, 10, h - WindowSize(m_choose->m_hWnd).cy - 5, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    // With a client height of 400, a top of 4 and a cancel button 25 high, the editor is 355 high
    // and ends at 359, 11 above the button at 370. The lower bound of 0 covers a window too small
    // for this.
    if (m_editor)
        ::MoveWindow(m_editor, 4, m_editorTop, std::max(0, w - 8), std::max(0, h - m_editorTop - cancel.cy - 16), TRUE);
}

void CR_EnterText::OnSize(UINT type, int cx, int cy)
{
    InvalidateSizeEdges();
    CGDialog::OnSize(type, cx, cy);
    LayOut();
}

void CR_EnterText::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    DrawClientBorder(h, 6);
}

BOOL CR_EnterText::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return CGDialog::PreTranslateMessage(msg);
    EditorKeyActions actions;
    actions.cancel = [this] { OnCancel(); };
    actions.ok = [this] { OnOK(); };
    actions.find = [this] { Find(); };
    actions.findNext = [this] { FindNext(); };
    actions.findReplace = [this] { FindAndReplace(); };
    // Ctrl+L replaces at once only when both texts are set. An empty replacement therefore opens
    // the dialog too.
    actions.replaceNext = [this] {
        if (!m_findText.IsEmpty() && !m_replaceText.IsEmpty())
            ReplaceNext();
        else
            FindAndReplace();
    };
    if (HandleEditorKey(m_editor, msg->wParam, actions))
        return TRUE;
    return CGDialog::PreTranslateMessage(msg);
}

// Returns true when the key is used up, so the caller must not pass it on. The callbacks are
// called without a check, so each must be set. Letters are compared as virtual-key codes, which do
// not depend on letter case.
bool HandleEditorKey(HWND editor, WPARAM key, const EditorKeyActions& actions)
{
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (!ctrl) {
        switch (key) {
        case VK_ESCAPE:
            // Escape closes one thing at a time: an open completion list first, then a call tip,
            // and the window only when neither is showing.
            if (Sci(editor, SCI_AUTOCACTIVE))
                Sci(editor, SCI_AUTOCCANCEL);
            else if (Sci(editor, SCI_CALLTIPACTIVE))
                Sci(editor, SCI_CALLTIPCANCEL);
            else
                actions.cancel();
            return true;
        case VK_F1:
            if (editor)
                EditorShowCallTip(editor, 2, -1, true, shift);
            return true;
        case VK_F3: actions.findNext(); return true;
        default: return false;
        }
    }
    switch (key) {
    case VK_RETURN: actions.ok(); return true;
    case VK_SPACE: EditorAutoComplete(editor, shift); return true;
    case 'F': actions.find(); return true;
    case 'G': actions.findNext(); return true;
    case 'H': actions.findReplace(); return true;
    case 'L': actions.replaceNext(); return true;
    case VK_ADD: Sci(editor, SCI_ZOOMIN); return true;
    case VK_SUBTRACT: Sci(editor, SCI_ZOOMOUT); return true;
    case VK_F1:
        if (editor)
            ShowEditorHelp(editor);
        return true;
    default: return false;
    }
}

void EditorAutoComplete(HWND editor, bool completeWord)
{
    if (!editor)
        return;
    Sci(editor, SCI_REGISTERIMAGE, 149);
    const char* list = LoadEditorWordLists(DialogHost().Connection());
    if (completeWord)
        EditorCompleteWord(editor, list);
    else
        ShowAutoComplete(editor, list);
}

BOOL CR_EnterText::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A plain press of the button opens the picker in mode 0, the same as the first menu entry.
    if (LOWORD(wParam) == kChooseId && HIWORD(wParam) == 0) {
        InsertAtSelection(ChooseObject(0));
        return TRUE;
    }
    return CGDialog::OnCommand(wParam, lParam);
}

BOOL CR_EnterText::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The range test keeps other notifications of the button away from the picker.
    if (header && static_cast<int>(wParam) == kChooseId && header->code >= 1 && header->code <= kChooseItems) {
        InsertAtSelection(ChooseObject(static_cast<int>(header->code) - 1));
        return TRUE;
    }
    if (header && static_cast<int>(wParam) == kEditorId && m_editor) {
        // The cast holds because SCNotification begins with an NMHDR.
        EditorOnNotify(m_editor, reinterpret_cast<const SCNotification*>(lParam));
        return TRUE;
    }
    return CGDialog::OnNotify(wParam, lParam, result);
}

// A blank choice is treated like a cancelled picker: the result is empty and InsertAtSelection
// leaves the text unchanged.
CString CR_EnterText::ChooseObject(int mode)
{
    CR_SelectObject picker(this, mode);
    if (picker.DoModal() != IDOK || picker.m_result.IsBlank())
        return CString();
    return picker.m_result;
}

void CR_EnterText::InsertAtSelection(const char* text)
{
    if (!m_editor)
        return;
    // Replaces the selection, or inserts at the caret when nothing is selected. The focus returns
    // to the editor even when there is no text to insert.
    if (text && *text)
        Sci(m_editor, SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
    ::SetFocus(m_editor);
}

// An unchanged text closes the window without a question. Otherwise Yes goes through OnOK, No
// drops the changes, and any other answer leaves the window open.
void CR_EnterText::OnCancel()
{
    if (Sci(m_editor, SCI_GETMODIFY)) {
        switch (MessageBoxA(nullptr, "Сохранить внесенные изменения?", "Ввод текста", MB_YESNOCANCEL)) {
        case IDYES: OnOK(); return;
        case IDNO: break;
        default: return;
        }
    }
    EndDialog(IDCANCEL);
}

void CR_EnterText::OnDestroy()
{
    // Comes before the base handler, because the placement can be read only from a live window.
    WritePlacement();
    CGDialog::OnDestroy();
}

INT_PTR CR_EnterText::RunFindDialog(CR_FindReplace& dialog)
{
    return dialog.DoModal();
}

void CR_EnterText::ShowNotFound(const CString& text)
{
    MessageBoxA(nullptr, NotFoundText(text), "Поиск", MB_OK | MB_ICONINFORMATION);
}

// Cancelling keeps the earlier find text. After OK with an empty text FindNext calls this method
// again, so the dialog returns until there is a text or the user cancels.
void CR_EnterText::Find()
{
    CR_FindReplace dialog(this);
    dialog.m_showOption = 0;
    dialog.m_findText = m_findText;
    if (RunFindDialog(dialog) != IDOK)
        return;
    m_findText = dialog.m_findText;
    LastFindText() = m_findText;
    FindNext();
}

void CR_EnterText::FindNext()
{
    if (m_findText.IsEmpty()) {
        Find();
        return;
    }
    if (EditorFindNext(m_editor, m_findText, true, false, 0) < 0)
        ShowNotFound(m_findText);
}

void CR_EnterText::FindAndReplace()
{
    CR_FindReplace dialog(this);
    dialog.m_replaceMode = 1;
    dialog.m_showOption = 0;
    dialog.m_findText = m_findText;
    dialog.m_replaceText = m_replaceText;
    if (RunFindDialog(dialog) != IDOK)
        return;
    m_findText = dialog.m_findText;
    LastFindText() = m_findText;
    // The replacement text is kept only when the user chose to replace; a mere find leaves the
    // earlier one in place.
    if (dialog.m_replace) {
        m_replaceText = dialog.m_replaceText;
        LastReplaceText() = m_replaceText;
        if (EditorReplace(m_editor, m_findText, m_replaceText, dialog.m_replaceAll != 0) == 0)
            ShowNotFound(m_findText);
        return;
    }
    // Find: from the caret (or in the selection), without wrapping.
    int start = -1, end = -1;
    if (m_findText.IsEmpty() || EditorFindText(m_editor, m_findText, &start, &end, false, 0) < 0) {
        ShowNotFound(m_findText);
        return;
    }
    Sci(m_editor, SCI_SETCURRENTPOS, static_cast<WPARAM>(start));
    Sci(m_editor, SCI_SETSELECTIONSTART, static_cast<WPARAM>(start));
    Sci(m_editor, SCI_SETSELECTIONEND, static_cast<WPARAM>(end));
    // Setting the selection does not scroll, so the match is brought into view last.
    Sci(m_editor, SCI_SCROLLCARET);
}

// Needs a find text that is not empty, which the Ctrl+L handler checks before calling. Replacing
// the selection leaves the caret behind the new text, so pressing the key again goes on to the
// next match and does not search the replacement.
void CR_EnterText::ReplaceNext()
{
    int start = -1, end = -1;
    if (EditorFindText(m_editor, m_findText, &start, &end, false, 0) < 0) {
        ShowNotFound(m_findText);
        return;
    }
    Sci(m_editor, SCI_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    Sci(m_editor, SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(m_replaceText.GetText()));
}
