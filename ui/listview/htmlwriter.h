// Helpers of the grid's HTML writer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/wingdi.h"

// Appends text with &, < and > as entities; a double quote is dropped
// (dropQuotes), written as &quot; (quoteEntity) or kept.
void AppendHtmlEscaped(std::string& out, const char* text, bool dropQuotes, bool quoteEntity);
// The text without its markup tags ("{\" to the next "\}").
std::string StripCellMarkup(const char* text);
// CSS of one border side: the style's words, "#" and the colour as RRGGBB.
std::string FormatCssBorder(COLORREF colour, int32_t style);
