// Whole files packed and unpacked with bzip2, for the script's file packing
// built-ins and the rotation of log files. Both take file handles that the
// caller opened (reading and writing) and close them before returning,
// whatever the outcome; the result is bzip2's status (BZ_OK, 0, on
// success; BZ_DATA_ERROR_MAGIC, -5, for input that is not bzip2 data;
// BZ_IO_ERROR, -6, when reading or writing a file fails). A failure leaves
// the partial output behind.
#pragma once

#include "platform/kernel/windef.h"

#include <cstdint>

// Progress: (0, total input bytes) at the start, then (1, bytes done).
using BzipProgress = void (*)(int kind, int64_t value, void* user);

// Reads the input in 5000-byte pieces; block size 1..9 (x 100,000 bytes).
int BzipCompressFile(HANDLE input, HANDLE output, int blockSize, int workFactor, BzipProgress progress, void* user);
// The same stream, byte for byte, packed on up to `threads` threads (0: one
// per CPU the process may run on, at most 8): the input is cut into libbz2's
// own blocks, packed apart and joined into one stream. Progress values are
// those of BzipCompressFile.
int BzipCompressFileParallel(HANDLE input, HANDLE output, int blockSize, int workFactor, BzipProgress progress,
                             void* user, unsigned threads = 0);
// Unpacks one or more bzip2 streams written one after the other into the
// concatenation of their contents; progress reports the input position.
int BzipDecompressFile(HANDLE input, HANDLE output, BzipProgress progress, void* user);
