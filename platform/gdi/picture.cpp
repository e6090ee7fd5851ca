// PNG and JPEG decoding for pictures (GIF and icons: picture_gif_ico.cpp),
// and their rendering with alpha.
#include "platform/gdi/picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/gdi/picture_decoders.h"

namespace {

// Files carry no resolution the loader reads: shown at 96 pixels an inch.
constexpr int32_t kPixelsPerInch = 96;

bool IsPng(const uint8_t* b, size_t n)
{
    // The length test comes first because png_sig_cmp reads eight bytes; it returns 0 on a match.
    return n >= 8 && png_sig_cmp(b, 0, 8) == 0;
}

bool IsJpeg(const uint8_t* b, size_t n)
{
    return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// JpegFail casts the library's error pointer back to this struct, so `mgr` must stay the first
// member.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit never return, so this jumps back to the setjmp in
// PictureDecoder::Jpeg.
void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings such as a premature end of data are dropped here, and decoding carries on with what
// could be read.
void JpegQuiet(j_common_ptr, int) {}

}  // namespace

struct PictureDecoder {
    static std::unique_ptr<Picture> Png(const uint8_t* bytes, size_t size)
    {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes, size))
            return nullptr;
        // Only the header has been read so far, so oversized pictures are refused before their
        // pixels are allocated.
        if (image.width == 0 || image.height == 0 || image.width > kPictureMaxSide || image.height > kPictureMaxSide) {
            png_image_free(&image);
            return nullptr;
        }
        // Bytes in B, G, R, A order read as 0xAARRGGBB words on a little-endian machine; colour is
        // not yet multiplied by alpha, which Render does.
        image.format = PNG_FORMAT_BGRA;
        std::unique_ptr<Picture> p(new Picture(static_cast<int>(image.width), static_cast<int>(image.height)));
        // A row stride of 0 means tightly packed rows, matching the width * height layout of
        // m_pixels. Success also releases the decoder state.
        if (!png_image_finish_read(&image, nullptr, p->m_pixels.data(), 0, nullptr)) {
            png_image_free(&image);
            return nullptr;
        }
        return p;
    }

    static std::unique_ptr<Picture> Jpeg(const uint8_t* bytes, size_t size)
    {
        jpeg_decompress_struct info;
        JpegError error;
        // The defaults are filled in first and then overridden; the default error_exit would end
        // the process.
        info.err = jpeg_std_error(&error.mgr);
        error.mgr.error_exit = JpegFail;
        error.mgr.emit_message = JpegQuiet;
        // Set before the jump point, so that a failure deep in the decoder
        // skips no destructor; `made` is volatile as it changes after it.
        std::vector<uint8_t> line;
        Picture* volatile made = nullptr;
        // Any libjpeg error below resumes here with a nonzero value. `made` is still null if the
        // failure came before the allocation, and deleting null does nothing.
        if (setjmp(error.jump)) {
            delete made;
            jpeg_destroy_decompress(&info);
            return nullptr;
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
        if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
            info.image_width > kPictureMaxSide || info.image_height > kPictureMaxSide) {
            jpeg_destroy_decompress(&info);
            return nullptr;
        }
        // Must be set between reading the header and starting decompression. It fixes three bytes
        // a pixel, which the size of `line` relies on, for grey files too.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        made = new Picture(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
        line.resize(size_t{info.output_width} * 3);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = line.data();
            // Taken before the read, which advances output_scanline.
            const size_t y = info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
            uint32_t* out = made->m_pixels.data() + y * made->m_width;
            for (int x = 0; x < made->m_width; ++x)
                out[x] = PictureBgra(line[size_t(x) * 3], line[size_t(x) * 3 + 1], line[size_t(x) * 3 + 2], 255);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        // Ownership passes on only after the last libjpeg call, so until then the failure branch
        // alone frees the picture.
        return std::unique_ptr<Picture>(made);
    }
};

