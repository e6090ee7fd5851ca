/*
 * Writes and reads the lines of exchange packages and packs the package text with bzip2. A line is
 * "#KEY value" ended by CR LF; line breaks inside a value are replaced by markers so that it stays
 * on one line, and UnescapeRequest turns the markers back. Packing works either from file to file
 * or through a stream that takes text piece by piece and writes the target only when finished. The
 * packing calls report failure as a negative number and remove a target they could not complete.
 */
#include "exchange/package.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "core/files/filepath.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

namespace {

// The file packer and both kinds of stream share these two settings, so changing them affects all
// the packing here.
constexpr int kPackageBlockSize = 9;
constexpr int kPackageWorkFactor = 30;

struct KeyName {
    const char* name;
    int code;
};
constexpr KeyName kPackageKeys[] = {
    {"TABLE", kKeyTable},        {"REQ", kKeyReq},           {"NAME", kKeyName},
    {"TIME", kKeyTime},          {"SOURCE", kKeySource},     {"DESTINATION", kKeyDestination},
    {"TYPE", kKeyType},          {"PERIOD", kKeyPeriod},     {"BASEVER", kKeyBaseVer},
    {"RULE_NAME", kKeyRuleName}, {"SENDERID", kKeySenderId}, {"RULE_CODE", kKeyRuleCode},
};

// Compares in code page 1251, so Cyrillic letters match without regard to case too. Both texts
// must end together: "NAME" does not match "NAMES".
bool EqualNoCase(std::string_view a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (Cp1251Upper(static_cast<unsigned char>(a[i])) != Cp1251Upper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && !b[i];
}

// What may stand between key and value: TAB to CR, the blank, and 160, the no-break space of code
// page 1251.
bool IsValueLead(unsigned char c)
{
    return (c >= 9 && c <= 13) || c == ' ' || c == 160;
}

// Built anew in one pass: replacing in place moves the rest of the text at
// every match, which made a request of a few megabytes take seconds.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // The search text must not be empty, or the search would never move on. Inserted text is not
    // searched again, because each search starts behind the last match.
    size_t at = text.find(from);
    if (at == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (; at != std::string::npos; at = text.find(from, copied)) {
        out.append(text, copied, at - copied);
        out.append(to);
        copied = at + from.size();
    }
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

HANDLE OpenForPackage(const char* name, bool write)
{
    // An existing target is emptied at once and shared with nobody while it is written. A source
    // may still be open for writing elsewhere.
    if (write)
        return CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

using BzipRun = int (*)(HANDLE, HANDLE, BzipProgress, void*);

int RunOnFiles(const char* source, const char* target, BzipRun run, BzipProgress progress, void* user)
{
    // The source is opened first, so a missing source does not cost the caller an existing target.
    HANDLE in = OpenForPackage(source, false);
    if (in == INVALID_HANDLE_VALUE)
        return kPackageOpenFailed;
    HANDLE out = OpenForPackage(target, true);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return kPackageOpenFailed;
    }
    const int result = run(in, out, progress, user);
    if (result < 0)
        DeleteFileA(target);
    return result;
}

// Ends a packed file written after result: on the disk before a caller
// deletes the text, removed when anything failed.
int ClosePackedFile(HANDLE out, const char* target, int result)
{
    // An earlier error is kept: flush and close report -6 only while the result is still good.
    if (result >= 0 && !FlushFileBuffers(out))
        result = -6;
    // Closed in every case and before the deletion, since the target was opened without sharing
    // and could not be removed while open.
    if (!CloseHandle(out) && result >= 0)
        result = -6;
    if (result < 0)
        DeleteFileA(target);
    return result;
}

int Pack(HANDLE in, HANDLE out, BzipProgress progress, void* user)
{
    return BzipCompressFileParallel(in, out, kPackageBlockSize, kPackageWorkFactor, progress, user);
}

}  // namespace

// An unknown key gets the same code as TABLE, and only isTable tells the two apart: "table" sets
// it to true, "FOO" leaves it false. Callers that must notice unknown keys have to pass the
// pointer.
int PackageKeyCode(std::string_view key, bool* isTable)
{
    if (isTable)
        *isTable = false;
    for (const KeyName& k : kPackageKeys) {
        if (EqualNoCase(key, k.name)) {
            if (isTable)
                *isTable = k.code == kKeyTable;
            return k.code;
        }
    }
    return kKeyTable;
}

namespace {

// Appends the value escaped as EscapePackageValue does, copying the runs
// between special bytes at once.
// TAB -> blank, eight bytes at a time: a TAB byte (09) becomes 20 by
// adding 17 to it alone, found as the zero bytes of the word XOR 09...09.
void TabsToBlanks(char* p, char* const end)
{
    constexpr uint64_t kTabs = 0x0909090909090909ULL;
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        // Copied through memcpy because the text need not be aligned for a 64-bit read.
        std::memcpy(&word, p, 8);
        const uint64_t x = word ^ kTabs;
        // Marks exactly the zero bytes of x with 0x80. Adding 7F to the low seven bits sets the
        // top bit of a byte unless they are all zero, and the sum is at most FE, so nothing
        // carries into the next byte.
        const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        if (zero == 0)
            continue;
        // The shift turns each 80 into 01, so the product holds 0x17 at the TABs alone, and 0x09 +
        // 0x17 = 0x20.
        word += (zero >> 7) * 0x17;
        std::memcpy(p, &word, 8);
    }
    // The last seven bytes or fewer, which do not fill a word.
    for (; p < end; ++p)
        if (*p == '\t')
            *p = ' ';
}

void AppendEscaped(std::string& out, std::string_view value, bool keepTabs)
{
    // Most values hold no line break: copied whole, their TABs then turned
    // into blanks in place.
    if (std::memchr(value.data(), '\n', value.size()) == nullptr &&
        std::memchr(value.data(), '\r', value.size()) == nullptr) {
        const size_t from = out.size();
        out.append(value.data(), value.size());
        // Only the appended bytes are converted; what the caller had in the string before keeps
        // its TABs.
        if (!keepTabs)
            TabsToBlanks(out.data() + from, out.data() + out.size());
        return;
    }
    size_t run = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\n' && c != '\r' && (c != '\t' || keepTabs))
            continue;
        out.append(value.data() + run, i - run);
        // UnescapeRequest depends on this pairing of markers and characters, so both must change
        // together. A CR LF in a value becomes "$$CHR(10)$$$$CHR(13)$$". A TAB turned into a blank
        // cannot be restored.
        if (c == '\n')
            out += "$$CHR(13)$$";
        else if (c == '\r')
            out += "$$CHR(10)$$";
        else
            out += ' ';
        run = i + 1;
    }
    out.append(value.data() + run, value.size() - run);
}

}  // namespace

