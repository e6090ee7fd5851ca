// The style of one cell on the clipboard ("CCListViewStyleFormat", 116
// bytes): data format, colours, borders, alignment and font, painted onto
// other cells while the style-paste mode is on.
#include <cstring>

#include "platform/kernel/globalmem.h"
#include "platform/window/winuser.h"
#include "ui/listview/listview.h"

namespace {

// Offsets in the block: 0 format, 4 to 23 five colours, 24 background, 28 to 43 four border
// styles, 44 alignment, 48 to 107 the LOGFONTA, 108 point size, 112 scale. BuildStyleClipBlock and
// ApplyStyleClipBlock must agree on them.
constexpr size_t kStyleBlock = 116;
constexpr size_t kLogFontOffset = 48;

// Low byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01, and Get32
// reads it back.
void Put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

uint32_t Get32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

bool CCListView::RegisterStyleClipboardFormat()
{
    // Windows gives the same id for the same name, so separate processes share the format. A
    // result of 0 is a failure and is tried again on the next call.
    if (!m_styleFormat)
        m_styleFormat = RegisterClipboardFormatA("CCListViewStyleFormat");
    return m_styleFormat != 0;
}

std::string CCListView::BuildStyleClipBlock(CellId id) const
{
    const CCell* cell = GetCell(id);
    if (!cell)
        return std::string();
    uint8_t block[kStyleBlock] = {};
    // The low seven bits of the flags are the format index that the paste hands to
    // SetCellFormatIndex.
    Put32(block, static_cast<uint32_t>(cell->m_flags & 0x7F));
    // Border sides 0..3 and the text colour read the table as they are
    // (index 255 included); the background is -1 without a colour.
    const int32_t slots[5] = {0, 1, 2, 3, 5};
    // k is the place in the block and slots[k] the cell's colour slot: k = 4 puts slot 5 at offset
    // 20. The paste uses the same table.
    for (int k = 0; k < 5; ++k)
        Put32(block + 4 + 4 * k, m_colors[cell->GetColorIndex(slots[k])].color);
    const int32_t back = cell->GetColorIndex(4);
    Put32(block + 24, back == kNoColor ? 0xFFFFFFFFu : m_colors[back].color);
    for (int side = 0; side < 4; ++side)
        Put32(block + 28 + 4 * side, static_cast<uint32_t>(cell->GetBorderStyle(side)));
    Put32(block + 44, static_cast<uint32_t>(GetCellAlignment(id)));
    // Without a font, bytes 48 to 115 keep the zeros of the initialiser.
    if (const CGFontInfo* font = m_fonts[cell->GetFontIndex()].font) {
        static_assert(sizeof(LOGFONTA) == 60, "the block holds a 60-byte LOGFONTA");
        std::memcpy(block + kLogFontOffset, &font->m_logFont, sizeof(LOGFONTA));
        Put32(block + 108, static_cast<uint32_t>(font->m_points));
        Put32(block + 112, static_cast<uint32_t>(font->m_scale));
    }
    return std::string(reinterpret_cast<const char*>(block), kStyleBlock);
}

void CCListView::CopyStyle()
{
    // Turned off first, so that an early return below leaves no paste mode from a previous copy.
    SetStylePasteMode(false);
    if (!RegisterStyleClipboardFormat() || m_selCount != 1)
        return;
    const std::string block = BuildStyleClipBlock(m_selection[0]);
    if (block.empty())
        return;
    if (OpenClipboard(GetSafeHwnd())) {
        EmptyClipboard();
        SetClipboardBytes(m_styleFormat, block.data(), block.size(), block.size());
        CloseClipboard();
    }
    SetStylePasteMode(true);
}

bool CCListView::ApplyStyleClipBlock(const uint8_t* data, size_t size, CellId id)
{
    CCell* cell = GetCell(id);
    // A longer block is accepted, as GlobalSize may report more than was stored; a shorter one
    // leaves the cell untouched.
    if (!cell || !data || size < kStyleBlock)
        return false;
    LOGFONTA logFont;
    std::memcpy(&logFont, data + kLogFontOffset, sizeof logFont);
    // Clipboard bytes may fill the face name without a terminator, so its last byte is forced to
    // zero.
    logFont.lfFaceName[sizeof logFont.lfFaceName - 1] = '\0';
    CGFontInfo font;
    font.SetLogFont(&logFont);
    font.SetPointSize(static_cast<int32_t>(Get32(data + 108)));
    font.SetScale(static_cast<int32_t>(Get32(data + 112)));
    SetCellFont(id, font);
    const int32_t format = static_cast<int32_t>(Get32(data));
    if (format >= 0 && format <= GetDataFormatCount())
        SetCellFormatIndex(id, format);
    for (int side = 0; side < 4; ++side)
        SetCellBorderStyle(id, side, static_cast<int32_t>(Get32(data + 28 + 4 * side)));
    const int32_t slots[5] = {0, 1, 2, 3, 5};
    for (int k = 0; k < 5; ++k)
        SetCellColor(id, slots[k], Get32(data + 4 + 4 * k));
    const uint32_t back = Get32(data + 24);
    // The all-ones value marks "no background". The old entry is released while its index is still
    // known; index 0 and kNoColor are not released.
    if (back == 0xFFFFFFFFu) {
        const int32_t old = cell->GetColorIndex(4);
        if (old != 0 && old != kNoColor)
            ReleaseColor(old);
        cell->SetColorIndex(4, kNoColor);
    } else {
        SetCellColor(id, 4, back);
    }
    SetCellAlignment(id, static_cast<int32_t>(Get32(data + 44)));
    return true;
}

void CCListView::PasteStyle(bool finish, CellId id)
{
    if (!m_stylePasteMode || !RegisterStyleClipboardFormat() || !IsClipboardFormatAvailable(m_styleFormat) ||
        !IsValidCell(id))
        return;
    if (!OpenClipboard(GetSafeHwnd()))
        return;
    // The handle still belongs to the clipboard, so it is unlocked but not freed. A failed lock
    // gives null, which ApplyStyleClipBlock rejects.
    if (HANDLE block = GetClipboardData(m_styleFormat)) {
        const void* data = GlobalLock(block);
        ApplyStyleClipBlock(static_cast<const uint8_t*>(data), GlobalSize(block), id);
        GlobalUnlock(block);
    }
    // Emptying needs the clipboard still open. Without finish, the block and the mode stay for the
    // next cell.
    if (finish)
        EmptyClipboard();
    CloseClipboard();
    InvalidateCell(id);
    if (finish)
        SetStylePasteMode(false);
    UpdateView();
}
