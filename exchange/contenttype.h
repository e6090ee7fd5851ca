// The content type of a file by its extension, from the system's table of
// media types (/etc/mime.types); "application/octet-stream" for a file
// without an extension or with one the table does not list.
#pragma once

#include "core/text/cstring.h"

CString LookupContentType(const char* path);
