// The column chooser of the grid: a check list of the columns with their
// header texts (checked when shown), check all and uncheck all, "Сохранить"
// to show and hide the columns through the grid and "Отмена" to close.
// The columns are remembered by id and caption when it opens, so columns
// added or removed meanwhile change nothing else: a column that has gone
// is skipped on save.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "forms/grid/gridpopupwnd.h"

class CCButton;
class CCListBox;
class CStatic;

class CGridSelectColumns : public CGridPopupWindow {
    // IDOK saves, IDCANCEL closes, 41001 and 41002 check and uncheck all.
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 340;
    // Builds and shows the chooser with its top-left corner at the screen
    // point (clamped); null when the window could not be made.
    static CGridSelectColumns* Open(CGridCtrl* grid, int x, int y, CGImageList* images, COLORREF back);

    CCListBox* List() const { return m_list.get(); }
    // Commands 41001 and 41002: the list only.
    void CheckAll(bool checked);
    // Command 1: each listed column shown or hidden as its mark says (every
    // one asked, so EVENT_HIDECOLUMN fires for each; a veto keeps it), then
    // the window closes.
    void Save();
    const std::vector<int32_t>& ColumnIds() const { return m_ids; }

protected:
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnCheckAll() { CheckAll(true); }
    void OnUncheckAll() { CheckAll(false); }
    void DrawExtras(HDC dc) override;

private:
    CGridSelectColumns(CGridCtrl* grid, CGImageList* images, COLORREF back);
    ~CGridSelectColumns() override;
    bool Build(int x, int y);

    std::vector<int32_t> m_ids;
    std::vector<CString> m_captions;
    std::unique_ptr<CCListBox> m_list;
    std::unique_ptr<CCButton> m_checkAll, m_uncheckAll, m_save, m_cancel;
};
