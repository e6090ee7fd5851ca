// The grid document's clipboard forms: the private cell block, plain text,
// "HTML Format" and the style block of one cell; and pasting a cell block,
// which is checked record by record against its size because any program
// may put one there.
#include <cstring>
#include <memory>

#include "core/formats/clipboardhtml.h"
#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "core/text/conversions.h"
#include "platform/kernel/codepage.h"
#include "ui/listview/document.h"

namespace {

// Lets a unique_ptr hand the text from FormatTypedValue back through MemRealloc with size 0, the
// counterpart of how that text is held here, instead of delete.
struct HeapText {
    void operator()(char* text) const { MemRealloc(text, 0, false); }
};

// The value as text, without a data format; empty without a value.
std::string ValueText(const CBTreeNode* value)
{
    if (!value)
        return std::string();
    std::unique_ptr<char, HeapText> text(FormatTypedValue(value, nullptr, nullptr, nullptr));
    return text ? std::string(text.get()) : std::string();
}

// Lowest byte first, as BlockReader::Read32 expects: 0x12345678 is written as 78 56 34 12.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A null text still writes its terminator, so the reader finds an empty text and stays in step.
void PutText(std::string& out, const char* text)
{
    out += text ? text : "";
    out += '\0';
}

// A LOGFONTA of 60 bytes followed by the point size and the scale, four bytes each.
constexpr int32_t kFontRecord = 68;
constexpr int32_t kLogFontSize = 60;

// Reads the block front to back; every read is checked against its end.
class BlockReader {
public:
    // The data is not copied and must outlive the reader. A read that fails neither moves the
    // position nor touches its output.
    BlockReader(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}
    bool Read32(uint32_t* v)
    {
        // Compares the bytes left instead of forming a pointer beyond the end.
        if (m_end - m_p < 4)
            return false;
        *v = static_cast<uint32_t>(m_p[0]) | (static_cast<uint32_t>(m_p[1]) << 8) |
             (static_cast<uint32_t>(m_p[2]) << 16) | (static_cast<uint32_t>(m_p[3]) << 24);
        m_p += 4;
        return true;
    }
    bool Read8(uint8_t* v)
    {
        if (m_p >= m_end)
            return false;
        *v = *m_p++;
        return true;
    }
    // A zero-terminated text that ends inside the block.
    bool ReadText(std::string* text)
    {
        const void* zero = std::memchr(m_p, 0, static_cast<size_t>(m_end - m_p));
        if (!zero)
            return false;
        text->assign(reinterpret_cast<const char*>(m_p), static_cast<const uint8_t*>(zero) - m_p);
        m_p = static_cast<const uint8_t*>(zero) + 1;
        return true;
    }
    // Answers a pointer into the block itself, with no promise of alignment, so callers copy
    // values out with memcpy.
    const uint8_t* Take(size_t n)
    {
        if (static_cast<size_t>(m_end - m_p) < n)
            return nullptr;
        const uint8_t* at = m_p;
        m_p += n;
        return at;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
};

}  // namespace

// Writes three counts, the font table, the colour table and then one record for each selected
// cell. Cells refer to fonts and colours by index, so both tables keep a slot for unused entries
// too. PasteCellBlock reads the same order, and the two must change together.
std::string CLVDocument::BuildCellClipBlock(size_t* blockSize) const
{
    std::string out;
    const int32_t F = std::min(m_fontCount, kMaxFonts), C = std::min(m_colorCount, kMaxColors);
    Put32(out, static_cast<uint32_t>(F));
    Put32(out, static_cast<uint32_t>(C));
    Put32(out, static_cast<uint32_t>(m_selCount));
    for (int32_t i = 0; i < F; ++i) {
        const CGFontInfo* font = m_fonts[i].font;
        if (!font) {
            // A missing font keeps its 68 zero bytes; otherwise the later indexes would point at
            // the wrong record.
            out.append(kFontRecord, '\0');
            continue;
        }
        out.append(reinterpret_cast<const char*>(&font->m_logFont), kLogFontSize);
        Put32(out, static_cast<uint32_t>(font->m_points));
        Put32(out, static_cast<uint32_t>(font->m_scale));
    }
    // An unused entry is written as all ones to hold its place; entry 0 is written as it is,
    // whatever its count.
    for (int32_t i = 0; i < C; ++i)
        Put32(out, m_colors[i].count > 0 || i == 0 ? m_colors[i].color : 0xFFFFFFFFu);
    // Counted apart from the string, and always the larger of the two: one cell with the text
    // "ab", without fonts or colours, counts 16 + 28 + 2 + 7 = 53, while the string has 48 bytes.
    // Callers that copy the string must use its own length, not *blockSize.
    size_t size = 68u * F + 4u * C + 16 + 28u * m_selCount;
    for (int32_t s = 0; s < m_selCount; ++s) {
        const CCell* cell = GetCell(GetSelected(s));
        if (!cell) {
            // A stale entry still takes a record: an empty cell.
            out += '\0';
            out += '\0';
            // Zeroes for the seven words of a normal record, followed by a link count of 0.
            out.append(28, '\0');
            Put32(out, 0);
            size += 3 + 4;
            continue;
        }
        const CBTreeNode* value = cell->GetContent();
        const std::string text = ValueText(value);
        out += static_cast<char>(value ? (value->type & 0xF) : 0);
        PutText(out, text.c_str());
        Put32(out, cell->m_format & ~1u);
        Put32(out, cell->m_colorsA);
        Put32(out, cell->m_colorsB);
        Put32(out, cell->m_flags);
        Put32(out, static_cast<uint32_t>(cell->GetLeft()));
        Put32(out, static_cast<uint32_t>(cell->GetTop()));
        // Width in the high half, height in the low: 100 by 20 is 0x00640014. Both have to fit in
        // 16 bits.
        Put32(out, (static_cast<uint32_t>(cell->GetWidth()) << 16) | static_cast<uint32_t>(cell->GetHeight()));
        size += text.size() + 3 + 4;
        const CCellExtList* list = cell->GetExtList();
        const int32_t items = list ? list->GetCount() : 0;
        Put32(out, static_cast<uint32_t>(items));
        for (int32_t k = 0; k < items; ++k) {
            const CCellExtItem* item = list->GetAt(k);
            // A missing item is written as an empty one of eight bytes, because the count already
            // written includes it.
            if (!item) {
                out.append(3, '\0');
                Put32(out, 0);
                out += '\0';
                size += 8;
                continue;
            }
            // Texts 3, 2 and 1 come first, then the kind, then text 0; the paste reads them in
            // this order.
            PutText(out, item->text[3]);
            PutText(out, item->text[2]);
            PutText(out, item->text[1]);
            Put32(out, static_cast<uint32_t>(item->kind));
            PutText(out, item->text[0]);
            for (const CString& t : item->text)
                size += static_cast<size_t>(t.GetLength());
            size += 8;
        }
    }
    if (blockSize)
        *blockSize = std::max(size, out.size());
    return out;
}

std::string CLVDocument::BuildClipboardText() const
{
    LVBandList rows;
    if (!BuildRowLayout(rows, true, 0, true))
        return std::string();
    std::string out;
    for (const LVBand& band : rows.bands) {
        // The layout's bands follow the document from its top, in steps
        // finer than a row: only those that hold selected cells are rows
        // of the text.
        if (band.cells.empty())
            continue;
        bool first = true;
        for (const CCell* cell : band.cells) {
            // An empty cell adds no tab either: a row of "A", an empty cell and "C" becomes "A",
            // one tab, "C".
            if (cell->IsEmpty())
                continue;
            if (!first)
                out += '\t';
            first = false;
            std::string text = ValueText(cell->GetContent());
            // A line break inside a value would start a new row for the receiver. Each character
            // is replaced singly, so "\r\n" turns into two spaces.
            for (char& ch : text)
                if (ch == '\r' || ch == '\n')
                    ch = ' ';
            out += text;
        }
        out += "\r\n";
    }
    return out;
}

std::string MakeClipboardHtml(const std::string& fragment)
{
    return MakeClipboardHtmlDocument(fragment, "Blankovar 2");
}

// Answers the number of cells pasted, or -1 when the counts or tables do not fit, in which case
// the document is unchanged. Cells from records before a broken one stay. `dx` and `dy` shift each
// cell from its stored position.
int32_t CLVDocument::PasteCellBlock(const uint8_t* data, size_t size, int32_t dx, int32_t dy)
{
    BlockReader in(data, size);
    uint32_t F = 0, C = 0, N = 0;
    if (!in.Read32(&F) || !in.Read32(&C) || !in.Read32(&N) || F > kMaxFonts || C > kMaxColors)
        return -1;
    // F and C were limited above, so these products stay small; N has no limit and is handled by
    // the loop.
    const uint8_t* fonts = in.Take(static_cast<size_t>(F) * kFontRecord);
    const uint8_t* colours = in.Take(static_cast<size_t>(C) * 4);
    if ((F && !fonts) || (C && !colours))
        return -1;
    int32_t pasted = 0;
    // A record is read whole before AddCell, so a broken one leaves no half-made cell behind. A
    // count N that is too high merely runs into the end of the block, where the first failed read
    // stops the loop.
    for (uint32_t n = 0; n < N; ++n) {
        uint8_t type = 0;
        std::string text;
        uint32_t words[7];
        uint32_t items = 0;
        if (!in.Read8(&type) || !in.ReadText(&text))
            break;
        bool ok = true;
        for (uint32_t& w : words)
            ok = ok && in.Read32(&w);
        if (!ok || !in.Read32(&items))
            break;
        struct Link {
            std::string t[4];
            uint32_t kind = 0;
        };
        std::vector<Link> links;
        // A link takes at least eight bytes (four terminators and the kind), so the block's size
        // bounds the list whatever `items` says.
        for (uint32_t k = 0; ok && k < items; ++k) {
            Link link;
            ok = in.ReadText(&link.t[3]) && in.ReadText(&link.t[2]) && in.ReadText(&link.t[1]) &&
                 in.Read32(&link.kind) && in.ReadText(&link.t[0]);
            if (ok)
                links.push_back(std::move(link));
        }
        if (!ok)
            break;  // a record that runs past the block ends the paste
        const int32_t left = static_cast<int32_t>(words[4]), top = static_cast<int32_t>(words[5]);
        // Unpacked from unsigned halves, so both lie between 0 and 65535 and are never negative.
        const int32_t width = static_cast<int32_t>(words[6] >> 16), height = static_cast<int32_t>(words[6] & 0xFFFF);
        const CellId id = AddCell(RECT{left + dx, top + dy, left + dx + width, top + dy + height});
        CCell* cell = GetCell(id);
        if (!cell)
            break;
        // The words as stored, less the selection bit and the link-list flag
        // (the links are added below and set it themselves).
        cell->m_format = words[0] & ~1u;
        cell->m_colorsA = words[1];
        cell->m_colorsB = words[2];
        cell->m_flags = words[3] & ~CCell::kFlagExtList;
        // The font index sits in bits 1 to 6 of the format word: 0x0B gives 5.
        const uint32_t fontIndex = (words[0] >> 1) & 63;
        // The copied index belongs to the block's table, not to this document's, so it is cleared
        // before SetCellFont works on the cell. Index 0, or one beyond the block's table, leaves
        // the cell with font 0.
        cell->SetFontIndex(0);
        if (fontIndex < F && fontIndex > 0) {
            const uint8_t* record = fonts + fontIndex * kFontRecord;
            LOGFONTA logFont;
            std::memcpy(&logFont, record, kLogFontSize);
            // The bytes come from the clipboard and need not contain a terminator.
            logFont.lfFaceName[sizeof logFont.lfFaceName - 1] = '\0';
            int32_t points, scale;
            std::memcpy(&points, record + kLogFontSize, 4);
            std::memcpy(&scale, record + kLogFontSize + 4, 4);
            CGFontInfo font;
            font.SetLogFont(&logFont);
            font.SetPointSize(points);
            // The stored point size goes with the stored scale, so that scale is set first and the
            // document's print scale only afterwards.
            font.SetScale(scale);
            font.SetScale(m_printScale);
            SetCellFont(id, font);
        }
        for (int32_t slot : {0, 1, 2, 3, 5, 4}) {
            const int32_t index = cell->GetColorIndex(slot);
            // An index outside the block's colour table is treated as no colour, which also keeps
            // the read below inside the table.
            if (index == kNoColor || static_cast<uint32_t>(index) >= C) {
                cell->SetColorIndex(slot, kNoColor);
                continue;
            }
            uint32_t colour;
            std::memcpy(&colour, colours + index * 4, 4);
            // As with the font, the old index means nothing here; with 0 in its place SetCellColor
            // does not start from an entry this cell never took.
            cell->SetColorIndex(slot, 0);
            SetCellColor(id, slot, colour);
        }
        // The block carries values as text, so they are parsed back by type. A type without a case
        // of its own is pasted as text, except type 0 with an empty text, which means a cell
        // without content.
        switch (type) {
        case CBTreeNode::kInt: SetCellIntValue(id, TextToInt(text.c_str()), false); break;
        case CBTreeNode::kDouble: SetCellDoubleValue(id, StrToDouble(text.c_str()), false); break;
        case CBTreeNode::kLogical: SetCellIntValue(id, text == "Истина" ? 1 : 0, false); break;
        default:
            if (type == 0 && text.empty())
                cell->SetContent(nullptr);
            else
                SetCellText(id, text.c_str(), false);
            break;
        }
        for (const Link& link : links)
            cell->AddExtItem(static_cast<int32_t>(link.kind), link.t[0].c_str(), link.t[1].c_str(), link.t[2].c_str(),
                             link.t[3].c_str());
        SelectCell(id, false, false);
        ++pasted;
    }
    return pasted;
}

// ---- the style block ----

namespace {

// Format number at 0, four border colours from 4, text colour at 20, background at 24, four border
// styles from 28, alignment at 44, LOGFONTA from 48 to 107, point size at 108 and scale at 112,
// which makes 116 bytes.
constexpr size_t kStyleBlock = 116;
constexpr size_t kLogFontOffset = 48;

// Writes the lowest byte first, whatever the machine's order or the address's alignment; GetWord
// is its inverse.
void PutWord(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

uint32_t GetWord(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

std::string CLVDocument::BuildStyleClipBlock(CellId id) const
{
    const CCell* cell = GetCell(id);
    if (!cell)
        return std::string();
    // Zeroed first, so a cell whose font entry is empty yields zeroes from byte 48 to the end.
    uint8_t block[kStyleBlock] = {};
    PutWord(block, static_cast<uint32_t>(cell->m_flags & 0x7F));
    // Border sides 0..3 and the text colour read the table as they are
    // (index 255 included); the background is -1 without a colour.
    const int32_t slots[5] = {0, 1, 2, 3, 5};
    for (int k = 0; k < 5; ++k)
        PutWord(block + 4 + 4 * k, m_colors[cell->GetColorIndex(slots[k])].color);
    const int32_t back = cell->GetColorIndex(4);
    PutWord(block + 24, back == kNoColor ? 0xFFFFFFFFu : m_colors[back].color);
    for (int side = 0; side < 4; ++side)
        PutWord(block + 28 + 4 * side, static_cast<uint32_t>(cell->GetBorderStyle(side)));
    PutWord(block + 44, static_cast<uint32_t>(GetCellAlignment(id)));
    if (const CGFontInfo* font = m_fonts[cell->GetFontIndex()].font) {
        static_assert(sizeof(LOGFONTA) == 60, "the block holds a 60-byte LOGFONTA");
        std::memcpy(block + kLogFontOffset, &font->m_logFont, sizeof(LOGFONTA));
        PutWord(block + 108, static_cast<uint32_t>(font->m_points));
        PutWord(block + 112, static_cast<uint32_t>(font->m_scale));
    }
    return std::string(reinterpret_cast<const char*>(block), kStyleBlock);
}

// The cell and the size are checked before the first change, so a false answer leaves the document
// as it was. Bytes beyond the 116 are ignored.
bool CLVDocument::ApplyStyleClipBlock(const uint8_t* data, size_t size, CellId id)
{
    CCell* cell = GetCell(id);
    if (!cell || !data || size < kStyleBlock)
        return false;
    LOGFONTA logFont;
    std::memcpy(&logFont, data + kLogFontOffset, sizeof logFont);
    logFont.lfFaceName[sizeof logFont.lfFaceName - 1] = '\0';
    CGFontInfo font;
    font.SetLogFont(&logFont);
    font.SetPointSize(static_cast<int32_t>(GetWord(data + 108)));
    font.SetScale(static_cast<int32_t>(GetWord(data + 112)));
    SetCellFont(id, font);
    const int32_t format = static_cast<int32_t>(GetWord(data));
    // A number outside the range, including one that turns negative as a signed value, leaves the
    // cell's format alone.
    if (format >= 0 && format <= GetDataFormatCount())
        SetCellFormatIndex(id, format);
    for (int side = 0; side < 4; ++side)
        SetCellBorderStyle(id, side, static_cast<int32_t>(GetWord(data + 28 + 4 * side)));
    const int32_t slots[5] = {0, 1, 2, 3, 5};
    for (int k = 0; k < 5; ++k)
        SetCellColor(id, slots[k], GetWord(data + 4 + 4 * k));
    const uint32_t back = GetWord(data + 24);
    if (back == 0xFFFFFFFFu) {
        const int32_t old = cell->GetColorIndex(4);
        // The entry is released before its index is overwritten, since afterwards nothing would
        // tell which one the cell had used. Entry 0 and "no colour" are not released.
        if (old != 0 && old != kNoColor)
            ReleaseColor(old);
        cell->SetColorIndex(4, kNoColor);
    } else {
        SetCellColor(id, 4, back);
    }
    SetCellAlignment(id, static_cast<int32_t>(GetWord(data + 44)));
    return true;
}
