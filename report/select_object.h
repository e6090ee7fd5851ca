// The object picker of the designer ("Выбор понятия/функции"): the
// concepts, user functions (with the language's built-in functions) or
// object classes of the database as a folder tree with a name filter. It
// answers the chosen entry's text, and keeps the dictionary: folders are
// added, renamed and deleted here, entries through the concept and
// function cards (dictionary_cards.h) and the class editor.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/text/cstring.h"
#include "platform/window/commctrl.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCComboBox;
class CCTextBox;
class CDatabase;
class CGImageList;

// The dictionary table of a kind: 0 the concepts table given, 1
// "blankovar_functions", 2 "blankovar_classes".
CString PickerTable(int kind, const char* conceptsTable);
// A filter text as the inside of a LIKE pattern with the escape character
// '!': apostrophes doubled and '!', '%', '_' and '[' escaped.
std::string PickerLikeText(const char* filter);
// The query of one level: folder `parent` itself, its subfolders, then its
// entries; with a filter (not empty) every matching entry of the table
// instead. Functions show their declaration in the name column.
std::string PickerLevelSql(const char* table, bool functions, int32_t parent, const char* filter);
// A folder or entry name as the picker stores it: blanks trimmed at both
// ends and apostrophes doubled.
std::string PickerStoredName(const char* text);

class CR_SelectObject : public CGDialog {
public:
    static constexpr UINT kTemplateId = 144;
    static constexpr int kTreeId = 1021;
    static constexpr int kAddFolderId = 41007;
    static constexpr int kAddId = 41001;
    static constexpr int kChangeId = 41002;
    static constexpr int kCopyId = 41008;
    static constexpr int kDeleteId = 41003;
    static constexpr int kFilterBoxId = 41004;
    static constexpr int kFilterButtonId = 41006;
    static constexpr int kKindId = 41005;
    static constexpr int kClientWidth = 578;
    static constexpr int kClientHeight = 415;
    static constexpr int kResultLimit = 249;
    static constexpr int kFolderNameLimit = 400;
    static constexpr int kFolderPicture = 0;
    static constexpr int kEntryPicture = 3;
    static constexpr LPARAM kBuiltInValue = -1;

    // The connection and the concepts table default to the dialog host's.
    CR_SelectObject(CGWnd* parent, int kind);
    CR_SelectObject(CGWnd* parent, int kind, CDatabase* database, const char* conceptsTable);
    ~CR_SelectObject() override;

    int m_kind = 0;
    CString m_result;  // out after OK

    CString Filter() const { return m_filter; }
    bool FilterSet() const { return m_filterSet; }
    HWND Tree() const { return m_tree; }
    CString Table() const { return PickerTable(m_kind, m_conceptsTable); }

    // Rebuilds the whole tree for the kind and the filter.
    void BuildTree();
    // The filter button: clears a set filter, else takes the filter box's
    // text.
    void ToggleFilter();
    // Enter in the filter box: its text becomes the filter (an empty one
    // clears it).
    void FilterByBox();
    void ChooseKind(int kind);
    // Selects the first item (depth first) whose text is `text`; false
    // when there is none.
    bool SelectText(const char* text);
    HTREEITEM Selected() const;
    CString ItemText(HTREEITEM item) const;
    LPARAM ItemValue(HTREEITEM item) const;
    int ItemPicture(HTREEITEM item) const;

    void AddFolder();
    void AddEntry();
    void CopyEntry();
    void ChangeItem();
    void DeleteItem();

protected:
    // The one-line input of a folder name; false when cancelled. Tests
    // answer it.
    virtual bool AskText(const char* title, const char* prompt, CString& value);
    // The editor of the kind on an entry (identity 0 for a new one, copying
    // `copyFrom` when not 0) in `folder`; true on OK with the entry's
    // identity and name. Tests answer it.
    virtual bool RunEditor(int32_t& identity, int32_t folder, int32_t copyFrom, CString& name);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HTREEITEM InsertItem(HTREEITEM parent, HTREEITEM after, const char* text, int picture, LPARAM value);
    void InsertLevel(int32_t parent, HTREEITEM under, std::set<int32_t>& seen);
    void InsertBuiltIns(HTREEITEM root);
    void UpdateButtons();
    void LayOut(int width, int height);
    // The folder item new folders and entries go into: the selection, or
    // its parent when the selection is an entry.
    HTREEITEM TargetFolder() const;
    void SetItemText(HTREEITEM item, const char* text);
    // Runs a statement; a failure is shown with the server's text.
    bool RunChange(const std::string& sql, const char* title);

    CDatabase* m_database;
    CString m_conceptsTable;
    CString m_filter;
    bool m_filterSet = false;
    HWND m_tree = nullptr;
    HIMAGELIST m_treeImages = nullptr;
    std::unique_ptr<CGImageList> m_images;
    std::unique_ptr<CCButton> m_addFolder, m_add, m_change, m_copy, m_delete, m_filterButton, m_ok, m_cancel;
    std::unique_ptr<CCTextBox> m_filterBox;
    std::unique_ptr<CCComboBox> m_kindBox;
};
