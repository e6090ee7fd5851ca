// The editing dialogs of a computed report: the format of the selected
// cells, the report's page settings and its data formats. Values, link
// items, font scaling and the background colour stay as generation made
// them.
#include <algorithm>

#include "report/reportview.h"

namespace {
constexpr int64_t kNoColorValue = 0xFFFFFFFF;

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
    if (first)
        into = value;
    else if (into != value)
        into = -1;
}

template <typename T>
std::vector<CString> NamesOf(const std::vector<std::unique_ptr<T>>& list)
{
    std::vector<CString> names;
    for (const auto& item : list)
        names.push_back(item ? item->name : CString());
    return names;
}
}  // namespace

CellFormatState CBlankovarView::ReadSelectionFormat() const
{
    CellFormatState state;
    bool first = true;
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        const CellId id = GetSelected(i);
        const CCell* cell = IsValidCell(id) ? GetCell(id) : nullptr;
        if (!cell)
            continue;
        Merge<int32_t>(state.vertical, static_cast<int32_t>((cell->m_colorsA >> 30) & 3), first);
        Merge<int32_t>(state.horizontal, static_cast<int32_t>((cell->m_colorsB >> 30) & 3), first);
        for (int32_t side = 0; side < 4; ++side) {
            Merge<int32_t>(state.borderStyles[side], cell->GetBorderStyle(side), first);
            Merge<int64_t>(state.borderColors[side], ColorOf(*this, *cell, side), first);
        }
        Merge<int64_t>(state.textColor, ColorOf(*this, *cell, 5), first);
        RECT r;
        cell->GetRect(&r);
        Merge<int32_t>(state.left, r.left, first);
        Merge<int32_t>(state.top, r.top, first);
        Merge<int32_t>(state.width, r.right - r.left, first);
        Merge<int32_t>(state.height, r.bottom - r.top, first);
        const int32_t fontIndex = cell->GetFontIndex();
        const CGFontInfo* font = fontIndex >= 0 && fontIndex < kMaxFonts ? Doc().m_fonts[fontIndex].font : nullptr;
        if (first) {
            state.fontDetermined = font != nullptr;
            if (font)
                state.font.CopyFrom(*font);
        } else if (state.fontDetermined && (!font || state.font.DiffersFromLogFont(*font))) {
            state.fontDetermined = false;
        }
        Merge<int32_t>(state.dataFormat, static_cast<int32_t>(cell->m_flags & 0x7F), first);
        Merge<int32_t>(state.image, cell->GetPictureIndex(), first);
        Merge<int32_t>(state.rotation, cell->GetRotation(), first);
        Merge<int64_t>(state.optionBits, cell->m_flags & CellFormatState::kOptionMask, first);
        Merge<int32_t>(state.contentKind, cell->GetContentKind(), first);
        first = false;
    }
    return state;
}

void CBlankovarView::ApplySelectionFormat(const CellFormatState& state)
{
    const uint32_t changed = state.changed;
    auto setColor = [&](CellId id, int32_t slot, int64_t value) {
        if (value != -1)
            SetCellColor(id, slot, value == kNoColorValue ? static_cast<COLORREF>(-1) : static_cast<COLORREF>(value));
    };
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        CellId id = GetSelected(i);
        CCell* cell = IsValidCell(id) ? GetCell(id) : nullptr;
        if (!cell)
            continue;
        Report().m_drawing = false;
        InvalidateCell(id);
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
                SetCellBorderStyle(id, side, state.borderStyles[side]);
            if (changed & CellFormatState::kBorderColors)
                setColor(id, side, state.borderColors[side]);
        }
        if (changed & CellFormatState::kTextColor)
            setColor(id, 5, state.textColor);
        if (changed &
            (CellFormatState::kLeft | CellFormatState::kTop | CellFormatState::kWidth | CellFormatState::kHeight)) {
            RECT r;
            cell->GetRect(&r);
            const int32_t width = r.right - r.left, height = r.bottom - r.top;
            if ((changed & CellFormatState::kLeft) && state.left >= 0)
                r.left = state.left;
            if ((changed & CellFormatState::kTop) && state.top >= 0)
                r.top = state.top;
            r.right = r.left + ((changed & CellFormatState::kWidth) && state.width > 0 ? state.width : width);
            r.bottom = r.top + ((changed & CellFormatState::kHeight) && state.height > 0 ? state.height : height);
            SetCellRect(&id, r, false);
            cell = GetCell(id);
            if (!cell)
                continue;
        }
        if ((changed & CellFormatState::kFont) && state.fontDetermined)
            SetCellFont(id, state.font);
        if ((changed & CellFormatState::kDataFormat) && state.dataFormat >= 0)
            SetCellFormatIndex(id, state.dataFormat);
        if ((changed & CellFormatState::kImage) && state.image >= 0)
            cell->SetPictureIndex(state.image);
        if ((changed & CellFormatState::kRotation) && state.rotation >= 0)
            cell->SetRotation(state.rotation);
        if ((changed & CellFormatState::kOptions) && state.optionBits >= 0)
            cell->m_flags = (cell->m_flags & ~CellFormatState::kOptionMask) |
                            (static_cast<uint32_t>(state.optionBits) & CellFormatState::kOptionMask);
        InvalidateCell(id);
    }
    Report().m_drawing = true;
    SetModified(true);
    if (!m_redrawSuspended)
        UpdateView();
}

