// The cells of the widget panel: the cell record, the pointer array (grown
// in steps of 5), refreshing a cell's text from its expression, laying the
// cells out, painting the body and running a cell's command.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/base/btree.h"
#include "core/text/alloc.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "forms/formresources.h"
#include "forms/formwnd.h"
#include "forms/metadata.h"
#include "forms/scriptcontext.h"
#include "forms/widget/widgetctrl.h"
#include "platform/kernel/muldiv.h"
#include "platform/kernel/trynew.h"
#include "script/evaluate.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/dc.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/imagelist.h"

// ---- the cell ----

CWidgetCell::CWidgetCell()
{
    SetContentKind(kWidgetCellText);
    // The style points into this same object, so a cell must stay at one address. The class
    // deletes copying, and the panel's array holds pointers, so growing the array never moves a
    // cell.
    m_style.formats = &m_formats;
}

CWidgetCell::~CWidgetCell()
{
    FreeValue();
}

// Detaches the value before releasing it, so the cell never points at freed memory. The text block
// comes from malloc and goes back through free; its pointer is cleared before the node is deleted.
// Calling this without a value does nothing.
void CWidgetCell::FreeValue()
{
    auto* value = const_cast<CBTreeNode*>(GetContent());
    if (!value)
        return;
    SetContent(nullptr);
    std::free(value->data);
    value->data = nullptr;
    delete value;
}

// Frees the old value first, so `text` must not point into it: passing the result of GetTextValue
// would read freed memory. Null is stored as an empty text. "ab" takes 3 bytes and gets size 3, an
// empty text size 1.
bool CWidgetCell::SetTextValue(const char* text)
{
    FreeValue();
    const size_t length = text ? std::strlen(text) : 0;
    auto* value = TryNew<CBTreeNode>();
    if (!value)
        return false;
    value->data = TryNewShouldFail() ? nullptr : std::malloc(length + 1);
    if (!value->data) {
        delete value;
        return false;
    }
    // An empty copy is skipped because `text` may be null here.
    if (length)
        std::memcpy(value->data, text, length);
    static_cast<char*>(value->data)[length] = '\0';
    value->type = CBTreeNode::kText;
    value->size = static_cast<int32_t>(length + 1);
    SetContent(value);
    return true;
}

// The pointer leads into the cell's own value and ends with the next SetTextValue or FreeValue. A
// value of another type reads as empty.
const char* CWidgetCell::GetTextValue() const
{
    const CBTreeNode* value = GetContent();
    return value && value->type == CBTreeNode::kText && value->data ? static_cast<const char*>(value->data) : "";
}

bool CWidgetCell::CanRunCommand() const
{
    return !IsSeparator() && (m_commandId > 0 || !m_command.IsEmpty());
}

// An entry that was never stored matches nothing. The font is compared byte by byte, so a
// difference in unused bytes after the face name costs a new measuring but gives no wrong size.
// Formats are compared by address.
bool WidgetCellMeasure::Matches(const WidgetCellMeasure& other) const
{
    return valid && width == other.width && kind == other.kind && pictureStrip == other.pictureStrip &&
           pictureNumber == other.pictureNumber && pictureAlignment == other.pictureAlignment &&
           alignment == other.alignment && formats == other.formats &&
           std::memcmp(&font, &other.font, sizeof font) == 0 && std::strcmp(text.GetText(), other.text.GetText()) == 0;
}

// The key carries neither a size nor the valid mark, so both are set after the copy, which would
// otherwise overwrite them.
void WidgetCellMeasure::Store(const WidgetCellMeasure& key, SIZE measured)
{
    *this = key;
    size = measured;
    valid = true;
}

