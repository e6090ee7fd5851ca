/*
 * Converts lists of file paths between three forms: vectors of code page 1251 strings, DROPFILES
 * memory blocks and URI list text. The vector is the common form, so a block becomes a URI list by
 * way of DropFilesPaths and UriListOfPaths, and PathsOfUriList with MakeDropFilesBlock leads back.
 * DragQueryFileA parses the block anew on each call and keeps no state. Input is read within its
 * bounds, and entries that cannot be read are left out instead of failing the call.
 */
#include "platform/window/dropfiles.h"

#include <cstring>

#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"

namespace {

// '/' is kept as it is, so the separators of a path stay readable in the URI.
bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

HGLOBAL MakeDropFilesBlock(const std::vector<std::string>& paths)
{
    // Each path ends in a NUL and one more NUL ends the list: "a" and "bc" become a, 0, b, c, 0,
    // 0. An empty path in the middle would read back as the end of the list.
    std::string names;
    for (const std::string& path : paths) {
        names += path;
        names.push_back('\0');
    }
    names.push_back('\0');
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
    if (!block)
        return nullptr;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, names.data(), names.size());
    GlobalUnlock(block);
    return block;
}

std::vector<std::string> DropFilesPaths(HGLOBAL block)
{
    std::vector<std::string> paths;
    const size_t size = block ? GlobalSize(block) : 0;
    const auto* bytes = static_cast<const unsigned char*>(block ? GlobalLock(block) : nullptr);
    if (!bytes)
        return paths;
    DROPFILES header{};
    if (size >= sizeof header) {
        std::memcpy(&header, bytes, sizeof header);
        // The offset comes from the block and may be anything; one at or past the end gives no
        // paths.
        size_t at = header.pFiles;
        const size_t unit = header.fWide ? 2 : 1;
        // Each path ends at its terminator inside the block; an empty one
        // ends the list, a path running past the block is dropped.
        while (at < size) {
            std::u16string wide;
            std::string narrow;
            size_t end = at;
            bool ended = false;
            // A whole unit must fit before it is read, so an odd last byte of a UTF-16 list is
            // ignored.
            for (; end + unit <= size; end += unit) {
                // UTF-16 units are put together low byte first: 0x44, 0x04 gives 0x0444.
                const unsigned value = unit == 2 ? bytes[end] | (bytes[end + 1] << 8) : bytes[end];
                if (value == 0) {
                    ended = true;
                    break;
                }
                if (unit == 2)
                    wide.push_back(static_cast<char16_t>(value));
                else
                    narrow.push_back(static_cast<char>(value));
            }
            if (!ended || end == at)
                break;
            paths.push_back(unit == 2 ? Utf8ToCp1251(Utf16ToUtf8(wide)) : narrow);
            at = end + unit;
        }
    }
    GlobalUnlock(block);
    return paths;
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size)
{
    const std::vector<std::string> paths = DropFilesPaths(drop);
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(paths.size());
    if (index >= paths.size())
        return 0;
    const std::string& path = paths[index];
    if (!file)
        return static_cast<UINT>(path.size());
    if (size == 0)
        return 0;
    // One place is kept for the terminator: a path of 8 characters in a buffer of 5 is cut to 4.
    const size_t n = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(file, path.data(), n);
    file[n] = '\0';
    return static_cast<UINT>(n);
}

std::string UriListOfPaths(const std::vector<std::string>& paths)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string list;
    for (const std::string& path : paths) {
        // A path starting with '/' gives the three-slash form that PathsOfUriList accepts.
        list += "file://";
        for (unsigned char c : Cp1251ToUtf8(path)) {
            if (Unreserved(c)) {
                list.push_back(static_cast<char>(c));
            } else {
                // Escapes are made per UTF-8 byte, so a space gives %20 and a Cyrillic letter two
                // escapes.
                list.push_back('%');
                list.push_back(kHex[c >> 4]);
                list.push_back(kHex[c & 15]);
            }
        }
        list += "\r\n";
    }
    return list;
}

std::vector<std::string> PathsOfUriList(const std::string& list)
{
    std::vector<std::string> paths;
    size_t from = 0;
    while (from < list.size()) {
        size_t end = list.find('\n', from);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(from, end - from);
        from = end + 1;
        // Takes off the CR of a CR LF ending, and trailing spaces.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // file:///path or file://localhost/path: a local path only.
        std::string rest;
        // The cut leaves the third slash in place, as it is the start of the path.
        if (line.rfind("file:///", 0) == 0)
            rest = line.substr(7);
        else if (line.rfind("file://localhost/", 0) == 0)
            rest = line.substr(16);
        else
            continue;
        std::string decoded;
        bool bad = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] != '%') {
                decoded.push_back(rest[i]);
                continue;
            }
            // Both digits must be there: "%D1" gives 13 * 16 + 1 = 209, while a "%4" at the end
            // drops the whole line.
            const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
            const int low = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
            if (high < 0 || low < 0) {
                bad = true;
                break;
            }
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
        // A path with a NUL cannot be named.
        if (bad || decoded.find('\0') != std::string::npos)
            continue;
        // Converted only after decoding, because the escapes spell UTF-8 bytes that mean nothing
        // one by one.
        paths.push_back(Utf8ToCp1251(decoded));
    }
    return paths;
}
