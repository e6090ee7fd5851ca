/*
 * Collects a folder's direct entries, subfolders included, and sorts them because directory
 * iteration has no order of its own.
 */
#include "support/folder_files.h"

#include <algorithm>
#include <filesystem>

namespace testsupport {

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testsupport
