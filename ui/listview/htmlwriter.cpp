// The grid as an HTML table for spreadsheets and browsers: one column per
// column band, one row per row band, each cell a td with spans, inline CSS
// and Excel's number attributes. Cell text, the title and x:str values are
// escaped, so report data shows as text and never as markup.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "core/text/datetime.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/muldiv.h"
#include "ui/listview/document.h"
#include "ui/listview/htmlwriter.h"
#include "ui/listview/tablelayout.h"

namespace {

// The spill in WriteHtml writes this string with a fixed count of two bytes, so a change of its
// length has to be matched there.
constexpr const char* kEol = "\r\n";

// Lets a unique_ptr own the text that FormatTypedValue returns: the buffer is released by resizing
// it to zero through MemRealloc, not with free or delete.
struct HeapText {
    void operator()(char* text) const { MemRealloc(text, 0, false); }
};

// A COLORREF keeps red in its lowest byte, while CSS wants red first, so the bytes are printed
// from low to high. RGB(255, 128, 0), stored as 0x000080FF, becomes "FF8000". The caller adds the
// leading '#'.
std::string Hex(COLORREF colour)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return buffer;
}

void AppendInt(std::string& out, int64_t v)
{
    // The longest int64_t takes 20 characters with its sign, so 24 bytes also leave room for the
    // terminator.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
    out += buffer;
}

}  // namespace

// Appends to out without clearing it; a null text adds nothing. quoteEntity wins over dropQuotes,
// so a"b comes out as a&quot;b with quoteEntity, as ab with dropQuotes alone, and unchanged with
// neither. The unchanged form suits element text only: inside a double-quoted attribute the quote
// would end the value.
void AppendHtmlEscaped(std::string& out, const char* text, bool dropQuotes, bool quoteEntity)
{
    for (const char* p = text; p && *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (quoteEntity)
                out += "&quot;";
            else if (!dropQuotes)
                out += '"';
            break;
        default: out += *p; break;
        }
    }
}

// Removes each run from "{\" up to and including the next "\}", so "ab{\x\}cd" gives "abcd". Runs
// do not nest: the first "\}" closes the run whatever was opened inside it. The text must not be
// null, since it is read at once.
std::string StripCellMarkup(const char* text)
{
    std::string out;
    const char* p = text;
    while (*p) {
        const char* open = std::strstr(p, "{\\");
        if (!open) {
            out += p;
            break;
        }
        out.append(p, static_cast<size_t>(open - p));
        // The search starts after both opening characters, so their backslash cannot also serve as
        // the start of "\}". In "{\}" the run is therefore still open.
        const char* close = std::strstr(open + 2, "\\}");
        if (!close)
            break;  // an unclosed tag runs to the end of the text
        p = close + 2;
    }
    return out;
}

// The style is an index into kStyles, and a value outside 0 to 7 falls back to entry 0. The
// trailing space in the line styles separates them from the colour: style 2 with pure red gives
// "1pt solid #FF0000".
std::string FormatCssBorder(COLORREF colour, int32_t style)
{
    static const char* const kStyles[8] = {"none",       ".5pt solid ",  "1pt solid ",   "1.5pt solid ",
                                           "2pt solid ", "2.5pt solid ", ".5pt dotted ", ".5pt double "};
    std::string out = kStyles[style >= 0 && style < 8 ? style : 0];
    out += '#';
    out += Hex(colour);
    return out;
}

// Cells of all pages go into one shared list of bands, so every row of the table uses the same
// columns. Positions are taken relative to originX, which WriteHtml must subtract again for each
// lookup.
bool CLVDocument::BuildColumnLayout(LVBandList& columns, bool selectionOnly, int32_t originX) const
{
    columns.Clear();
    for (const auto& page : m_pages) {
        for (int32_t i = 0; i < page->m_count; ++i) {
            const CCell& cell = page->m_cells[i];
            if (cell.IsEmpty() || (selectionOnly && !cell.IsSelected()))
                continue;
            columns.SplitAt(cell.GetLeft() - originX, cell.GetWidth());
        }
    }
    return true;
}

