// The picture loader's decoders of GIF and icon files (picture_gif_ico.cpp);
// internal to this folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi/picture.h"

// The largest side a decoded picture may have.
constexpr int kPictureMaxSide = 32767;

// A pixel of Picture::Pixels().
inline uint32_t PictureBgra(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t{b} | uint32_t{g} << 8 | uint32_t{r} << 16 | uint32_t{a} << 24;
}

bool IsGif(const uint8_t* bytes, size_t size);
bool IsIcon(const uint8_t* bytes, size_t size);
// Null for cut or damaged files and pictures larger than 32767 pixels a side.
std::unique_ptr<Picture> DecodeGif(const uint8_t* bytes, size_t size);
std::unique_ptr<Picture> DecodeIcon(const uint8_t* bytes, size_t size);
