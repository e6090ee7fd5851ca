// Reading printed output back with poppler-utils (pdfinfo, pdftotext).
#pragma once

#include <string>

namespace testsupport {

// The standard output of a shell command.
std::string CommandOutput(const std::string& command);
// Page count of a PDF file (pdfinfo); -1 when it cannot be read.
int PdfPageCount(const std::string& path);
// pdfinfo's "Page size" value ("595.276 x 841.89 pts (A4)"), empty when
// unreadable.
std::string PdfPageSize(const std::string& path);
// The text of the PDF's pages (pdftotext -layout), in UTF-8.
std::string PdfText(const std::string& path);

}  // namespace testsupport
