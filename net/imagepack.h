// Packing of the images that protocol packets carry (tables, values):
// bzip2 with 200,000-byte blocks and work factor 30, used only when the
// packed stream ends within the image's own size. Images of several blocks
// are packed and unpacked block by block on the CPUs the process may use;
// the stream is the one-thread packer's, byte for byte.
#pragma once

#include <cstdint>

#include "core/base/binary.h"

// Images above this many bytes are offered to bzip2.
inline constexpr int32_t kImagePackThreshold = 1000;

// Packs n image bytes into out. Returns the packed length, or 0 (out
// empty) when the stream does not end within n bytes or bzip2 cannot start.
int32_t PackImage(const void* image, int32_t n, CBinary& out);

enum ImageUnpackResult { kImageUnpackOk = 0, kImageUnpackNoMemory = 1, kImageUnpackFailed = 2 };
// Unpacks a bzip2 stream of n bytes that must give exactly `declared`
// bytes (at most `cap`); the buffer grows with what the stream really
// gives, so a packet that declares more than it carries costs only what it
// carries.
ImageUnpackResult UnpackImage(const void* packed, int32_t n, int32_t declared, int32_t cap, CBinary& image);
