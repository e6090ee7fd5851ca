/*
 * Turns the debugger's records into bytes and back. Each writer puts the record's total length
 * first, taken from BinaryLength, so BinaryLength and Write must agree to the byte. The readers
 * check that total, then walk the texts with GetText, and a record's own fields are assigned only
 * after its texts have been read. A frame carries a complete breakpoint record as its location,
 * and a list is a count followed by breakpoint records, so a change to the breakpoint layout
 * changes all three forms.
 */
#include "net/debugrecords.h"

#include <cstring>

#include "net/textdigest.h"
#include "platform/kernel/codepage.h"

namespace {

// Total 4, digest 16 and the NULs of two texts.
constexpr int32_t kStateFixed = 22;
// Four integers (16), digest 16 and the NULs of three texts; also the smallest record a list or a
// frame accepts.
constexpr int32_t kBreakpointFixed = 35;
// Total 4, value 4 and the NUL of the name; the location adds its own length on top.
constexpr int32_t kFrameFixed = 9;

// Copies the integer in host byte order, which gives the little-endian form on a little-endian
// host.
void PutInt(CBinary& out, int32_t v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.Append(b, 4);
}

// The NUL written here is already counted in the fixed sizes, not in the text length.
void PutText(CBinary& out, const CString& text)
{
    out.Append(reinterpret_cast<const uint8_t*>(text.GetText()), text.GetLength());
    const uint8_t nul = 0;
    out.Append(&nul, 1);
}

// The caller must have made sure that 4 bytes are there. memcpy is used because a record after a
// text can start at an unaligned address.
int32_t GetInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A NUL-terminated text at *pos, never read past end; false when no NUL
// lies before end.
bool GetText(const uint8_t*& pos, const uint8_t* end, CString& out)
{
    if (pos >= end)
        return false;
    const void* nul = std::memchr(pos, 0, static_cast<size_t>(end - pos));
    if (!nul)
        return false;
    const auto n = static_cast<int>(static_cast<const uint8_t*>(nul) - pos);
    out = CString(reinterpret_cast<const char*>(pos), n);
    // Steps over the NUL too; after the last text pos may equal end, which the next call refuses.
    pos += n + 1;
    return true;
}

// The length is tested before GetInt, so a block shorter than its fixed part is never read.
bool TotalMatches(const uint8_t* block, int32_t length, int32_t fixed)
{
    return block && length >= fixed && GetInt(block) == length;
}

// The lengths are compared first, so the loop stays inside both texts. Upper-casing goes byte by
// byte, which suits a single-byte code page.
bool NamesEqualNoCase(const CString& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (static_cast<size_t>(a.GetLength()) != n)
        return false;
    const char* t = a.GetText();
    for (size_t i = 0; i < n; ++i)
        if (Cp1251Upper(static_cast<unsigned char>(t[i])) != Cp1251Upper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Null and empty count as blank; only spaces and tabs are skipped.
bool IsBlank(const char* text)
{
    for (; text && *text; ++text)
        if (*text != ' ' && *text != '\t')
            return false;
    return true;
}

}  // namespace

int CompareDigest(const uint8_t* a, const uint8_t* b)
{
    return std::memcmp(a, b, 16);
}

// ---- CDebugState ----

void CDebugState::Assign(const char* moduleText, const char* moduleName)
{
    text = moduleText ? moduleText : "";
    name = moduleName ? moduleName : "";
    DebugTextDigest(digest, moduleText);
}

void CDebugState::Clear()
{
    std::memset(digest, 0, sizeof digest);
    text.Empty();
    name.Empty();
}

// Must match Write: text "ab" and name "m" give 22 + 2 + 1 = 25.
int32_t CDebugState::BinaryLength() const
{
    return kStateFixed + text.GetLength() + name.GetLength();
}

void CDebugState::Write(CBinary& out) const
{
    PutInt(out, BinaryLength());
    out.Append(digest, 16);
    PutText(out, text);
    PutText(out, name);
}

bool CDebugState::Parse(const uint8_t* block, int32_t length)
{
    if (!TotalMatches(block, length, kStateFixed))
        return false;
    // The texts start after the total (4) and the digest (16).
    const uint8_t* pos = block + 20;
    const uint8_t* end = block + length;
    // Both texts go to locals first, so a missing second NUL leaves the record as it was.
    CString t;
    CString n;
    if (!GetText(pos, end, t) || !GetText(pos, end, n))
        return false;
    std::memcpy(digest, block + 4, 16);
    text = t;
    name = n;
    return true;
}

// ---- CDebugBreakpoint ----

void CDebugBreakpoint::Set(int32_t session, const char* module, const char* titleText, int32_t lineNumber,
                           const uint8_t* moduleDigest, const char* conditionText, int32_t breakpointType)
{
    sessionId = session;
    moduleName = module ? module : "";
    title = titleText ? titleText : "";
    condition = conditionText ? conditionText : "";
    line = lineNumber;
    // A null digest is stored as zeros, so no digest of an earlier Set remains.
    if (moduleDigest)
        std::memcpy(digest, moduleDigest, 16);
    else
        std::memset(digest, 0, 16);
    type = breakpointType;
}

// Differs from a newly constructed breakpoint in the type, which becomes -1 here and is 0 there.
void CDebugBreakpoint::Clear()
{
    Set(-1, nullptr, nullptr, -1, nullptr, nullptr, -1);
}

int32_t CDebugBreakpoint::BinaryLength() const
{
    return kBreakpointFixed + moduleName.GetLength() + title.GetLength() + condition.GetLength();
}

void CDebugBreakpoint::Write(CBinary& out) const
{
    PutInt(out, BinaryLength());
    PutInt(out, sessionId);
    PutInt(out, line);
    PutInt(out, type);
    out.Append(digest, 16);
    PutText(out, moduleName);
    PutText(out, title);
    PutText(out, condition);
}

bool CDebugBreakpoint::Parse(const uint8_t* block, int32_t length)
{
    if (!TotalMatches(block, length, kBreakpointFixed))
        return false;
    // The texts start at 32: four integers, then the digest at 16.
    const uint8_t* pos = block + 32;
    const uint8_t* end = block + length;
    CString module;
    CString titleText;
    CString conditionText;
    if (!GetText(pos, end, module) || !GetText(pos, end, titleText) || !GetText(pos, end, conditionText))
        return false;
    sessionId = GetInt(block + 4);
    line = GetInt(block + 8);
    type = GetInt(block + 12);
    std::memcpy(digest, block + 16, 16);
    moduleName = module;
    title = titleText;
    condition = conditionText;
    return true;
}

bool CDebugBreakpoint::Matches(int32_t session, const char* module, const uint8_t* moduleDigest,
                               int32_t lineNumber) const
{
    if (lineNumber != -1 && line != -1 && lineNumber != line)
        return false;
    if (session != -1 && sessionId != -1 && session != sessionId)
        return false;
    // Without a usable name on both sides the digest decides. A null digest stands for 16 zero
    // bytes, so it matches only a breakpoint whose digest is zero.
    if (!module || IsBlank(module) || IsBlank(moduleName)) {
        static const uint8_t kZero[16] = {};
        return CompareDigest(digest, moduleDigest ? moduleDigest : kZero) == 0;
    }
    return NamesEqualNoCase(moduleName, module);
}

// ---- CDebugFrame ----

CDebugFrame::CDebugFrame(const char* frameName, const uint8_t* moduleDigest, int32_t lineNumber, int32_t frameValue)
{
    Set(frameName, moduleDigest, lineNumber, frameValue);
}

void CDebugFrame::Set(const char* frameName, const uint8_t* moduleDigest, int32_t lineNumber, int32_t frameValue)
{
    name = frameName ? frameName : "";
    // Clearing first resets the session, texts and digest; a null moduleDigest then leaves the
    // digest zero.
    location.Clear();
    location.line = lineNumber;
    if (moduleDigest)
        std::memcpy(location.digest, moduleDigest, 16);
    value = frameValue;
}

// The location counts with its own header: name "f" and a location without texts give 9 + 1 + 35 =
// 45.
int32_t CDebugFrame::BinaryLength() const
{
    return kFrameFixed + name.GetLength() + location.BinaryLength();
}

void CDebugFrame::Write(CBinary& out) const
{
    PutInt(out, BinaryLength());
    PutInt(out, value);
    PutText(out, name);
    location.Write(out);
}

bool CDebugFrame::Parse(const uint8_t* block, int32_t length)
{
    if (!block || length < kFrameFixed || GetInt(block) != length)
        return false;
    const uint8_t* pos = block + 8;
    const uint8_t* end = block + length;
    CString frameName;
    if (!GetText(pos, end, frameName))
        return false;
    name = frameName;
    value = GetInt(block + 4);
    // Cleared before the optional read, so a frame without a readable location does not keep the
    // previous one.
    location.Clear();
    const int32_t left = static_cast<int32_t>(end - pos);
    if (left >= 4) {
        const int32_t total = GetInt(pos);
        // The result is not needed: a refused Parse changes nothing, so the location stays cleared
        // and the frame is still accepted.
        if (total >= kBreakpointFixed && total <= left)
            location.Parse(pos, total);
    }
    return true;
}

// ---- Breakpoint lists ----

void WriteBreakpointList(const CDebugBreakpointList& list, CBinary& out)
{
    // The records go to a buffer of their own because the total that precedes them depends on
    // their length.
    CBinary records;
    for (const CDebugBreakpoint& b : list)
        b.Write(records);
    PutInt(out, 8 + records.GetLength());
    PutInt(out, static_cast<int32_t>(list.size()));
    out.Append(records.GetData(), records.GetLength());
}

bool ParseBreakpointList(const uint8_t* block, int32_t length, CDebugBreakpointList& list)
{
    list.clear();
    if (!TotalMatches(block, length, 8))
        return false;
    const int32_t count = GetInt(block + 4);
    // Every record takes at least 35 bytes: a count the block cannot hold
    // is refused before anything is made.
    if (count < 0 || count > (length - 8) / kBreakpointFixed)
        return false;
    // Made in the default form and filled in place; a block of 78 bytes can hold (78 - 8) / 35 = 2
    // records at most.
    list.resize(static_cast<size_t>(count));
    int32_t pos = 8;
    for (CDebugBreakpoint& b : list) {
        const int32_t left = length - pos;
        if (left < 4)
            continue;
        const int32_t total = GetInt(block + pos);
        if (total < kBreakpointFixed || total > left)
            continue;
        // pos moves only past a record that was read. After a refusal the later records meet the
        // same bytes and stay in the default form too, yet the function returns true.
        if (b.Parse(block + pos, total))
            pos += total;
    }
    return true;
}

// The first match wins, so the list order decides when wildcards let several breakpoints match.
int32_t FindDebugBreakpoint(const CDebugBreakpointList& list, int32_t session, const char* module, int32_t line,
                            const uint8_t* digest)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Matches(session, module, digest, line))
            return static_cast<int32_t>(i);
    return -1;
}