std::string EscapePackageValue(std::string_view value, bool keepTabs)
{
    std::string out;
    out.reserve(value.size() + 16);
    AppendEscaped(out, value, keepTabs);
    return out;
}

std::string UnescapeRequest(std::string_view value)
{
    std::string out(value);
    // Text without a marker, of either kind, is returned after this single search.
    if (out.find("$$CHR(") == std::string::npos)
        return out;
    ReplaceAll(out, "$$CHR(13)$$", "\n");
    ReplaceAll(out, "$$CHR(10)$$", "\r");
    return out;
}

// A negative condition means none. With condition 5 the value "DELETE t" becomes "IF
// dbo.fn_exchangecondition ( 5) > 0 BEGIN DELETE t END ". AppendPackageLine writes the same
// wrapping itself and must stay in step with it.
std::string ConditionWrapped(std::string_view value, int condition)
{
    if (condition < 0 || value.empty())
        return std::string(value);
    return "IF dbo.fn_exchangecondition ( " + std::to_string(condition) + ") > 0 BEGIN " + std::string(value) + " END ";
}

std::string PackageLine(std::string_view key, std::string_view value, int condition)
{
    std::string line;
    AppendPackageLine(line, key, value, condition);
    return line;
}

void AppendPackageLine(std::string& line, std::string_view key, std::string_view value, int condition)
{
    // Besides key and value a line takes at most 61 bytes: 57 for the wrapping with a ten-digit
    // condition and 4 for "#", the blank and CR LF. Only escaped line breaks can outgrow the 64.
    line.reserve(line.size() + key.size() + value.size() + 64);
    line += '#';
    for (char c : key)
        line += static_cast<char>(Cp1251Upper(static_cast<unsigned char>(c)));
    line += ' ';
    // The condition's head and tail hold no byte that escaping changes.
    const bool wrapped = condition >= 0 && !value.empty();
    if (wrapped) {
        line += "IF dbo.fn_exchangecondition ( ";
        line += std::to_string(condition);
        line += ") > 0 BEGIN ";
    }
    AppendEscaped(line, value, false);
    if (wrapped)
        line += " END ";
    line += "\r\n";
}

// Splits "#NAME   abc" into "NAME" and "abc"; "#REQ" gives the key and an empty value, and both
// are empty when the line has no leading "#". The results point into the line, so its text must
// outlive them. Blanks in front of a value are lost, those behind it stay.
bool SplitPackageLine(std::string_view line, std::string_view& key, std::string_view& value)
{
    key = {};
    value = {};
    if (line.empty() || line[0] != '#')
        return false;
    const size_t blank = line.find(' ', 1);
    if (blank == std::string_view::npos) {
        key = line.substr(1);
        return true;
    }
    key = line.substr(1, blank - 1);
    size_t v = blank;
    while (v < line.size() && IsValueLead(static_cast<unsigned char>(line[v])))
        ++v;
    value = line.substr(v);
    return true;
}

int PackageInteger(std::string_view value)
{
    // Copied because atoi needs a closing null, which a view need not have. "12abc" gives 12, and
    // text without a leading number gives 0.
    return std::atoi(std::string(value).c_str());
}

// Trims blanks only; TABs and other white space at the ends stay.
std::string PackageUpperTrim(std::string_view value)
{
    size_t from = 0, to = value.size();
    while (from < to && value[from] == ' ')
        ++from;
    while (to > from && value[to - 1] == ' ')
        --to;
    std::string out;
    out.reserve(to - from);
    for (size_t i = from; i < to; ++i)
        out += static_cast<char>(Cp1251Upper(static_cast<unsigned char>(value[i])));
    return out;
}

