// The item lists of the print-setup selectors.
#include "ui/controls/printsetup/psselectors.h"

#include "platform/print/winspool.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Builds the selectors' item lists and the texts in them. Each filler hands its items to the combo
// box between BeginFill and EndFill, through Fill when the list is fixed or directly when items
// are worked out one by one. Selection goes by an item's value, not its position, and CR LF in a
// text separates the lines that are drawn. Papers come from the chosen printer's driver, margins
// from presets and the user's own, and both sizes become centimetre text by integer arithmetic.
CString Number(int value)
{
    CString s;
    s.Format("%d", value);
    return s;
}

// Hundredths as a number with two decimals and a comma, whatever the
// locale says.
CString TwoDecimals(int hundredths)
{
    CString s;
    const int magnitude = hundredths < 0 ? -hundredths : hundredths;
    // The sign is written apart because -50 / 100 is 0 and would lose it: -50 gives "-0,50" and
    // 1234 gives "12,34".
    s.Format("%s%d,%02d", hundredths < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    return s;
}

// The text is only pointed to, so it must outlive the Fill call; string literals do.
struct Item {
    const char* text;
    int value;
    int picture;
};

void Fill(CPSComboBox& box, const std::vector<Item>& items, int selected)
{
    box.BeginFill();
    for (const Item& item : items)
        box.AddSelectorItem(item.text, item.value, item.picture);
    box.EndFill(selected);
}

// Indexed by preset number, in step with kMarginPictures and the cases of PresetMargins.
const char* const kMarginNames[4] = {"Значения, настроенные пользователем", "Обычные поля", "Широкие поля",
                                     "Узкие поля"};
const int kMarginPictures[4] = {15, 16, 17, 18};

}  // namespace

// Adding 5 before the division rounds halves away from zero; negatives are mirrored because
// integer division cuts toward zero. 1785 gives 179 and "1,79", -1785 gives "-1,79".
CString Centimetres(int hundredthsOfMm)
{
    // Hundredths of a centimetre, rounded.
    const int h = hundredthsOfMm >= 0 ? (hundredthsOfMm + 5) / 10 : -((-hundredthsOfMm + 5) / 10);
    return TwoDecimals(h);
}

void FillRangeSelector(CPSComboBox& box, const PSRangeChoices& allowed, int rangeKind)
{
    // Values stay fixed when items are left out, so they differ from positions: with only the
    // current page allowed, it is the second item but still has value 3.
    std::vector<Item> items{{"Все\r\nВывести на печать все страницы", 0, 6}};
    if (allowed.selection)
        items.push_back({"Выделенное\r\nВывести на печать выделенный фрагмент", 1, 7});
    if (allowed.pages)
        items.push_back({"Страницы\r\nВывести на выбранные страницы", 2, 8});
    if (allowed.currentPage)
        items.push_back({"Текущая страница\r\nВывести только текущую страницу", 3, 13});
    Fill(box, items, rangeKind);
}

void FillCollateSelector(CPSComboBox& box, bool collate)
{
    Fill(box,
         {{"Разобрать по копиям\r\n1,2,3   1,2,3   1,2,3", 1, 8},
          {"Не разбирать по копиям\r\n1,1,1   2,2,2   3,3,3", 0, 9}},
         collate ? 1 : 0);
}

void FillOrientationSelector(CPSComboBox& box, int orientation)
{
    // The values are the DMORIENT constants, 1 and 2, not positions from 0.
    Fill(box, {{"Книжная ориентация", DMORIENT_PORTRAIT, 11}, {"Альбомная ориентация", DMORIENT_LANDSCAPE, 12}},
         orientation);
}

CString PaperItemText(const char* name, int width, int height)
{
    CString first(name ? name : "");
    // The trimmed copy serves only the test for a blank name; a real name keeps its spaces.
    CString blank = first;
    blank.TrimLeft();
    blank.TrimRight();
    // Tenths of a millimetre are hundredths of a centimetre, so no conversion is needed: 2100 by
    // 2970 without a name gives "21 x 29", then "21,00" and "29,70" on the second line.
    if (blank.IsEmpty())
        first = Number(width / 100) + " x " + Number(height / 100);
    return first + "\r\n" + TwoDecimals(width) + " см x " + TwoDecimals(height) + " см ";
}

