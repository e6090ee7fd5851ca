// The editing dialogs of a computed report: the format of the selected
// cells, the report's page settings and its data formats. Values, link
// items, font scaling and the background colour stay as generation made
// them.
#include <algorithm>

#include "report/reportview.h"

namespace {
// A real value for a cell without colour, as opposed to the -1 that Merge writes for a mixed
// selection. In 32 bits the two would be the same number, so colours travel as int64_t.
constexpr int64_t kNoColorValue = 0xFFFFFFFF;

// Resolves a cell's colour slot through the document's colour table: slots 0 to 3 are the borders
// by side, 5 is the text. The index is checked before the table is read, and one that names no
// entry gives kNoColorValue.
int64_t ColorOf(const CCListView& view, const CCell& cell, int32_t slot)
{
    const int32_t index = cell.GetColorIndex(slot);
    if (index == CCListView::kNoColor || index < 0 || index >= CCListView::kMaxColors)
        return kNoColorValue;
    return view.Doc().m_colors[index].color;
}

// The first cell sets a value; a later one that differs makes it -1.
template <typename T>
void Merge(T& into, T value, bool first)
{
    // Values 3, 3, 5, 3 leave 3, 3, -1, -1: a mixed field stays at -1, since a later non-negative
    // value cannot equal it. T therefore has to be able to hold -1.
    if (first)
        into = value;
    else if (into != value)
        into = -1;
}

template <typename T>
std::vector<CString> NamesOf(const std::vector<std::unique_ptr<T>>& list)
{
    std::vector<CString> names;
    // An empty entry still contributes a blank name, so that a position in the result is also the
    // index in the list.
    for (const auto& item : list)
        names.push_back(item ? item->name : CString());
    return names;
}
}  // namespace

CellFormatState CBlankovarView::ReadSelectionFormat() const
{
    return ReadFormatOfSelection(*this);
}

// Folds the selected cells into one state: a field all of them share keeps its value, one that
// differs becomes -1. Cells that are no longer valid are skipped, and with none left the state
// keeps its defaults.
CellFormatState ReadFormatOfSelection(const CCListView& view)
{
    CellFormatState state;
    // Cleared only after a valid cell has been read, so a stale id at the head of the selection
    // does not use up the turn that sets the starting values.
    bool first = true;
    for (int32_t i = 0; i < view.GetSelectionCount(); ++i) {
        const CellId id = view.GetSelected(i);
        const CCell* cell = view.IsValidCell(id) ? view.GetCell(id) : nullptr;
        if (!cell)
            continue;
        // Alignment sits in the top two bits of each colour word, vertical in m_colorsA and
        // horizontal in m_colorsB, which gives values 0 to 3.
        Merge<int32_t>(state.vertical, static_cast<int32_t>((cell->m_colorsA >> 30) & 3), first);
        Merge<int32_t>(state.horizontal, static_cast<int32_t>((cell->m_colorsB >> 30) & 3), first);
        for (int32_t side = 0; side < 4; ++side) {
            Merge<int32_t>(state.borderStyles[side], cell->GetBorderStyle(side), first);
            Merge<int64_t>(state.borderColors[side], ColorOf(view, *cell, side), first);
        }
        Merge<int64_t>(state.textColor, ColorOf(view, *cell, 5), first);
        RECT r;
        cell->GetRect(&r);
        // The size is compared instead of the right and bottom edges, so cells of equal size in
        // different places still agree on width and height.
        Merge<int32_t>(state.left, r.left, first);
        Merge<int32_t>(state.top, r.top, first);
        Merge<int32_t>(state.width, r.right - r.left, first);
        Merge<int32_t>(state.height, r.bottom - r.top, first);
        const int32_t fontIndex = cell->GetFontIndex();
        const CGFontInfo* font =
            fontIndex >= 0 && fontIndex < CCListView::kMaxFonts ? view.Doc().m_fonts[fontIndex].font : nullptr;
        // A font has no -1 to stand for "mixed", so fontDetermined does that job. The first cell's
        // font is the reference; a later cell without a font or with a different one clears the
        // flag, and nothing sets it again.
        if (first) {
            state.fontDetermined = font != nullptr;
            if (font)
                state.font.CopyFrom(*font);
        } else if (state.fontDetermined && (!font || state.font.DiffersFromLogFont(*font))) {
            state.fontDetermined = false;
        }
        // The low seven bits of the flag word are the data format index, 0 to 127.
        Merge<int32_t>(state.dataFormat, static_cast<int32_t>(cell->m_flags & 0x7F), first);
        Merge<int32_t>(state.image, cell->GetPictureIndex(), first);
        Merge<int32_t>(state.rotation, cell->GetRotation(), first);
        Merge<int64_t>(state.optionBits, cell->m_flags & CellFormatState::kOptionMask, first);
        Merge<int32_t>(state.contentKind, cell->GetContentKind(), first);
        first = false;
    }
    return state;
}

