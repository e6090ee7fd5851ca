// The designer's pictures and cursors (files in designer/res/, built into
// the program) registered as its bitmap and cursor resources by id.
#pragma once

#include <cstddef>

// Each registered once; false when one is missing.
bool RegisterDesignerResources();

// The bytes of a file of designer/res/ (generated from the files).
bool DesignerResourceFile(const char* name, const unsigned char** bytes, size_t* size);
