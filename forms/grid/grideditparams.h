// What the grid hands to the in-place editor and to a cell's selection
// window (the edit parameters, offered to the grid's owner first), the
// record that ends an edit, and the seam through which the selection
// window of a cell is opened.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"

class CDataSource;
class CEvaluate;
class CGImageList;
class CGridCell;
class CGWnd;
class CMetaData;

// A character of the system code page above 127, as an input method
// delivers it (the Win32 number).
#ifndef WM_IME_CHAR
#define WM_IME_CHAR 0x0286
#endif

// The control identifier of the editor and of the selection window.
inline constexpr UINT kGridEditControlId = 8;
// The notification code of an ended edit.
inline constexpr UINT kGridEditEndCode = 1;

struct GridEditParams {
    CGWnd* owner = nullptr;
    CGridCell* cell = nullptr;  // set by the cell that opens the editor
    CDataSource* dataSource = nullptr;
    CMetaData* formMetadata = nullptr;
    CEvaluate* evaluator = nullptr;
    int32_t row = -1;
    int32_t subrow = 0;
    int32_t columnId = -1;
    // The editor: the cell in the grid's client coordinates; the selection
    // window: the screen rectangle it opens in.
    RECT screenRect{};
    DWORD style = 0;
    // The editor's text alignment (the cell's alignment code); -1 the text
    // box's own.
    int32_t alignment = -1;
    UINT controlId = kGridEditControlId;
    CEvalValue value;
    int32_t precision = 0;
    // The character that started the edit; 1 for none.
    int32_t initialChar = 1;
    bool hasFont = false;
    LOGFONTA font{};
    int32_t sourceKind = 0;
    CString sourceText, viewDescription, resultExpression;
    CString initialCode, initialText, branchList;
    UINT resultMessage = 0;
    COLORREF textColor = static_cast<COLORREF>(-1);
    COLORREF backColor = static_cast<COLORREF>(-1);
    COLORREF selBackColor = static_cast<COLORREF>(-1);
    COLORREF selTextColor = static_cast<COLORREF>(-1);
    CGImageList* imageList = nullptr;
    int32_t ownerKeys = 1;
    int32_t mode = 1;
    int32_t showTitle = 0;
    CString title;
    int32_t showButtons = 0;
    int32_t buttonImageSet = -1, acceptImage = -1, cancelImage = -1;
};

// The end of an edit: the cell, the key that ended it (0, Tab 9, Enter 13,
// Esc 27, Page Up 33 .. Down 40) and the final text.
struct GridEditNotification {
    NMHDR hdr{};
    int32_t row = -1;
    int32_t subrow = 0;
    int32_t columnId = -1;
    CString firstText;
    int32_t key = 0;
    CString text;
    // False when the user left the editor's text as it was shown.
    bool changed = true;
};

// A source kind whose low four bits are neither 0 nor 8 chooses its value
// in a selection window.
inline bool IsSelectionSourceKind(int32_t kind)
{
    const int32_t low = kind & 0x0F;
    return low != 0 && low != 8;
}

// The selection window of a cell lives in the selection box's library,
// which builds on the grid: it plugs itself in here. `open` creates the
// window (null when it cannot) and shows it; the window sends the chosen
// text (or 0 for a cancel) to params.owner with params.resultMessage.
// `search` filters an open window by a typed text.
struct GridSelectionWindowHooks {
    CGWnd* (*open)(const GridEditParams& params) = nullptr;
    void (*search)(CGWnd* window, const char* text) = nullptr;
};
void SetGridSelectionWindowHooks(const GridSelectionWindowHooks& hooks);
const GridSelectionWindowHooks& GetGridSelectionWindowHooks();
