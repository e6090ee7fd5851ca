// The own branch code of each database the process works with (the param
// row BRANCHCODE), kept once a session has read it, so that sessions of the
// same database stamp their packets without a login of their own, and a
// database without the row is not asked again by every new session.
#pragma once

#include <functional>
#include <optional>

#include "core/text/cstring.h"

struct KnownBranchCode {
    CString code;       // blank when none was found
    bool read = false;  // a reading succeeded (found a code or found none)
};

KnownBranchCode GetKnownBranchCode(const char* connect);
// Keeps what a reading on a connection of the connect string found.
void RememberBranchCode(const char* connect, const CString& code);

// Reads the code of the connect string with reader, which gives the code
// (blank when the database has none) or nothing when it could not read.
// One reading runs at a time per connect string; a caller that waited for
// another reading takes that reading's outcome instead of reading again.
// Returns the code known afterwards.
CString ReadBranchCode(const char* connect, const std::function<std::optional<CString>()>& reader);
