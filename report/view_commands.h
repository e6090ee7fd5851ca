// Commands both report views share: alignment and equal sizes of the
// selected cells, the colour palette, and the buttons of the main frame's
// tool bars that choose what a colour or an insertion tool does.
#pragma once

#include <cstdint>

#include "platform/window/winuser.h"

class CCListView;
class CDatabase;

// Palette and tool buttons of the main frame.
inline constexpr UINT kColorPaletteBar = 3;       // the "Цветовая палитра" tool bar
inline constexpr UINT kTextColorButton = 40064;   // "Изменять цвет шрифта"
inline constexpr UINT kBackColorButton = 40065;   // "Изменять цвет фона"
inline constexpr UINT kNoColorCommand = 40077;    // "Прозрачный цвет"
inline constexpr UINT kFreeColorCommand = 40078;  // "Выбрать произвольный цвет"
inline constexpr UINT kFirstPaletteCommand = 40045;
inline constexpr UINT kLastPaletteCommand = 40060;
// A button is asked whether it is pressed (answer 0 or 1) and told to be
// pressed (wParam 1) or released (0).
inline constexpr UINT kMsgIsButtonPressed = 1133;
inline constexpr UINT kMsgSetButtonPressed = 1134;
inline constexpr COLORREF kNoPaletteColor = static_cast<COLORREF>(-1);

// The alignment (1-6) or equal-size (7-9) type of a layout command; 0 for
// an id the layout commands do not handle.
int32_t LayoutCommandType(UINT id);
// Aligns or equalises the selected cells; false for an id that is no
// layout command.
bool RunLayoutCommand(CCListView& view, UINT id);
// The palette colour of commands 40045-40060; kNoPaletteColor for 40077
// and for any other id.
COLORREF PaletteColor(UINT id);

// The button with the command id on one of the main window's tool bars,
// docked or floating; null when there is none.
HWND FindToolButton(UINT id);
bool IsToolButtonPressed(HWND button);
void SetToolButtonPressed(HWND button, bool pressed);
// A cursor of the report windows by the program's resource number; the
// standard shape of its role where the program has no such resource.
HCURSOR ReportCursor(int32_t resource);
// Whether the main window has the colour palette tool bar.
bool HasColorPaletteBar();
// A colour for the selected cells, as the palette's two check buttons say:
// the text colour when "Изменять цвет шрифта" is pressed and the colour is
// one (not kNoPaletteColor), the background when "Изменять цвет фона" is
// pressed (no colour allowed). False when the palette bar does not exist.
bool ApplyPaletteColor(CCListView& view, COLORREF colour);

// Opens the print preview of the whole report or of the selected cells and
// gives its window the title.
void OpenReportPreview(CCListView& view, bool selection, const char* title);

// A view that keeps its print settings (its "saveprint" property) takes the
// ones stored for its report on this workstation into the application's
// printer record, replacing both handles. True when stored settings were
// found; otherwise the application keeps its own.
bool TakeStoredPrintSettings(CCListView& view, CDatabase* database);
