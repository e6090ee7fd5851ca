// The files a program under test left in a folder (a printer's output, a
// job's documents).
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The files in a folder (full paths, sorted); empty when the folder cannot
// be read.
std::vector<std::string> FilesIn(const std::string& folder);

}  // namespace testsupport
