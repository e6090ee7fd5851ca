// The main window's menu bar, tool bars, zoom box and status prompts.
#include <cstdlib>
#include <iterator>
#include <string>

#include "designer/mainframe.h"
#include "platform/kernel/shellexec.h"
#include "platform/kernel/strtable.h"
#include "platform/window/accel.h"
#include "platform/window/winuser.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/statusbar.h"

namespace {

// Ids of the menus that hold others (no command has them).
enum MenuId : int {
    // These ids share one field with the command ids in the item list, so they must stay clear of
    // the numbers from 40001 and from 57600 used there.
    kFileMenu = 30001,
    kEditMenu,
    kViewMenu,
    kFormatMenu,
    kDataMenu,
    kWindowMenu,
    kHelpMenu,
    kExportMenu,
    kToolBarsMenu,
    kAlignMenu,
    kSizeMenu,
};

// One line of the flat menu table. A parent of 0 puts the entry on the bar itself; any other
// parent is the id of the menu that holds it. The pictures are indexes into kMenuStrip.
struct MenuEntry {
    int parent;
    int id;  // 0: separator
    const char* text;
    int picture;
    int disabledPicture;
};

// Zero could not mean "no picture", because it is a real index: 40023 uses it.
constexpr int kNone = -1;

// Nesting comes from the parent ids alone. 40093 names kExportMenu as its parent and kExportMenu
// names kFileMenu, so the Excel export sits two levels below the bar. Entries with parent 0 reach
// the bar in table order.
const MenuEntry kMenu[] = {
    {0, kFileMenu, "Файл", kNone, kNone},
    {kFileMenu, 57600, "Создать новый шаблон отчета", 54, kNone},
    {kFileMenu, 57601, "Открыть существующий шаблон отчета", 105, 106},
    {kFileMenu, 57602, "Закрыть", kNone, kNone},
    {kFileMenu, 0, "", kNone, kNone},
    {kFileMenu, 57603, "Сохранить", 109, 110},
    {kFileMenu, 57604, "Сохранить как...", 107, 108},
    {kFileMenu, 0, "", kNone, kNone},
    {kFileMenu, 57607, "Печать...", 57, 68},
    {kFileMenu, 57609, "Предварительный просмотр...", 58, 69},
    {kFileMenu, 57614, "Предварительный просмотр фрагмента", kNone, kNone},
    {kFileMenu, 57606, "Параметры печати", kNone, kNone},
    {kFileMenu, 0, "", kNone, kNone},
    {kFileMenu, kExportMenu, "Экспорт", 115, 116},
    {kExportMenu, 40093, "Экспорт в MS Excel", 63, 74},
    {kExportMenu, 40210, "Экспорт в Open Office", 103, 104},
    {kExportMenu, 40211, "Экспорт в Open Office Writer", kNone, kNone},
    {kExportMenu, 40212, "Экспорт в Open Office Calc", kNone, kNone},
    {kExportMenu, 40094, "Экспорт в Internet Explorer", 80, 81},
    {kFileMenu, 0, "", kNone, kNone},
    {kFileMenu, 40076, "Параметры отчета", 111, 112},
    {kFileMenu, 0, "", kNone, kNone},
    {kFileMenu, 40001, "Выход", kNone, kNone},
    {0, kEditMenu, "Правка", kNone, kNone},
    {kEditMenu, 57643, "Отменить", 64, 75},
    {kEditMenu, 57644, "Повторить", 65, 76},
    {kEditMenu, 0, "", kNone, kNone},
    {kEditMenu, 57635, "Вырезать", 59, 70},
    {kEditMenu, 57634, "Копировать", 60, 71},
    {kEditMenu, 57647, "Копировать стили", 82, 83},
    {kEditMenu, 57637, "Вставить", 61, 72},
    {kEditMenu, 40063, "Удалить", 62, 73},
    {kEditMenu, 0, "", kNone, kNone},
    {kEditMenu, 57642, "Выделить все", 117, 118},
    {kEditMenu, 0, "", kNone, kNone},
    {kEditMenu, 40061, "Ввести значение", 125, 126},
    {kEditMenu, 0, "", kNone, kNone},
    {kEditMenu, 57636, "Найти...", 121, 122},
    {kEditMenu, 40200, "Найти и заменить...", 123, 124},
    {0, kViewMenu, "Просмотр", kNone, kNone},
    {kViewMenu, 40019, "Масштаб", kNone, kNone},
    {kViewMenu, 0, "", kNone, kNone},
    {kViewMenu, kToolBarsMenu, "Показать панель инструментов", kNone, kNone},
    {kToolBarsMenu, 40086, "Стандартная", kNone, kNone},
    {kToolBarsMenu, 40088, "Объекты", kNone, kNone},
    {kToolBarsMenu, 40091, "Цветовая палитра", kNone, kNone},
    {kToolBarsMenu, 40095, "Форматирование", kNone, kNone},
    {0, kFormatMenu, "Формат", kNone, kNone},
    {kFormatMenu, kAlignMenu, "Выравнивание", kNone, kNone},
    {kAlignMenu, 40023, "Левые стороны", 0, 31},
    {kAlignMenu, 40024, "Правые стороны", 1, 32},
    {kAlignMenu, 40025, "Верхние стороны", 2, 33},
    {kAlignMenu, 40026, "Нижние стороны", 3, 34},
    {kAlignMenu, 40027, "Центры по горизонтали", kNone, kNone},
    {kAlignMenu, 40031, "Центры по вертикали", kNone, kNone},
    {kFormatMenu, kSizeMenu, "Размеры", kNone, kNone},
    {kSizeMenu, 40032, "Выровнять по сетке", kNone, kNone},
    {kSizeMenu, 40042, "Сделать одной ширины", 6, 37},
    {kSizeMenu, 40043, "Сделать одной высоты", 7, 38},
    {kSizeMenu, 40044, "Сделать одного размера", 8, 39},
    {kFormatMenu, 0, "", kNone, kNone},
    {kFormatMenu, 40062, "Формат ячеек", 127, 128},
    {0, kDataMenu, "Данные", kNone, kNone},
    {kDataMenu, 40079, "Выражения для группировок...", 131, 132},
    {kDataMenu, 40080, "Форматы вывода...", 133, 134},
    {kDataMenu, 40081, "Управление секциями...", 129, 130},
    {kDataMenu, 40082, "Глобальные переменные...", kNone, kNone},
    {kDataMenu, 40084, "Условия вывода ячеек...", kNone, kNone},
    {kDataMenu, 40083, "Изображения...", 135, 136},
    {0, kWindowMenu, "Окно", kNone, kNone},
    {kWindowMenu, 57649, "Упорядочить все окна", kNone, kNone},
    {0, kHelpMenu, "Справка", kNone, kNone},
    {kHelpMenu, 57664, "О программе", 137, 138},
};

// The status prompts, by command number.
const StringResource kPrompts[] = {
    {57345, "Готово"},
    {57346, "Вызов справки"},
    {57600, "Создать новый отчет"},
    {57602, "Закрыть отчет"},
    {57603, "Сохранить отчет ..."},
    {57604, "Сохранить отчет как ..."},
    {57607, "Печатать отчет"},
    {57609, "Предварительный просмотр отчета"},
    {57614, "Предварительный просмотр выделенного фрагмента"},
    {40093, "Сохранение отчета во временном файле и вызов MS Excel"},
    {40210, "Сохранение отчета во временном файле и вызов Open Office"},
    {40211, "Сохранение отчета во временном файле и вызов Open Office Writer"},
    {40212, "Сохранение отчета во временном файле и вызов Open Office Calc"},
    {40094, "Сохранение отчета во временном файле и вызов Internet Explorer"},
    {40076, "Ввод параметров отчета"},
    {40001, "Выйти из программы"},
    {57643, "Отменить последнее действие"},
    {57644, "Повторить последнее действие"},
    {57635, "Вырезать выделенные объекты"},
    {57634, "Копировать выделенные объекты"},
    {57647, "Копировать стили выделенного объекта"},
    {57637, "Вставить объект(ы) из буфера обмена"},
    {57642, "Выделить все объекты"},
    {57636, "Найти ..."},
    {40200, "Найти и заменить"},
    {40019, "Изменить масштаб вывода"},
    {40086, "Отобразить стандартную панель инструментов "},
    {40088, "Отобразить панель инструментов с инструментами для добавления объектов"},
    {40091, "Отобразить панель инструментов с выбором цветов"},
    {40095, "Отобразить панель инструментов с инструментами для форматирования ячеек"},
    {40023, "Выравнить левые стороны"},
    {40024, "Выравнивать правые стороны"},
    {40025, "Выравнивать верхние стороны"},
    {40026, "Выравнивать нижние стороны"},
    {40027, "Выравнивать центры объектов по горизонтали"},
    {40031, "Выравнивать центры объектов по вертикали"},
    {40032, "Выравнивать размеры объектов по сетке"},
    {40042, "Выравнивать размеры выделенных объектов по ширине"},
    {40043, "Выравнивать размеры выделенных объектов по высоте"},
    {40044, "Сделать размеры всех выделенных объектов одинаковыми"},
    {40079, "Группировки данных"},
    {40080, "Форматы вывода ячеек"},
    {40081, "Добавление, удаление секций"},
    {40082, "Добавление, удаление переменных"},
    {40084, "Ввод условий для отображения ячеек"},
    {57649, "Упорядочить все окна"},
    {57664, "О программе"},
    {40201, "Проверка EditBox"},
    // The two text tools differ in what becomes of the typed text.
    {40092, "Вставка метки: текст выводится в отчет как есть"},
    {40067, "Вставка ячейки: текст вычисляется как выражение"},
};

// One tool bar button, with pictures taken from kToolBarStrip. With check set, the button becomes
// a check box that holds its state, as the error list button 40097 needs.
struct ButtonEntry {
    int id;
    const char* tip;
    int picture;
    int disabledPicture;
    bool check;
};

// The order is more than looks: UpdateToolBarButtons leaves everything before 57603 alone, so a
// button inserted ahead of it would not follow the active view. The entry with id 0 only marks a
// place, and BuildToolBar decides what goes there.
const ButtonEntry kStandardButtons[] = {
    {57600, "Новый отчет", 54, kNone, false},
    {57601, "Открыть отчет", 105, 106, false},
    {57603, "Сохранить отчет", 56, 67, false},
    {57607, "Печать", 57, 68, false},
    {57609, "Предварительный просмотр", 58, 69, false},
    {57635, "Вырезать", 59, 70, false},
    {57634, "Копировать", 60, 71, false},
    {57647, "Копировать стили", 82, 83, false},
    {57637, "Вставить", 61, 72, false},
    {40063, "Удалить", 62, 73, false},
    {0, nullptr, kNone, kNone, false},  // the export button
    {40094, "Экспортировать в Internet Explorer", 80, 81, false},
    {40206, "Влияющие ячейки", 93, 96, false},
    {40205, "Зависимые ячейки", 94, 97, false},
    {40207, "Убрать все стрелки", 95, 98, false},
    {40208, "Запустить отчет", 99, 100, false},
    {40209, "Редактор текстов отчета", 101, 102, false},
    {57643, "Отменить", 64, 75, false},
    {57644, "Повторить", 65, 76, false},
    {40097, "Показать / убрать журнал ошибок", 89, 90, true},
    {40199, "Разрешить / запретить изменения отчета", 91, 92, true},
};

// Every tool here is a check button, so the chosen one can stay pressed. Nothing in this table
// releases the others.
const ButtonEntry kObjectButtons[] = {
    {40066, "Режим выбора объекта(ов)", 45, 88, true},
    {40092, "Вставка метки", 46, 50, true},
    {40067, "Вставка ячейки", 47, 51, true},
    {40068, "Вставка штрих-кода EAN13/EAN8", 48, 52, true},
    {40069, "Вставка графика/диаграммы", 143, 144, true},
    {40070, "Вставка разрыва страницы", 49, 53, true},
    {40073, "Зафиксировать выбранный режим", 77, 78, true},
};

// The index ties each name to a command and a picture in BuildToolBar: number 4, red, goes with
// command 40049 and picture 19. Reordering the names alone would label the wrong colours.
const char* const kColourNames[16] = {
    "Белый",        "Черный",  "Серый 25%", "Серый 50%",    "Красный", "Темно-красный", "Желтый",  "Коричнево-зеленый",
    "Ярко-зеленый", "Зеленый", "Бирюзовый", "Сине-зеленый", "Синий",   "Темно-синий",   "Лиловый", "Фиолетовый",
};

// Several numbers equal those in kMenu, but there they index the menu strip and here the tool bar
// strip, so a change in one table does not carry over to the other.
const ButtonEntry kLayoutButtons[] = {
    {40023, "Выровнять левые края", 0, 31, false},
    {40024, "Выровнять правые края", 1, 32, false},
    {40025, "Выровнять верхние края", 2, 33, false},
    {40026, "Выровнять нижние края", 3, 34, false},
    {40031, "Выровнять вертикальные центры", 4, 35, false},
    {40027, "Выровнять горизонтальные центры", 5, 36, false},
    {40042, "Одинаковая ширина", 6, 37, false},
    {40043, "Одинаковая высота", 7, 38, false},
    {40044, "Одинаковые размеры", 8, 39, false},
    {40085, "Переместить наверх", 11, 42, false},
    {40087, "Переместить вниз", 12, 43, false},
};

// Other code relies on these positions. OnZoomChosen turns entries 0 and 1 into -1 and -2,
// SetZoomText expects the percentages from entry 2 on in the order of kListed, and BuildToolBar
// selects entry 5, "100 %", at the start.
const char* const kZoomEntries[] = {
    "По выделению до ширины страницы",
    "По ширине страницы",
    "200 %",
    "150 %",
    "125 %",
    "100 %",
    "75 %",
    "50 %",
    "25 %",
    "10 %",
};

constexpr int kButtonSide = 28;
// Leaves 14 more than a plain button has, for the drop-down part.
constexpr int kDropDownButtonWidth = 42;

// Inserts the item and then fetches its control by the same id to give it its pictures and tip.
// The cast is unchecked and relies on kButton items being CCButton objects. Null means the item
// could not be inserted, so a caller that goes on to use the button has to test for it.
CCButton* AddButton(CToolBar* bar, const ButtonEntry& b, int width = kButtonSide)
{
    if (!bar->InsertControl(CToolBar::kButton, b.id, width, kButtonSide, 0, 1))
        return nullptr;
    auto* button = static_cast<CCButton*>(bar->GetItemControl(b.id));
    button->InitToolButton(b.picture, b.disabledPicture, CBv_MainFrame::kToolBarStrip, b.tip);
    if (b.check)
        button->SetCheckBox(true);
    return button;
}

// Adds to the button's own item list, which is separate from the frame's menu items. The strip is
// set even when the picture is kNone; the image number is then -1.
void AddDropDownItem(CCButton* button, int id, const char* text, int picture, int disabledPicture)
{
    CGMenuItemSpec spec;
    spec.text = text;
    spec.id = id;
    spec.bitmapId = CBv_MainFrame::kToolBarStrip;
    spec.image = picture;
    spec.disabledImage = disabledPicture;
    button->MenuItems().AddItem(spec);
}

void AddDropDownSeparator(CCButton* button)
{
    CGMenuItemSpec spec;
    spec.separator = true;
    spec.id = 0;
    button->MenuItems().AddItem(spec);
}

void MakeDropDown(CCButton* button)
{
    button->SetDropDownPart(true);
    button->m_menuCommands = true;
}

}  // namespace

