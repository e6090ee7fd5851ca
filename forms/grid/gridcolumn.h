// A grid column: its header rows and subrows (two row sets of templates),
// per subrow the texts that say where a value comes from (a field of the
// grid's cursor, an expression, a text or print expression), the select
// source, the WHEN and VALID scripts, and the cells of every displayed row.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "forms/grid/gridcellset.h"
#include "forms/grid/gridprogram.h"
#include "platform/gdi/wingdi.h"

class CEvaluate;
class CGridCtrl;
class CGImageList;
class CMetaData;

// Per-subrow texts by kind.
enum GridTextKind : int32_t {
    kTextExpression = 1,
    kTextPrintExpression = 2,
    kTextFieldName = 3,
    kTextTextFieldName = 4,
    kTextTextExpression = 5,
    kTextUpdateExpression = 6,
    kTextSelectFilter = 7,
    kTextWhenEvent = 8,
    kTextValidEvent = 9,
    kTextSource = 10,
    kTextSourceResult = 11,
    kTextSourceDescr = 12,
    kIntSourceType = 13,
    kIntSelectType = 14,
};

// What the painter hands to a column.
struct GridPaintRequest {
    RECT client{};                 // the grid's client area
    const RECT* update = nullptr;  // null: everything
    int32_t left = 0;              // the column's left edge on screen
    int32_t top = 0;               // the column's top
    COLORREF borderColor = 0xC0C0C0;
    COLORREF headerBackColor = 0xE0E0E0;
    COLORREF headerForeColor = 0;
    COLORREF rowBackColor = 0xFFFFFF;
    COLORREF rowForeColor = 0;
    bool firstColumn = false;  // the first painted column
    bool lastColumn = false;   // the last visible column
    bool suppressFocus = false;
    // Printing: whether the header rows are printed, and device units per
    // grid pixel (rectangles and fonts are multiplied by it).
    bool printHeader = true;
    double zoom = 1.0;
};

class GridColumn {
public:
    GridColumn(CGridCtrl* grid, int32_t position);
    ~GridColumn();
    GridColumn(const GridColumn&) = delete;
    GridColumn& operator=(const GridColumn&) = delete;

    // ---- description ----
    // False when the text does not parse.
    bool ApplyDescription(const char* text, CMetaData* metadata);

    // ---- per-subrow texts and numbers ----
    bool SetExpressionText(int32_t kind, int32_t subrow, const char* text);
    CString GetExpressionText(int32_t kind, int32_t subrow) const;
    bool SetSubrowInt(int32_t kind, int32_t subrow, int32_t value);
    int32_t GetSubrowInt(int32_t kind, int32_t subrow) const;
    // The subrow's VALID check, null for no such subrow.
    GridCheck* GetValidCheck(int32_t subrow);
    CString GetFieldName(int32_t subrow) const { return GetExpressionText(kTextFieldName, subrow); }
    CString GetTextFieldName(int32_t subrow) const { return GetExpressionText(kTextTextFieldName, subrow); }
    bool GetSelectSource(int32_t subrow, int32_t* type, CString* source, CString* description, CString* result) const;
    bool SetSelectSource(int32_t subrow, int32_t type, const char* source, const char* description, const char* result);
    int32_t GetSourceType(int32_t subrow) const { return GetSubrowInt(kIntSourceType, subrow); }
    int32_t GetSelectType(int32_t subrow) const { return GetSubrowInt(kIntSelectType, subrow); }
    int32_t GetPrecision(int32_t subrow) const;
    bool SetPrecision(int32_t subrow, int32_t precision);