// The bands store pointers to the cells inside m_pages, not copies, so the pages must stay
// unchanged for as long as the rows are in use. Empty cells are left out, and unselected ones too
// when selectionOnly is set.
bool CLVDocument::BuildRowLayout(LVBandList& rows, bool selectionOnly, int32_t originY, bool uniform) const
{
    rows.Clear();
    auto qualifies = [selectionOnly](const CCell& cell) {
        return !cell.IsEmpty() && (!selectionOnly || cell.IsSelected());
    };
    if (!uniform) {
        for (const auto& page : m_pages) {
            for (int32_t i = 0; i < page->m_count; ++i) {
                const CCell& cell = page->m_cells[i];
                if (!qualifies(cell))
                    continue;
                // Exact mode: each cell's top and height split the bands, and the cell is then
                // filed under the band that SplitAt reports. A negative band means there is
                // nowhere to file it.
                const int32_t band = rows.SplitAt(cell.GetTop() - originY, cell.GetHeight());
                if (band >= 0)
                    rows.InsertSortedByX(band, &cell);
            }
        }
        return true;
    }
    // Uniform mode gives all rows one height, the greatest common divisor of the cells' tops and
    // heights. A cell at 0 with height 300 makes the step 300; another at 300 with height 450
    // lowers it to 150, and largestBottom becomes 750.
    int32_t step = 0, largestBottom = 0;
    for (const auto& page : m_pages) {
        for (int32_t i = 0; i < page->m_count; ++i) {
            const CCell& cell = page->m_cells[i];
            if (!qualifies(cell))
                continue;
            // 100 document units is fine enough: the step is not refined below it.
            if (step != 100)
                step = Gcd(cell.GetHeight(), Gcd(cell.GetTop() - originY, step));
            largestBottom = std::max(largestBottom, cell.GetTop() - originY + cell.GetHeight());
        }
    }
    // Step and extent are known only once all cells have been seen, so the bands are made here and
    // a second pass over the pages files each cell by its top edge.
    rows.MakeUniform(step, largestBottom);
    for (const auto& page : m_pages)
        for (int32_t i = 0; i < page->m_count; ++i)
            if (qualifies(page->m_cells[i]))
                rows.InsertSortedByX(rows.Find(page->m_cells[i].GetTop() - originY), &page->m_cells[i]);
    return true;
}