int32_t WidgetCellKindFromText(const char* value)
{
    CString word(value ? value : "");
    word.TrimLeft();
    word.TrimRight();
    static const char* const kNames[] = {"TEXT", "BARCODE", "CHART", "SEPARATOR"};
    // The position in kNames is the kind itself, so the order must follow WidgetCellKind.
    for (int32_t i = 0; i < 4; ++i)
        if (SameTextNoCase(word.GetText(), kNames[i]))
            return i;
    const char* p = word.GetText();
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return 0;
    const long n = std::strtol(word.GetText(), nullptr, 10);
    // " barcode " gives 1 and "+3" gives 3; "-1" and "7" are numbers outside the range and give 0.
    return n >= 0 && n <= 3 ? static_cast<int32_t>(n) : 0;
}

// ---- the array ----

int32_t CWidgetCtrl::AddCell()
{
    // Room is made before the cell is created, and the count rises only once the pointer is
    // stored. When either step fails, the existing cells and their indexes stay as they were.
    if (!GrowArray(&m_cells, m_cellCount, &m_cellCapacity, kCellStep, true))
        return -1;
    CWidgetCell* cell = TryNew<CWidgetCell>();
    if (!cell)
        return -1;
    m_cells[m_cellCount] = cell;
    return m_cellCount++;
}

// Deletes the cell and closes the gap, so later cells move down one index. Removing index 1 of 5
// moves cells 2 to 4 into slots 1 to 3 and clears slot 4. An index out of range is ignored.
void CWidgetCtrl::RemoveCell(int32_t index)
{
    if (index < 0 || index >= m_cellCount)
        return;
    delete m_cells[index];
    for (int32_t i = index; i + 1 < m_cellCount; ++i)
        m_cells[i] = m_cells[i + 1];
    --m_cellCount;
    m_cells[m_cellCount] = nullptr;
    if (m_hotIndex >= m_cellCount)
        m_hotIndex = -1;
}

// Deletes the cells but keeps the array and its capacity for later AddCell calls; the panel's
// destructor releases the array itself.
void CWidgetCtrl::ClearCells()
{
    for (int32_t i = 0; i < m_cellCount; ++i) {
        delete m_cells[i];
        m_cells[i] = nullptr;
    }
    m_cellCount = 0;
    m_hotIndex = -1;
}

// The common range check of the indexed methods: a bad index gives null, which the setters below
// treat as nothing to do.
CWidgetCell* CWidgetCtrl::GetCell(int32_t index) const
{
    return index >= 0 && index < m_cellCount ? m_cells[index] : nullptr;
}

CellStyle* CWidgetCtrl::GetCellStyle(int32_t index) const
{
    CWidgetCell* cell = GetCell(index);
    return cell ? &cell->m_style : nullptr;
}

// Uses the rectangles the last placing layout stored. Right and bottom edges are outside, so a
// point on the border of two touching lines belongs to the lower one. The empty interval above a
// cell hits nothing.
int32_t CWidgetCtrl::CellFromPoint(POINT client) const
{
    for (int32_t i = 0; i < m_cellCount; ++i) {
        RECT r{};
        m_cells[i]->GetRect(&r);
        if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom)
            return i;
    }
    return -1;
}

CString CWidgetCtrl::GetCellCommand(int32_t index) const
{
    CWidgetCell* cell = GetCell(index);
    return cell ? cell->m_command : CString();
}

// ---- refresh ----

bool CWidgetCtrl::RefreshCell(int32_t index, bool repaint)
{
    // The result tells whether the cell exists, not whether its new text could be stored.
    CWidgetCell* cell = GetCell(index);
    if (!cell)
        return false;
    CEvalValue value;
    const char* expression = cell->m_expression.GetText();
    if (expression[0] == '=' && m_evaluator) {
        // The text after "=" is the expression, as everywhere else in the
        // system; its program is kept by the evaluator across refreshes.
        m_evaluator->EvaluateKept(expression + 1, &value);
    } else {
        // Text without a leading "=" is shown as it stands. Without an evaluator an expression is
        // shown as text too, including its "=".
        value.SetString(expression);
    }
    CString text;
    value.Format(text, 8);
    cell->SetTextValue(text.GetText());
    if (repaint)
        InvalidateBody();
    return true;
}