void RegisterMainFramePrompts()
{
    // This table and the key table below have static storage, so they outlive this call.
    RegisterStringResources(kPrompts, static_cast<int>(std::size(kPrompts)));
    // The file commands' keys, as in every program with a file menu; the
    // views' own keys (Ctrl+Z, Ctrl+F, ...) are theirs and stay out of it.
    static const ACCEL kKeys[] = {
        {FVIRTKEY | FCONTROL, 'N', 57600},
        {FVIRTKEY | FCONTROL, 'O', 57601},
        {FVIRTKEY | FCONTROL, 'S', 57603},
        {FVIRTKEY | FCONTROL, 'P', 57607},
    };
    // FVIRTKEY makes the letters key codes instead of characters, so Ctrl+N works whatever the
    // state of Caps Lock. The table is registered under the frame's own resource id.
    RegisterAcceleratorResource(MAKEINTRESOURCEA(CBv_MainFrame::kResourceId), kKeys,
                                static_cast<int>(std::size(kKeys)));
}

// Goes through kMenu twice. The first pass fills the frame's item list, and the second builds a
// popup for each entry with parent 0, which can work only once the children of that entry are in
// the list.
HMENU BuildMainMenu(CGWnd* frame)
{
    CGMenuItems& items = frame->MenuItems();
    // Emptied first, so a second call does not double the entries.
    items.Clear();
    items.m_cellWidth = items.m_cellHeight = 17;
    for (const MenuEntry& e : kMenu) {
        CGMenuItemSpec spec;
        spec.text = e.text;
        spec.id = e.id;
        spec.parentId = e.parent;
        spec.separator = e.id == 0;
        // Entries without a picture keep the spec's default strip and image values.
        if (e.picture != kNone) {
            spec.bitmapId = CBv_MainFrame::kMenuStrip;
            spec.image = e.picture;
            spec.disabledImage = e.disabledPicture;
        }
        items.AddItem(spec);
    }
    // The bar's own entries are texts; the items of their menus are drawn
    // by the frame with their pictures.
    HMENU bar = CreateMenu();
    // An entry whose popup comes back null is left off the bar.
    for (const MenuEntry& e : kMenu)
        if (e.parent == 0)
            if (HMENU popup = items.BuildPopupMenu(e.id, true, 1))
                AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), e.text);
    items.m_menu = bar;
    return bar;
}

