/*
 * Reads and edits INI files by loading the lines afresh on each call; nothing is cached in
 * between. Reads go through Lookup, which stops at the first matching key. A write finds its
 * section, edits the list of lines and replaces the file whole by renaming a finished temporary
 * one over it. Writers hold one mutex from reading to renaming, so two threads cannot lose each
 * other's change. Readers take no lock and rely on the rename to show them the old file or the new
 * one.
 */
#include "platform/kernel/profile.h"

#include "platform/kernel/fileapi.h"
#include "platform/kernel/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex g_profileLock;  // one change at a time in this process

std::string Trim(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    // A carriage return is dropped at the right end only. Blank text ends with b equal to e and
    // gives an empty string.
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r'))
        --e;
    return text.substr(b, e - b);
}

bool SameName(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// The section name of a "[name]" line; false for other lines.
bool SectionOf(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    const size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    // Whatever follows the bracket is ignored: "[ Main ] x" gives "Main".
    name = Trim(t.substr(1, close - 1));
    return true;
}

// The key of a "key=value" line; false for other lines.
bool KeyOf(const std::string& line, std::string& key, std::string& value)
{
    // The first '=' splits the line, so "url = a=b" gives the key "url" and the value "a=b". A ';'
    // is not special: ";size=1" has the key ";size" and so does not match "size".
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return !key.empty();
}

// False when the file exists but cannot be read; a missing file is empty.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    // A file that exists but will not open must fail here. Taken as empty, it would be replaced by
    // the next write with a file holding just the new key.
    if (!in)
        return access(path.c_str(), F_OK) != 0;
    std::string line;
    while (std::getline(in, line)) {
        // getline removes the LF; the CR goes here, or WriteLines would double it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// The temporary name is fixed, so callers must hold g_profileLock. The old file stays untouched
// until the new one is complete.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    const std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a failed write, and because
    // buffered bytes may fail only then.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Finds the value of key in section; false when missing.
bool Lookup(LPCSTR section, LPCSTR key, LPCSTR fileName, std::string& value)
{
    if (!section || !key || !fileName)
        return false;
    std::vector<std::string> lines;
    if (!ReadLines(PathToNative(fileName), lines))
        return false;
    bool inSection = false;
    for (const auto& line : lines) {
        std::string name, k, v;
        // Each header switches the flag on or off, so a section that occurs twice is searched in
        // both places.
        if (SectionOf(line, name))
            inSection = SameName(name, section);
        else if (inSection && KeyOf(line, k, v) && SameName(k, key)) {
            value = v;
            return true;
        }
    }
    return false;
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !fileName || !*fileName)
        return FALSE;
    std::lock_guard<std::mutex> guard(g_profileLock);
    const std::string path = PathToNative(fileName);
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return FALSE;

    // The section's header line and the end of its lines.
    size_t header = lines.size(), end = lines.size();
    // A header equal to lines.size() means not found. The first matching header counts, and the
    // next header of any name ends the section; without one the section runs to the end of the
    // file.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!SectionOf(lines[i], name))
            continue;
        if (header != lines.size()) {
            end = i;
            break;
        }
        if (SameName(name, section))
            header = i;
    }
    // Tested before the value, so a null key deletes the section even when a value is given. A
    // section that is not there counts as deleted.
    if (!key) {
        if (header == lines.size())
            return TRUE;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                    lines.begin() + static_cast<std::ptrdiff_t>(end));
        return WriteLines(path, lines) ? TRUE : FALSE;
    }
    if (header == lines.size()) {
        if (!value)
            return TRUE;
        lines.push_back(std::string("[") + section + "]");
        lines.push_back(std::string(key) + "=" + value);
        return WriteLines(path, lines) ? TRUE : FALSE;
    }
    // The key's line, else the place after the section's last non-blank line.
    size_t insertAt = header + 1;
    for (size_t i = header + 1; i < end; ++i) {
        std::string k, v;
        if (KeyOf(lines[i], k, v) && SameName(k, key)) {
            if (value)
                lines[i] = k + "=" + value;  // the key keeps its spelling
            else
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            return WriteLines(path, lines) ? TRUE : FALSE;
        }
        // Steps past non-blank lines only, so a new key lands before the blank lines that part two
        // sections: with the header at 3, a key at 4 and a blank at 5, it goes in at 5.
        if (!Trim(lines[i]).empty())
            insertAt = i + 1;
    }
    if (!value)
        return TRUE;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::string(key) + "=" + value);
    return WriteLines(path, lines) ? TRUE : FALSE;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    std::string value;
    // The default also serves when the file cannot be read. A key that is present with nothing
    // after the '=' gives an empty string, not the default.
    if (!Lookup(section, key, fileName, value))
        value = defaultValue ? defaultValue : "";
    const size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    std::string value;
    if (!Lookup(section, key, fileName, value))
        return static_cast<UINT>(defaultValue);
    // Text that does not start with a number gives 0, not the default: "12px" reads as 12, "abc"
    // as 0. A negative number comes back as its unsigned image.
    return static_cast<UINT>(std::strtol(value.c_str(), nullptr, 10));
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue)
{
    const std::string file = RegistryFilesFolder() + "/win.ini";
    return GetPrivateProfileIntA(section, key, defaultValue, file.c_str());
}