void FillPaperSelector(CPSComboBox& box, const CPSComboBox& printers, int paperCode)
{
    const int chosen = printers.GetCurSel();
    if (chosen < 0)
        return;
    const CString name = printers.GetItemText(chosen, 1), port = printers.GetItemText(chosen, 2);
    // With a null output buffer the call only returns the number of entries.
    int count = DeviceCapabilitiesA(name, port, DC_PAPERS, nullptr, nullptr);
    const int sizes = DeviceCapabilitiesA(name, port, DC_PAPERSIZE, nullptr, nullptr);
    const int names = DeviceCapabilitiesA(name, port, DC_PAPERNAMES, nullptr, nullptr);
    // A failed query returns -1, which makes the smallest count negative and leaves just the user
    // size in the list.
    count = std::min({count, sizes, names});
    box.BeginFill();
    if (count > 0) {
        std::vector<WORD> codes(static_cast<size_t>(count));
        std::vector<POINT> dims(static_cast<size_t>(count));
        std::vector<char> texts(static_cast<size_t>(count) * 64);
        if (DeviceCapabilitiesA(name, port, DC_PAPERS, reinterpret_cast<char*>(codes.data()), nullptr) >= count &&
            DeviceCapabilitiesA(name, port, DC_PAPERSIZE, reinterpret_cast<char*>(dims.data()), nullptr) >= count &&
            DeviceCapabilitiesA(name, port, DC_PAPERNAMES, texts.data(), nullptr) >= count) {
            for (int i = 0; i < count; ++i) {
                const auto at = static_cast<size_t>(i);
                // A name fills a field of 64 characters and has no terminator when it uses them
                // all, so the length is bounded.
                const CString paperName(&texts[at * 64], static_cast<int>(strnlen(&texts[at * 64], 64)));
                box.AddSelectorItem(PaperItemText(paperName, dims[at].x, dims[at].y), codes[at],
                                    codes[at] == DMPAPER_A4 ? 13 : 14);
                // Columns 2 and 3 keep the paper's width and height in tenths of a millimetre, as
                // text.
                if (CCListBox* list = box.GetList()) {
                    const int item = list->GetCount() - 1;
                    list->SetItemText(Number(dims[at].x), item, 2);
                    list->SetItemText(Number(dims[at].y), item, 3);
                }
            }
        }
    }
    // Added even when the driver reports no papers; its value 0 sets it apart from the paper
    // codes.
    box.AddSelectorItem("Пользовательский размер листа", 0, 15);
    box.EndFill(paperCode);
}

PSMargins PresetMargins(int preset, const PSMargins& user)
{
    switch (preset) {
    // The order is left, right, top, bottom: 1,78 cm at the sides and 1,91 cm above and below.
    case 1: return {1780, 1780, 1910, 1910};
    case 2: return {2540, 2540, 2540, 2540};
    case 3: return {640, 640, 1910, 1910};
    default: return user;
    }
}

CString MarginItemText(int preset, const PSMargins& m)
{
    // Any other number falls back to the user's entry, as in PresetMargins, and keeps the name
    // lookup within its array.
    const int p = preset >= 0 && preset <= 3 ? preset : 0;
    return CString(kMarginNames[p]) + "\r\nЛевое:    " + Centimetres(m.left) +
           " см.           Правое: " + Centimetres(m.right) + " см.\r\nВерхнее: " + Centimetres(m.top) +
           " см.           Нижнее: " + Centimetres(m.bottom) + " см.";
}

// Item p has value p, and UpdateUserMarginItem relies on the user's margins being item 0.
void FillMarginSelector(CPSComboBox& box, int preset, const PSMargins& user)
{
    box.BeginFill();
    for (int p = 0; p < 4; ++p)
        box.AddSelectorItem(MarginItemText(p, PresetMargins(p, user)), p, kMarginPictures[p]);
    box.EndFill(preset);
}

void UpdateUserMarginItem(CPSComboBox& box, const PSMargins& user)
{
    if (CCListBox* list = box.GetList(); list && list->GetCount() > 0) {
        // Only the display column changes, so the item's value stays as it was.
        list->SetItemText(MarginItemText(0, user), 0, 0);
        box.Refresh();
    }
}

// The list rows show all three lines of the longer texts; the closed box shows the first two.
void FillScaleSelector(CPSComboBox& box, int scaleMode)
{
    Fill(box,
         {{"Текущий\r\nПечать листов с фактическим размером", 0, 20},
          {"Вписать все на одну страницу\r\nУменьшение распечатки так, чтобы она полностью\r\nпомещалась на "
           "одну страницу.",
           1, 21},
          {"Вписать все на одну страницу по ширине\r\nУменьшение распечатки так, чтобы она полностью\r\nпомещалась "
           "на одну страницу по ширине.",
           2, 22},
          {"Вписать все на одну страницу по высоте\r\nУменьшение распечатки так, чтобы она полностью\r\nпомещалась "
           "на одну страницу по высоте.",
           3, 23},
          {"Заданный пользователем\r\nУказать масштаб распечатки вручную.", 4, 14}},
         scaleMode);
}
