// The grid's column chooser.
#include "forms/grid/gridselectcolumns.h"

#include "core/base/object.h"
#include "forms/grid/gridctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/winuser.h"
#include "ui/controls/button/button.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/fontinfo.h"
#include <string>

namespace {

// Shows a list of the grid's columns and hides or shows them as ticked. Open creates the window
// and Build fills it: ids and captions are copied from the grid first, then the list gets one row
// per id, so row i stands for m_ids[i] from then on. The check-all and uncheck-all buttons change
// marks in the list only. Nothing reaches the grid until Save, which hands each mark over by
// column id and then closes the window. Calls into the grid can end in either object being
// destroyed, so both are tested for life before further use.
constexpr UINT kListId = 41000;
constexpr UINT kCheckAllId = 41001;
constexpr UINT kUncheckAllId = 41002;
constexpr const char* kLabel = "Выберите необходимые колонки";

}  // namespace

CGridSelectColumns::CGridSelectColumns(CGridCtrl* grid, CGImageList* images, COLORREF back)
    : CGridPopupWindow(grid, back, images)
{}

CGridSelectColumns::~CGridSelectColumns() = default;

CGridSelectColumns* CGridSelectColumns::Open(CGridCtrl* grid, int x, int y, CGImageList* images, COLORREF back)
{
    // The order matters: the pointer is tested for null, then for naming a live object, and only
    // then is it used to ask for the window.
    if (!grid || !IsLiveObject(grid) || !grid->GetSafeHwnd())
        return nullptr;
    auto* chooser = new CGridSelectColumns(grid, images, back);
    if (!chooser->Build(x, y)) {
        // A chooser that has already gone must not be deleted again, and one that still has a
        // window is not deleted here.
        if (IsLiveObject(chooser) && !chooser->m_hWnd)
            delete chooser;
        return nullptr;
    }
    // Success from Build does not prove the object survived showing and focusing, so the pointer
    // is tested once more before the caller gets it.
    return IsLiveObject(chooser) ? chooser : nullptr;
}

bool CGridSelectColumns::Build(int x, int y)
{
    CGridCtrl* grid = Grid();
    // The columns by id and caption, as they are now.
    for (int32_t i = 0; i < grid->GetColumnCount(); ++i) {
        const GridColumn* column = grid->GetColumnAt(i);
        m_ids.push_back(column->m_id);
        m_captions.push_back(column->GetHeaderText(0));
    }
    if (!CreatePopup(x, y, kWidth, kHeight))
        return false;
    m_list = std::make_unique<CCListBox>();
    m_list->m_checkBoxes = true;
    m_list->CreateList(this, 0, kListId);
    m_list->SetColumnCount(1);
    m_list->SetColumnWidth(0, 320);
    m_list->MoveWindowClamped(5, 25, 340, 275, FALSE);
    m_list->BeginBulkAdd();
    m_list->m_autoGrow = true;
    for (size_t i = 0; i < m_ids.size(); ++i) {
        // Looked up again by id. A column not found still gets a row, unchecked, so that list rows
        // and m_ids stay in step.
        const GridColumn* column = grid->FindColumn(m_ids[i]);
        m_list->AddItem(m_captions[i].GetText(), 0, i == 0, column && column->m_visible != 0);
    }
    m_list->EndBulkAdd();
    const auto button = [this](std::unique_ptr<CCButton>* slot, UINT id, const char* caption, const char* tip,
                               int picture, int x0, int y0, int w, int h) {
        *slot = std::make_unique<CCButton>();
        (*slot)->CreateButton(this, id);
        (*slot)->InitPushButton(caption, tip, picture);
        // Both indexes must be zero or more: without a strip or a picture number the button stays
        // without a strip.
        if (m_strip >= 0 && picture >= 0)
            (*slot)->SetPictureStrip(m_strip);
        (*slot)->MoveWindowClamped(x0, y0, w, h, FALSE);
    };
    button(&m_checkAll, kCheckAllId, "", "Выбрать все колонки.", 22, 5, 307, 28, 24);
    // An empty box on the uncheck-all button, beside the ticked one of
    // check-all: a button with neither caption nor picture says nothing.
    button(&m_uncheckAll, kUncheckAllId, "", "Отменить выбор для всех колонок.", 24, 35, 307, 28, 24);
    button(&m_save, IDOK, "Сохранить", "Подтвердить выбор.", 6, 145, 305, 105, 29);
    button(&m_cancel, IDCANCEL, "Отмена", "Закрыть окно без сохранения изменений.", 4, 255, 305, 90, 29);
    // Comes last, when the list and the buttons all exist.
    ShowAndFocus(m_list.get());
    return true;
}

