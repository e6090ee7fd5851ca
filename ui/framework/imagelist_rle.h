// Run-length encoded DIB pixels (BI_RLE8 at 8 bits a pixel, BI_RLE4 at 4)
// unpacked into plain bottom-up rows of the same depth.
#pragma once

#include <cstddef>
#include <cstdint>

// Unpacks `size` bytes of runs into `height` rows of `stride` bytes each
// (zeroed first: pixels the runs skip keep colour 0). Runs past a row's
// end are cut off. False when the runs ask to read past their bytes or
// stop before the end-of-picture mark while rows are still to come.
bool UnpackRleDib(const uint8_t* runs, size_t size, int bits, int width, int height, uint8_t* rows, size_t stride);