    // ---- templates and geometry ----
    bool SetHeaderText(int32_t row, const char* text) { return m_header->SetText(row, text); }
    CString GetHeaderText(int32_t row) const { return m_header->GetText(row); }
    bool SetCellReadOnly(int32_t subrow, bool readOnly) { return m_data->SetReadOnly(subrow, readOnly); }
    void SetHeaderHeight(int32_t height);
    void SetRowHeight(int32_t height);
    void SetGridLines(int32_t style);
    bool SetHeaderCount(int32_t n);
    bool SetRowCount(int32_t n);
    bool SetDisplayedRowCount(int32_t n);
    int32_t GetDisplayedRowCount() const { return m_displayedCount; }
    GridRowCells* GetRowCells(int32_t row) const;
    CGridCell* GetDisplayedCell(int32_t row, int32_t subrow, bool header) const;
    bool GetHeaderCellRect(int32_t row, RECT* out) const;
    bool GetCellRect(int32_t row, int32_t subrow, RECT* out) const;
    // y from the grid's top margin: header flag, displayed row, subrow.
    bool HitTest(int32_t y, bool* header, int32_t* row, int32_t* subrow) const;

    // ---- values ----
    // The values and styles of one displayed row from the cursor's current
    // record; false without the row or a template.
    bool FillRowCells(int32_t row, CEvaluate* evaluator, bool printing, HRGN clip, int32_t x, int32_t y);
    // " " and the display text of each subrow (or of the one asked).
    CString BuildRowText(CEvaluate* evaluator, int32_t subrow);

    // ---- painting and measuring ----
    void Paint(HDC dc, const GridPaintRequest& request);
    // The same onto a printer page: header rows only when asked (the data
    // rows then start below them), every rectangle and font times the zoom,
    // margins of 0.5 mm at the device's resolution, row marks or plain
    // cells in the fixed column and no focus frame. `left` and `top` are in
    // grid pixels, `update` (optional) in device units.
    void Print(HDC dc, const GridPaintRequest& request);
    int32_t MeasureWidth(HDC dc, uint32_t flags, CGImageList* list);

    GridCellSet& Header() const { return *m_header; }
    GridCellSet& Data() const { return *m_data; }
    CGridCtrl* GetGrid() const { return m_grid; }
    int32_t GetPosition() const { return m_position; }
    void SetPosition(int32_t position) { m_position = position; }
    int32_t GetSubrowCount() const { return m_subrowCount; }
    int32_t GetHeaderCount() const { return m_headerCount; }

    int32_t m_id = 0;
    int32_t m_order = 0;
    uint8_t m_readOnly = 0;
    uint8_t m_visible = 1;
    uint8_t m_resizable = 1;
    int32_t m_x = 0;
    int32_t m_width = 0;
    int32_t m_top = 0;
    int32_t m_height = 0;
    double m_autoFitPercent = 0;
    int32_t m_headerHeight = 0;
    int32_t m_rowHeight = 0;

private:
    struct Subrow {
        CString texts[12];
        int32_t sourceType = 0;
        int32_t selectType = 0;
        int32_t precision = 0;
        // Kinds 1, 2 and 5, compiled on first use.
        GridProgram expression, printExpression, textExpression;
        // Kind 9.
        GridCheck valid;
    };
    Subrow* SubrowAt(int32_t subrow) const;
    GridProgram* ProgramOf(Subrow& subrow, int32_t kind);
    // The value of a subrow (steps of FillRowCells) into the cell.
    void ComputeValue(CGridCell* cell, int32_t subrow, CEvaluate* evaluator, bool printing);
    // The template's style, then the dynamic formats and the image list.
    void ComputeStyle(CGridCell* cell, int32_t subrow, CEvaluate* evaluator);
    void PaintHeader(HDC dc, const GridPaintRequest& request, bool printing);
    void PaintRows(HDC dc, const GridPaintRequest& request, bool printing);

    CGridCtrl* m_grid;
    int32_t m_position;
    int32_t m_headerCount = 1;
    int32_t m_subrowCount = 1;
    std::vector<std::unique_ptr<Subrow>> m_subrows;
    std::unique_ptr<GridCellSet> m_header;
    std::unique_ptr<GridCellSet> m_data;
    std::vector<std::unique_ptr<GridRowCells>> m_displayed;
    int32_t m_displayedCount = 0;
    // The cell BuildRowText works a row's values out in, made once (a new
    // cell asks the system for its default font); busy while in use.
    std::unique_ptr<CGridCell> m_textCell;
    bool m_textCellBusy = false;
};
