// Reading printed output back with poppler-utils (pdfinfo, pdftotext,
// pdftoppm).
#pragma once

#include <string>
#include <vector>

#include "support/test_server.h"

namespace testsupport {

// Page count of a PDF file (pdfinfo); -1 when it cannot be read.
int PdfPageCount(const std::string& path);
// pdfinfo's "Page size" value ("595.276 x 841.89 pts (A4)"), empty when
// unreadable.
std::string PdfPageSize(const std::string& path);
// The text of the PDF's pages (pdftotext -layout), in UTF-8.
std::string PdfText(const std::string& path);
// A word of a PDF page with its box in points from the page's top left
// (pdftotext -bbox); pages count from 1.
struct PdfWord {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;  // UTF-8
};
std::vector<PdfWord> PdfWords(const std::string& path);
// The paths of the PDF files in a folder, by name; none when it is missing.
std::vector<std::string> PdfFilesIn(const std::string& folder);

// A page of a PDF rendered in gray (pdftoppm) at `dpi`: one byte a pixel,
// rows top-down; empty when it cannot be rendered.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    unsigned char At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
GrayImage PdfPageGray(const std::string& path, int page, int dpi);

}  // namespace testsupport
