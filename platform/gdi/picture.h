// Pictures the system's picture loader reads: PNG, JPEG and GIF (through
// libpng, libjpeg and giflib; of a GIF its first image) and icon and cursor
// files (their largest image), decoded once into 32-bit pixels. Windows
// metafiles (WMF, EMF) are not read; BMP and DIB bytes go through the image
// list's own checked reader. Sizes in picture units are hundredths
// of a millimetre at 96 pixels an inch, the resolution the files are
// shown at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/wingdi.h"

class Picture {
public:
    // Decodes the bytes; null for bytes of another kind, cut or damaged
    // files, and pictures larger than 32767 pixels a side.
    static std::unique_ptr<Picture> Load(const void* bytes, size_t size);
    // A picture of decoded pixels (rows top-down, as Pixels()); null when
    // the count does not match the size or a side is out of range.
    static std::unique_ptr<Picture> FromPixels(int width, int height, std::vector<uint32_t> pixels);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The size in picture units (0.01 mm).
    int32_t HimetricWidth() const;
    int32_t HimetricHeight() const;
    // Rows top-down; blue, green, red, alpha (not premultiplied).
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

    // Draws the part of the picture that starts at (srcX, srcY) picture
    // units from its top-left corner, srcWidth by |srcHeight| units (the
    // usual call gives a negative height: picture units run upward), into
    // the rectangle at (x, y) of width by height pixels, blended by the
    // pixels' alpha. False when either size is empty.
    bool Render(HDC dc, int x, int y, int width, int height, int32_t srcX, int32_t srcY, int32_t srcWidth,
                int32_t srcHeight) const;

private:
    Picture(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width) * height) {}
    friend struct PictureDecoder;

    int m_width, m_height;
    std::vector<uint32_t> m_pixels;
};