// Writes the fields marked in state.changed to each valid selected cell. A marked field still at
// its "mixed" value is passed over, so each cell keeps its own setting there.
void ApplyFormatToSelection(CCListView& view, const CellFormatState& state)
{
    const uint32_t changed = state.changed;
    // Here -1 means "mixed, leave alone", while kNoColorValue is a choice and is passed on as the
    // COLORREF that removes the colour.
    auto setColor = [&](CellId id, int32_t slot, int64_t value) {
        if (value != -1)
            view.SetCellColor(id, slot,
                              value == kNoColorValue ? static_cast<COLORREF>(-1) : static_cast<COLORREF>(value));
    };
    for (int32_t i = 0; i < view.GetSelectionCount(); ++i) {
        CellId id = view.GetSelected(i);
        CCell* cell = view.IsValidCell(id) ? view.GetCell(id) : nullptr;
        if (!cell)
            continue;
        // Invalidated here at the old position and again at the end of the pass, because the
        // rectangle may change in between.
        view.InvalidateCell(id);
        // Both alignments are set by one call, so the one that was not changed is read back from
        // the cell and written again unchanged.
        if (changed & (CellFormatState::kVertical | CellFormatState::kHorizontal)) {
            const int32_t vertical = (changed & CellFormatState::kVertical) && state.vertical >= 0
                                         ? state.vertical
                                         : static_cast<int32_t>((cell->m_colorsA >> 30) & 3);
            const int32_t horizontal = (changed & CellFormatState::kHorizontal) && state.horizontal >= 0
                                           ? state.horizontal
                                           : static_cast<int32_t>((cell->m_colorsB >> 30) & 3);
            cell->SetAlignmentFields(horizontal, vertical);
        }
        for (int32_t side = 0; side < 4; ++side) {
            if ((changed & CellFormatState::kBorderStyles) && state.borderStyles[side] >= 0)
                view.SetCellBorderStyle(id, side, state.borderStyles[side]);
            if (changed & CellFormatState::kBorderColors)
                setColor(id, side, state.borderColors[side]);
        }
        if (changed & CellFormatState::kTextColor)
            setColor(id, 5, state.textColor);
        if (changed &
            (CellFormatState::kLeft | CellFormatState::kTop | CellFormatState::kWidth | CellFormatState::kHeight)) {
            RECT r;
            cell->GetRect(&r);
            // Taken before the edges move. A cell from 100 to 400 given only left = 250 keeps its
            // width of 300 and ends at 550; without this it would shrink to 150.
            const int32_t width = r.right - r.left, height = r.bottom - r.top;
            if ((changed & CellFormatState::kLeft) && state.left >= 0)
                r.left = state.left;
            if ((changed & CellFormatState::kTop) && state.top >= 0)
                r.top = state.top;
            r.right = r.left + ((changed & CellFormatState::kWidth) && state.width > 0 ? state.width : width);
            r.bottom = r.top + ((changed & CellFormatState::kHeight) && state.height > 0 ? state.height : height);
            // The id goes in by address and may come back different, so the cell pointer is
            // fetched again through it. The steps below must use this pair, not the earlier one.
            view.SetCellRect(&id, r, false);
            cell = view.GetCell(id);
            if (!cell)
                continue;
        }
        if ((changed & CellFormatState::kFont) && state.fontDetermined)
            view.SetCellFont(id, state.font);
        if ((changed & CellFormatState::kDataFormat) && state.dataFormat >= 0)
            view.SetCellFormatIndex(id, state.dataFormat);
        if ((changed & CellFormatState::kImage) && state.image >= 0)
            cell->SetPictureIndex(state.image);
        if ((changed & CellFormatState::kRotation) && state.rotation >= 0)
            cell->SetRotation(state.rotation);
        // Replaces only the bits of kOptionMask; the data format and the other fields in the same
        // word are kept.
        if ((changed & CellFormatState::kOptions) && state.optionBits >= 0)
            cell->m_flags = (cell->m_flags & ~CellFormatState::kOptionMask) |
                            (static_cast<uint32_t>(state.optionBits) & CellFormatState::kOptionMask);
        view.InvalidateCell(id);
    }
}

void CBlankovarView::ApplySelectionFormat(const CellFormatState& state)
{
    // Drawing is switched off while the cells are changed one by one, and the view is updated once
    // at the end unless redrawing is suspended.
    Report().m_drawing = false;
    ApplyFormatToSelection(*this, state);
    Report().m_drawing = true;
    SetModified(true);
    if (!m_redrawSuspended)
        UpdateView();
}

