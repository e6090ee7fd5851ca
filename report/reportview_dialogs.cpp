/*
 * Carries values between the view's plain structures and the modal dialogs that edit them. Each
 * edit follows one path: a Fill function or a copy loads the dialog, DoModal runs it, and only
 * IDOK lets the matching Read function or copy write back. For cell properties the dialog's marks
 * choose what is written, and the changed bits pass that choice on. Fill and Read must stay mirror
 * images, since both convert side order, format numbers, picture numbers and sheet orientation.
 */
#include "report/reportview_dialogs.h"

#include <algorithm>

#include "platform/kernel/msgbox.h"
#include "report/cell_properties.h"
#include "report/data_format_list.h"
#include "report/report_settings.h"

namespace {
// The cell's side (0 left, 1 right, 2 top, 3 bottom) of each of the
// dialog's sides (top, bottom, left, right).
constexpr int kCellSide[4] = {2, 3, 0, 1};
// Held in 64 bits this is a large positive number, not -1, so ShownColour has to test for it
// separately from negative values.
constexpr int64_t kNoColorValue = 0xFFFFFFFF;

// The dialog needs a real colour, so an undetermined one is shown as 0, which is black.
COLORREF ShownColour(int64_t value)
{
    return value < 0 || value == kNoColorValue ? 0 : static_cast<COLORREF>(value);
}

// The dialog's format list position of a 1-based data format (0 none):
// "Общий" first, then the named formats in order.
int32_t FormatPosition(int32_t format, const std::vector<CString>& names)
{
    // Positions count only non-empty names. With names "A", "", "B", format 3 gives position 2,
    // while format 2 has an empty name and gives -1.
    if (format <= 0)
        return format == 0 ? 0 : -1;
    int32_t position = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].IsEmpty()) {
            ++position;
            if (static_cast<int32_t>(i) + 1 == format)
                return position;
        }
    return -1;
}

// The inverse of FormatPosition: with names "A", "", "B", position 2 skips the empty slot and
// returns format 3. A position past the last named format gives -1.
int32_t FormatAt(int32_t position, const std::vector<CString>& names)
{
    if (position <= 0)
        return position == 0 ? 0 : -1;
    int32_t seen = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].IsEmpty() && ++seen == position)
            return static_cast<int32_t>(i) + 1;
    return -1;
}

// Each method returns true only for IDOK. A DoModal result of -1 means the window could not be
// created, and m_unavailable then gets the reason, which is how a caller tells that from a cancel.
class BuiltInDialogs : public ReportViewDialogs {
public:
    bool EnterExpression(CGWnd* owner, CString& text) override { return RunExpressionEntry(owner, text); }
    bool EditCellFormat(CGWnd* owner, CellFormatState& state, const std::vector<CString>& dataFormats,
                        const std::vector<CString>& groupings, const std::vector<CString>& conditions,
                        const std::vector<CString>& images) override
    {
        CR_Properties dialog(owner);
        FillCellProperties(dialog, state, dataFormats, groupings, conditions, images);
        const INT_PTR result = dialog.DoModal();
        if (result == -1)
            m_unavailable = "Окно \"Формат ячеек\" не удалось открыть.";
        if (result != IDOK)
            return false;
        // Reached only after OK, so a cancelled dialog leaves the caller's state untouched.
        ReadCellProperties(dialog, state, dataFormats);
        return true;
    }
    bool EditReportSettings(CGWnd* owner, ReportSettingsValues& values) override
    {
        CR_ReportSettings dialog(owner);
        FillReportSettings(dialog, values);
        const INT_PTR result = dialog.DoModal();
        if (result == -1)
            m_unavailable = "Окно \"Параметры отчета\" не удалось открыть.";
        if (result != IDOK)
            return false;
        ReadReportSettings(dialog, values);
        return true;
    }
    bool EditDataFormats(CGWnd* owner, std::vector<std::unique_ptr<ReportDataFormat>>& formats, int32_t&) override
    {
        CR_DataFormat dialog(owner);
        const INT_PTR result = RunDataFormatList(dialog, formats);
        if (result == -1)
            m_unavailable = "Окно \"Форматы вывода данных\" не удалось открыть.";
        return result == IDOK;
    }
};
}  // namespace

// The dialog works on its own list, loaded before it opens and copied back only on OK. The raw
// result is returned so that the caller can tell a cancel from -1, a window that did not open.
INT_PTR RunDataFormatList(CR_DataFormat& dialog, std::vector<std::unique_ptr<ReportDataFormat>>& formats)
{
    dialog.CopyFormatsFrom(formats);
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK)
        dialog.CopyFormatsTo(formats);
    return result;
}

