// The row sets of a grid column: per header row or subrow a template cell
// with its layout (height share, fixed height, span, shown flag,
// select-on-enter), its image list, dynamic formats and display format;
// and the cells of one displayed row, copied from the templates.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/formats/dataformat.h"
#include "core/text/cstring.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridlists.h"
#include "platform/gdi/wingdi.h"

class CEvaluate;
class GridColumn;

// Style value kinds of GridCellSet::SetStyleValue and GetStyleValue.
enum GridStyleKind : int32_t {
    kStyleCellType = 1,
    kStyleImageAlignment = 2,
    kStyleImageSet = 3,
    kStyleImage = 4,
    kStyleForeColor = 5,
    kStyleBackColor = 6,
    kStyleAlignment = 7,
    kStyleTransparent = 8,
    kStyleTransparentColor = 9,
    kStyleStretch = 10,
};

// One style value of a style by kind; false (0) for another kind. The
// whole type byte for kind 1 unless `typeBitsOnly`.
bool SetCellStyleValue(CellStyle* style, int32_t kind, int32_t value);
int32_t GetCellStyleValue(const CellStyle& style, int32_t kind, bool typeBitsOnly);
// The parts of a font given (name when not empty, points above 0, bold
// nonzero 700 / 0 400, flags, character set); -1 leaves a part.
void SetCellFont(LOGFONTA* font, const char* name, int32_t points, int32_t bold, int32_t italic, int32_t underline,
                 int32_t strikeOut, int32_t charSet);

class GridCellSet {
public:
    GridCellSet(int32_t rowCount, GridColumn* column);
    ~GridCellSet();
    GridCellSet(const GridCellSet&) = delete;
    GridCellSet& operator=(const GridCellSet&) = delete;

    // Grows with new rows (share -1, no fixed height, span 1, shown) or
    // drops the rows from n; false for n below 0 or when memory runs out.
    bool SetCount(int32_t n);
    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return static_cast<int32_t>(m_cells.size()); }
    GridColumn* GetColumn() const { return m_column; }

    // Row indexes: below 0 means the last row; at or past the count fails.
    CGridCell* GetTemplate(int32_t row) const;
    int32_t GetTemplateAttribute(int32_t row, int32_t kind) const;

    bool SetHeightShare(int32_t row, int32_t share);
    int32_t GetHeightShare(int32_t row) const;
    bool SetFixedHeight(int32_t row, int32_t height);
    int32_t GetFixedHeight(int32_t row) const;
    bool SetSpan(int32_t row, int32_t span);
    int32_t GetSpan(int32_t row) const;
    bool SetVisible(int32_t row, bool visible);
    bool IsVisible(int32_t row) const;
    bool SetSelectOnEnter(int32_t row, bool on);
    bool GetSelectOnEnter(int32_t row) const;
    // Fixed height above 0, else share x total / 100 (share -1: 100 / count).
    int32_t GetHeight(int32_t row) const;
    // The row an offset from the top falls in (a boundary belongs to the
    // upper row); false with -1 past the last row.
    bool RowAt(int32_t offset, int32_t* row) const;
    // The row's rectangle at (x, y) with width w; false for a bad or
    // hidden row or one that starts at or below the total height.
    bool GetRowRect(int32_t row, int32_t x, int32_t y, int32_t w, RECT* out) const;

    bool SetCellType(int32_t row, int32_t type, int32_t image = -1, int32_t imageSet = -1, int32_t alignment = -1);
    bool SetCellTypeByName(int32_t row, const char* name, int32_t image = -1, int32_t imageSet = -1);
    int32_t GetCellType(int32_t row) const;
    bool AddFormat(int32_t row, const char* spec);
    bool RemoveFormat(int32_t row, int32_t item);
    DataFormatList* GetFormatList(int32_t row) const;
    bool SetStyleValue(int32_t row, int32_t kind, int32_t value);
    int32_t GetStyleValue(int32_t row, int32_t kind) const;
    bool GetLogFont(int32_t row, LOGFONTA* out) const;
    bool SetLogFont(int32_t row, const LOGFONTA* font);
    bool SetFont(int32_t row, const char* name, int32_t points, int32_t bold, int32_t italic, int32_t underline,
                 int32_t strikeOut, int32_t charSet);
    bool SetToolTip(int32_t row, const char* text);
    CString GetToolTip(int32_t row) const;
    bool SetText(int32_t row, const char* text);
    CString GetText(int32_t row) const;
    bool SetReadOnly(int32_t row, bool readOnly);
    bool IsReadOnly(int32_t row) const;

    bool SetImageCount(int32_t row, int32_t n);
    bool SetImageEntry(int32_t row, int32_t entry, int32_t imageSet, int32_t image, const char* condition,
                       int32_t transparent, int32_t transparentColor);
    bool AddImageEntry(int32_t row, const char* condition, int32_t imageSet, int32_t image, int32_t transparent,
                       int32_t transparentColor);
    bool AddDynamicFormat(int32_t row, const DynamicFormatValues& values);
    CellImageList* GetImageList(int32_t row) const;
    DynamicFormatList* GetDynamicFormats(int32_t row) const;
    // The row's lists; a cell's conditions may share one look at the
    // current row (conditionRow).
    bool ApplyDynamicFormats(int32_t row, CEvaluate* evaluator, DynamicFormatTarget* target,
                             GridConditionRow* conditionRow = nullptr) const;
    bool SelectImage(int32_t row, CEvaluate* evaluator, CellPicture* out,
                     GridConditionRow* conditionRow = nullptr) const;

    void SetTotalHeight(int32_t height) { m_totalHeight = height; }
    int32_t GetTotalHeight() const { return m_totalHeight; }
    void SetBorderStyle(int32_t style);

