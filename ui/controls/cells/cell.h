// The cell of the report grid and of the data grid: where it lies, how its
// content is aligned, turned, coloured, framed and drawn, which font and
// picture it uses, what it shows (text, barcode, separator line) and its
// value. Settings are packed into bit fields of a few 32-bit words; fonts,
// colours, pictures and data formats are indexes into the owning view's
// tables.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"

struct CBTreeNode;
struct CCellPaintInfo;
struct CellTextRect;

// Alignment codes, formed from the cell's two 2-bit alignment fields.
enum CellAlignment : int32_t {
    kAlignCenter = 0,
    kAlignLeft = 1,
    kAlignRight = 2,
    kAlignTopCenter = 3,
    kAlignBottomCenter = 4,
    kAlignTopLeft = 5,
    kAlignBottomLeft = 6,
    kAlignTopRight = 7,
    kAlignBottomRight = 8,
    kAlignTopJustified = 9,
    kAlignCenterJustified = 10,
    kAlignBottomJustified = 11,
};

// The two 2-bit fields of an alignment code: horizontal 0 left, 1 centre,
// 2 right, 3 justified; vertical 0 top, 1 centre, 2 bottom. A code outside
// 0..11 gives centre-left's fields.
int32_t AlignmentHorizontalField(int32_t code);
int32_t AlignmentVerticalField(int32_t code);

// Barcode kinds (flags bits 0-6 of a barcode cell).
enum CellBarcodeKind : int32_t {
    kBarcodeEan = 0,
    kBarcodeUpcA = 1,
    kBarcodeCode128 = 2,
    kBarcodePdf417 = 3,
    kBarcodeAuto = 4,
    kBarcodeDataMatrix = 5,
    kBarcodeQr = 6,
    kBarcodeMicroQr = 7,
};

// Content kinds (format bits 17-19).
inline constexpr int32_t kCellText = 0;
inline constexpr int32_t kCellBarcode = 1;
inline constexpr int32_t kCellSeparator = 3;

// One link item of a cell: a kind the report views define and four texts.
struct CCellExtItem {
    int32_t kind = 0;
    CString text[4];
};

// The link items of a cell and the value pointer they displace.
class CCellExtList {
public:
    CCellExtList() = default;
    ~CCellExtList() { Clear(); }
    CCellExtList(const CCellExtList&) = delete;
    CCellExtList& operator=(const CCellExtList&) = delete;

    // Appends an item; false when memory runs out.
    bool Add(int32_t kind, const char* t1, const char* t2, const char* t3, const char* t4);
    CCellExtItem* GetAt(int32_t index) const;
    void Clear();
    int32_t GetCount() const { return m_count; }

    const CBTreeNode* m_value = nullptr;  // the cell's saved value pointer

private:
    CCellExtItem** m_items = nullptr;
    int32_t m_count = 0;
};

// The eight sizing handles of the last selected cell drawn: 0 top-left,
// 1 top-right, 2 bottom-left, 3 bottom-right, 4 top-middle, 5 bottom-middle,
// 6 left-middle, 7 right-middle. Shared by painting and the views' hit
// tests on the window thread.
extern RECT g_cellSizingHandles[8];
void ComputeSizingHandles(int left, int top, int right, int bottom);
void ComputeSizingHandlesForRect(const RECT* rect);
// SetBkColor and an opaque ExtTextOut of no text.
void FillRectColor(HDC dc, int x, int y, int width, int height, COLORREF colour);

class CCell {
public:
    static constexpr uint32_t kDefaultColorsA = 0xFF00;
    static constexpr uint32_t kFlagExtList = 1u << 29;
    static constexpr COLORREF kSelectionColor = 0x00DCC8BE;

    CCell() { Clear(); }
    virtual ~CCell();
    CCell(const CCell&) = delete;
    CCell& operator=(const CCell&) = delete;

    // ---- record ----
    // Every field to its default (colour word A 0xFF00, the rest 0); an
    // extension list is not freed.
    void Clear();
    void InitFormat() { Clear(); }
    bool IsEmpty() const;
    // Copies the words, rectangle and content; link items are copied one
    // by one into a list of this cell's own.
    CCell* CopyFrom(const CCell& other);
    // Negative left (top) moves to 0 with right (bottom) moved alike; width
    // and height are kept in 16 bits. The rectangle is written back.
    void SetRect(RECT* rect);
    void GetRect(RECT* rect) const;
    int32_t GetLeft() const { return m_left; }
    int32_t GetTop() const { return m_top; }
    int32_t GetWidth() const { return static_cast<int32_t>(m_size >> 16); }
    int32_t GetHeight() const { return static_cast<int32_t>(m_size & 0xFFFF); }