void FillCellProperties(CR_Properties& dialog, const CellFormatState& state, const std::vector<CString>& dataFormats,
                        const std::vector<CString>& groupings, const std::vector<CString>& conditions,
                        const std::vector<CString>& images)
{
    dialog.m_noExtraButtons = true;
    dialog.m_cellKind = state.contentKind;
    dialog.SetDataFormatNames(dataFormats);
    dialog.SetGroupingList(groupings);
    dialog.SetExpressionList(conditions);
    dialog.SetImageList(images);
    dialog.m_vertical = state.vertical;
    dialog.m_horizontal = state.horizontal;
    dialog.m_rotation = state.rotation;
    // The loop runs in the dialog's side order and kCellSide turns it into the cell's: dialog side
    // 0, the top, takes cell entry 2.
    for (int side = 0; side < 4; ++side) {
        // An undetermined style of -1 is shown as 0. The difference is not lost, because
        // ReadCellProperties takes a side only when it is marked.
        dialog.m_borderStyle[side] = std::max(0, state.borderStyles[kCellSide[side]]);
        dialog.m_borderColour[side] = ShownColour(state.borderColors[kCellSide[side]]);
    }
    dialog.m_fontColour = ShownColour(state.textColor);
    // An empty face name stands for a selection with differing fonts; ReadCellProperties applies
    // the same convention in reverse.
    if (state.fontDetermined)
        dialog.m_font.CopyFrom(state.font);
    else
        dialog.m_font.SetFaceName("");
    dialog.m_x = std::max(0, state.left);
    dialog.m_y = std::max(0, state.top);
    dialog.m_width = std::max(0, state.width);
    dialog.m_height = std::max(0, state.height);
    // Barcode and chart cells do not choose from the named formats, so their number passes through
    // unconverted. ReadCellProperties makes the same test on m_cellKind, which was set above from
    // contentKind.
    const bool namedFormats =
        state.contentKind != CR_Properties::kBarcodeCell && state.contentKind != CR_Properties::kChartCell;
    dialog.m_format = namedFormats ? FormatPosition(state.dataFormat, dataFormats) : state.dataFormat;
    // The state counts pictures from 1 and the dialog from 0: image 3 becomes picture 2. Both 0
    // (none) and -1 (undetermined) become -1.
    dialog.m_picture = state.image > 0 ? state.image - 1 : -1;
}

// A property is taken only when the dialog marked it, and its bit is then set in the changed mask.
// Several properties also need a value of 0 or more, so a marked field still at -1 is not applied.
void ReadCellProperties(const CR_Properties& dialog, CellFormatState& state, const std::vector<CString>& dataFormats)
{
    const CR_Properties::Marks& marks = dialog.m_marks;
    uint32_t changed = 0;
    if (marks.vertical && dialog.m_vertical >= 0) {
        state.vertical = dialog.m_vertical;
        changed |= CellFormatState::kVertical;
    }
    if (marks.horizontal && dialog.m_horizontal >= 0) {
        state.horizontal = dialog.m_horizontal;
        changed |= CellFormatState::kHorizontal;
    }
    if (marks.rotation && dialog.m_rotation >= 0) {
        state.rotation = dialog.m_rotation;
        changed |= CellFormatState::kRotation;
    }
    for (int side = 0; side < 4; ++side) {
        const int cellSide = kCellSide[side];
        // An unmarked side is reset to -1 because the two border bits cover all four sides
        // together; the -1 tells which sides to leave alone. Marking only the top sets both bits
        // but gives a value to cell entry 2 alone.
        state.borderStyles[cellSide] = marks.border[side] ? dialog.m_borderStyle[side] : -1;
        // Widening the unsigned colour to 64 bits keeps it non-negative, so no chosen colour can
        // be mistaken for -1.
        state.borderColors[cellSide] = marks.border[side] ? static_cast<int64_t>(dialog.m_borderColour[side]) : -1;
        if (marks.border[side])
            changed |= CellFormatState::kBorderStyles | CellFormatState::kBorderColors;
    }
    if (marks.fontColour) {
        state.textColor = dialog.m_fontColour;
        changed |= CellFormatState::kTextColor;
    }
    if (marks.font) {
        state.font.CopyFrom(dialog.m_font);
        state.fontDetermined = !dialog.m_font.GetFaceName().empty();
        changed |= CellFormatState::kFont;
    }
    // Position and size share one rule, so each row pairs a mark and a dialog value with the field
    // and the bit they update.
    const struct {
        bool mark;
        int32_t value;
        int32_t* into;
        uint32_t bit;
    } places[] = {
        {marks.x, dialog.m_x, &state.left, CellFormatState::kLeft},
        {marks.y, dialog.m_y, &state.top, CellFormatState::kTop},
        {marks.width, dialog.m_width, &state.width, CellFormatState::kWidth},
        {marks.height, dialog.m_height, &state.height, CellFormatState::kHeight},
    };
    for (const auto& p : places)
        if (p.mark) {
            *p.into = p.value;
            changed |= p.bit;
        }
    if (marks.format && dialog.m_format >= 0) {
        const bool namedFormats =
            dialog.m_cellKind != CR_Properties::kBarcodeCell && dialog.m_cellKind != CR_Properties::kChartCell;
        // The position is translated with the name list, which must be the one given to
        // FillCellProperties, or the position would select another format. If no format has that
        // position, -1 results and the bit stays clear.
        state.dataFormat = namedFormats ? FormatAt(dialog.m_format, dataFormats) : dialog.m_format;
        if (state.dataFormat >= 0)
            changed |= CellFormatState::kDataFormat;
    }
    if (marks.picture) {
        // Undoes the shift made when filling: picture 2 becomes image 3, and no picture (-1)
        // becomes 0.
        state.image = dialog.m_picture + 1;
        changed |= CellFormatState::kImage;
    }
    // Replaces the old mask rather than adding to it, so bits from an earlier edit do not linger.
    state.changed = changed;
}

