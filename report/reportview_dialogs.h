// The dialogs behind the editing commands of a computed report: the
// expression entry of value entry, the cell properties, the report
// settings and the data formats. The view works on the values below; the
// dialogs are reached through ReportViewDialogs so that another window set
// (or a test) can stand in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"
#include "ui/framework/fontinfo.h"

class CCListView;
class CGWnd;
class CR_Properties;
class CR_ReportSettings;
struct ReportDataFormat;
class CR_DataFormat;

// The properties of the selected cells; -1 (or an undetermined font) where
// the cells differ. `changed` bits tell which ones OK writes back.
struct CellFormatState {
    enum Property : uint32_t {
        kVertical = 1u << 0,
        kHorizontal = 1u << 1,
        kBorderStyles = 1u << 2,  // four sides, each where it is not -1
        kBorderColors = 1u << 3,
        kTextColor = 1u << 4,
        kLeft = 1u << 5,
        kTop = 1u << 6,
        kWidth = 1u << 7,
        kHeight = 1u << 8,
        kFont = 1u << 9,
        kDataFormat = 1u << 10,
        kImage = 1u << 11,
        kRotation = 1u << 12,
        kOptions = 1u << 13,
    };
    int32_t vertical = -1, horizontal = -1;  // the 2-bit alignment fields
    int32_t borderStyles[4] = {-1, -1, -1, -1};
    int64_t borderColors[4] = {-1, -1, -1, -1};  // RGB, -1 undetermined
    int64_t textColor = -1;
    int32_t left = -1, top = -1, width = -1, height = -1;
    bool fontDetermined = false;
    CGFontInfo font;
    int32_t dataFormat = -1;   // 1-based, 0 none
    int32_t image = -1;        // picture number + 1, 0 none
    int32_t rotation = -1;     // code 0..7
    int64_t optionBits = -1;   // the flag word's option bits (kOptionMask)
    int32_t contentKind = -1;  // shown only, never written back
    uint32_t changed = 0;

    // Flag-word bits 7, 8-9, 10, 11-13, 14-19, 20-25, 27 and 28.
    static constexpr uint32_t kOptionMask =
        (1u << 7) | (3u << 8) | (1u << 10) | (7u << 11) | (63u << 14) | (63u << 20) | (1u << 27) | (1u << 28);
};

// The format of a grid view's selected cells (a value they differ in is
// -1), and the values `changed` marks applied to each selected cell (the
// caller takes the undo step and marks the view modified).
CellFormatState ReadFormatOfSelection(const CCListView& view);
void ApplyFormatToSelection(CCListView& view, const CellFormatState& state);

// The page settings and texts the report-settings dialog edits for a
// computed report.
struct ReportSettingsValues {
    bool landscape = false;
    int32_t paperType = 0;
    int32_t paperWidth = 0, paperHeight = 0;
    int32_t borders[4] = {0, 0, 0, 0};
    int32_t margins[4] = {0, 0, 0, 0};
    int32_t printerPaper = 0;
    int32_t pagesInPrintJob = 0;
    bool savePrint = false;
    bool fitToPages = false;
    int32_t pagesAcross = 0, pagesDown = 0;
    bool printAsPicture = false;
    CString templateFile, templateSheet;
    // What the dialog reports on OK.
    bool layoutChanged = false;
    bool sizeChanged = false;
};

class ReportViewDialogs {
public:
    virtual ~ReportViewDialogs() = default;
    // "Ввод выражения.": true on OK with the text.
    virtual bool EnterExpression(CGWnd* owner, CString& text) = 0;
    // The cell properties; the names of the data formats, groupings,
    // output conditions and images are offered for choice.
    virtual bool EditCellFormat(CGWnd* owner, CellFormatState& state, const std::vector<CString>& dataFormats,
                                const std::vector<CString>& groupings, const std::vector<CString>& conditions,
                                const std::vector<CString>& images) = 0;
    virtual bool EditReportSettings(CGWnd* owner, ReportSettingsValues& values) = 0;
    // Edits the formats in place on OK only; `current` the chosen format.
    virtual bool EditDataFormats(CGWnd* owner, std::vector<std::unique_ptr<ReportDataFormat>>& formats,
                                 int32_t& current) = 0;
    // Why a dialog answered false without being shown; empty when the user
    // cancelled it.
    CString m_unavailable;
};

// The dialogs of this build: the expression window, the cell properties
// (without the calculation, link and additional-attribute buttons) and the
// report settings, and the output format list.
ReportViewDialogs& BuiltInReportViewDialogs();

// A grid view's page settings, and the values set back (re-placing the
// cells and their extents when the dialog says the sheet changed).
ReportSettingsValues PageValuesOf(const CCListView& view);
void ApplyPageValues(CCListView& view, const ReportSettingsValues& values);
// The format list run on a computed report's formats, which are replaced
// on OK (cells keep their numbers: no renumbering here); DoModal's result.
INT_PTR RunDataFormatList(CR_DataFormat& dialog, std::vector<std::unique_ptr<ReportDataFormat>>& formats);

// The cell properties dialog filled from a computed report's selection,
// and the state set from its marked values (`changed` tells which).
void FillCellProperties(CR_Properties& dialog, const CellFormatState& state, const std::vector<CString>& dataFormats,
                        const std::vector<CString>& groupings, const std::vector<CString>& conditions,
                        const std::vector<CString>& images);
void ReadCellProperties(const CR_Properties& dialog, CellFormatState& state, const std::vector<CString>& dataFormats);
// The report settings dialog in report mode filled from a computed
// report's page values, and the values read back.
void FillReportSettings(CR_ReportSettings& dialog, const ReportSettingsValues& values);
void ReadReportSettings(const CR_ReportSettings& dialog, ReportSettingsValues& values);

// The expression entry window "Ввод выражения.": true on OK (its button or
// Ctrl+Enter) with the edited text.
bool RunExpressionEntry(CGWnd* owner, CString& text);
