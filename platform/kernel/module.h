// The process's own module.
#pragma once

#include "platform/kernel/windef.h"

// The executable's full path in code page 1251, in the form the file
// functions give their paths (see fileapi.h). Copies at most size-1
// characters and a zero; answers the length copied (size when truncated,
// with ERROR_INSUFFICIENT_BUFFER). Only the process's own module is known.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
