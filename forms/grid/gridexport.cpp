// The grid's data going out: tab-separated text, the HTML table with the
// spreadsheet attributes, and the two clipboard flavours built from them.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/formats/clipboardhtml.h"
#include "core/formats/dataformat.h"
#include "core/text/datetime.h"
#include "core/value/evalvalue.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridcellset.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridprogram.h"
#include "platform/kernel/codepage.h"
#include "platform/window/clipboardbytes.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "ui/controls/cells/cell.h"

namespace {

// Text made safe for HTML content and attribute values.
void AppendEscaped(std::string* out, const char* text)
{
    // A null text counts as empty. Each byte is looked at once, so an ampersand written as part of
    // an entity is not escaped again, and bytes above 127 pass through unchanged.
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '&': *out += "&amp;"; break;
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '"': *out += "&quot;"; break;
        default: *out += *p;
        }
    }
}

// Writes six hex digits in red, green, blue order, as HTML wants them. COLORREF keeps red in its
// lowest byte, so its value cannot be printed as one hex number. RGB(255, 128, 0) gives FF8000.
void AppendHexColour(std::string* out, COLORREF colour)
{
    static const char kDigits[] = "0123456789ABCDEF";
    char hex[6];
    const unsigned parts[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    for (int i = 0; i < 3; ++i) {
        hex[2 * i] = kDigits[(parts[i] >> 4) & 15];
        hex[2 * i + 1] = kDigits[parts[i] & 15];
    }
    // The array has no terminating zero, so the length is given.
    out->append(hex, sizeof hex);
}

// A number in decimals, as "%d" / "%ld" writes it.
void AppendHtmlNumber(std::string* out, long n)
{
    // The longest 64-bit number takes 20 characters with its sign, so the conversion cannot run
    // out of room and its error code is not looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out->append(digits, static_cast<size_t>(end - digits));
}

// A double with eight decimals, as "%.8f" writes it.
void AppendHtmlDouble(std::string* out, double x)
{
    // The largest double has 309 digits before the point. With a sign, the point and eight
    // decimals that makes 319 characters, so 400 is enough.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed, 8);
    if (result.ec == std::errc()) {
        out->append(digits, static_cast<size_t>(result.ptr - digits));
        return;
    }
    // Reached when to_chars reports an error. Unlike to_chars, snprintf takes its decimal
    // separator from the C locale.
    std::snprintf(digits, sizeof digits, "%.8f", x);
    *out += digits;
}

// The largest number of decimals among a cell's data formats, 2 when none.
int32_t LargestDecimals(const DataFormatList* formats)
{
    // Starting at -1 keeps "no format" apart from "a format with no decimals". Precisions 0 and 3
    // give 3, a single precision of 0 gives 0, and a null or empty list gives 2.
    int32_t decimals = -1;
    for (int i = 0; formats && i < formats->GetCount(); ++i)
        if (const DataFormatItem* item = formats->GetAt(i))
            decimals = std::max(decimals, item->precision);
    return decimals < 0 ? 2 : decimals;
}

// Moves built text to an unnamed temporary file in $TMPDIR (created with
// mkstemp and unlinked at once, so nothing can race for its name) and
// reads it back whole.
class SpillFile {
public:
    // The file has no name left by now, so closing the descriptor also frees its disk space.
    ~SpillFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Open()
    {
        // An empty TMPDIR is treated like a missing one, and /tmp is used.
        const char* dir = std::getenv("TMPDIR");
        std::string path = std::string(dir && *dir ? dir : "/tmp") + "/gridhtml-XXXXXX";
        // mkstemp writes the chosen name over the X characters, so it needs the string's own
        // writable buffer. The unlink below then uses that changed name.
        m_fd = mkstemp(path.data());
        if (m_fd < 0)
            return false;
        unlink(path.c_str());
        return true;
    }
    bool IsOpen() const { return m_fd >= 0; }
    bool Write(const char* text, size_t size)
    {
        // write may take fewer bytes than asked, so the loop goes on with the rest. A result of
        // zero counts as failure too, otherwise the loop might never end. Text of size zero
        // succeeds at once.
        while (size > 0) {
            const ssize_t n = write(m_fd, text, size);
            if (n <= 0)
                return false;
            text += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    // The whole file into out, in place of what it held.
    bool ReadAll(CString* out)
    {
        struct stat info {};
        // The writes left the file position at the end, so it goes back to the start first. The
        // size must stay below INT32_MAX because the string's length is an int.
        if (lseek(m_fd, 0, SEEK_SET) != 0 || fstat(m_fd, &info) != 0 || info.st_size < 0 || info.st_size >= INT32_MAX)
            return false;
        const size_t size = static_cast<size_t>(info.st_size);
        char* buffer = out->GetBuffer(static_cast<int>(size));
        if (!buffer)
            return false;
        size_t got = 0;
        while (got < size) {
            const ssize_t n = read(m_fd, buffer + got, size - got);
            if (n <= 0) {
                // The buffer is given back with length zero, so a failed read does not leave half
                // a file in the string.
                out->ReleaseBuffer(0);
                return false;
            }
            got += static_cast<size_t>(n);
        }
        out->ReleaseBuffer(static_cast<int>(size));
        return true;
    }

private:
    int m_fd = -1;
};

// Length in characters above which BuildHtmlTable moves its text to the file. It is compared after
// a record has been added, so the text may pass it by one record's rows. The value is shared by
// all grids.
size_t g_spillThreshold = 9999999;

// Both tables are indexed straight from a style's alignment fields with no range check, so the
// field values must stay within 0 to 3 and in this order.
const char* const kHorizontal[4] = {"left", "center", "right", "general"};
const char* const kVertical[4] = {"top", "middle", "bottom", "general"};

}  // namespace

void SetGridHtmlSpillThreshold(size_t characters)
{
    // With 0 the text goes to the file after every record written.
    g_spillThreshold = characters;
}

// Builds the text by moving the grid's cursor over the records to copy. With no selection it takes
// the current cell alone; otherwise the selected rows, or all records, cross the selected columns,
// or all columns. Every cell ends with a tab, the last one included, and every record with a line
// break. On false, out is left untouched.
bool CGridCtrl::BuildClipboardText(CString* out)
{
    std::string text;
    if (!m_cursor)
        return false;
    // The loop below moves the cursor, so its position is kept and restored at the end.
    const int32_t remembered = m_cursor->GetPosition();
    const int32_t records = m_cursor->GetRecordCount();
    {
        GridExpressionScope scope(this, true);
        if (m_selectedRows.GetCount() == 0 && m_selectedColumns.GetCount() == 0) {
            GridColumn* column = FindColumn(m_currentCell.columnId);
            // A header cell has no record behind it, and a position at or past the record count
            // has no data. An empty table fails here as well, since 0 >= 0.
            if (!m_currentCell.IsValid() || m_currentCell.header || !column || remembered >= records)
                return false;
            const CString row = column->BuildRowText(m_evaluator, m_currentCell.subrow);
            // The row text starts with a space before the subrow's text.
            text = row.GetLength() > 0 ? row.GetText() + 1 : "";
        } else {
            std::vector<GridColumn*> columns;
            if (m_selectedColumns.GetCount() > 0) {
                // A selected id that no longer has a column is skipped.
                for (int32_t i = 0; i < m_selectedColumns.GetCount(); ++i)
                    if (GridColumn* c = FindColumn(m_selectedColumns.GetAt(i)))
                        columns.push_back(c);
            } else {
                // Every column is taken here, hidden ones included, while BuildHtmlTable leaves
                // hidden columns out of a selection.
                for (auto& c : m_columns)
                    columns.push_back(c.get());
            }
            // When columns alone are selected, lines is false and i itself is the record position,
            // so all records are copied.
            const bool lines = m_selectedRows.GetCount() > 0;
            const int32_t count = lines ? m_selectedRows.GetCount() : records;
            for (int32_t i = 0; i < count; ++i) {
                const int32_t position = lines ? m_selectedRows.GetAt(i) : i;
                // Go returns the position it reached. When that differs from the one asked for,
                // the record is skipped, so another record's data is not copied in its place.
                if (position < 0 || position >= records || m_cursor->Go(position, true) != position)
                    continue;
                for (GridColumn* column : columns) {
                    text += column->BuildRowText(m_evaluator, -1).GetText();
                    text += '\t';
                }
                text += "\r\n";
            }
        }
    }
    // A cursor that stood past the end goes to the last record: remembered 10 with 10 records
    // gives position 9.
    if (records > 0)
        m_cursor->Go(std::min(remembered, records - 1), true);
    *out = text.c_str();
    return true;
}

// Appends one record as table lines, one line per subrow. It reads the cells of displayed row 0,
// so the caller must have filled that row for the record first. The caller gives subrows as the
// largest subrow count among the columns.
void CGridCtrl::BuildHtmlRecordRows(CString* out, const std::vector<GridColumn*>& columns, int32_t subrows)
{
    // One buffer for every record's rows: it keeps its capacity.
    std::string& html = m_htmlRowsBuffer;
    html.clear();
    const int32_t n = static_cast<int32_t>(columns.size());
    // Counts cells through all lines, skipped ones included. With three columns, the first two
    // cells of the first line get a width, and the third and all cells of later lines get none.
    int32_t k = 0;
    CEvalValue value;
    for (int32_t j = 0; j < subrows; ++j) {
        html += "<tr height=";
        AppendHtmlNumber(&html, m_rowHeight);
        html += ">\r\n";
        for (GridColumn* column : columns) {
            ++k;
            const int32_t own = column->GetSubrowCount();
            // A column with fewer subrows writes nothing on the lower lines, because its last cell
            // already spans them.
            if (j >= own)
                continue;
            GridRowCells* cells = column->GetRowCells(0);
            CGridCell* cell = cells ? cells->GetCell(j) : nullptr;
            if (k < n) {
                html += "<td colspan=1 width=";
                AppendHtmlNumber(&html, column->m_visible ? column->m_width : 0);
            } else {
                html += "<td colspan=1 ";
            }
            // The column's last own cell is stretched to the bottom of the record. With 3 subrows,
            // a column with 1 gets rowspan 3 on its first line, and a column with 2 gets rowspan 2
            // on its second.
            if (own < subrows && j == own - 1) {
                html += " rowspan=";
                AppendHtmlNumber(&html, subrows - own + 1);
                html += " ";
            }
            // The value object is reused for all cells, so the previous cell's content is dropped
            // first.
            value.Clear();
            const bool hasValue = cell && cell->GetValue(&value);
            // Holds a default style for a missing cell. It must outlive the reference taken below.
            std::unique_ptr<CellStyle> fallback;
            if (!cell)
                fallback = std::make_unique<CellStyle>();
            const CellStyle& style = cell ? cell->m_style : *fallback;
            html += " style=\"border-left:0.5pt solid;border-right:0.5pt solid;border-top:0.5pt solid"
                    ";border-bottom:0.5pt solid;text-align:";
            html += kHorizontal[AlignmentHorizontalField(style.alignment)];
            html += ";vertical-align:";
            html += kVertical[AlignmentVerticalField(style.alignment)];
            html += ";color:#";
            // A negative colour in the style means the cell has none of its own, and the grid's
            // row colour is used.
            AppendHexColour(&html, style.foreColor >= 0 ? static_cast<COLORREF>(style.foreColor) : m_rowForeColor);
            html += ";background:#";
            AppendHexColour(&html, style.backColor >= 0 ? static_cast<COLORREF>(style.backColor) : m_rowBackColor);
            html += ";font-family:'";
            AppendEscaped(&html, style.font.lfFaceName);
            // The style's height is at 120 dots per inch.
            html += "';font-size:";
            // The sign of the height is dropped. A height of 20 gives 20 * 72 / 120 = 12 points.
            AppendHtmlNumber(&html, std::lround(std::abs(static_cast<double>(style.font.lfHeight)) * 72.0 / 120.0));
            html += "pt";
            html += style.font.lfWeight > 699 ? ";font-weight:700" : ";font-weight:400";
            html += style.font.lfItalic ? ";font-style:italic" : ";font-style:normal";
            if (style.font.lfUnderline)
                html += ";text-decoration:underline";
            if (style.font.lfStrikeOut)
                html += ";text-decoration:line-through";
            // Each branch also closes the quote of the style attribute. The raw value goes into
            // x:num or x:str, so a spreadsheet reads the value itself and not the formatted text
            // shown in the cell.
            if (hasValue && value.IsInteger()) {
                html += ";mso-number-format:'#0'\" x:num=\"";
                AppendHtmlNumber(&html, value.GetInt());
                html += "\"";
            } else if (hasValue && value.IsFloat()) {
                html += ";mso-number-format:'#0.";
                // Three decimals give the format '#0.000'.
                html.append(static_cast<size_t>(LargestDecimals(style.formats)), '0');
                html += "'\" x:num=\"";
                AppendHtmlDouble(&html, value.GetDouble());
                html += "\"";
            } else if (hasValue && value.IsDate()) {
                html += ";mso-number-format:'dd.mm.yy'\" x:num=\"";
                // A spreadsheet's day number: 1 March 1900 is 59 days after 1 January, and 59 + 2
                // = 61. The 2 is made of one for counting from 1 and one for 29 February 1900, a
                // day that spreadsheets count though it did not exist, so the numbers agree from 1
                // March 1900 on.
                AppendHtmlNumber(&html,
                                 DateToJulian(value.GetDate().date) - DateToJulian((1900u << 16) | (1u << 8) | 1u) + 2);
                html += "\"";
            } else if (hasValue && value.IsString()) {
                html += "\" x:str=\"";
                AppendEscaped(&html, value.GetText());
                html += "\"";
            } else {
                html += "\" ";
            }
            html += ">";
            const CString shown = cell ? cell->GetText() : CString();
            // Binary values and empty texts are shown as a blank, like a cell without a value.
            if (!hasValue || value.IsBinary() || shown.GetLength() == 0) {
                html += "&nbsp";
            } else {
                // The shown text without its quotes, escaped.
                for (const char* p = shown.GetText(); *p; ++p) {
                    switch (*p) {
                    case '"': break;
                    case '&': html += "&amp;"; break;
                    case '<': html += "&lt;"; break;
                    case '>': html += "&gt;"; break;
                    default: html += *p;
                    }
                }
            }
            html += "</td>\r\n";
        }
        html += "</tr>\r\n";
    }
    out->Append(html.data(), static_cast<int>(html.size()));
}

// Renders records one at a time through displayed row 0, which serves as a work area, and puts the
// grid's display state back afterwards. The result is an empty string when the temporary file
// fails, so a caller never gets a cut table. fragmentOnly leaves out the head and body around the
// table.
CString CGridCtrl::BuildHtmlTable(bool fragmentOnly, bool selectionOnly)
{
    CString out;
    if (!fragmentOnly)
        out +=
            "<html\r\nxmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head>\r\n<title>\r\nnoname\r\n</title>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n</head>\r\n<body>\r\n";
    // The work below changes the displayed row count, so both values are kept for the end.
    const int32_t savedTop = m_topRow, savedRows = GetDisplayedRowCount();
    const int32_t remembered = m_cursor ? m_cursor->GetPosition() : 0;
    const int32_t records = m_cursor ? m_cursor->GetRecordCount() : 0;
    std::vector<GridColumn*> columns;
    // In this mode the column of the current cell is taken whether it is visible or not.
    if (m_exportCurrentCellOnly) {
        if (GridColumn* c = FindColumn(m_currentCell.columnId))
            columns.push_back(c);
    } else {
        for (auto& c : m_columns)
            if (c->m_visible &&
                (!selectionOnly || m_selectedColumns.GetCount() == 0 || m_selectedColumns.Contains(c->m_id)))
                columns.push_back(c.get());
    }
    // Starting at 1 gives each record at least one table line, even when no column reports a
    // subrow.
    int32_t width = 0, subrows = 1;
    for (GridColumn* c : columns) {
        width += c->m_width;
        subrows = std::max(subrows, c->GetSubrowCount());
    }
    // The fixed text takes 56 characters and two numbers at most 11 each, so the line fits.
    char line[96];
    std::snprintf(line, sizeof line, "<table border=0 cellpadding=0 cellspacing=0 width=%d cols=%d>\r\n", width,
                  static_cast<int32_t>(columns.size()));
    out += line;
    for (GridColumn* c : columns) {
        std::snprintf(line, sizeof line, "<col width=%d>\r\n", c->m_width);
        out += line;
    }
    // One displayed row is enough, as each record overwrites the one before.
    SetDisplayedRowCount(1);
    SpillFile spill;
    bool failed = false;
    {
        GridExpressionScope scope(this, true);
        std::vector<int32_t> positions;
        if (m_exportCurrentCellOnly)
            positions.push_back(remembered);
        else if (selectionOnly && m_selectedRows.GetCount() > 0)
            for (int32_t i = 0; i < m_selectedRows.GetCount(); ++i)
                positions.push_back(m_selectedRows.GetAt(i));
        else
            for (int32_t i = 0; i < records; ++i)
                positions.push_back(i);
        for (int32_t position : positions) {
            // Without a cursor the record count is 0, so every position stops at the range test
            // and the null cursor is not used.
            if (position < 0 || position >= records || m_cursor->Go(position, true) != position)
                continue;
            GridDisplayedRow& row = m_rows[0];
            // The row is reset so that nothing of the previous record stays in it.
            row = GridDisplayedRow();
            row.valid = true;
            row.position = position;
            // Marks are looked up by the cursor's physical row, not by the position, so this needs
            // the cursor already on the record.
            row.marked = m_marking && m_markedRecords.Contains(m_cursor->GetPhysicalRow());
            for (GridColumn* c : columns)
                c->FillRowCells(0, m_evaluator, false, nullptr, 0, 0);
            BuildHtmlRecordRows(&out, columns, subrows);
            // The text built so far, the table's opening included, goes to the file and the string
            // starts empty again. The file is opened at the first spill and later pieces follow in
            // order.
            if (static_cast<size_t>(out.GetLength()) > g_spillThreshold) {
                if (!spill.IsOpen() && !spill.Open()) {
                    failed = true;
                    break;
                }
                if (!spill.Write(out.GetText(), static_cast<size_t>(out.GetLength()))) {
                    failed = true;
                    break;
                }
                out = "";
            }
        }
        if (records > 0)
            m_cursor->Go(std::min(remembered, records - 1), true);
    }
    out += "</table>\r\n";
    // Once a file is in use, the remaining text with the closing tag must be written before the
    // whole is read back, as ReadAll replaces what the string held.
    if (spill.IsOpen() && !failed)
        failed = !spill.Write(out.GetText(), static_cast<size_t>(out.GetLength())) || !spill.ReadAll(&out);
    if (failed)
        out = "";
    else if (!fragmentOnly)
        out += "</body></html>\r\n";
    SetDisplayedRowCount(savedRows);
    m_topRow = savedTop;
    // Row 0 now holds cells of an exported record, so the displayed rows have to be filled again
    // before they are shown.
    m_refillPending = true;
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return out;
}

// The plain text decides the result: without it nothing is built and false is returned. A table
// that came back empty does not make the call fail.
bool CGridCtrl::BuildClipboardFlavours(std::string* text, std::string* html)
{
    CString plain;
    if (!BuildClipboardText(&plain))
        return false;
    *text = Cp1251ToUtf8(plain.GetText());
    // With nothing selected the HTML holds the same single cell.
    m_exportCurrentCellOnly = m_selectedRows.GetCount() == 0 && m_selectedColumns.GetCount() == 0;
    const CString table = BuildHtmlTable(true, true);
    // The flag must be off again, or the next export of the grid would be limited to the current
    // record and column.
    m_exportCurrentCellOnly = false;
    *html = MakeClipboardHtmlDocument(std::string_view(table.GetText(), static_cast<size_t>(table.GetLength())),
                                      "bv_forms 2");
    return true;
}

// Both flavours are built before the clipboard is opened. So a grid with nothing to copy leaves
// the old contents alone, and the clipboard is not held during the slow part.
bool CGridCtrl::CopyToClipboard()
{
    std::string text, html;
    if (!BuildClipboardFlavours(&text, &html))
        return false;
    if (!OpenClipboard(GetSafeHwnd()))
        return false;  // another program holds the clipboard
    // Emptying also makes this window the clipboard's owner, and it must come before any data is
    // set.
    EmptyClipboard();
    const std::u16string wide = Utf8ToUtf16(text);
    // The size is in bytes and counts the terminating zero: two characters give (2 + 1) * 2 = 6.
    // The result of the whole call depends on this flavour alone.
    bool ok = SetClipboardBytes(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(char16_t), 0);
    // A missing HTML flavour leaves the text alone on the clipboard.
    if (const UINT format = RegisterClipboardFormatA("HTML Format"))
        SetClipboardBytes(format, html.c_str(), html.size() + 1, 0);
    CloseClipboard();
    return ok;
}

// Tells whether there is something to copy without building it. CopyToClipboard can still return
// false, for instance when the clipboard is busy.
bool CGridCtrl::CanCopy() const
{
    if (m_selectedRows.GetCount() > 0 || m_selectedColumns.GetCount() > 0)
        return true;
    GridCellAddress current = m_currentCell;
    // The row is taken from m_currentRow, so the check is made on a copy and m_currentCell stays
    // unchanged.
    current.row = m_currentRow;
    return IsCellAddressValid(current) && !current.header;
}
