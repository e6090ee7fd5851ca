// The own branch code of each database the process works with (the param
// row BRANCHCODE), kept once a session has read it, so that sessions of the
// same database stamp their packets without a login of their own.
#pragma once

#include <mutex>

#include "core/text/cstring.h"

// The code read for the connect string, or an empty string.
CString GetKnownBranchCode(const char* connect);
// Keeps the code read on a connection of the connect string (a blank code
// is not kept).
void RememberBranchCode(const char* connect, const CString& code);
// Held while a session reads the code of the connect string, so that
// sessions starting together log in once.
std::unique_lock<std::mutex> LockBranchCodeReading(const char* connect);
