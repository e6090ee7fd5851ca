// One cell of the grid's document drawn on a device: its colours from the
// colour table, its font at the device's resolution, its data format and
// its picture (the document's own, or a bitmap file or bytes of its value).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/listview/document.h"

void CLVDocument::FillPalette(uint64_t* palette) const
{
    for (int32_t i = 0; i < kMaxColors; ++i)
        palette[i] = m_colors[i].color;
}

void CLVDocument::PaintCell(HDC dc, CCell& cell, CCellPaintInfo* info, const uint64_t* palette, int32_t fontDpi,
                            COLORREF noBackground, int32_t drawMode, const COLORREF* background)
{
    cell.ResolveColors(info, palette);
    if (background) {
        info->backColor = *background;
        info->fillBackground = true;
    } else if (cell.GetColorIndex(4) == kNoColor) {
        info->backColor = noBackground;
        info->fillBackground = false;
    }
    // The cell's font (the system font for an empty entry) at the device's
    // resolution.
    info->font = ScaledPaintFont(PaintFont(cell), fontDpi);
    info->format = static_cast<const DataFormatList*>(GetDataFormat(static_cast<int32_t>(cell.m_flags & 0x7F)));
    const bool allocated = GetCellImage(cell, info);
    cell.Draw(dc, drawMode >= 0 ? drawMode : (m_designMode ? 1 : 0), info);
    if (allocated)
        std::free(const_cast<void*>(info->pictureData));
    info->pictureData = nullptr;
    info->font = nullptr;
}

const CGFontInfo* CLVDocument::ScaledPaintFont(const CGFontInfo* source, int32_t fontDpi)
{
    // Made and measured once for each font and resolution, not for every
    // cell: cells mostly share a few fonts.
    static const CGFontInfo kSystemFont;
    const CGFontInfo& from = source ? *source : kSystemFont;
    auto matches = [&](const PaintFontEntry& e) {
        return e.dpi == fontDpi && e.points == from.m_points &&
               std::memcmp(&e.source, &from.m_logFont, sizeof e.source) == 0;
    };
    if (m_lastPaintFont < m_paintFonts.size() && matches(m_paintFonts[m_lastPaintFont]))
        return &m_paintFonts[m_lastPaintFont].scaled;
    for (size_t i = 0; i < m_paintFonts.size(); ++i)
        if (matches(m_paintFonts[i])) {
            m_lastPaintFont = i;
            return &m_paintFonts[i].scaled;
        }
    constexpr size_t kMaxPaintFonts = 64;
    if (m_paintFonts.size() >= kMaxPaintFonts)
        m_paintFonts.clear();
    PaintFontEntry& entry = m_paintFonts.emplace_back();
    entry.source = from.m_logFont;
    entry.points = from.m_points;
    entry.dpi = fontDpi;
    entry.scaled.CopyFrom(from);
    entry.scaled.SetScale(100);
    entry.scaled.SetPointSize(std::max(1, entry.scaled.m_points * fontDpi / kBasePixelsPerInch));
    m_lastPaintFont = m_paintFonts.size() - 1;
    return &entry.scaled;
}

namespace {

// A bitmap file's whole image (its header's pixel offset is kept), when
// the header starts with "BM" and gives the file's own size; null otherwise.
void* ReadBitmapFile(const char* path, size_t* size)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    void* data = nullptr;
    uint8_t header[14];
    DWORD got = 0;
    const DWORD fileSize = GetFileSize(file, nullptr);
    if (ReadFile(file, header, sizeof header, &got, nullptr) && got == sizeof header && header[0] == 'B' &&
        header[1] == 'M') {
        uint32_t declared;
        std::memcpy(&declared, header + 2, 4);
        if (declared == fileSize && declared > sizeof header) {
            const DWORD rest = declared - sizeof header;
            data = std::malloc(declared);
            if (data) {
                std::memcpy(data, header, sizeof header);
                if (!ReadFile(file, static_cast<uint8_t*>(data) + sizeof header, rest, &got, nullptr) || got != rest) {
                    std::free(data);
                    data = nullptr;
                }
            }
            *size = declared;
        }
    }
    CloseHandle(file);
    return data;
}

}  // namespace

bool CLVDocument::GetCellImage(const CCell& cell, CCellPaintInfo* info) const
{
    info->pictureData = nullptr;
    info->pictureSize = 0;
    const int32_t number = cell.GetPictureIndex();
    info->pictureNumber = number - 1;
    info->pictureStrip = -1;
    info->pictureIsFileImage = false;
    if (number < 1 || number > kMaxImages)
        return false;
    const LVImage& image = m_images[number - 1];
    info->stretchMode = image.stretch;
    if (image.pictureFromCell) {
        info->pictureNumber = -1;
        const CBTreeNode* value = cell.GetContent();
        if (!value || !value->data)
            return false;
        if (value->type == CBTreeNode::kText) {
            size_t size = 0;
            void* data = ReadBitmapFile(static_cast<const char*>(value->data), &size);
            if (!data)
                return false;
            info->pictureData = data;
            info->pictureSize = size;
            info->pictureNumber = number - 1;
            // Cells sharing the image each have their own file: the strip
            // is loaded again for every cell.
            info->pictureIsFileImage = true;
            return true;
        }
        if (value->type == CBTreeNode::kBinary) {
            info->pictureData = value->data;
            info->pictureSize = static_cast<size_t>(value->size);
            info->pictureNumber = number - 1;
            info->pictureIsFileImage = true;
        }
        return false;
    }
    if (!image.picture.IsEmpty()) {
        info->pictureData = image.picture.GetData();
        info->pictureSize = static_cast<size_t>(image.picture.GetLength());
        info->pictureIsFileImage = true;
    }
    return false;
}
