// Reading a picture file named by data (a cell value, a report field): a
// regular file under a size cap, read whole.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"

// A picture file named by a value must be a regular file of at most this
// size.
inline constexpr int64_t kMaxPictureFileBytes = 64ll * 1024 * 1024;

// The whole file into `out`; false with the reason for a missing file, one
// that is not a regular file, one above the size cap or a short read.
bool ReadPictureFile(const char* path, std::vector<uint8_t>* out, CString* error);
