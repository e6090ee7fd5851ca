// The editor windows in which scripts and expressions are written:
// "Ввод текста" (CR_EnterText) and "Ввод выражения." (CR_EnterExpression,
// expression_entry.h). Both host the code editor (child 1031) over the
// buttons "Ввести" and "Отмена" and the choose button 1029, remember their
// window placement per user in the profile key, find and replace by keys
// with the last texts shared by every editor window of the process, and
// ask before they discard changes.
#pragma once

#include "ui/editor/scisend.h"
#include <functional>
#include <memory>
#include <string>

#include "core/text/cstring.h"
#include "platform/window/winuser.h"
#include "ui/framework/dialog.h"

class CCButton;
class CR_FindReplace;

// Replaces the find text with the replacement from the caret, or within
// the selection when it is longer than the find text; each search goes on
// after the text put in, so "a" by "aa" ends. `all` replaces every match
// to the end of the text (as one undo step), else the first. Answers the
// number of matches replaced.
int EditorReplace(HWND editor, const char* find, const char* replacement, bool all);
// The not-found message: "Не удалось найти '" + text + "'", a text of 26
// characters or more shown as its first 20 and "...".
CString NotFoundText(const CString& text);

// The whole text of an editor window.
std::string EditorWholeText(HWND editor);
// The completion list (or, completing the word, its one fitting entry)
// from the program's word lists.
void EditorAutoComplete(HWND editor, bool completeWord);
// The choose button of the editor windows ("Выбрать") with its drop-down
// menu of the three pickers (items 1 to 3).
std::unique_ptr<CCButton> MakeChooseButton(CGWnd* owner, int id);

// The keys every editor window takes the same way: Esc closes the
// completion list or call tip, else the window; F1 the call tip; F3 and
// Ctrl+G find next; Ctrl+Enter confirms; Ctrl+Space (with Shift: the word)
// completion; Ctrl+F find, Ctrl+H find and replace, Ctrl+L replace next;
// Ctrl with the keypad's plus and minus zooms; Ctrl+F1 the help. True when
// the key was one of them.
struct EditorKeyActions {
    std::function<void()> cancel, ok, find, findNext, findReplace, replaceNext;
};
bool HandleEditorKey(HWND editor, WPARAM key, const EditorKeyActions& actions);

class CR_EnterText : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 148;
    static constexpr int kEditorId = 1031;
    static constexpr int kChooseId = 1029;
    static constexpr int kPlacementSize = 44;

    explicit CR_EnterText(CGWnd* parent);
    ~CR_EnterText() override;

    // The last find and replacement texts of the process.
    static CString& LastFindText();
    static CString& LastReplaceText();

    CString m_text;  // in before DoModal, out after OK
    CString m_findText;
    CString m_replaceText;
    bool m_showChoose = true;

    HWND GetEditor() const { return m_editor; }
    // The size the window opens with when no placement was stored; 0 x 0
    // when one was read.
    SIZE DefaultSize() const { return m_defaultSize; }
    const CString& PlacementName() const { return m_placementName; }
    // Replaces the editor's selection and gives it the focus.
    void InsertAtSelection(const char* text);

    // Find and replace (Ctrl+F, F3 / Ctrl+G, Ctrl+H, Ctrl+L).
    void Find();
    void FindNext();
    void FindAndReplace();
    void ReplaceNext();

protected:
    CR_EnterText(CGWnd* parent, const char* placementName, SIZE defaultSize, int editorTop, bool lineNumbers);

    // Runs the find dialog; a test stands in here.
    virtual INT_PTR RunFindDialog(CR_FindReplace& dialog);
    // The choose button's picker (mode 0 concepts, 1 functions, 2 objects):
    // the text to insert, empty for none.
    virtual CString ChooseObject(int mode);

    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnCancel() override;
    void OnDestroy() override;

    void LayOut();
    void ShowNotFound(const CString& text);

    HWND m_editor = nullptr;
    int m_editorTop = 4;
    bool m_lineNumbers = true;

private:
    void ReadPlacement();
    void WritePlacement();

    CString m_placementName;
    WINDOWPLACEMENT m_placement{};
    SIZE m_defaultSize{0, 0};
    std::unique_ptr<CCButton> m_ok, m_cancel, m_choose;
};
