// What picture cells are made of: reading a picture file with its checks,
// decoding, fitting into a cell and the two stored forms of the bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/files/picturefile.h"
#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"

class Picture;

// Pictures a window makes are kept as bytes while their total stays below
// this; later ones go to ".bmp" files.
inline constexpr int64_t kPictureBudget = 100000000;
// The header block of a picture: the 40-byte information header and 12
// further bytes.
inline constexpr uint32_t kPictureHeaderBlock = 52;
inline constexpr int32_t kPicturePixelsPerMetre = 4724;  // 120 dots per inch
inline constexpr int32_t kMaxPictureSide = 8192;

// PNG, JPEG, BMP file images and packed DIBs; null for anything else.
std::unique_ptr<Picture> DecodePicture(const std::vector<uint8_t>& bytes);
// The picture's proportions inside width x height: a picture higher than
// wide keeps the height, any other keeps the width.
SIZE FitPictureSize(int32_t pictureWidth, int32_t pictureHeight, int32_t width, int32_t height);
// A 32-bit bottom-up bitmap as picture bytes (the header, the bits and 12
// empty bytes) or as a ".bmp" file image (file header with the pixels at
// offset 66, the 52-byte header block, the bits).
std::vector<uint8_t> MakePictureBytes(const BITMAPINFOHEADER& header, const void* bits, bool fileImage);
