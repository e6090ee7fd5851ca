#include "support/pdf_tools.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

namespace {

std::string Quoted(const std::string& path)
{
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string InfoField(const std::string& path, const std::string& field)
{
    const std::string info = CommandOutput("pdfinfo " + Quoted(path) + " 2>/dev/null");
    const size_t at = info.find(field + ":");
    if (at == std::string::npos)
        return {};
    size_t from = info.find_first_not_of(' ', at + field.size() + 1);
    const size_t end = info.find('\n', from);
    return info.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

int PdfPageCount(const std::string& path)
{
    const std::string pages = InfoField(path, "Pages");
    return pages.empty() ? -1 : std::atoi(pages.c_str());
}

std::string PdfPageSize(const std::string& path)
{
    return InfoField(path, "Page size");
}

std::string PdfText(const std::string& path)
{
    return CommandOutput("pdftotext -layout -enc UTF-8 " + Quoted(path) + " - 2>/dev/null");
}

}  // namespace testsupport
