// Exchange package files: text lines "#KEY value" ended by CR LF, in the
// database's single-byte code page, packed as one bzip2 stream. The writer
// escapes line breaks and TABs in values and may wrap a value in an
// exchange condition; the reader splits a line into key and value and
// classifies the key. Other installations read and write the same files,
// so every byte here is part of the format.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/files/bzipblocks.h"
#include "core/files/bzipfile.h"

// Module of every log entry of the exchange.
inline constexpr const char kExchangeLogModule[] = "Обмен данными";

// Key codes of the reader; any key not listed is 0, like TABLE.
enum PackageKey : int {
    kKeyTable = 0,
    kKeyReq = 1,
    kKeyName = 2,
    kKeyTime = 3,
    kKeySource = 4,
    kKeyDestination = 5,
    kKeyType = 6,
    kKeyPeriod = 7,
    kKeyBaseVer = 8,
    kKeyRuleName = 9,
    kKeySenderId = 10,
    kKeyRuleCode = 11,
};

// The key's code, letter case ignored; isTable (when given) tells TABLE
// itself from the other keys that share code 0.
int PackageKeyCode(std::string_view key, bool* isTable = nullptr);

// LF -> "$$CHR(13)$$", then CR -> "$$CHR(10)$$", then (unless keepTabs)
// TAB -> one blank.
std::string EscapePackageValue(std::string_view value, bool keepTabs = false);
// "$$CHR(13)$$" -> LF, then "$$CHR(10)$$" -> CR: what a request line held.
std::string UnescapeRequest(std::string_view value);
// The value under exchange condition n (n >= 0 and a value not empty),
// else the value unchanged.
std::string ConditionWrapped(std::string_view value, int condition);
// '#' + key in upper case + ' ' + the wrapped, escaped value + CR LF.
std::string PackageLine(std::string_view key, std::string_view value, int condition = -1);
// The same line appended to a text.
void AppendPackageLine(std::string& line, std::string_view key, std::string_view value, int condition = -1);

// Splits one line (without its CR LF). False for a line the reader skips:
// empty or not starting with '#'. The key runs to the first blank; the
// value follows the run of bytes 9..13, 32 and 160 after it.
bool SplitPackageLine(std::string_view line, std::string_view& key, std::string_view& value);
// Leading decimal integer as atoi reads it (0 without digits).
int PackageInteger(std::string_view value);
// Trimmed of blanks at both ends and upper-cased (ASCII and Cyrillic
// letters of code page 1251).
std::string PackageUpperTrim(std::string_view value);

// The text after the last '.' of the whole path replaced by extension, or
// '.' + extension appended when there is no '.'.
std::string WithPackageExtension(std::string_view name, const char* extension);
// The packed name ("zip") and the text name ("txt") of a package.
inline std::string PackedPackageName(std::string_view name)
{
    return WithPackageExtension(name, "zip");
}
inline std::string TextPackageName(std::string_view name)
{
    return WithPackageExtension(name, "txt");
}
// The unpacked name when none is given: "sql" for the extension, or
// ".out" appended when the name has no '.'.
std::string UnpackedPackageName(std::string_view name);

// Packing of a package file: one bzip2 stream, block size 9, work factor
// 30, read in 5000-byte steps. Both return bzip2's status (0 or more on
// success) or kPackageOpenFailed when a file could not be opened; a
// failure removes the partial target. Unpacking reads concatenated streams.
inline constexpr int kPackageOpenFailed = 1000;
int PackPackageFile(const char* source, const char* target, BzipProgress progress, void* user);
int UnpackPackageFile(const char* source, const char* target, BzipProgress progress, void* user);
// Packing of a package text while it is written: the stream that
// PackPackageFile makes of the finished text. Finishing reports the text's
// length, then the steps; a failure removes the partial target.
std::unique_ptr<BzipBlockStream> NewPackageStream();
int FinishPackageStream(BzipBlockStream& stream, const char* target, BzipProgress progress, void* user);

// A text packed while written keeps its packed stream in memory up to this
// size: past it NewPackageStream fails (the file is packed instead) and
// PackageTextStream goes on in a temporary file.
inline constexpr size_t kPackageStreamMemory = 256u << 20;

// A package text packed as it is written, with no text file at all: the
// packed stream stays in memory up to `memory` bytes and goes on in a
// temporary file past that. Finish writes the packed file that
// PackPackageFile makes of the same text, with the same progress.
class PackageTextStream {
public:
    explicit PackageTextStream(size_t memory = kPackageStreamMemory);
    ~PackageTextStream();
    PackageTextStream(const PackageTextStream&) = delete;
    PackageTextStream& operator=(const PackageTextStream&) = delete;

    // bzip2's status: 0 until something failed.
    int Status() const { return m_stream->Status(); }
    int64_t Size() const { return m_stream->Size(); }
    int Append(const char* data, size_t n);
    // The packed file; a failure removes the partial target.
    int Finish(const char* target, BzipProgress progress, void* user);

private:
    std::unique_ptr<BzipBlockStream> m_stream;
    size_t m_memory;
    HANDLE m_spill = nullptr;  // the packed stream past the memory, deleted on close
};

// A stream on a file named as the system names files (code page 1251,
// '\\' or '/' between folders).
std::FILE* OpenPackageStream(const char* name, const char* mode);
// Bytes of a file; -1 when it cannot be read.
int64_t PackageFileSize(const char* name);
// What tells a file from one written over it or put in its place: its
// device, inode, size and time of change; empty when it cannot be read.
std::string PackageFileIdentity(const char* name);
