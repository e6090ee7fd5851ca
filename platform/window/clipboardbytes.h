// Putting bytes on the open clipboard under a format.
#pragma once

#include <cstddef>

#include "platform/window/winuser.h"

// Hands a copy of the bytes (in a zero-filled block of at least blockSize
// bytes) to the open clipboard under `format`.
bool SetClipboardBytes(UINT format, const void* data, size_t size, size_t blockSize);
