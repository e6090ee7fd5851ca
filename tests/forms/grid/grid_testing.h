// Helpers the grid tests share.
#pragma once

#include <cstdlib>
#include <string>

#include "core/text/cstring.h"

namespace gridtest {

inline std::string Text(const CString& s)
{
    return s.GetText();
}

// A file of the grid tests' folder.
inline std::string DataPath(const std::string& name)
{
    const char* dir = std::getenv("TAVRO_TEST_DATA");
    return std::string(dir ? dir : "tests/forms/grid") + "/" + name;
}

}  // namespace gridtest
