// Plain-text log files and delimited records in files: rotation of a log
// file that has grown too large (the old file is packed with bzip2), lines
// appended to a shared log file, and the record reader and counter of the
// expression language's file functions.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

// A log file of this size or larger is rotated before the next line.
constexpr int64_t kLogRotateSize = 10485760;

// Rotates fileName when it exists and is at least kLogRotateSize bytes: it
// is moved to "<name up to its last '.'>_YYYYMMDDhhmmss.bak", packed into
// that name + ".zip" (bzip2, block size 9, work factor 30), and the moved
// file is deleted once packed. The rotation runs under the global lock;
// checking a file below the size takes no lock. Returns the name of the
// packed file, or an empty string when nothing was packed.
CString RotateLogFile(const char* fileName);

// The name a rotated log file is moved to at the given local date and time.
CString RotatedLogName(const char* fileName, uint32_t date, int32_t time);

// Packs the file source into a bzip2 stream written to target (block size
// 9, work factor 30). A failed packing removes the partial target.
bool CompressFileBzip2(const char* source, const char* target);

// Appends text and CR LF to the log file, creating it when absent. Lines of
// several threads never overlap: appends take a lock of their own (never
// the global lock).
bool AppendLogLine(const char* fileName, const char* text);
// Appends the bytes as they are (no line end), in the same way.
bool AppendLogBytes(const char* fileName, const void* bytes, int32_t count);

// Writes text and CR LF at the handle's position.
bool WriteFileLine(HANDLE handle, const char* text);

// Reads one record from the handle's position: up to the delimiter (null or
// empty: CR, with an LF right after it taken as part of the delimiter), at
// most maxBytes bytes in all (0 or less: no limit), in chunks of 2048 bytes.
// Inside a part opened by quoteChar (0: none) delimiters do not count and a
// doubled quote character does not close it; quote characters are copied.
// LF outside quoted parts is dropped. The record is appended to out; the
// position is left after the delimiter, or after the last byte read. True
// when anything was read.
bool ReadFileRecord(HANDLE handle, CString& out, const char* delimiter, int maxBytes, char quoteChar);

// The delimiters outside quoted parts from the handle's position to the end
// of the file; the position is restored.
int CountFileRecords(HANDLE handle, const char* delimiter, char quoteChar);