bool CWidgetCtrl::RefreshAllCells()
{
    if (!m_cells)
        return false;
    // Cells are refreshed without repainting, so one invalidation after the loop serves them all.
    // Sizes are not touched here; a changed text needs a layout to get a new rectangle.
    for (int32_t i = 0; i < m_cellCount; ++i)
        RefreshCell(i, false);
    InvalidateBody();
    return true;
}

// ---- layout ----

int32_t CWidgetCtrl::BodyWidth() const
{
    if (m_hWnd) {
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        return r.right - r.left;
    }
    return m_bodyWidthForTest;
}

SIZE CWidgetCtrl::MeasureCell(HDC dc, CWidgetCell* cell, CCellPaintInfo* info)
{
    return cell->CalcSize(dc, info);
}

namespace {

// The font of the cells: made again only when a cell's LOGFONT differs from
// the one before (making one asks the drawing layer for its metrics).
class CellFont {
public:
    // Returns the same font object each time with its contents replaced, so a caller must finish
    // with one cell's font before asking for the next.
    const CGFontInfo* For(const LOGFONTA& font)
    {
        // The flag forces the first setup; without it an all-zero LOGFONT would equal the initial
        // m_last and the font would never be set.
        if (!m_set || std::memcmp(&font, &m_last, sizeof font) != 0) {
            m_font.SetLogFont(&font);
            m_last = font;
            m_set = true;
        }
        return &m_font;
    }

private:
    CGFontInfo m_font;
    LOGFONTA m_last{};
    bool m_set = false;
};

}  // namespace

CGImageList* CWidgetCtrl::Images() const
{
    CFormResources* resources = m_metadata ? m_metadata->GetResources() : nullptr;
    return resources ? &resources->GetImageList() : GetSharedImageList();
}

// Stacks the cells from y = 2 and returns the body size they need; with `place` it also stores
// their rectangles. Heights 20 and 20 with intervals 0 and 5 give rows 2 to 22 and 27 to 47, and a
// height of 45 + 4 = 49. A widest line of 100 gives a width of 106. Without a cell array it fails
// and leaves an empty rectangle.
bool CWidgetCtrl::CalcOptimalRect(RECT* out, bool place)
{
    if (!out)
        return false;
    *out = RECT{0, 0, 0, 0};
    if (!m_cells)
        return false;
    const int32_t body = BodyWidth();
    // Without a window a memory DC serves for measuring, so the layout also works before creation.
    HDC dc = m_hWnd ? ::GetDC(m_hWnd) : CreateCompatibleDC(nullptr);
    int32_t y = 2;
    LONG width = 0, height = 0;
    CellFont fonts;
    for (int32_t i = 0; i < m_cellCount; ++i) {
        CWidgetCell* cell = m_cells[i];
        CCellPaintInfo info;
        info.x = 2;
        info.y = 2;
        info.width = body - 4;
        info.height = 25;
        info.leftMargin = 2;
        info.rightMargin = 2;
        info.font = fonts.For(cell->m_style.font);
        // Image set -1 stands for the panel's default. The resolved number goes into the measure
        // key, so a changed default also causes a new measuring.
        info.pictureStrip = cell->m_style.imageSet == -1 ? m_imageSetDefault : cell->m_style.imageSet;
        info.pictureNumber = cell->m_style.image;
        info.pictureAlignment = cell->m_style.imageAlignment;
        info.imageList = Images();
        info.format = cell->m_style.formats;
        cell->SetAlignment(cell->m_style.alignment);
        // A line whose text and look are those of its last measuring keeps
        // the size it measured then (most lines do not change on a tick).
        const WidgetCellMeasure key{cell->GetTextValue(),   cell->m_style.font,   info.width,
                                    cell->GetContentKind(), info.pictureStrip,    info.pictureNumber,
                                    info.pictureAlignment,  cell->GetAlignment(), info.format};
        SIZE need{};
        if (!cell->m_measure.Matches(key)) {
            need = MeasureCell(dc, cell, &info);
            cell->m_measure.Store(key, need);
        } else {
            need = cell->m_measure.size;
        }
        // A line reaches at least to 2 pixels before the right edge of the body, and further when
        // its content needs more. With a body of 106 and a need of 100 it runs from 2 to 104.
        if (place) {
            RECT r{2, y + cell->m_interval, std::max<LONG>(body - 2, need.cx + 2), y + cell->m_interval + need.cy};
            cell->SetRect(&r);
        }
        // The interval is added outside the cached size, so changing it needs no new measuring.
        y += cell->m_interval + need.cy;
        height += cell->m_interval + need.cy;
        width = std::max(width, need.cx);
    }
    out->right = width + 6;
    out->bottom = height + 4;
    // A DC from GetDC must be released and one from CreateCompatibleDC deleted, so this test must
    // match the one that obtained it.
    if (m_hWnd)
        ::ReleaseDC(m_hWnd, dc);
    else
        DeleteDC(dc);
    return true;
}