// Replaces what follows the last dot: "a.b.sql" with "bz2" gives "a.b.bz2", and "a" gives "a.bz2".
std::string WithPackageExtension(std::string_view name, const char* extension)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(name) + "." + extension;
    return std::string(name.substr(0, dot + 1)) + extension;
}

// Here "a.bz2" gives "a.sql", but a name without a dot gets "out" instead.
std::string UnpackedPackageName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(name) + ".out";
    return std::string(name.substr(0, dot + 1)) + "sql";
}

int PackPackageFile(const char* source, const char* target, BzipProgress progress, void* user)
{
    return RunOnFiles(source, target, Pack, progress, user);
}

int UnpackPackageFile(const char* source, const char* target, BzipProgress progress, void* user)
{
    return RunOnFiles(source, target, BzipDecompressFile, progress, user);
}

std::unique_ptr<BzipBlockStream> NewPackageStream()
{
    return std::make_unique<BzipBlockStream>(kPackageBlockSize, kPackageWorkFactor, 0, nullptr, kPackageStreamMemory);
}

int FinishPackageStream(BzipBlockStream& stream, const char* target, BzipProgress progress, void* user)
{
    HANDLE out = OpenForPackage(target, true);
    if (out == INVALID_HANDLE_VALUE)
        return kPackageOpenFailed;
    // Reports the full size before any work, so the receiver knows the total from the start.
    if (progress)
        progress(0, stream.Size(), user);
    return ClosePackedFile(out, target, stream.Finish(out, progress, user));
}

// Held in memory without a limit of the stream's own: past the memory it
// is turned to the temporary file instead of failing.
PackageTextStream::PackageTextStream(size_t memory)
    : m_stream(std::make_unique<BzipBlockStream>(kPackageBlockSize, kPackageWorkFactor, 0, nullptr, 0)),
      m_memory(memory)
{}

// Closing the temporary file also deletes it, as it was opened with delete-on-close.
PackageTextStream::~PackageTextStream()
{
    if (m_spill)
        CloseHandle(m_spill);
}

// The move to the temporary file happens at most once: as soon as the stream holds more than
// m_memory, Redirect hands it the file, and later calls return right after the append.
int PackageTextStream::Append(const char* data, size_t n)
{
    const int status = m_stream->Append(data, n);
    if (status != 0 || m_spill || m_stream->Held() <= m_memory)
        return status;
    const CString name = MakeTempFileName();
    m_spill = name.IsEmpty() ? INVALID_HANDLE_VALUE
                             : CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (m_spill == INVALID_HANDLE_VALUE) {
        // Null is the one mark for "no temporary file" that Finish and the destructor test, so the
        // invalid handle must not stay here.
        m_spill = nullptr;
        return -3;  // no memory left for it and nowhere else to keep it
    }
    return m_stream->Redirect(m_spill);
}

// Without a temporary file this is the plain finish. Otherwise the packed data has to be completed
// in that file before the copy to the target can begin.
int PackageTextStream::Finish(const char* target, BzipProgress progress, void* user)
{
    if (!m_spill)
        return FinishPackageStream(*m_stream, target, progress, user);
    HANDLE out = OpenForPackage(target, true);
    if (out == INVALID_HANDLE_VALUE)
        return kPackageOpenFailed;
    if (progress)
        progress(0, m_stream->Size(), user);
    // The whole packed stream into the temporary file, then copied.
    int result = m_stream->Finish(nullptr, progress, user);
    // The file pointer stands behind the data just written; without going back to the start the
    // copy would read nothing and leave an empty target.
    if (result >= 0 && SetFilePointer(m_spill, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        result = -6;
    std::string buffer(1 << 20, '\0');
    while (result >= 0) {
        DWORD got = 0, written = 0;
        if (!ReadFile(m_spill, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            result = -6;
            break;
        }
        if (got == 0)
            break;
        // A write that takes fewer bytes than given, as on a full disk, counts as a failure too.
        if (!WriteFile(out, buffer.data(), got, &written, nullptr) || written != got)
            result = -6;
    }
    return ClosePackedFile(out, target, result);
}

std::FILE* OpenPackageStream(const char* name, const char* mode)
{
    // The caller closes the stream; null comes back for a null name as well as for a file that
    // cannot be opened.
    return name ? std::fopen(PathToNative(name).c_str(), mode) : nullptr;
}

int64_t PackageFileSize(const char* name)
{
    struct stat st {};
    if (!name || stat(PathToNative(name).c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// A text to compare for equality, telling whether a name still means the same unchanged file.
// Device and inode change when another file takes the name, size and times when it is rewritten;
// the status change time also moves when the modification time is set back by hand. Empty when the
// file cannot be examined.
std::string PackageFileIdentity(const char* name)
{
    struct stat st {};
    if (!name || stat(PathToNative(name).c_str(), &st) != 0)
        return std::string();
    // The nanoseconds are not padded with zeros, so 5 ns is written ".5"; the parts are not
    // decimal fractions.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}
