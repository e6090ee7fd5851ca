// CWidgetCell: one line of the widget panel's body. A report cell (CCell:
// content kind, rectangle, current value) with the expression that gives
// its text, the command it runs when activated, its style and the spacing
// above it.
#pragma once

#include <cstdint>

#include "core/formats/dataformat.h"
#include "core/text/cstring.h"
#include "forms/cellstyle.h"
#include "ui/controls/cells/cell.h"

// Content kinds of a widget cell (the CCell content kind).
enum WidgetCellKind : int32_t {
    kWidgetCellText = 0,
    kWidgetCellBarcode = 1,
    kWidgetCellChart = 2,
    kWidgetCellSeparator = 3,
};

// The kind a Type/CellType value names: "TEXT" 0, "BARCODE" 1, "CHART" 2,
// "SEPARATOR" 3 (whole words, without regard to case), else a plain
// number, else 0.
int32_t WidgetCellKindFromText(const char* value);

// What a line's size was measured from, and the size.
struct WidgetCellMeasure {
    CString text;
    LOGFONTA font{};
    int32_t width = 0;
    int32_t kind = 0;
    int32_t pictureStrip = -1;
    int32_t pictureNumber = -1;
    int32_t pictureAlignment = -1;
    int32_t alignment = 0;
    const void* formats = nullptr;
    SIZE size{0, 0};
    bool valid = false;

    bool Matches(const WidgetCellMeasure& other) const;
    void Store(const WidgetCellMeasure& key, SIZE measured);
};

class CWidgetCell : public CCell {
public:
    CWidgetCell();
    ~CWidgetCell() override;
    CWidgetCell(const CWidgetCell&) = delete;
    CWidgetCell& operator=(const CWidgetCell&) = delete;

    // Replaces the value by a text value (type 2, size length + 1); false
    // (and no value) when memory runs out.
    bool SetTextValue(const char* text);
    // The text of the value; empty without one.
    const char* GetTextValue() const;
    void FreeValue();

    bool IsSeparator() const { return GetContentKind() == kWidgetCellSeparator; }
    // A cell that is not a separator and has a command id above 0 or a
    // command text.
    bool CanRunCommand() const;

    CString m_expression;
    CString m_command;
    CellStyle m_style;
    // The cell's own display formats; its style points at them.
    DataFormatList m_formats;
    int32_t m_commandId = -1;
    bool m_visible = true;
    bool m_enabled = true;
    int32_t m_interval = 0;       // empty pixels above the cell
    WidgetCellMeasure m_measure;  // the last measuring of the layout
};