void CGridSelectColumns::CheckAll(bool checked)
{
    for (int i = 0; i < m_list->GetCount(); ++i)
        m_list->SetCheck(i, checked);
    // One repaint for the whole loop.
    m_list->Invalidate(FALSE);
}

void CGridSelectColumns::Save()
{
    if (CGridCtrl* grid = Grid()) {
        // Ids and marks are copied to locals before the first change, so the loop below reads no
        // member of a chooser that might be destroyed meanwhile.
        const std::vector<int32_t> ids = m_ids;
        std::vector<bool> marks;
        for (size_t i = 0; i < ids.size(); ++i)
            marks.push_back(m_list->GetCheck(static_cast<int>(i)));
        // By id: a column added or removed meanwhile moves no mark.
        for (size_t i = 0; i < ids.size(); ++i) {
            // With ids 3, 7 and 9 and column 7 removed, 3 and 9 still get their own marks and 7 is
            // skipped.
            const int32_t index = grid->GetColumnIndexById(ids[i]);
            if (index >= 0)
                grid->SetColumnVisible(index, marks[i], false);
            if (!IsLiveObject(grid))
                break;
        }
        if (IsLiveObject(grid) && grid->GetSafeHwnd()) {
            // Asked for once, after the marks have been applied.
            grid->RequestRefill();
            grid->Invalidate(FALSE);
        }
    }
    if (IsLiveObject(this))
        Close();
}

CG_BEGIN_MESSAGE_MAP(CGridSelectColumns, CGridPopupWindow)
CG_ON_COMMAND(IDOK, Save)
CG_ON_COMMAND(IDCANCEL, Close)
CG_ON_COMMAND(kCheckAllId, OnCheckAll)
CG_ON_COMMAND(kUncheckAllId, OnUncheckAll)
CG_END_MESSAGE_MAP()

BOOL CGridSelectColumns::PreTranslateMessage(MSG* msg)
{
    if (!msg || msg->message != WM_KEYDOWN)
        return CGridPopupWindow::PreTranslateMessage(msg);
    // The high bit of the key state means the key is down.
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool inList = m_list && msg->hwnd == m_list->m_hWnd;
    switch (msg->wParam) {
    case VK_TAB: MoveFocus((GetKeyState(VK_SHIFT) & 0x8000) != 0); return TRUE;
    case VK_RETURN:
        // Ctrl+Enter saves from any control; Enter alone only moves the focus on and does not
        // press the focused button.
        if (ctrl)
            Save();
        else
            MoveFocus(false);
        return TRUE;
    case VK_ESCAPE: Close(); return TRUE;
    case VK_LEFT: MoveFocus(true); return TRUE;
    case VK_RIGHT: MoveFocus(false); return TRUE;
    case VK_UP:
        // Inside the list the arrow goes on to the base class, so the list can use it; elsewhere
        // it moves the focus.
        if (inList)
            break;
        MoveFocus(true);
        return TRUE;
    case VK_DOWN:
        if (inList)
            break;
        MoveFocus(false);
        return TRUE;
    default: break;
    }
    return CGridPopupWindow::PreTranslateMessage(msg);
}

void CGridSelectColumns::DrawExtras(HDC dc)
{
    LOGFONTA font{};
    CGFontInfo::SetFromSystemFont(&font, 1);
    // Set after the system font has been filled in, which would otherwise overwrite the weight.
    font.lfWeight = FW_BOLD;
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, made);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 5, 5, kLabel, static_cast<int>(std::char_traits<char>::length(kLabel)));
    // The old font goes back first: a font still selected into a device context must not be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(made);
}