// Places the cells, then adds frame and caption to the body size. A body of 106 x 49 with borders
// of 3 and a caption of 24 gives 112 x 79. With `onlyLayout` it stops after placing. A collapsed
// panel records the size without resizing its window.
bool CWidgetCtrl::AdjustSize(bool onlyLayout)
{
    RECT need{};
    if (!CalcOptimalRect(&need, true))
        return false;
    if (onlyLayout)
        return true;
    const int32_t width = need.right + 2 * m_curBorderCX;
    const int32_t height = m_captionHeight + 2 * m_curBorderCY + need.bottom;
    m_floating.right = width;
    m_floating.bottom = height;
    if (m_expanded && m_hWnd)
        SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// ---- painting ----

void CWidgetCtrl::PaintBody(HDC dc, int width, int height)
{
    // The body is drawn into a bitmap and copied in one step, so the cleared background does not
    // flicker. The bitmap is made from `dc`, because a new memory DC would yield a monochrome one.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(width, 1), std::max(height, 1));
    HGDIOBJ old = SelectObject(mem, bitmap);
    const auto back = static_cast<COLORREF>(m_cellBackColor);
    const auto fore = static_cast<COLORREF>(m_cellForeColor);
    FillRectColor(mem, 0, 0, width, height, back);
    CellFont fonts;
    for (int32_t i = 0; i < m_cellCount; ++i) {
        CWidgetCell* cell = m_cells[i];
        CCellPaintInfo info;
        RECT r{};
        cell->GetRect(&r);
        info.x = r.left;
        info.y = r.top;
        info.width = r.right - r.left;
        info.height = r.bottom - r.top;
        // Barcodes scale to the cell in hundredths of a millimetre at 120 dpi.
        info.contentRect = RECT{0, 0, info.width * 2540 / 120, info.height * 2540 / 120};
        // Colour -1 means that the cell takes the panel's colour; the text colour follows the same
        // rule.
        info.backColor = cell->m_style.backColor == -1 ? back : static_cast<COLORREF>(cell->m_style.backColor);
        info.textColor = cell->m_style.foreColor == -1 ? fore : static_cast<COLORREF>(cell->m_style.foreColor);
        info.fillBackground = true;
        info.screenDpiX = info.screenDpiY = 120;
        info.leftMargin = 2;
        info.rightMargin = 2;
        if (cell->IsSeparator()) {
            info.pictureNumber = -1;
            info.pictureStrip = -1;
            info.pictureAlignment = -1;
            info.blendedPicture = false;
            info.blendColor = 0;
        } else {
            // The underline of the hot cell goes into a copy of the font, so neither the style nor
            // the cached measuring changes when the highlight moves.
            LOGFONTA font = cell->m_style.font;
            if (i == m_hotIndex)
                font.lfUnderline = 1;
            info.font = fonts.For(font);
            info.format = cell->m_style.formats;
            info.pictureNumber = cell->m_style.image;
            info.pictureStrip = cell->m_style.imageSet == -1 ? m_imageSetDefault : cell->m_style.imageSet;
            info.pictureAlignment = cell->m_style.imageAlignment;
            info.imageList = Images();
            // 255 means that the panel's default decides; otherwise zero turns blending off. For
            // the blend colour below, -2 is the value that selects the default.
            info.blendedPicture =
                (cell->m_style.transparent == 255 ? m_transparentDefault : cell->m_style.transparent) != 0;
            info.blendColor =
                cell->m_style.transparentColor == -2 ? m_transparentColorDefault : cell->m_style.transparentColor;
            cell->SetAlignment(cell->m_style.alignment);
        }
        cell->Draw(mem, 0, &info);
    }
    BitBlt(dc, 0, 0, width, height, mem, 0, 0, SRCCOPY);
    // The bitmap must be out of the DC before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

void CWidgetCtrl::OnDraw(CGDC* dc, const RECT& client, const RECT&)
{
    if (dc && dc->m_hDC)
        PaintBody(dc->m_hDC, client.right - client.left, client.bottom - client.top);
}

// ---- commands ----

void CWidgetCtrl::ExecuteHotCell()
{
    // The index is kept in a local because SendMessage returns after the handler has run, and the
    // handler may change the highlight.
    const int32_t hot = m_hotIndex;
    CWidgetCell* cell = GetCell(hot);
    if (!cell || cell->IsSeparator())
        return;
    if (cell->m_commandId > 0 && m_hWnd) {
        ::SendMessageA(m_hWnd, WM_COMMAND, static_cast<WPARAM>(cell->m_commandId), 0);
        if (!IsLiveObject(this))
            return;  // the handler destroyed the panel
    }
    // The cell is looked up again because the handler may have removed it. A cell with both an id
    // and a command text runs both, the id first.
    CWidgetCell* now = GetCell(hot);
    if (!now || now->m_command.IsBlank())
        return;
    // THIS and THISFORM are the panel and its form while the command runs.
    CEvaluate* evaluator = m_evaluator;
    SavedScriptObjects saved;
    SaveAndBindScriptObjects(this, &saved, evaluator);
    const CString command = now->m_command;  // the script may change or remove the cell
    // The restore after this call reads locals alone, since the script may also have destroyed the
    // panel.
    RunExpression(0, command.GetText());
    if (evaluator)
        RestoreScriptObjects(evaluator, saved);
}

// ---- setters by index ----

void CWidgetCtrl::SetCellExpression(int32_t index, const char* text)
{
    // Stores the text without evaluating it; the shown value changes at the next RefreshCell.
    if (CWidgetCell* cell = GetCell(index))
        cell->m_expression = text;
}

void CWidgetCtrl::SetCellCommand(int32_t index, const char* text)
{
    if (CWidgetCell* cell = GetCell(index))
        cell->m_command = text;
}

void CWidgetCtrl::SetCellCommandID(int32_t index, int32_t id)
{
    if (CWidgetCell* cell = GetCell(index))
        cell->m_commandId = id;
}

// Takes effect at the next placing layout.
void CWidgetCtrl::SetCellInterval(int32_t index, int32_t pixels)
{
    if (CWidgetCell* cell = GetCell(index))
        cell->m_interval = pixels;
}

void CWidgetCtrl::SetCellVisible(int32_t index, bool on)
{
    if (CWidgetCell* cell = GetCell(index))
        cell->m_visible = on;
}

void CWidgetCtrl::SetCellEnabled(int32_t index, bool on)
{
    if (CWidgetCell* cell = GetCell(index))
        cell->m_enabled = on;
}

// The kind is part of the measure key, so the next layout measures the cell again. Kind 3 makes it
// a separator, which NextHotIndex skips and ExecuteHotCell ignores.
void CWidgetCtrl::SetCellKind(int32_t index, int32_t kind)
{
    if (CWidgetCell* cell = GetCell(index))
        cell->SetContentKind(kind);
}

void CWidgetCtrl::SetCellToolTip(int32_t index, const char* text)
{
    if (CellStyle* style = GetCellStyle(index))
        style->SetToolTip(text);
}

void CWidgetCtrl::SetCellFontName(int32_t index, const char* face)
{
    CellStyle* style = GetCellStyle(index);
    if (!style || IsBlankText(face))
        return;
    // The face name field holds 32 bytes with its terminator, so a name of 40 characters keeps its
    // first 31.
    const size_t n = std::min<size_t>(std::strlen(face), 31);
    std::memcpy(style->font.lfFaceName, face, n);
    style->font.lfFaceName[n] = '\0';
}

void CWidgetCtrl::SetCellFontSize(int32_t index, int32_t points)
{
    // Converts points to pixels at 120 dpi, the resolution PaintBody uses: 9 points give -15, 12
    // give -20. A negative height asks for the character height without internal leading.
    if (CellStyle* style = GetCellStyle(index))
        style->font.lfHeight = -MulDiv(points, 120, 72);
}

void CWidgetCtrl::SetCellFontBold(int32_t index, bool on)
{
    if (CellStyle* style = GetCellStyle(index))
        style->font.lfWeight = on ? 700 : 400;
}

void CWidgetCtrl::SetCellFontItalic(int32_t index, bool on)
{
    if (CellStyle* style = GetCellStyle(index))
        style->font.lfItalic = on ? 1 : 0;
}

void CWidgetCtrl::SetCellFontUnderline(int32_t index, bool on)
{
    if (CellStyle* style = GetCellStyle(index))
        style->font.lfUnderline = on ? 1 : 0;
}

void CWidgetCtrl::SetCellFontStrikeout(int32_t index, bool on)
{
    if (CellStyle* style = GetCellStyle(index))
        style->font.lfStrikeOut = on ? 1 : 0;
}

CellStyle* CWidgetCtrl::SetCellFontCharSet(int32_t index, int32_t charSet)
{
    CellStyle* style = GetCellStyle(index);
    if (style)
        style->font.lfCharSet = static_cast<BYTE>(charSet);
    return style;
}

void CWidgetCtrl::SetCellForeColor(int32_t index, int32_t colour)
{
    if (CellStyle* style = GetCellStyle(index))
        style->foreColor = colour;
}

// Colour -1 returns the cell to the panel's background. The result is null for a bad index.
CWidgetCell* CWidgetCtrl::SetCellBackColor(int32_t index, int32_t colour)
{
    CWidgetCell* cell = GetCell(index);
    if (cell)
        cell->m_style.backColor = colour;
    return cell;
}

void CWidgetCtrl::SetCellAlignment(int32_t index, int32_t code)
{
    if (CellStyle* style = GetCellStyle(index))
        style->alignment = static_cast<uint8_t>(code);
}

void CWidgetCtrl::SetCellImage(int32_t index, int32_t image)
{
    if (CellStyle* style = GetCellStyle(index))
        style->image = image;
}

void CWidgetCtrl::SetCellImageSet(int32_t index, int32_t set)
{
    if (CellStyle* style = GetCellStyle(index))
        style->imageSet = set;
}

// The flag is cut to a byte, so -1 becomes 255 and selects the panel's default.
void CWidgetCtrl::SetCellTransparent(int32_t index, int32_t flag)
{
    if (CellStyle* style = GetCellStyle(index))
        style->transparent = static_cast<uint8_t>(flag);
}

// Colour -2 selects the panel's default blend colour.
void CWidgetCtrl::SetCellTransparentColor(int32_t index, int32_t colour)
{
    if (CellStyle* style = GetCellStyle(index))
        style->transparentColor = colour;
}