// Reads the shared format, lets the dialog edit it and applies the result. The undo step is pushed
// only after the dialog was accepted and before the first cell changes, so a cancelled dialog
// leaves no empty step.
void CBlankovarView::OnCellFormat()
{
    if (!IsReady() || GetSelectionCount() == 0)
        return;
    CellFormatState state = ReadSelectionFormat();
    std::vector<CString> images;
    for (const LVImage& image : Doc().m_images)
        images.push_back(image.name);
    ReportViewDialogs& dialogs = Dialogs();
    // Emptied first, because after a refusal a text in it means that the dialog could not be
    // shown, while an empty one means that the user cancelled.
    dialogs.m_unavailable.Empty();
    if (!dialogs.EditCellFormat(this, state, NamesOf(Report().m_template.dataFormats), std::vector<CString>(),
                                Report().m_template.expressions, images)) {
        if (!dialogs.m_unavailable.IsEmpty())
            ShowEditMessage(dialogs.m_unavailable, "Формат ячеек");
        return;
    }
    PushUndo();
    ApplySelectionFormat(state);
}

// The counterpart of ApplyPageValues: a page field added to one has to be added to the other, or
// the dialog will show it without storing it. Stored integers become bool here and go back as 0 or
// 1.
ReportSettingsValues PageValuesOf(const CCListView& view)
{
    const auto& doc = view.Doc();
    ReportSettingsValues values;
    values.landscape = doc.m_page.orientation != 0;
    values.paperType = doc.m_page.paperType;
    values.paperWidth = doc.m_page.paperWidth;
    values.paperHeight = doc.m_page.paperHeight;
    std::copy(std::begin(doc.m_page.borders), std::end(doc.m_page.borders), values.borders);
    std::copy(std::begin(doc.m_page.margins), std::end(doc.m_page.margins), values.margins);
    values.printerPaper = doc.m_page.printerPaper;
    values.pagesInPrintJob = doc.m_page.pagesInPrintJob;
    values.savePrint = doc.m_page.savePrint != 0;
    values.fitToPages = doc.m_fitToPages != 0;
    values.pagesAcross = doc.m_pagesAcross;
    values.pagesDown = doc.m_pagesDown;
    values.printAsPicture = doc.m_printAsPicture != 0;
    values.templateFile = doc.m_templateFile;
    values.templateSheet = doc.m_templateSheet;
    return values;
}

void ApplyPageValues(CCListView& view, const ReportSettingsValues& values)
{
    auto& doc = view.Doc();
    doc.m_page.orientation = values.landscape ? 1 : 0;
    doc.m_page.paperWidth = values.paperWidth;
    doc.m_page.paperHeight = values.paperHeight;
    std::copy(std::begin(values.borders), std::end(values.borders), doc.m_page.borders);
    std::copy(std::begin(values.margins), std::end(values.margins), doc.m_page.margins);
    doc.m_page.printerPaper = values.printerPaper;
    doc.m_page.pagesInPrintJob = values.pagesInPrintJob;
    doc.m_page.savePrint = values.savePrint ? 1 : 0;
    doc.m_fitToPages = values.fitToPages ? 1 : 0;
    doc.m_pagesAcross = values.pagesAcross;
    doc.m_pagesDown = values.pagesDown;
    doc.m_printAsPicture = values.printAsPicture ? 1 : 0;
    // The paper type goes through the view's setter, after the width and height have been stored,
    // while the other page fields are written directly.
    view.SetPaperType(values.paperType);
    // The cells are laid out again before the extents are recalculated, and each step runs only
    // when the dialog reports that kind of change.
    if (values.layoutChanged)
        view.RelayoutCells();
    if (values.sizeChanged)
        view.RecalcExtents();
    doc.m_templateFile = values.templateFile;
    doc.m_templateSheet = values.templateSheet;
}

void CBlankovarView::OnReportSettings()
{
    ReportSettingsValues values = PageValuesOf(*this);
    ReportViewDialogs& dialogs = Dialogs();
    dialogs.m_unavailable.Empty();
    if (!dialogs.EditReportSettings(this, values)) {
        if (!dialogs.m_unavailable.IsEmpty())
            ShowEditMessage(dialogs.m_unavailable, "Параметры отчета");
        return;
    }
    ApplyPageValues(*this, values);
    UpdateScrollBars();
    InvalidateClientRect(nullptr, false);
}

void CBlankovarView::OnDataFormats()
{
    ReportViewDialogs& dialogs = Dialogs();
    dialogs.m_unavailable.Empty();
    // The dialog opens on the format of the first selected cell, or on format 0 when nothing is
    // selected.
    int32_t current = GetSelectionCount() > 0 ? GetCellFormatIndex(GetSelected(0)) : 0;
    if (dialogs.EditDataFormats(this, Report().m_template.dataFormats, current))
        Invalidate();  // the cells are drawn through their formats
    else if (!dialogs.m_unavailable.IsEmpty())
        ShowEditMessage(dialogs.m_unavailable, "Форматы данных");
}
