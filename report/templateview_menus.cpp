// The template view's context menus (cells, section strips, page breaks),
// the free colour of the selected cells and entering a value into them.
#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "platform/kernel/msgbox.h"
#include "report/expression_entry.h"
#include "report/templateview.h"
#include "report/view_commands.h"
#include "ui/controls/cells/cell.h"
#include "ui/framework/commdlg.h"
#include "ui/framework/menuitems.h"

namespace {

// The designer's picture strip of the menus.
constexpr int kMenuStrip = 135;
constexpr int kMenuPictureSize = 17;

struct MenuLine {
    const char* text;  // null: a separator
    UINT command;
    bool disabled;
    int picture, greyPicture;  // -1: none
};

// Appends the lines to whatever items already holds. A separator gets id 0; a line without a
// picture keeps the default picture fields of the item, and its greyPicture is not read. The
// picture size is set once for the whole menu.
void FillMenu(CGMenuItems& items, std::initializer_list<MenuLine> lines)
{
    for (const MenuLine& line : lines) {
        CGMenuItemSpec spec;
        if (!line.text) {
            spec.separator = true;
            spec.id = 0;
        } else {
            spec.text = line.text;
            spec.id = static_cast<int>(line.command);
            spec.grayed = spec.disabled = line.disabled;
            if (line.picture >= 0) {
                spec.bitmapId = kMenuStrip;
                spec.image = line.picture;
                spec.disabledImage = line.greyPicture;
            }
        }
        items.AddItem(spec);
    }
    items.m_cellWidth = items.m_cellHeight = kMenuPictureSize;
}

constexpr MenuLine kSeparator{nullptr, 0, false, -1, -1};

}  // namespace

// Only fills the menu and returns true. The argument goes unused because what is greyed depends on
// the selection, the clipboard and the read-only state, not on the clicked cell.
bool CBlankovarTemplateView::ShowCellMenu(CellId)
{
    const int32_t selected = GetSelectionCount();
    const bool pasteable = RegisterCellClipboardFormat() && IsClipboardFormatAvailable(m_cellFormat);
    // Copying styles needs a single source, so with 0 or 3 cells selected that item is greyed,
    // while copying the cells needs only at least one.
    FillMenu(MenuItems(), {
                              {"Копировать", 57634, selected == 0, 60, 71},
                              {"Копировать стили", 57647, selected != 1, 82, 83},
                              {"Вырезать", 57635, selected == 0, 59, 70},
                              {"Вставить", 57637, !pasteable, 61, 72},
                              {"Удалить", 40063, selected == 0, 62, 73},
                              kSeparator,
                              {"Выделить все", 57642, false, 117, 118},
                              kSeparator,
                              {"Найти...", 57636, false, 121, 122},
                              {"Найти и заменить...", 40200, false, 123, 124},
                              kSeparator,
                              {"Формат ячеек", 40062, selected == 0, 127, 128},
                              {"Ввести значение", 40061, selected == 0 || IsReadOnly(), 125, 126},
                              {"Параметры отчета", 40076, false, 111, 112},
                          });
    return true;
}

// Tries what lies under the mouse in turn: a section strip, then a page break, and failing both it
// falls back to the cell menu, so a menu is prepared at any point.
bool CBlankovarTemplateView::ShowSectionMenu(int x, int y)
{
    if (const int32_t strip = HitTestSectionStrip(x, y); strip != kNoStrip) {
        m_menuSectionVertical = (strip & kVerticalStrip) != 0;
        m_menuSection = strip & ~kVerticalStrip;
        FillMenu(MenuItems(), {
                                  {"Параметры секции", 40074, false, -1, -1},
                                  kSeparator,
                                  {"Удалить секцию", 40075, false, -1, -1},
                                  kSeparator,
                                  {"Параметры отчета", 40076, false, 111, 112},
                              });
        return true;
    }
    if (const int32_t index = HitTestPageBreak(x, y); index >= 0) {
        // The break under the mouse is the one the menu acts on, unless it
        // is marked with others already.
        const LVPageBreak* hit = Doc().m_pageBreaks.GetAt(index);
        // With breaks 1 and 2 marked, a click on break 3 unmarks both and marks 3, while a click
        // on break 1 keeps the pair. The -1 matches no break, so no mark is spared.
        if (hit && !hit->marked) {
            UnmarkPageBreaksExcept(-1);
            SetPageBreakMarked(index, true);
        }
        return ShowPageBreakMenu();
    }
    return ShowCellMenu(kNoCell);
}

bool CBlankovarTemplateView::ShowPageBreakMenu()
{
    FillMenu(MenuItems(), {
                              {"Параметры разрыва страницы", 40203, false, -1, -1},
                              kSeparator,
                              {"Удалить разрыв страницы", 40204, false, -1, -1},
                              kSeparator,
                              {"Параметры отчета", 40076, false, -1, -1},
                          });
    return true;
}

// Cancel, no palette button down or an empty selection returns before PushUndo, so those cases add
// no undo step and do not mark the template as modified.
void CBlankovarTemplateView::OnChooseColor()
{
    CGColorDialog dialog(0, CC_FULLOPEN, this);
    if (RunDialog(dialog) != IDOK)
        return;
    const COLORREF colour = dialog.GetColor();
    // Neither palette button pressed: the colour is for nothing.
    const bool text = colour != kNoPaletteColor && IsToolButtonPressed(FindToolButton(kTextColorButton));
    const bool back = IsToolButtonPressed(FindToolButton(kBackColorButton));
    if ((!text && !back) || GetSelectionCount() == 0)
        return;
    PushUndo();
    ApplyPaletteColor(*this, colour);
    SetModified(true);
}

void CBlankovarTemplateView::OnEnterValue()
{
    // A locked template takes no values (its menu item is disabled too).
    if (GetSelectionCount() == 0 || IsReadOnly())
        return;
    CR_EnterExpression dialog(this);
    // One selected cell offers its present content for editing. With several the text starts out
    // as the dialog made it, and OK writes the same text into every valid one.
    if (GetSelectionCount() == 1) {
        const CCell* cell = GetCell(GetSelected(0));
        if (const CBTreeNode* node = cell ? cell->GetContent() : nullptr) {
            char* text = FormatTypedValue(node, nullptr, nullptr, nullptr);
            dialog.m_text = text ? text : "";
            // The formatted text is a buffer this method must release, and it may be null;
            // resizing it to 0 frees it, after the dialog has taken the text.
            MemRealloc(text, 0, false);
        }
    }
    if (RunDialog(dialog) != IDOK)
        return;
    PushUndo();
    // m_notify is false only while the cells are written; invalid cells are skipped with continue,
    // not return, so the flag is set back below. Each written cell is redrawn in the loop.
    m_notify = false;
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        const CellId id = GetSelected(i);
        if (!IsValidCell(id))
            continue;
        SetCellText(id, dialog.m_text, false);
        RedrawCell(id);
    }
    m_notify = true;
    SetModified(true);
    UpdateView();
}
