// Helpers shared by the formatting routines of dataformat_*.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/locale.h"

struct DataFormatItem;

namespace dataformat_detail {

// Writes the item's colours that are set (0 to 0xFFFFFF) to the outputs.
void ReportColors(const DataFormatItem* item, int32_t* fore, int32_t* back);
// A heap copy of the text (MemRealloc block).
char* ToHeapText(const std::string& text);
// One item of the user locale as text (empty when missing).
std::string LocaleText(LCTYPE type);

}  // namespace dataformat_detail
