// One bzip2 block coded as libbz2 codes it, bit for bit, with its
// rotations ordered through a suffix array: on repetitive text (exchange
// packages) libbz2's own sort compares the same long stretches again and
// again and takes several times longer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Codes the input, which must be exactly what libbz2 puts into one block
// of the given block size (1..9), after four bytes of room in out: the
// block's bits (magic, CRC, start pointer, tables and data) start at bit 32
// of out, bits is their count and crc the block's CRC. False when the
// rotations cannot be told apart this way (a block that repeats itself
// whole, for one) or the input does not fit one block: the caller packs
// the input with libbz2 instead.
bool CodeBzipBlock(const char* data, size_t n, int blockSize, std::string& out, uint64_t& bits, uint32_t& crc);
