// The computed report view's context menu: the cell's link items, the
// related-cell display of an interactive cell, then the clipboard, select,
// find, format, value and report-settings commands.
#include <string>

#include "report/cell_flags.h"
#include "report/reportview.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wndclass.h"

namespace {

// The strip the menu's images come from.
constexpr int kMenuImageStrip = 135;
constexpr int kMenuImageSize = 17;

}  // namespace

bool CBlankovarView::ShowBackgroundMenu()
{
    return ShowCellMenu(kNoCell);
}

bool CBlankovarView::ShowCellMenu(CellId id)
{
    if (!IsReady())
        return false;
    CGMenuItems& items = MenuItems();
    // The pictures: the strip of the program's resources (the extension
    // library's when the view runs inside it) in the shared image list the
    // menu is drawn from.
    if (CGImageList* images = GetSharedImageList(); images && images->FindStrip(kMenuImageStrip) < 0)
        images->LoadBitmapStrip(GetFrameworkStartup().instance, kMenuImageStrip, kMenuImageSize, kMenuImageSize,
                                GetSysColor(COLOR_MENU), 0);
    // Each item has a picture pair: normal, and highlighted for an item
    // that is off.
    auto add = [&items](const char* text, int command, int image, int offImage, bool disabled, bool isDefault,
                        const char* hint = "") {
        CGMenuItemSpec spec;
        spec.text = text;
        spec.id = command;
        spec.hintText = hint;
        spec.isDefault = isDefault;
        spec.grayed = spec.disabled = disabled;
        spec.bitmapId = kMenuImageStrip;
        spec.image = image;
        spec.disabledImage = offImage;
        items.AddItem(spec);
    };
    auto separator = [&items] {
        CGMenuItemSpec spec;
        spec.separator = true;
        spec.id = 0;
        items.AddItem(spec);
    };
    const int32_t selected = GetSelectionCount();
    const bool readOnly = IsReadOnly();
    const CCell* cell = id >= 0 ? GetCell(id) : nullptr;

    // 1. The cell's link items other than interactive ones; the hidden text
    // names the item and the cell ("index:cell").
    m_linkMenuCell = kNoCell;
    if (const CCellExtList* links = cell ? cell->GetExtList() : nullptr) {
        m_linkMenuCell = id;  // the cell whose link items 40099... follow
        bool added = false;
        for (int32_t i = 0; i < links->GetCount() && i <= 40198 - 40099; ++i) {
            const CCellExtItem* item = links->GetAt(i);
            if (!item || item->kind == 2)
                continue;
            const std::string hint = std::to_string(i) + ":" + std::to_string(id);
            add(item->text[0], 40099 + i, 139, 140, false, !added, hint.c_str());
            added = true;
        }
        if (added)
            separator();
    }
    // 2. The related-cell display of an interactive cell.
    if (cell && (cell->m_flags & CellFlag::kInteractive)) {
        if (cell->m_flags & CellFlag::kDependent)
            add("Влияющие ячейки", 40206, 93, 96, selected == 0, false);
        else
            add("Зависимые ячейки", 40205, 94, 97, selected == 0, false);
        separator();
    }
    // 3. The commands of every menu.
    const bool pasteable = RegisterCellClipboardFormat() && IsClipboardFormatAvailable(m_cellFormat);
    add("Копировать", 57634, 60, 71, selected == 0, false);
    add("Копировать стили", 57647, 82, 83, selected != 1, false);
    add("Вырезать", 57635, 59, 70, selected == 0 || readOnly, false);
    add("Вставить", 57637, 61, 72, readOnly || !pasteable, false);
    add("Удалить", 40063, 62, 73, selected == 0 || readOnly, false);
    separator();
    add("Выделить все", 57642, 117, 118, false, false);
    separator();
    add("Найти...", 57636, 121, 122, false, false);
    separator();
    add("Формат ячеек", 40062, 127, 128, selected == 0, false);
    add("Ввести значение", 40061, 125, 126, selected == 0 || readOnly, false);
    add("Параметры отчета", 40076, 111, 112, false, false);
    items.m_cellWidth = items.m_cellHeight = kMenuImageSize;
    return true;
}