    int32_t GetAlignment() const;
    // Codes 0..8; any other code sets centre-left (1).
    void SetAlignment(int32_t code);
    // Raw 2-bit fields (0 left, 1 centre, 2 right, 3 justified; 0 top,
    // 1 centre, 2 bottom).
    void SetAlignmentFields(int32_t horizontal, int32_t vertical);
    // which non-zero: the column anchor, else the row anchor; -1 for none.
    int32_t GetAnchor(int32_t which) const;
    void SetAnchor(int32_t which, int32_t value);
    // Column anchor in the high 16 bits, row anchor in the low 16 bits.
    void SetAnchors(int32_t both);
    int32_t GetFontIndex() const { return static_cast<int32_t>((m_format >> 1) & 63); }
    void SetFontIndex(int32_t index);
    // Picture number + 1 into the view's image table (0: none).
    int32_t GetPictureIndex() const { return static_cast<int32_t>((m_format >> 7) & 127); }
    void SetPictureIndex(int32_t index);
    int32_t GetRotation() const { return static_cast<int32_t>((m_format >> 14) & 7); }
    void SetRotation(int32_t code);
    int32_t GetContentKind() const { return static_cast<int32_t>((m_format >> 17) & 7); }
    void SetContentKind(int32_t kind);
    // Sides 0 left, 1 right, 2 top, 3 bottom; styles 0..7.
    int32_t GetBorderStyle(int32_t side) const;
    void SetBorderStyle(int32_t side, int32_t style);
    // Selectors 0..3 the left, right, top, bottom border colours, 4 the
    // background (255: none of its own), 5 the text.
    int32_t GetColorIndex(int32_t selector) const;
    void SetColorIndex(int32_t selector, int32_t value);
    // Fills the six colours of the paint info from the palette (64-bit
    // entries, the COLORREF in the low 32 bits).
    void ResolveColors(CCellPaintInfo* info, const uint64_t* palette) const;
    int32_t GetBarcodeKind() const { return static_cast<int32_t>(m_flags & 0x7F); }
    void Select() { m_format |= 1u; }
    void Deselect() { m_format &= ~1u; }
    bool IsSelected() const { return m_format & 1u; }

    const CBTreeNode* GetContent() const;
    void SetContent(const CBTreeNode* value);
    // Link items: the first moves the value pointer into a new list.
    bool AddExtItem(int32_t kind, const char* t1, const char* t2, const char* t3, const char* t4);
    CCellExtItem* GetExtItem(int32_t index) const;
    CCellExtList* GetExtList() const;
    int32_t CopyExtItems(const CCellExtList* other);
    void FreeExtList();

    // ---- text layout and measuring ----
    // Takes the picture's place (relative to the cell) out of the text
    // rectangle by the alignment code.
    static void ShrinkForImage(CellTextRect* text, const RECT* picture, int32_t alignment);
    // Widest line and total height of the cell's text (formatted without a
    // data format) in `rect`; (0, 0) without text.
    SIZE MeasureText(HDC dc, const RECT* rect, const RECT* picture, const CCellPaintInfo* info) const;
    // The size the cell's content needs.
    SIZE CalcSize(HDC dc, CCellPaintInfo* info) const;

    // ---- painting ----
    // Mode bit 0: design mode.
    void Draw(HDC dc, int32_t mode, CCellPaintInfo* info);
    void DrawText(const char* text, HDC dc, const RECT* cell, const RECT* picture, CCellPaintInfo* info) const;
    void DrawRotatedText(const char* text, HDC dc, const RECT* cell, const RECT* picture, CCellPaintInfo* info) const;
    void DrawSeparatorLine(HDC dc, const RECT* cell, const CCellPaintInfo* info) const;
    void DrawBorders(HDC dc, const RECT* cell, const CCellPaintInfo* info, bool scaleForPrinting) const;
    // One side (0 left, 1 right, 2 top, 3 bottom) at coordinate `at` from
    // `from` to `to` along the side.
    static void DrawBorderLine(HDC dc, int32_t side, int at, int from, int to, int32_t style, COLORREF colour, int unit,
                               bool printing);
    static void DrawFocusFrame(HDC dc, const RECT* cell);
    static void DrawSelection(HDC dc, const RECT* cell);
    static void FillBackground(HDC dc, const RECT* cell, COLORREF colour);
    // Pictures: loaded or selected in the paint info's image list, placed
    // in the cell (x, y, w, h), drawn; false when there is none.
    static bool PrepareImage(CCellPaintInfo* info);
    bool PlaceImage(const RECT* cell, CCellPaintInfo* info, RECT* picture, RECT* source) const;
    bool DrawImage(HDC dc, const RECT* cell, CCellPaintInfo* info, RECT* picture) const;

    // ---- barcodes ----
    void DrawBarcode(const char* text, HDC dc, const RECT* cell, const RECT* picture, CCellPaintInfo* info) const;
    bool DrawEAN(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const;
    bool DrawUPCA(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const;
    void DrawCode128(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const;
    void DrawPDF417(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const;
    void DrawZintSymbol(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info, int32_t symbology) const;
    void DrawDataMatrix(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const;
    void DrawQRCode(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const;
    void DrawMicroQR(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const;
    // The kind automatic choice (4) makes for a text: 0, 1 or 2.
    static int32_t ChooseBarcodeKind(const char* text);

    uint32_t m_format;
    int32_t m_left;
    int32_t m_top;
    uint32_t m_size;
    uint32_t m_colorsA;
    uint32_t m_colorsB;
    uint32_t m_flags;

private:
    // The typed value, or the CCellExtList when flags bit 29 is set.
    void* m_content;
    // The cell's text as painted (a heap block of MemRealloc, or null);
    // the data format may change the colours.
    char* PaintText(CCellPaintInfo* info) const;
};