void CBlankovarView::OnCellFormat()
{
    if (!IsReady() || GetSelectionCount() == 0)
        return;
    CellFormatState state = ReadSelectionFormat();
    std::vector<CString> images;
    for (const LVImage& image : Doc().m_images)
        images.push_back(image.name);
    ReportViewDialogs& dialogs = Dialogs();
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

void CBlankovarView::OnReportSettings()
{
    ReportSettingsValues values;
    values.landscape = Doc().m_page.orientation != 0;
    values.paperType = Doc().m_page.paperType;
    values.paperWidth = Doc().m_page.paperWidth;
    values.paperHeight = Doc().m_page.paperHeight;
    std::copy(std::begin(Doc().m_page.borders), std::end(Doc().m_page.borders), values.borders);
    std::copy(std::begin(Doc().m_page.margins), std::end(Doc().m_page.margins), values.margins);
    values.printerPaper = Doc().m_page.printerPaper;
    values.pagesInPrintJob = Doc().m_page.pagesInPrintJob;
    values.savePrint = Doc().m_page.savePrint != 0;
    values.fitToPages = Doc().m_fitToPages != 0;
    values.pagesAcross = Doc().m_pagesAcross;
    values.pagesDown = Doc().m_pagesDown;
    values.printAsPicture = Doc().m_printAsPicture != 0;
    values.templateFile = Doc().m_templateFile;
    values.templateSheet = Doc().m_templateSheet;
    ReportViewDialogs& dialogs = Dialogs();
    dialogs.m_unavailable.Empty();
    if (!dialogs.EditReportSettings(this, values)) {
        if (!dialogs.m_unavailable.IsEmpty())
            ShowEditMessage(dialogs.m_unavailable, "Параметры отчета");
        return;
    }
    Doc().m_page.orientation = values.landscape ? 1 : 0;
    Doc().m_page.paperWidth = values.paperWidth;
    Doc().m_page.paperHeight = values.paperHeight;
    std::copy(std::begin(values.borders), std::end(values.borders), Doc().m_page.borders);
    std::copy(std::begin(values.margins), std::end(values.margins), Doc().m_page.margins);
    Doc().m_page.printerPaper = values.printerPaper;
    Doc().m_page.pagesInPrintJob = values.pagesInPrintJob;
    Doc().m_page.savePrint = values.savePrint ? 1 : 0;
    Doc().m_fitToPages = values.fitToPages ? 1 : 0;
    Doc().m_pagesAcross = values.pagesAcross;
    Doc().m_pagesDown = values.pagesDown;
    Doc().m_printAsPicture = values.printAsPicture ? 1 : 0;
    SetPaperType(values.paperType);
    if (values.layoutChanged)
        RelayoutCells();
    if (values.sizeChanged)
        RecalcExtents();
    Doc().m_templateFile = values.templateFile;
    Doc().m_templateSheet = values.templateSheet;
    UpdateScrollBars();
    InvalidateClientRect(nullptr, false);
}

void CBlankovarView::OnDataFormats()
{
    ReportViewDialogs& dialogs = Dialogs();
    dialogs.m_unavailable.Empty();
    int32_t current = GetSelectionCount() > 0 ? GetCellFormatIndex(GetSelected(0)) : 0;
    if (dialogs.EditDataFormats(this, Report().m_template.dataFormats, current))
        Invalidate();  // the cells are drawn through their formats
    else if (!dialogs.m_unavailable.IsEmpty())
        ShowEditMessage(dialogs.m_unavailable, "Форматы данных");
}