void FillReportSettings(CR_ReportSettings& dialog, const ReportSettingsValues& values)
{
    // A computed report changes only its sheet and printing.
    dialog.m_reportMode = 1;
    dialog.m_landscape = values.landscape ? 1 : 0;
    dialog.m_portrait = values.landscape ? 0 : 1;
    dialog.m_paper = values.paperType;
    // The dialog shows the portrait sheet; the report keeps it turned.
    dialog.m_width = values.landscape ? values.paperHeight : values.paperWidth;
    // For a landscape report of 297 by 210 the dialog receives width 210 and height 297.
    dialog.m_height = values.landscape ? values.paperWidth : values.paperHeight;
    std::copy(std::begin(values.borders), std::end(values.borders), dialog.m_borders);
    std::copy(std::begin(values.margins), std::end(values.margins), dialog.m_margins);
    dialog.m_printPaper = values.printerPaper;
    dialog.m_pagesInJob = values.pagesInPrintJob;
    dialog.m_savePrint = values.savePrint ? 1 : 0;
    dialog.m_fitToPages = values.fitToPages ? 1 : 0;
    dialog.m_pagesAcross = values.pagesAcross;
    dialog.m_pagesDown = values.pagesDown;
    dialog.m_asPicture = values.printAsPicture ? 1 : 0;
    dialog.m_fileName = values.templateFile;
    dialog.m_sheetName = values.templateSheet;
}

void ReadReportSettings(const CR_ReportSettings& dialog, ReportSettingsValues& values)
{
    // The orientation has to be read first, since the next lines use it to decide whether width
    // and height are swapped back. A landscape sheet shown as 210 by 297 returns as 297 by 210.
    values.landscape = dialog.m_landscape != 0;
    values.paperType = dialog.m_paper;
    values.paperWidth = values.landscape ? dialog.m_height : dialog.m_width;
    values.paperHeight = values.landscape ? dialog.m_width : dialog.m_height;
    std::copy(std::begin(dialog.m_borders), std::end(dialog.m_borders), values.borders);
    std::copy(std::begin(dialog.m_margins), std::end(dialog.m_margins), values.margins);
    values.printerPaper = dialog.m_printPaper;
    values.pagesInPrintJob = dialog.m_pagesInJob;
    values.savePrint = dialog.m_savePrint != 0;
    values.fitToPages = dialog.m_fitToPages != 0;
    values.pagesAcross = dialog.m_pagesAcross;
    values.pagesDown = dialog.m_pagesDown;
    values.printAsPicture = dialog.m_asPicture != 0;
    values.templateFile = dialog.m_fileName;
    values.templateSheet = dialog.m_sheetName;
    // A change of size, orientation or margins counts as a layout change; the other settings are
    // copied without raising either flag.
    values.layoutChanged = dialog.m_marks.size || dialog.m_marks.orientation || dialog.m_marks.margins;
    values.sizeChanged = values.layoutChanged;
}

// One instance, built on the first call, serves every caller, so m_unavailable is shared between
// them too.
ReportViewDialogs& BuiltInReportViewDialogs()
{
    static BuiltInDialogs dialogs;
    return dialogs;
}
