/*
 * Finds the media type of a path from its extension: LookupContentType isolates the text after the
 * last dot of the final path component and searches Table's map for it in lower case. The first
 * lookup that has an extension loads the map; later ones reuse it without reading the file again.
 * After loading, the map is only read, so lookups need no lock.
 */
#include "exchange/contenttype.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "core/text/charclass.h"

namespace {

constexpr const char* kTableFile = "/etc/mime.types";
constexpr const char* kDefaultType = "application/octet-stream";

std::string Lower(std::string s)
{
    for (char& c : s)
        c = ToLowerChar(static_cast<unsigned char>(c));
    return s;
}

// Extension (lower case) -> type; the first line naming an extension wins.
const std::map<std::string, std::string>& Table()
{
    static std::map<std::string, std::string> table;
    static std::once_flag once;
    std::call_once(once, [] {
        // If the file cannot be opened, getline fails at once and the map stays empty, so every
        // lookup gives kDefaultType until the process restarts.
        std::ifstream in(kTableFile);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream words(line);
            std::string type, extension;
            if (!(words >> type))
                continue;
            while (words >> extension)
                table.emplace(Lower(extension), type);
        }
    });
    return table;
}

}  // namespace

CString LookupContentType(const char* path)
{
    if (!path)
        return kDefaultType;
    const char* dot = nullptr;
    // A separator after a dot cancels it, so a dot in a folder name does not count:
    // "/srv/a.b/readme" has no extension, while "x.tar.gz" gives "gz".
    for (const char* p = path; *p; ++p) {
        if (*p == '.')
            dot = p;
        else if (*p == '\\' || *p == '/' || *p == ':')
            dot = nullptr;
    }
    // A trailing dot, as in "report.", counts as no extension.
    if (!dot || !dot[1])
        return kDefaultType;
    const auto& table = Table();
    auto found = table.find(Lower(dot + 1));
    return found == table.end() ? CString(kDefaultType) : CString(found->second.c_str());
}