// Lays out the bands first, then produces the table row by row. The old content of out is dropped,
// and out is also empty whenever the result is false. uniformUsed may be null, and it is not set
// when the user cancels.
bool CLVDocument::WriteHtml(std::string& out, bool selectionOnly, std::FILE* file, bool* uniformUsed)
{
    out.clear();
    if (!selectionOnly) {
        out += "<html";
        out += kEol;
        out += "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">";
        out += "<head>";
        out += kEol;
        out += "<title>";
        out += kEol;
        AppendHtmlEscaped(out, m_documentName, false, false);
        out += kEol;
        out += "</title>";
        out += kEol;
        // The text is appended byte for byte with no conversion in this function, so a browser
        // will read it in the code page named here.
        out += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">";
        out += kEol;
        out += "</head>";
        out += kEol;
        out += "<body>";
        out += kEol;
    }
    int32_t originX = 0, originY = 0;
    int32_t cellCount = 0;
    if (selectionOnly) {
        // The origin becomes the smallest left and top among the selected cells, so the selection
        // starts at the table's corner. The flag is needed because the initial 0 would otherwise
        // win over positive positions. For a whole document the origin stays 0.
        bool first = true;
        for (int32_t i = 0; i < m_selCount; ++i) {
            const CCell* cell = GetCell(GetSelected(i));
            if (!cell)
                continue;
            originX = first ? cell->GetLeft() : std::min(originX, cell->GetLeft());
            originY = first ? cell->GetTop() : std::min(originY, cell->GetTop());
            first = false;
        }
        cellCount = m_selCount;
    } else {
        for (const auto& page : m_pages)
            cellCount += page->m_count;
    }
    bool uniform = false;
    // The question comes only above 10000 cells; exactly 10000 are exported without it. Yes
    // selects uniform rows, Cancel gives up before any layout work, and any other answer keeps the
    // exact rows.
    if (cellCount > 10000) {
        const int answer = View().AskLargeExport();
        if (answer == IDCANCEL) {
            out.clear();
            return false;
        }
        uniform = answer == IDYES;
    }
    if (uniformUsed)
        *uniformUsed = uniform;
    LVBandList columns, rows;
    if (!BuildColumnLayout(columns, selectionOnly, originX) || !BuildRowLayout(rows, selectionOnly, originY, uniform)) {
        out.clear();
        return false;
    }
    // The two lambdas turn document units into pixels at the current zoom, separately for widths
    // and heights.
    const int32_t U = UnitsPerInch();
    auto px = [&](int32_t v) { return MulDiv(v, m_zoomX, U); };
    auto py = [&](int32_t v) { return MulDiv(v, m_zoomY, U); };
    const int32_t columnCount = columns.GetCount();
    // The sum is taken over rounded band widths so that it agrees with the col elements below.
    // Three bands of 1.4 pixels count as 3, while rounding their total of 4.2 would give 4.
    int64_t totalWidth = 0;
    for (const LVBand& b : columns.bands)
        totalWidth += px(b.length);
    out += "<table border=0 cellpadding=0 cellspacing=0 width=";
    AppendInt(out, totalWidth);
    out += " cols=";
    AppendInt(out, columnCount);
    out += ">";
    out += kEol;
    for (const LVBand& b : columns.bands) {
        out += "<col width=";
        AppendInt(out, px(b.length));
        out += ">";
    }
    out += kEol;

    const int32_t screenDpiY = kBasePixelsPerInch;
    // Placeholders of cells spanning rows: (row, left, width), kept apart
    // from the document's cells.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> placeholders(static_cast<size_t>(rows.GetCount()));
    // Stays null unless a temporary file is needed. Once set, the file is closed on every way out
    // of the function, and a file from tmpfile is deleted when closed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> temp(nullptr, std::fclose);
    std::FILE* spill = file;
    std::string rowCells;
    for (int32_t r = 0; r < rows.GetCount(); ++r) {
        const LVBand& row = rows.bands[static_cast<size_t>(r)];
        out += "<tr height=";
        AppendInt(out, py(row.length));
        out += ">";
        out += kEol;
        // The row's cells and placeholders merged by left edge.
        struct Item {
            // Left edges stay in document coordinates here, and originX is subtracted at lookup. A
            // null cell marks a placeholder.
            int32_t left, width;
            const CCell* cell;
        };
        std::vector<Item> items;
        items.reserve(row.cells.size() + placeholders[static_cast<size_t>(r)].size());
        size_t c = 0;
        auto& holders = placeholders[static_cast<size_t>(r)];
        // Placeholders arrive in the order in which earlier rows met their cells, not by position,
        // and the merge below needs both of its inputs sorted by left edge. With placeholders at 0
        // and 200 and a cell at 100, the items come out as 0, 100, 200.
        std::sort(holders.begin(), holders.end());
        size_t h = 0;
        while (c < row.cells.size() || h < holders.size()) {
            if (h < holders.size() && (c == row.cells.size() || holders[h].first < row.cells[c]->GetLeft())) {
                items.push_back(Item{holders[h].first, holders[h].second, nullptr});
                ++h;
            } else {
                items.push_back(Item{row.cells[c]->GetLeft(), row.cells[c]->GetWidth(), row.cells[c]});
                ++c;
            }
        }
        // b is the first column not yet accounted for in this row. Any gap between it and the next
        // item is filled with one blank td: with b at 1 and an item starting in column 4, the
        // filler gets colspan 3.
        int32_t b = 0;
        for (const Item& item : items) {
            const int32_t c0 = columns.Find(item.left - originX);
            if (b < c0) {
                out += "<td colspan=";
                AppendInt(out, c0 - b);
                out += ">&nbsp</td>";
                out += kEol;
            }
            const int32_t c1 = columns.Find(item.left - originX + item.width);
            // The columns of a placeholder are already taken by the rowspan of a cell further up.
            // A td here would push the rest of the row to the right, so only b moves on.
            if (!item.cell) {
                b = c1;
                continue;
            }
            const CCell& cell = *item.cell;
            if (c0 < c1) {
                out += "<td colspan=";
                AppendInt(out, c1 - c0);
            } else if (c1 < columnCount) {
                out += "<td width=";
                AppendInt(out, px(columns.bands[static_cast<size_t>(c1)].length));
            } else {
                out += "<td ";
            }
            b = c1;
            const int32_t r0 = rows.Find(cell.GetTop() - originY);
            const int32_t r1 = rows.Find(cell.GetTop() - originY + cell.GetHeight());
            // A cell spanning rows leaves a placeholder in each later row it covers: starting in
            // row 2 with a span of 3, it marks rows 3 and 4. Only rows after r are added to, so
            // the holders of the current row are not disturbed.
            if (r1 - r0 > 1) {
                out += " rowspan=";
                AppendInt(out, r1 - r0);
                out += " ";
                for (int32_t k = r + 1; k < r + (r1 - r0) && k < rows.GetCount(); ++k)
                    placeholders[static_cast<size_t>(k)].push_back({cell.GetLeft(), cell.GetWidth()});
            }
            const CBTreeNode* value = cell.GetContent();
            const auto* formats =
                static_cast<const DataFormatList*>(GetDataFormat(static_cast<int32_t>(cell.m_flags & 0x7F)));
            std::string visible;
            {
                std::unique_ptr<char, HeapText> text(value ? FormatTypedValue(value, formats, nullptr, nullptr)
                                                           : nullptr);
                if (text && *text)
                    visible = text.get();
            }
            std::string numberFormat, attribute;
            // Besides the visible text, Excel gets the raw value through x:num or x:str, so a
            // formatted number remains a number there. Types without a case below get the visible
            // text alone.
            if (value && value->data) {
                switch (value->type & 0xF) {
                case CBTreeNode::kInt:
                    numberFormat = ";mso-number-format:'#0'";
                    attribute = "x:num=\"";
                    AppendInt(attribute, *static_cast<const int32_t*>(value->data));
                    attribute += '"';
                    break;
                case CBTreeNode::kText:
                case CBTreeNode::kTextNoCase: {
                    std::string raw = static_cast<const char*>(value->data);
                    // When the raw text carries markup, the stripped text replaces the formatted
                    // result as well, so the shown and the stored value agree.
                    if (raw.find("{\\") != std::string::npos) {
                        raw = StripCellMarkup(raw.c_str());
                        visible = raw;
                    }
                    attribute = "x:str=\"";
                    AppendHtmlEscaped(attribute, raw.c_str(), false, true);
                    attribute += '"';
                    break;
                }
                case CBTreeNode::kDouble: {
                    // The largest precision among the cell's formats decides the decimals,
                    // negative ones being ignored, and 2 is used if none is set. Precisions 1 and
                    // 3 give '#0.000'. The format is in single quotes because the style attribute
                    // around it uses double ones.
                    int32_t decimals = -1;
                    for (int32_t k = 0; formats && k < formats->GetCount(); ++k)
                        if (formats->GetAt(k)->precision >= 0)
                            decimals = std::max(decimals, formats->GetAt(k)->precision);
                    if (decimals < 0)
                        decimals = 2;
                    numberFormat = ";mso-number-format:'#0." + std::string(static_cast<size_t>(decimals), '0') + "'";
                    char number[64];
                    std::snprintf(number, sizeof number, "%.8f", *static_cast<const double*>(value->data));
                    attribute = std::string("x:num=\"") + number + "\"";
                    break;
                }
                case CBTreeNode::kDateTime: {
                    const auto* date = static_cast<const CDateTime*>(value->data);
                    numberFormat = ";mso-number-format:'dd.mm.yy'";
                    attribute = "x:num=\"";
                    // The date is packed as year, month and day, and Excel wants a day number. 1
                    // March 1900 is 59 days after 1 January, and adding 2 gives 61, Excel's number
                    // for it; the offset includes the 29 February 1900 that Excel counts though it
                    // never existed.
                    AppendInt(attribute, DateToJulian(date->date) - DateToJulian((1900u << 16) | (1u << 8) | 1u) + 2);
                    attribute += '"';
                    break;
                }
                default: break;
                }
            }
            // The blank is set apart from the escaping, which would turn its ampersand into &amp;
            // and show the entity as text.
            if (visible.empty())
                visible = "&nbsp";
            else {
                std::string escaped;
                AppendHtmlEscaped(escaped, visible.c_str(), true, false);
                visible = escaped;
            }
            out += " style=\"";
            static const int kSides[4] = {0, 1, 2, 3};
            static const char* const kNames[4] = {"border-left:", ";border-right:", ";border-top:", ";border-bottom:"};
            for (int side : kSides) {
                out += kNames[side];
                // Colour slots 0 to 3 belong to the borders, 4 to the background and 5 to the
                // text. Without a colour, borders and text turn black and the background takes the
                // view's window colour.
                const int32_t index = cell.GetColorIndex(side);
                out += FormatCssBorder(index == kNoColor ? RGB(0, 0, 0) : m_colors[index].color,
                                       cell.GetBorderStyle(side));
            }
            static const char* const kHorizontal[4] = {"left", "center", "right", "general"};
            static const char* const kVertical[4] = {"top", "middle", "bottom", "general"};
            out += ";text-align:";
            // The alignments sit in the top two bits of the colour words, horizontal in m_colorsB
            // and vertical in m_colorsA. The mask keeps the index within the four names.
            out += kHorizontal[(cell.m_colorsB >> 30) & 3];
            out += ";vertical-align:";
            out += kVertical[(cell.m_colorsA >> 30) & 3];
            const int32_t textIndex = cell.GetColorIndex(5), backIndex = cell.GetColorIndex(4);
            out += ";color:#";
            out += Hex(textIndex == kNoColor ? RGB(0, 0, 0) : m_colors[textIndex].color);
            out += ";background:#";
            out += Hex(backIndex == kNoColor ? View().WindowBackground() : m_colors[backIndex].color);
            int32_t fontIndex = cell.GetFontIndex();
            // An index past the end uses the last font. With no fonts at all this yields -1, and
            // the cell gets no font properties.
            if (fontIndex >= m_fontCount)
                fontIndex = m_fontCount - 1;
            const CGFontInfo* font = fontIndex >= 0 ? m_fonts[fontIndex].font : nullptr;
            if (font) {
                out += ";font-family:'";
                out += font->m_logFont.lfFaceName;
                out += "';font-size:";
                AppendInt(out, static_cast<int32_t>(font->m_points * 120.0 / screenDpiY + 0.5));
                out += "pt;font-weight:";
                out += font->m_logFont.lfWeight >= 700 ? "700" : "400";
                out += ";font-style:";
                out += font->m_logFont.lfItalic ? "italic" : "normal";
                out += ";text-decoration:";
                out += font->m_logFont.lfUnderline ? "underline" : "none";
            }
            out += numberFormat;
            out += "\" ";
            out += attribute;
            out += ">";
            out += visible;
            out += "</td>";
            out += kEol;
        }
        if (b < columnCount) {
            out += "<td colspan=";
            AppendInt(out, columnCount - b);
            out += ">&nbsp</td>";
        }
        out += kEol;
        out += "</tr>";
        out += kEol;
        // Checked only after a complete row, so out can grow beyond the limit by one row. The
        // caller's file is used if there is one; otherwise a temporary file is opened at the first
        // spill.
        if (out.size() >= 1000000) {
            if (!spill) {
                temp.reset(std::tmpfile());
                spill = temp.get();
                if (!spill) {
                    out.clear();
                    return false;
                }
            }
            std::fwrite(out.data(), 1, out.size(), spill);
            std::fwrite(kEol, 1, 2, spill);
            out.clear();
        }
    }
    out += "</table>";
    out += kEol;
    if (!selectionOnly)
        out += "</body></html>";
    if (!selectionOnly)
        out += kEol;
    // Without a file the text is whole: nothing spilled, or the spilled part
    // is read back from the temporary file. A page's caller writes the
    // remainder after what spilled into its own file.
    if (!spill || (!selectionOnly && spill == file)) {
        if (selectionOnly) {
            out += "</body></html>";
            out += kEol;
        }
        return true;
    }
    // The remainder joins the spilled part first, so that the file holds the whole text in order
    // before its size is taken and it is read back.
    std::fwrite(out.data(), 1, out.size(), spill);
    std::fflush(spill);
    std::fseek(spill, 0, SEEK_END);
    const long size = std::ftell(spill);
    out.clear();
    if (size < 0)
        return false;
    out.resize(static_cast<size_t>(size));
    // Besides going back to the start, this repositioning is what C requires on an update stream
    // between writing and reading.
    std::rewind(spill);
    if (std::fread(out.data(), 1, out.size(), spill) != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

// WriteHtml may already have put most of the text into f, so what it leaves in text has to be
// written after it, at the current position. A null path or a failed open returns false.
bool CLVDocument::WriteHtmlFile(const char* path)
{
    std::FILE* f = path ? std::fopen(PathToNative(path).c_str(), "w+b") : nullptr;
    if (!f)
        return false;
    std::string text;
    WriteHtml(text, false, f);
    text += "\r\n";
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also reports errors from flushing buffered data.
    return std::fclose(f) == 0 && ok;
}
