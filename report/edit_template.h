// "Редактирование шаблона отчета": every script, condition and local
// function of a template in one window. The template view hands over a
// flat list of items (SearchItem, view_records.h); the window shows them as
// a tree beside the code editor, finds and replaces over one or all texts,
// filters the tree by a text, adds, renames and deletes local functions,
// and opens the template view's property dialogs for the object behind an
// item. Its items are its own copies: the caller takes them back after OK.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "platform/window/commctrl.h"
#include "report/view_records.h"
#include "ui/framework/dialog.h"

class CBlankovarTemplateView;
class CCButton;
class CCTextBox;
class CR_FindReplace;
class CR_GetString;

class CR_EditTemplate : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 185;
    static constexpr int kTreeId = 1020;
    static constexpr int kEditorId = 1031;
    static constexpr int kChooseId = 1029;
    static constexpr int kPropertiesId = 41001;
    static constexpr int kFilterButtonId = 41002;
    static constexpr int kFilterBoxId = 41003;
    static constexpr int kAddFunctionId = 41004;
    static constexpr int kChangeFunctionId = 41005;
    static constexpr int kDeleteFunctionId = 41006;
    static constexpr int kToggleTreeId = 41007;
    static constexpr int kMinWidth = 420, kMinHeight = 250;

    // The template view is the parent; its property dialogs serve the
    // properties button.
    explicit CR_EditTemplate(CBlankovarTemplateView* view);
    CR_EditTemplate(CGWnd* parent, CBlankovarTemplateView* view);
    ~CR_EditTemplate() override;

    // Copies of the items (captions and texts copied); false when memory
    // runs out.
    bool SetItems(const std::vector<SearchItem>& items);
    // Copies of the dialog's items into `out`; false when memory runs out.
    bool SetItemsFrom(std::vector<SearchItem>& out) const;
    const std::vector<SearchItem>& Items() const { return m_items; }
    // The tree's root: the template's name ("Шаблон отчета" when blank).
    CString m_rootCaption;
    // The names of every report parameter, for refusing a second one of a
    // name.
    std::vector<CString> m_parameterNames;
    // The folder caption of the report parameters.
    static constexpr const char* kParametersFolder = "Параметры отчета";

    // The tree picture of an item by its kind (3 or 13 for a text item by
    // whether its text is blank).
    static int PictureOf(const SearchItem& item);
    // "Ячейка (" + text + ")", a text longer than 25 characters cut to its
    // first 20 and "...".
    static CString CellCaption(const CString& text);
    // The first visible item with a text after `start` (after the current
    // one when start is negative), wrapping round; `stop` when it is
    // reached, `start` when there is none.
    int32_t NextTextItem(int32_t start, int32_t stop) const;
    // Whether a text was changed (in the editor or in any item).
    bool HasModifiedItems() const;
    // Every visible item but the current one whose text holds the find text
    // (any letter case) gets every occurrence replaced and its modified
    // flag; the number of items changed.
    int32_t ReplaceInOtherItems(const CString& find, const CString& replacement);
    // The filter: on with a text that is not blank (an item with a text is
    // shown when its text holds the filter text, any letter case), off
    // otherwise (every item shown). Whether the on/off state changed.
    bool ApplyFilter(const CString& text);
    bool IsFilterOn() const { return m_filterOn; }

    // The current item (-1: the root).
    int32_t Current() const { return m_current; }
    // Makes an item (or the root, -1) current as a selection in the tree
    // does: the text of the one before is kept, the editor shows the new
    // one's.
    void SelectItem(int32_t index);
    // The editor's text into the current item when the user changed it.
    void StoreEditorText();
    HWND GetEditor() const { return m_editor; }

    // The commands, as the buttons and keys run them.
    void OnObjectProperties();
    // "+" adds a report parameter while the parameters' folder or one of
    // them is current, else a local function.
    void OnAddFunction();
    void OnAddParameter();
    // Whether the current item is the parameters' folder or a parameter.
    bool ParametersCurrent() const;
    void OnChangeFunction();
    void OnDeleteFunction();
    void OnToggleFilter();
    void OnToggleTree();
    void OnFind();
    void OnFindReplace();
    void FindNext();
    // Replaces the next occurrence, or every one; the number replaced.
    int32_t Replace(bool all);

    CString m_findText, m_replaceText;
    bool m_allTexts = false;
    bool m_treeShown = true;

    // The process-wide all-texts choice that seeds the next window.
    static bool& LastAllTexts();

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    // The find dialog, the one-line input, a question or message: tests
    // stand in here.
    virtual INT_PTR RunFindDialog(CR_FindReplace& dialog);
    virtual INT_PTR RunInput(CR_GetString& dialog);
    virtual int Ask(const char* text, const char* caption, UINT type);
    // The object picker of the choose button: the text to insert.
    virtual CString ChooseObject(int mode);

private:
    void FillTree();
    // Appends a new item (flagged modified) under `parent` (-1: the root),
    // shows it in the tree and makes it current.
    void AddNewItem(int32_t kind, const CString& caption, const char* text, int picture, int32_t parent);
    void Relayout();
    void UpdateControls();
    bool HasText(int32_t index) const;
    bool Editable(int32_t index) const;
    void LoadEditor(int32_t index);
    bool SearchEditor(bool wrap);
    void ShowNotFound();
    void SetItemCaption(int32_t index, const CString& caption);
    HTREEITEM InsertTreeItem(HTREEITEM parent, const char* text, int picture, LPARAM value);

    std::vector<SearchItem> m_items;
    CBlankovarTemplateView* m_view;
    int32_t m_current = -1;
    CString m_filterText;
    bool m_filterOn = false;
    HWND m_tree = nullptr;
    HWND m_editor = nullptr;
    HTREEITEM m_root = nullptr;
    void* m_treeImages = nullptr;
    bool m_filling = false;
    std::unique_ptr<CCButton> m_properties, m_addFunction, m_changeFunction, m_deleteFunction, m_toggleTree,
        m_filterButton, m_choose, m_ok, m_cancel;
    std::unique_ptr<CCTextBox> m_filterBox;
};
