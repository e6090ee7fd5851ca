// The stored text of a cell's link item (a linked report, query, link or
// command) and the checks an editor makes before it accepts texts that the
// stored formats cannot carry.
#pragma once

#include <cstdint>
#include <string>

#include "core/text/cstring.h"

struct CCellExtItem;

// Link item kinds.
enum CellLinkKind : int32_t { kLinkReport = 0, kLinkQuery = 1, kLinkLink = 2, kLinkCommand = 3 };

// kind digit, length of the name, '#', name, '#', length of the text, '#',
// text, '#', parameters, '#', condition (lengths in bytes).
std::string EncodeLinkItem(const CCellExtItem& item);
// The item of such a text; the parameters end at their first '#'.
void DecodeLinkItem(const char* text, CCellExtItem& item);

// The parameters of a link item end at a '#' in storage: false with the
// message to show when they hold one.
bool CheckLinkParameters(const char* parameters, CString* message);
// A code or name of a parameter's fixed value list: ';' and '#' do not
// survive storage; false with the message to show.
bool CheckParamValueText(const char* text, CString* message);
