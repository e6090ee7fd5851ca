// The print-setup window's selectors: tall owner-drawn combo boxes whose
// items show a picture and two or three text lines (the first bold), and
// the item lists of the seven selectors. An item's value, the text of its
// column 1, is what the window reads back.
#pragma once

#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"

#include <vector>

// Selector control ids of the print-setup window.
#define IDC_PS_PRINTER 4
#define IDC_PS_RANGE 6
#define IDC_PS_COLLATE 7
#define IDC_PS_ORIENTATION 8
#define IDC_PS_PAPER 9
#define IDC_PS_MARGINS 10
#define IDC_PS_SCALE 11

class CPSListBox : public CCListBox {
    CG_DECLARE_DYNCREATE(CPSListBox)

public:
    CPSListBox() = default;
    CPSListBox(CGWnd* parent, UINT id, DWORD style, bool doNotCreate) : CCListBox(parent, id, style, doNotCreate) {}
    ~CPSListBox() override = default;

    // Up to three lines; the first bold when a second follows; with a
    // third, lines 2 and 3 one point smaller; the block centred.
    void DrawItemText(HDC dc, const char* text, RECT* rect, UINT format) override;
};

class CPSComboBox : public CCComboBox {
    CG_DECLARE_DYNCREATE(CPSComboBox)

public:
    CPSComboBox() : CCComboBox() { ReplaceList(); }
    CPSComboBox(CGWnd* parent, UINT id, DWORD style);
    ~CPSComboBox() override = default;

    void CreateDropList() override;
    // The selector set-up of the window: 420 x 52 at (30, y), 9 pt, four
    // columns (the first 390 wide), 52-pixel rows, a 420 x 300 drop-down.
    void SetUpSelector(int y);

    // Empties the selector without repainting, for a refill.
    void BeginFill();
    // Appends an item with its value in column 1 and its picture.
    void AddSelectorItem(const char* text, int value, int picture);
    // Selects the item of `value` and repaints.
    void EndFill(int value);

protected:
    void DrawTextPart(HDC dc) override;

private:
    void ReplaceList();
};

// A margin or size in hundredths of a millimetre as centimetres with two
// decimals and a comma ("1,78").
CString Centimetres(int hundredthsOfMm);

// Which range items the window allows.
struct PSRangeChoices {
    bool selection = false;
    bool pages = false;
    bool currentPage = false;
};
void FillRangeSelector(CPSComboBox& box, const PSRangeChoices& allowed, int rangeKind);
void FillCollateSelector(CPSComboBox& box, bool collate);
void FillOrientationSelector(CPSComboBox& box, int orientation);
// The papers of the printer chosen in `printers` (its name in column 1, its
// port in column 2), then the user size; nothing is done without a chosen
// printer.
void FillPaperSelector(CPSComboBox& box, const CPSComboBox& printers, int paperCode);
// The text of a paper item: the name (or "W x H" in whole centimetres when
// it has none), then the size in centimetres. Sizes in tenths of a mm.
CString PaperItemText(const char* name, int width, int height);
// Margins in hundredths of a millimetre.
struct PSMargins {
    int left = 0, right = 0, top = 0, bottom = 0;
};
// The preset margins (value 1 to 3); the user's for 0.
PSMargins PresetMargins(int preset, const PSMargins& user);
CString MarginItemText(int preset, const PSMargins& margins);
void FillMarginSelector(CPSComboBox& box, int preset, const PSMargins& user);
// After the user typed a margin: item 0's text from the new values.
void UpdateUserMarginItem(CPSComboBox& box, const PSMargins& user);
void FillScaleSelector(CPSComboBox& box, int scaleMode);
