/*
 * Runs the poppler command-line tools through the shell and parses what they print on standard
 * output. Paths are shell-quoted and the tools' error output is discarded, so a failure shows only
 * as missing or unparsable output, which the parsers turn into -1, an empty value or an empty
 * image.
 */
#include "support/pdf_tools.h"

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "support/shell_command.h"

namespace testsupport {

namespace {

std::string InfoField(const std::string& path, const std::string& field)
{
    const std::string info = CommandOutput("pdfinfo " + ShellQuoted(path) + " 2>/dev/null");
    // For "Pages:   3" the search for the value starts after the colon, skips the blanks and stops
    // at the line end, giving "3".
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
    return CommandOutput("pdftotext -layout -enc UTF-8 " + ShellQuoted(path) + " - 2>/dev/null");
}

std::vector<PdfWord> PdfWords(const std::string& path)
{
    const std::string out = CommandOutput("pdftotext -bbox " + ShellQuoted(path) + " - 2>/dev/null");
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    // The output is cut at each "<page " tag. The piece before the first tag is the document
    // header, numbered 0 and holding no words, so words of the first page get number 1.
    int page = 0;
    size_t at = 0;
    for (;;) {
        const size_t next = out.find("<page ", at);
        const size_t end = next == std::string::npos ? out.size() : next;
        const std::string part = out.substr(at, end - at);
        for (std::sregex_iterator it(part.begin(), part.end(), word), stop; it != stop; ++it)
            words.push_back(PdfWord{page, std::stod((*it)[1].str()), std::stod((*it)[2].str()),
                                    std::stod((*it)[3].str()), std::stod((*it)[4].str()), (*it)[5].str()});
        if (next == std::string::npos)
            break;
        ++page;
        // Steps over the six characters of "<page "; otherwise the next search would find the same
        // tag again.
        at = next + 6;
    }
    return words;
}

std::vector<std::string> PdfFilesIn(const std::string& folder)
{
    std::vector<std::string> out;
    const std::string list = CommandOutput("ls -1 " + ShellQuoted(folder) + " 2>/dev/null");
    for (size_t at = 0; at < list.size();) {
        const size_t end = list.find('\n', at);
        // On a last line without a newline, end is npos and substr takes the rest of the list.
        const std::string name = list.substr(at, end - at);
        // A file named just ".pdf" is left out, and the match is case-sensitive.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0)
            out.push_back(folder + "/" + name);
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return out;
}

GrayImage PdfPageGray(const std::string& path, int page, int dpi)
{
    // A binary PGM: "P5", width, height, maximum, one whitespace, pixels.
    const std::string pgm = CommandOutput("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
                                          " -l " + std::to_string(page) + " " + ShellQuoted(path) + " 2>/dev/null");
    GrayImage image;
    int width = 0, height = 0, maximum = 0, used = 0;
    // %n stores the characters read so far and is not counted in the result, hence 3. A maximum of
    // 255 means one byte a pixel, which the size check below relies on.
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maximum, &used) != 3 || maximum != 255)
        return image;
    // One whitespace byte separates the header from the pixels. For "P5\n2 3\n255\n" used is 10,
    // so pixels start at 11 and at least 17 bytes are needed.
    const size_t start = static_cast<size_t>(used) + 1;
    if (pgm.size() < start + static_cast<size_t>(width) * height)
        return image;
    // Filled in only after all checks, so a failed rendering returns zero width and height along
    // with no pixels.
    image.width = width;
    image.height = height;
    image.pixels.assign(pgm.begin() + static_cast<std::ptrdiff_t>(start),
                        pgm.begin() + static_cast<std::ptrdiff_t>(start + static_cast<size_t>(width) * height));
    return image;
}

}  // namespace testsupport
