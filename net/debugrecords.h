// The records of the debugger protocol: the module record (CDebugState),
// the location and breakpoint record (CDebugBreakpoint), the call frame
// (CDebugFrame) and the breakpoint list. Binary forms are little-endian;
// every record starts with its own total length, and readers accept a
// record only when that total equals the block that carries it and every
// text ends with a NUL inside the block.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/binary.h"
#include "core/text/cstring.h"

using DebugDigest = uint8_t[16];

// 0 when the two digests are equal; else the sign of the first differing
// byte (unsigned).
int CompareDigest(const uint8_t* a, const uint8_t* b);

class CDebugState {
public:
    // Fills the record from a module: the digest of its text, the text
    // and the name.
    void Assign(const char* text, const char* name);
    void Clear();
    // Total length 22 + text + name.
    int32_t BinaryLength() const;
    // Appends the binary form.
    void Write(CBinary& out) const;
    bool Parse(const uint8_t* block, int32_t length);

    uint8_t digest[16] = {};
    CString text;
    CString name;
};

class CDebugBreakpoint {
public:
    // The cleared form: session -1, line -1, type 0, zero digest.
    CDebugBreakpoint() = default;
    void Set(int32_t session, const char* module, const char* titleText, int32_t lineNumber,
             const uint8_t* moduleDigest, const char* conditionText, int32_t breakpointType);
    // Session, line and type -1, empty texts, zero digest.
    void Clear();
    int32_t BinaryLength() const;
    void Write(CBinary& out) const;
    bool Parse(const uint8_t* block, int32_t length);
    // Line and session -1 match any; a blank module name (either side)
    // compares the digests, else the names (code-page upper case).
    bool Matches(int32_t session, const char* module, const uint8_t* moduleDigest, int32_t lineNumber) const;

    int32_t sessionId = -1;
    CString moduleName;
    CString title;
    CString condition;
    int32_t line = -1;
    uint8_t digest[16] = {};
    int32_t type = 0;  // 0 plain, 2 conditional
};

class CDebugFrame {
public:
    CDebugFrame() { location.Clear(); }
    CDebugFrame(const char* frameName, const uint8_t* moduleDigest, int32_t lineNumber, int32_t frameValue);
    void Set(const char* frameName, const uint8_t* moduleDigest, int32_t lineNumber, int32_t frameValue);
    int32_t BinaryLength() const;
    void Write(CBinary& out) const;
    // The location is read only when the bytes after the name hold it.
    bool Parse(const uint8_t* block, int32_t length);

    CString name;
    CDebugBreakpoint location;
    int32_t value = 0;
};

using CDebugBreakpointList = std::vector<CDebugBreakpoint>;

// The list in the form of kind 11: total length, count, the records.
void WriteBreakpointList(const CDebugBreakpointList& list, CBinary& out);
// Empties the list first; false (list empty) when the block's total
// disagrees with its length, or the count is negative or larger than the
// block can hold (35 bytes a record). A record that does not fit in what
// is left, or does not read, stays a cleared-form record and the reading
// goes on at the same place.
bool ParseBreakpointList(const uint8_t* block, int32_t length, CDebugBreakpointList& list);
// Index of the first breakpoint matching the location, -1 when none.
int32_t FindDebugBreakpoint(const CDebugBreakpointList& list, int32_t session, const char* module, int32_t line,
                            const uint8_t* digest);
