/*
 * Builds, copies and releases cell styles. Construction takes the font from the system, and
 * copying goes through the assignment operator, which shares the formats pointer but gives each
 * style its own tooltip buffer.
 */
#include "forms/cellstyle.h"

#include <cstring>
#include <new>

#include "platform/kernel/muldiv.h"
#include "platform/window/sysparams.h"
#include "platform/window/winuser.h"

CellStyle::CellStyle()
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font = metrics.lfMessageFont;
    else
        std::strncpy(font.lfFaceName, "Arial", sizeof font.lfFaceName - 1);
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    // Scales from the screen's resolution to 120 dots per inch: a height of -12 at 96 becomes -15.
    // Without a resolution the height stays as it is.
    if (dpi > 0)
        font.lfHeight = MulDiv(font.lfHeight, 120, dpi);
}

// The field defaults have already set toolTip to null, so the assignment has nothing stale to
// free.
CellStyle::CellStyle(const CellStyle& other)
{
    *this = other;
}

CellStyle& CellStyle::operator=(const CellStyle& other)
{
    if (this == &other)
        return *this;
    FreeToolTip();
    font = other.font;
    alignment = other.alignment;
    std::memcpy(borders, other.borders, sizeof borders);
    cellType = other.cellType;
    imageAlignment = other.imageAlignment;
    image = other.image;
    imageSet = other.imageSet;
    foreColor = other.foreColor;
    backColor = other.backColor;
    std::memcpy(borderColors, other.borderColors, sizeof borderColors);
    transparentColor = other.transparentColor;
    formats = other.formats;
    stretch = other.stretch;
    cornerMarkers = other.cornerMarkers;
    transparent = other.transparent;
    wordWrap = other.wordWrap;
    SetToolTip(other.toolTip);
    return *this;
}

void CellStyle::FreeToolTip()
{
    delete[] toolTip;
    toolTip = nullptr;
}

bool CellStyle::SetToolTip(const char* text)
{
    // The old buffer goes first, so the text must not point into this style's own tooltip.
    FreeToolTip();
    if (!text)
        return true;
    const size_t n = std::strlen(text);
    toolTip = new (std::nothrow) char[n + 1];
    if (!toolTip)
        return false;
    std::memcpy(toolTip, text, n + 1);
    return true;
}
