// The prefix of the service's parameter rows: "TDMSUPLOAD", preceded by the
// instance name (upper case) and "$" when the service runs as a named
// instance.
#pragma once

#include "core/text/cstring.h"

CString ServiceParamPrefix(const char* instance);