// BuildToolBar calls this before it fills bar 1, because the results decide whether there is an
// export button and what it offers. HasOpenOffice and HasExcel repeat this answer until the next
// build.
void CBv_MainFrame::FindSpreadsheetPrograms()
{
    // OpenOffice is there when its program is on the path, asked again at
    // every build of the bar; no Excel exists on this system.
    m_openOffice = !FindProgramOnPath("soffice").empty();
    m_excel = false;
}

// Tool bars and the error list, number 5, are found through the same lookup. The cast gives null
// for a bar that is not built or is not a tool bar.
CToolBar* CBv_MainFrame::ToolBar(int number) const
{
    return dynamic_cast<CToolBar*>(GetControlBar(static_cast<UINT>(number)));
}

// Replaces the bar as a whole: the old one is destroyed, then a new one is created, filled and
// docked. The result is false for a number outside 1 to 4, before the window exists, or when the
// new bar cannot be created; in that last case the old bar is already gone.
bool CBv_MainFrame::BuildToolBar(int number)
{
    if (number < 1 || number > 4 || !m_hWnd)
        return false;
    if (CControlBar* old = GetControlBar(static_cast<UINT>(number))) {
        // The zoom box is a control of bar 1 and goes with it. With the pointer cleared,
        // SetZoomText and OnZoomChosen return early if no new box can be made.
        if (number == 1)
            m_zoomBox = nullptr;
        old->DestroyWindow();
        RemoveControlBar(old);
        delete old;
    }
    static const char* const kTitles[] = {"Стандартная", "Объекты отчета", "Цветовая палитра", "Расположение объектов"};
    auto* bar = new CToolBar;
    // The range check at the top keeps number - 1 within the four titles.
    if (!bar->Create(kTitles[number - 1], this, static_cast<UINT>(number))) {
        delete bar;
        return false;
    }
    bar->SetOwner(this);
    bar->m_buttonWidth = bar->m_buttonHeight = kButtonSide;
    switch (number) {
    case 1: {
        FindSpreadsheetPrograms();
        for (const ButtonEntry& b : kStandardButtons) {
            if (b.id == 0) {
                // With neither program found, the place stays empty and the loop goes on to the
                // next button.
                if (!m_excel && !m_openOffice)
                    continue;
                const char* tip = m_excel && m_openOffice ? "Экспортировать в MS Excel или OpenOffice"
                                  : m_excel               ? "Экспортировать в MS Excel"
                                                          : "Экспортировать в OpenOffice";
                // With OpenOffice alone this becomes command 40210 with pictures 103 and 104, 42
                // wide, and a menu of three entries. With Excel alone it would be command 40093
                // with pictures 63 and 74, 28 wide and without a menu. With both, a click on the
                // button itself means Excel.
                const ButtonEntry exportButton{m_excel ? 40093 : 40210, tip, m_excel ? 63 : 103, m_excel ? 74 : 104,
                                               false};
                CCButton* button = AddButton(bar, exportButton, m_openOffice ? kDropDownButtonWidth : kButtonSide);
                if (button && m_openOffice) {
                    // Excel gets its own entry only beside OpenOffice. The ids are those of the
                    // main menu, so OnExportCommand handles both ways in.
                    if (m_excel) {
                        AddDropDownItem(button, 40093, "Экспортировать в MS Excel", 63, 74);
                        AddDropDownSeparator(button);
                    }
                    AddDropDownItem(button, 40210, "Экспортировать в Open Office", 103, 104);
                    AddDropDownItem(button, 40211, "Экспортировать в Open Office Writer", kNone, kNone);
                    AddDropDownItem(button, 40212, "Экспортировать в Open Office Calc", kNone, kNone);
                    MakeDropDown(button);
                }
                continue;
            }
            // The preview button carries the command for the whole report, and its menu repeats
            // that and adds 57614 for the selected fragment.
            CCButton* button = AddButton(bar, b, b.id == 57609 ? kDropDownButtonWidth : kButtonSide);
            if (button && b.id == 57609) {
                AddDropDownItem(button, 57609, "Предварительный просмотр всего отчет", 58, 69);
                AddDropDownItem(button, 57614, "Предварительный просмотр выделенного фрагмента", kNone, kNone);
                MakeDropDown(button);
            }
        }
        if (bar->InsertControl(CToolBar::kComboBox, static_cast<int>(kZoomBoxId), 150, 22, 0, 1)) {
            // Kept for SetZoomText and OnZoomChosen. It stays null when the box cannot be
            // inserted, and both functions check for that.
            m_zoomBox = static_cast<CCComboBox*>(bar->GetItemControl(static_cast<int>(kZoomBoxId)));
            m_zoomBox->m_textFont.SetFaceName("Arial Cyr");
            m_zoomBox->m_textFont.SetPointSize(7);
            m_zoomBox->m_dropWidth = 250;
            m_zoomBox->m_dropHeight = 200;
            m_zoomBox->m_readOnly = true;
            // The list has to exist before GetList is used to fill it.
            m_zoomBox->CreateDropList();
            for (const char* entry : kZoomEntries)
                m_zoomBox->GetList()->AddItem(entry);
            // Selects "100 %", the same zoom OpenDocument posts for an empty document. This has to
            // follow the filling, as the entry does not exist before.
            m_zoomBox->SetCurSel(5);
        }
        DockControlBar(bar, GetDockBar(0));
        break;
    }
    case 2:
        for (const ButtonEntry& b : kObjectButtons)
            AddButton(bar, b);
        DockControlBar(bar, GetDockBar(0));
        break;
    case 3: {
        AddButton(bar, {40064, "Изменять цвет шрифта", 13, 84, true});
        AddButton(bar, {40065, "Изменять цвет фона", 14, 85, true});
        AddButton(bar, {40077, "Прозрачный цвет", 79, kNone, false});
        // Gives commands 40045 to 40060 and pictures 15 to 30. All sixteen share the disabled
        // picture 86.
        for (int i = 0; i < 16; ++i)
            AddButton(bar, {40045 + i, kColourNames[i], 15 + i, 86, false});
        AddButton(bar, {40078, "Выбрать произвольный цвет", 44, 87, false});
        DockControlBar(bar, GetDockBar(0));
        // This is the one bar that does not stay docked; it is taken out to its floating position
        // at once.
        FloatControlBar(bar, 200, 200);
        break;
    }
    case 4:
        for (const ButtonEntry& b : kLayoutButtons)
            AddButton(bar, b);
        // The layout bar uses dock bar 1, as the error list does; the others go to dock bar 0.
        DockControlBar(bar, GetDockBar(1));
        break;
    }
    RecalcLayout();
    return true;
}

