// The data grid's cell: a report cell (CCell) with a style record (font,
// colours, alignments, picture, cell type, tooltip, display format), a
// typed value it owns and formats through the style's format list, and
// painting by cell type (text, text with picture, picture, selection box,
// barcode, row mark, tree node).
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "forms/cellstyle.h"
#include "platform/gdi/wingdi.h"
#include "ui/controls/cells/cell.h"

class CEvalValue;
class DataFormatList;
class GridColumn;
struct GridEditParams;
struct CBTreeNode;
struct CCellPaintInfo;

// Cell types (upper four bits of the style's type byte).
enum GridCellType : int32_t {
    kGridCellText = 0x10,
    kGridCellImageText = 0x20,
    kGridCellImage = 0x30,
    kGridCellSelectBox = 0x40,
    kGridCellBarcode = 0x50,
    kGridCellRowMark = 0x60,
    kGridCellTreeNode = 0x70,
    kGridCellNone = 0xF0,
};

// Select value types of a subrow: which buttons a selection box shows and
// how a chosen value is stored.
enum GridSelectType : int32_t {
    kSelectNone = 0,
    kSelectInt = 1,
    kSelectChar = 2,
    kSelectFloat = 3,
    kSelectDate = 6,
    kSelectCharNoDialog = 254,
    kSelectCustom = 255,
};

// The picture index of a picture taken from the cell's value.
inline constexpr int32_t kPictureFromData = 0xFFF2;
// The grid's built-in strip of 36 pictures 16 x 16 (the filter icon first).
inline constexpr const char* kGridImageStripName = "GRIDCTRLIMAGELIST";

// "TEXTBOX" 0x10, "IMAGETEXTBOX" 0x20, "IMAGE" 0x30, "SELECTBOX" 0x40,
// anything else (or null) 0xF0; whole names, without regard to case.
int32_t CellTypeFromName(const char* name);
// "CHAR" 2, "DATE" 6, "INT" 1, "FLOAT"/"DOUBLE" 3, "CHARND" 254, "CUSTOM"
// 255, anything else 0; trimmed of blanks, without regard to case.
int32_t SelectTypeFromName(const char* name);
// The button glyphs a select value type shows: 2 gives 1 and 2, 6 gives
// 3, 254 and 255 give 1, others none (-1).
void SelectTypeGlyphs(int32_t selectType, int32_t* first, int32_t* second);

class CGridCell : public CCell {
public:
    explicit CGridCell(GridColumn* owner = nullptr);
    // Defaults, then a copy of `source` when one is given.
    explicit CGridCell(const CGridCell* source);
    CGridCell(const CGridCell&) = delete;
    CGridCell& operator=(const CGridCell& source);
    ~CGridCell() override;

    // ---- value ----
    // Replaces the value by the expression value converted by its type;
    // an unsupported type (or a memory failure) leaves no value and false.
    bool SetValue(const CEvalValue& value);
    // A text value; null leaves no value and false.
    bool SetText(const char* text);
    // False without a value or for an unsupported type.
    bool GetValue(CEvalValue* out) const;
    // The value through the style's format list; empty without a value.
    CString GetText() const;
    const CBTreeNode* GetTypedValue() const { return GetContent(); }
    void FreeValue();

    // ---- type and colours ----
    // 0x10, 0x20, 0x30 and 0x40 with their default image alignments (-1:
    // the default); false for any other type.
    bool SetCellType(int32_t type, int32_t image = -1, int32_t imageSet = -1, int32_t imageAlignment = -1);
    int32_t GetCellType() const { return m_style.cellType & 0xF0; }
    void ResolveColors(CCellPaintInfo* info, COLORREF border, COLORREF back, COLORREF fore) const;

    // ---- pictures, measuring, painting ----
    // For a picture cell without its own image: the value as the picture
    // (a text names a BMP file, read into *buffer; a binary is used in
    // place). True when *buffer was filled.
    bool LoadPictureFromValue(CCellPaintInfo* info, std::vector<uint8_t>* buffer) const;
    SIZE Measure(CCellPaintInfo* info, HDC dc, int32_t selectType) const;
    void Paint(HDC dc, CCellPaintInfo* info, bool markup);
    // The text without markup in the rectangle left by the picture.
    void DrawPlainText(const char* text, HDC dc, const RECT* cell, const RECT* picture, CCellPaintInfo* info) const;

    // ---- editing ----
    // Opens the in-place editor from the parameters (the cell's font and a
    // text colour that reads on the background are filled in); on a cell
    // being edited the parameters' character is typed into its editor.
    bool BeginEdit(GridEditParams* params);
    // Asks the open editor to finish; 0 without one.
    int32_t EndEdit();
    // The editor has gone (it calls this when it ends).
    void DetachEditor();

    CellStyle m_style;
    uint8_t m_visible = 1;
    uint8_t m_readOnly = 0;
    uint8_t m_editing = 0;
    void* m_editor = nullptr;  // the open in-place editor
    GridColumn* m_owner = nullptr;

private:
    bool StoreValue(int32_t type, const void* data, int32_t size);
};

// Glyph pictures of the grid drawn in code: the strip of 36 pictures
// (registered once in the list under kGridImageStripName) and its id.
int32_t EnsureGridImageStrip(class CGImageList* list);
// The strip's pictures as a 32-bit bottom-up DIB (header and pixels).
std::vector<uint8_t> MakeGridStripDib();