private:
    // The row index a request names, or -1.
    int32_t Index(int32_t row) const;

    std::vector<std::unique_ptr<CGridCell>> m_cells;
    std::vector<std::unique_ptr<CellImageList>> m_images;
    std::vector<std::unique_ptr<DynamicFormatList>> m_dynamic;
    std::vector<std::unique_ptr<DataFormatList>> m_formats;
    std::vector<int32_t> m_shares;
    std::vector<int32_t> m_fixed;
    std::vector<uint8_t> m_selectOnEnter;
    std::vector<int32_t> m_spans;
    std::vector<uint8_t> m_shown;
    GridColumn* m_column = nullptr;
    int32_t m_totalHeight = 0;
    int32_t m_count = 0;
};

// The cells of one displayed row of a column, one per subrow.
class GridRowCells {
public:
    // One copy of each subrow's template.
    explicit GridRowCells(const GridCellSet& data);
    ~GridRowCells() { Clear(); }
    GridRowCells(const GridRowCells&) = delete;
    GridRowCells& operator=(const GridRowCells&) = delete;

    // Subrow indexes: below 0 means the last.
    CGridCell* GetCell(int32_t subrow) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_cells.size()); }
    bool SetPicture(int32_t subrow, int32_t imageSet, int32_t image, int32_t transparent, int32_t transparentColor);
    bool SetLogFont(int32_t subrow, const LOGFONTA* font);
    bool GetLogFont(int32_t subrow, LOGFONTA* out) const;
    bool SetFont(int32_t subrow, const char* name, int32_t points, int32_t bold, int32_t italic, int32_t underline,
                 int32_t strikeOut, int32_t charSet);
    bool SetStyleValue(int32_t subrow, int32_t kind, int32_t value);
    int32_t GetStyleValue(int32_t subrow, int32_t kind) const;
    bool SetFormatList(int32_t subrow, DataFormatList* list);
    bool AddFormat(int32_t subrow, const char* spec);
    bool RemoveFormat(int32_t subrow, int32_t item);
    bool SetToolTip(int32_t subrow, const char* text);
    CString GetToolTip(int32_t subrow) const;
    bool SetText(int32_t subrow, const char* text);
    CString GetText(int32_t subrow) const;
    void SetBorderStyle(int32_t style);
    // New slots empty; dropped cells deleted.
    bool Resize(int32_t n);
    void Clear();
    GridColumn* GetColumn() const { return m_column; }

private:
    std::vector<std::unique_ptr<CGridCell>> m_cells;
    GridColumn* m_column = nullptr;
};