// Rebuilds only bars 2 and 1 and leaves the palette and the layout bar as they are. The new zoom
// box shows 100 % until the next SetZoomText call.
void CBv_MainFrame::RebuildToolBars()
{
    BuildToolBar(2);
    BuildToolBar(1);
}

// Fills the list anew each time, so an entry added for an unusual zoom is gone at the next call. A
// zoom of 75 is number 4 in kListed and selects entry 6. A zoom of 130 matches nothing, so "130 %"
// is added as entry 10 and selected.
void CBv_MainFrame::SetZoomText(int zoom)
{
    if (!m_zoomBox)
        return;
    CCListBox* list = m_zoomBox->GetList();
    list->ResetContent();
    for (const char* entry : kZoomEntries)
        list->AddItem(entry);
    // Has to keep the order of the percentages in kZoomEntries; the 2 added to the index skips the
    // two entries without a number.
    static const int kListed[] = {200, 150, 125, 100, 75, 50, 25, 10};
    for (int i = 0; i < static_cast<int>(std::size(kListed)); ++i)
        if (kListed[i] == zoom) {
            m_zoomBox->SetCurSel(i + 2);
            return;
        }
    list->AddItem((std::to_string(zoom) + " %").c_str());
    m_zoomBox->SetCurSel(m_zoomBox->GetCount() - 1);
}

// Translates the chosen entry into a zoom and sends it first to the active view and then to its
// child window. Nothing is sent when no entry is selected or no view is there.
void CBv_MainFrame::OnZoomChosen()
{
    if (!m_zoomBox)
        return;
    const int chosen = m_zoomBox->GetCurSel();
    if (chosen < 0)
        return;
    // The number is read from the text, so an entry added by SetZoomText works as well; atoi stops
    // at the space, and "125 %" gives 125.
    const int zoom = chosen == 0 ? -1 : chosen == 1 ? -2 : std::atoi(m_zoomBox->GetItemText(chosen, 0).GetText());
    CGMDIChild* child = GetActiveChild();
    // Uses the active view instead of ActiveListView, so a print preview gets the zoom while it is
    // shown.
    CGWnd* view = child ? child->GetActiveView() : nullptr;
    // A view is found only through a child, so after this test the child needs no check of its
    // own.
    if (!view || !view->GetSafeHwnd())
        return;
    ::SendMessageA(view->GetSafeHwnd(), kZoomMessage, static_cast<WPARAM>(zoom), 0);
    ::SendMessageA(child->GetSafeHwnd(), kZoomMessage, static_cast<WPARAM>(zoom), 0);
}