// Chooses the decoder by the leading bytes; null data or an unknown format gives null.
std::unique_ptr<Picture> Picture::Load(const void* bytes, size_t size)
{
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (!b)
        return nullptr;
    if (IsPng(b, size))
        return PictureDecoder::Png(b, size);
    if (IsJpeg(b, size))
        return PictureDecoder::Jpeg(b, size);
    if (IsGif(b, size))
        return DecodeGif(b, size);
    if (IsIcon(b, size))
        return DecodeIcon(b, size);
    return nullptr;
}

std::unique_ptr<Picture> Picture::FromPixels(int width, int height, std::vector<uint32_t> pixels)
{
    // The count must match exactly, since Render indexes the pixels without further checks.
    if (width <= 0 || height <= 0 || width > kPictureMaxSide || height > kPictureMaxSide ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return nullptr;
    std::unique_ptr<Picture> made(new Picture(width, height));
    made->m_pixels = std::move(pixels);
    return made;
}

int32_t Picture::HimetricWidth() const
{
    // Hundredths of a millimetre, 2540 to the inch, rounded to nearest: 96 pixels give 2540, 1
    // pixel gives 26.
    return static_cast<int32_t>((int64_t{m_width} * 2540 + kPixelsPerInch / 2) / kPixelsPerInch);
}

int32_t Picture::HimetricHeight() const
{
    return static_cast<int32_t>((int64_t{m_height} * 2540 + kPixelsPerInch / 2) / kPixelsPerInch);
}

bool Picture::Render(HDC dc, int x, int y, int width, int height, int32_t srcX, int32_t srcY, int32_t srcWidth,
                     int32_t srcHeight) const
{
    if (!dc || width <= 0 || height <= 0 || srcWidth == 0 || srcHeight == 0)
        return false;
    // A negative extent is turned into the same rectangle measured from its other edge, without
    // mirroring: srcY 2540 with height -2540 becomes 0 with 2540.
    if (srcHeight < 0) {
        srcY += srcHeight;
        srcHeight = -srcHeight;
    }
    if (srcWidth < 0) {
        srcX += srcWidth;
        srcWidth = -srcWidth;
    }
    // Picture units to pixels, the rectangle kept inside the picture.
    auto toPixels = [](int64_t units) { return static_cast<int>((units * kPixelsPerInch + 1270) / 2540); };
    // Edges are rounded rather than sizes, so adjoining source rectangles share a pixel edge: 2540
    // units fall on pixel 96. The 64-bit sums below keep start plus extent from overflowing.
    const int left = std::max(0, toPixels(srcX)), top = std::max(0, toPixels(srcY));
    const int right = std::min(m_width, toPixels(int64_t{srcX} + srcWidth));
    const int bottom = std::min(m_height, toPixels(int64_t{srcY} + srcHeight));
    const int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0)
        return false;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;  // top-down, as the pixels
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* memory = nullptr;
    // The section owns `memory`, which is valid until DeleteObject. Rows of 32-bit pixels need no
    // padding, so row * w indexes it directly.
    HBITMAP section = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (!section || !memory) {
        if (section)
            DeleteObject(section);
        return false;
    }
    auto* bits = static_cast<uint32_t*>(memory);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const uint32_t p = m_pixels[size_t(top + row) * m_width + left + col];
            const uint32_t a = p >> 24;
            uint32_t q = a << 24;
            // AlphaBlend expects colour already multiplied by alpha: 0x80FF4000 has alpha 128, so
            // red 255 becomes 128 and green 64 becomes 32, giving 0x80802000.
            for (int shift = 0; shift <= 16; shift += 8)
                q |= (((p >> shift) & 0xFF) * a / 255) << shift;
            bits[size_t(row) * w + col] = q;
        }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, section);
    // A constant alpha of 255 leaves the per-pixel alpha as the only weight.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL done = AlphaBlend(dc, x, y, width, height, mem, 0, 0, w, h, blend);
    // The section is deselected before it is deleted, as a GDI object still selected into a DC is
    // not freed at once.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(section);
    return done != FALSE;
}
