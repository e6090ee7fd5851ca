// CR_SaveOpenReport: the dialog that picks a stored report template (open
// mode) or names one to be saved (save mode): the folder tree of the
// templates on the left, the templates of the chosen folder on the right,
// the name box at the bottom.
//
//   CR_SaveOpenReport dialog(parent);
//   dialog.m_mode = CR_SaveOpenReport::kSave;
//   if (dialog.DoModal() == IDOK) { use dialog.m_name and dialog.m_code; }
//
// On OK m_name holds the chosen or typed name (a blank name is the
// caller's cancel) and m_code the code of the stored template of that name
// (letter case ignored, the first in the table wins), or is empty when
// none has it.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "core/text/cstring.h"
#include "ui/controls/button/button.h"
#include "ui/framework/dialog.h"

class CDatabase;
class CGImageList;

class CR_SaveOpenReport : public CGDialog {
public:
    static constexpr UINT kTemplateId = 161;
    static constexpr int kTreeId = 1022;
    static constexpr int kListId = 1025;
    static constexpr int kNameId = 41002;
    static constexpr int kLabelId = 41003;
    static constexpr int kNameLimit = 250;
    static constexpr int kItemTextLimit = 260;
    enum Mode : uint8_t { kOpen = 0, kSave = 1 };

    // One row of the template table.
    struct Row {
        CString name;
        bool folder = false;
        int32_t parent = 0;
        int32_t ic = 0;
        CString code;
    };

    // The database null: the application's connection.
    explicit CR_SaveOpenReport(CGWnd* parent, CDatabase* database = nullptr);
    ~CR_SaveOpenReport() override;

    uint8_t m_mode = kOpen;
    CString m_name;
    CString m_code;

    // ---- what the dialog does, callable without a window ----
    // Reads the template table; false (and no rows) when the query fails.
    bool LoadRows();
    const std::vector<Row>& Rows() const { return m_rows; }
    void SetRows(std::vector<Row> rows) { m_rows = std::move(rows); }
    // The first template (not folder) of the name, letter case ignored; -1
    // when none.
    int FindTemplate(const char* name) const;
    // The folders directly under a folder (ic), table order; a folder seen
    // already on the path is left out.
    std::vector<int> SubFolders(int32_t parent) const;
    // The templates directly in a folder (0: at the top), table order.
    std::vector<int> TemplatesIn(int32_t folder) const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The overwrite question of save mode (IDYES to overwrite); tests
    // answer it.
    virtual int AskOverwrite();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Enter opens or saves, as in any file dialog, unless the focus is on
    // "Отмена", which it then presses.
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    // OK and Cancel: buttons with their tips.
    CCButton m_okButton, m_cancelButton;
    void FillTree();
    void AddFolders(void* parentItem, int32_t parentIc, std::set<int32_t>& path);
    void ShowFolder(int32_t folder);
    void OnListChanged(int item);
    void LayoutControls(int cx, int cy);
    HWND Item(int id) const;

    CDatabase* m_database;
    std::vector<Row> m_rows;
    CGImageList* m_images = nullptr;
    bool m_ready = false;
};
