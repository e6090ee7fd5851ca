// The name-list reader of parameter texts: a name is a run of letters
// (Latin, Cyrillic of code page 1251 with Ё and ё), digits and the
// characters # . @ _ (IsNameChar); every other character separates names.
#pragma once

#include <vector>

#include "core/text/cstring.h"

std::vector<CString> ReadNameList(const char* text);
