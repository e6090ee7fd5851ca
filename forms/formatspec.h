// The display-format text of grid columns and cells ("TYPE=N;PREC=2;"):
// one such text read into a new format item appended to a list.
#pragma once

class DataFormatList;

// False for a null list or text, or when memory runs out; keys outside the
// table and malformed values leave the item's start values.
bool ParseFormatSpec(DataFormatList* list, const char* text);
