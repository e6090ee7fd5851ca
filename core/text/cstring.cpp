/*
 * Implements a growable byte string that keeps an explicit length and a terminating NUL inside one
 * heap buffer. While a buffer exists, m_length stays below m_capacity, which leaves room for the
 * NUL. Grow obtains the memory, and SetBytes and Append carry most of the copying on top of it.
 * m_start is a read cursor: SkipChars, SkipBlanks and NextWord advance it, and GetText presents
 * the text from there, while Mid, Find results and DeleteAt count from buffer index 0. Operations
 * that replace the contents rewind the cursor after they succeed.
 */
#include "core/text/cstring.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "core/text/alloc.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"

// The text of an unallocated string.
const char CString::kEmptyText = 0;

namespace {
// What GetAt points to outside the buffer.
const char kNul = 0;

int TextLength(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}
}  // namespace

// ---------------------------------------------------------------- construction

CString::CString()
{
    Reserve(1);
}

// Copies the whole buffer from index 0, including what the source's cursor has already passed,
// whereas operator= takes only the text from the cursor on. Fixed-length mode and the growth
// settings are not taken over.
CString::CString(const CString& other)
{
    Grow(other.m_length, false);
    if (m_buffer && other.m_buffer) {
        std::memcpy(m_buffer, other.m_buffer, static_cast<size_t>(other.m_length));
        m_length = other.m_length;
        m_buffer[m_length] = 0;
    }
}

CString::CString(CString&& other) noexcept
    : m_blockShift(other.m_blockShift),
      m_growthPercent(other.m_growthPercent),
      m_capacity(other.m_capacity),
      m_length(other.m_length),
      m_start(0),
      m_buffer(other.m_buffer)
{
    // Like a copy: the whole buffer, start offset 0, not fixed-length.
    other.m_buffer = nullptr;
    // The source is left without a buffer and with length 0, so its destructor does not release
    // the memory that now belongs here, and it can be filled again later.
    other.m_capacity = other.m_length = other.m_start = 0;
    other.m_fixed = false;
}

CString::CString(const char* text, int n)
{
    if (!text) {
        Reserve(1);
        return;
    }
    // strnlen lets n exceed the real text and also lets the text lack a NUL, as long as n bytes
    // are readable.
    n = n < 0 ? TextLength(text) : static_cast<int>(strnlen(text, static_cast<size_t>(n)));
    if (Grow(n, false)) {
        std::memcpy(m_buffer, text, static_cast<size_t>(n));
        m_length = n;
        m_buffer[n] = 0;
    }
}

CString::CString(const char* text)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(text);
    if (value >= 1 && value <= 0xFFFF) {
        Reserve(1);
        LoadString(static_cast<unsigned>(value));
        return;
    }
    // Null arrives here with length 0 and still gets an allocated, empty buffer from Grow.
    int n = TextLength(text);
    if (Grow(n, false) && n) {
        std::memcpy(m_buffer, text, static_cast<size_t>(n));
        m_length = n;
        m_buffer[n] = 0;
    }
}

CString::CString(const char16_t* text)
{
    int n = 0;
    if (text) {
        while (text[n])
            ++n;
    }
    if (n == 0) {
        Reserve(1);
        return;
    }
    // Reserve(2 * n + 1) guarantees a capacity of at least 2 * n + 2, the size given to the
    // conversion; two characters need 6 bytes. The text is then cut at n bytes and its length
    // measured, so an earlier NUL shortens it.
    if (!Reserve(2 * n + 1))
        return;
    WideToAnsiCP(m_buffer, text, 2 * n + 2);
    m_buffer[n] = 0;
    m_length = static_cast<int>(std::strlen(m_buffer));
}

CString::CString(int n)
{
    // The later cut happens at the capacity, which is rounded up to a block: with the default
    // shift, n = 10 gives 32 bytes, so up to 31 characters are kept.
    Reserve(n < 0 ? 0 : n);
    m_fixed = true;
}

CString::CString(char ch)
{
    if (Reserve(1)) {
        m_buffer[0] = ch;
        m_buffer[1] = 0;
        m_length = 1;
    }
}

CString::CString(char ch, int n)
{
    if (n < 0)
        n = 0;
    if (Reserve(n)) {
        std::memset(m_buffer, ch, static_cast<size_t>(n));
        m_buffer[n] = 0;
        m_length = n;
    }
}

CString::~CString()
{
    MemRealloc(m_buffer, 0, false);
}

// The element must be raw storage. A live string there would lose its buffer, because nothing is
// released first.
void CString::ConstructElement(CString* element)
{
    new (element) CString();
}

void CString::DeleteThis(bool freeObject)
{
    if (freeObject)
        delete this;
    else
        this->~CString();
}

// ---------------------------------------------------------------- access

bool CString::IsEmpty() const
{
    return (m_start < 0 ? 0 : m_start) >= m_length;
}

bool CString::Reserve(int n)
{
    return Grow(n, true);
}

// Makes the capacity exceed n so that n characters and the NUL fit, and leaves a buffer that is
// already large enough alone. With the default shift of 5, n = 31 gives 32 bytes and n = 32 gives
// 64.
bool CString::Grow(int n, bool zeroFill)
{
    if (n < 0)
        return false;
    if (m_buffer && m_capacity > n)
        return true;
    // m_blockShift is public, so a value outside 0 to 24 falls back to blocks of 32 bytes.
    int shift = (m_blockShift >= 0 && m_blockShift <= 24) ? m_blockShift : 5;
    int64_t cap = ((static_cast<int64_t>(n) >> shift) + 1) << shift;
    if (m_growthPercent > 0) {
        // With capacity 64 and 50 percent this proposes 96, which is used only if it is not below
        // the block-rounded need. The 64-bit arithmetic lets the check against INT32_MAX see the
        // true size.
        int64_t g = m_capacity + static_cast<int64_t>(m_capacity) * m_growthPercent / 100;
        if (g >= cap)
            cap = g;
    }
    if (cap > INT32_MAX)
        return false;
    void* p = MemRealloc(m_buffer, static_cast<size_t>(cap), zeroFill);
    // The members change only after the allocation succeeded, so a failure leaves buffer, capacity
    // and text as they were.
    if (!p)
        return false;
    m_buffer = static_cast<char*>(p);
    m_capacity = static_cast<int32_t>(cap);
    if (m_length >= m_capacity)
        m_length = m_capacity - 1;
    // New memory is not necessarily zeroed, so the terminator is written here for callers that add
    // no text.
    m_buffer[m_length] = 0;
    return true;
}

// A negative n just returns the current buffer, possibly null. Otherwise a text longer than n is
// cut. After writing through the pointer, call ReleaseBuffer so that m_length matches the new
// contents.
char* CString::GetBuffer(int n)
{
    if (n < 0)
        return m_buffer;
    if (!Reserve(n))
        return nullptr;
    if (m_length > n)
        m_length = n;
    m_buffer[m_length] = 0;
    return m_buffer;
}

char* CString::GetBufferSetLength(int n)
{
    if (n < 0)
        n = 0;
    if (!Reserve(n))
        return nullptr;
    // The length counts as n at once. Characters behind the old text are whatever the buffer holds
    // there until the caller fills them in.
    m_length = n;
    m_buffer[n] = 0;
    return m_buffer;
}

// A positive n switches fixed-length mode on and cuts the text to n, zero switches it off, and a
// negative n changes nothing. If Reserve fails, the mode stays as it was.
char* CString::SetFixedLength(int n)
{
    if (n < 0)
        return m_buffer;
    if (n == 0) {
        if (!Reserve(m_length))
            return nullptr;
        m_fixed = false;
        return m_buffer;
    }
    if (!Reserve(n))
        return nullptr;
    if (m_length > n)
        m_length = n;
    m_buffer[m_length] = 0;
    // For an empty text this sets the cursor to -1, which the next check brings back to 0.
    if (m_start > m_length - 1)
        m_start = m_length - 1;
    if (m_start < 0)
        m_start = 0;
    m_fixed = true;
    return m_buffer;
}

// Brings the length back in line after direct writes to the buffer. A negative n searches for the
// NUL within the capacity, and a larger n is held to capacity - 1. The final strlen lets an
// earlier NUL win: n = 10 over "abc" gives 3.
int CString::ReleaseBuffer(int n)
{
    if (!m_buffer)
        return 0;
    if (n < 0 || n > m_capacity - 1)
        n = n < 0 ? static_cast<int>(strnlen(m_buffer, static_cast<size_t>(m_capacity - 1))) : m_capacity - 1;
    m_buffer[n] = 0;
    m_length = static_cast<int>(std::strlen(m_buffer));
    return m_length;
}

int CString::ReleaseBufferTrim(int n)
{
    ReleaseBuffer(n);
    // TrimRight also rewinds the cursor and may shorten the text, which is why m_length is
    // returned and not the result of ReleaseBuffer.
    TrimRight();
    return m_length;
}

// The index is relative to the cursor and may be negative: with the cursor at 3, GetAt(-1) gives
// index 2. The pointer stays usable only until the buffer is reallocated or released.
const char* CString::GetAt(int i) const
{
    // Past the text (inside the capacity too) reads as NUL: the tail of a
    // grown or shortened buffer holds no text.
    int64_t index = static_cast<int64_t>(m_start < 0 ? 0 : m_start) + i;
    if (!m_buffer || index < 0 || index >= m_length)
        return &kNul;
    return m_buffer + index;
}

bool CString::IsPastEnd(int i) const
{
    return static_cast<int64_t>(m_start) + i >= m_length;
}

// Moves the cursor by n, backwards if negative, and holds it between 0 and m_length. The result
// tells whether text remains. The sum is 64-bit so that a huge n cannot wrap.
bool CString::SkipChars(int n)
{
    int64_t s = static_cast<int64_t>(m_start) + n;
    if (s < 0)
        s = 0;
    if (s > m_length)
        s = m_length;
    m_start = static_cast<int32_t>(s);
    return m_start < m_length;
}

// Skips blanks and ch together. True means that this call ran into the end of the text; a cursor
// already at the end on entry gives false.
bool CString::SkipBlanks(char ch)
{
    if (m_start < 0)
        m_start = 0;
    if (m_start >= m_length || !m_buffer)
        return false;
    while (m_start < m_length && (IsBlankChar(m_buffer[m_start]) || m_buffer[m_start] == ch))
        ++m_start;
    return m_start >= m_length;
}

// ---------------------------------------------------------------- assignment

// Replaces the contents with n bytes of text, which may lie inside this
// string's own buffer. A fixed-length string (unless growFixed) takes at most
// capacity - 1 bytes. Nothing changes when memory runs out.
bool CString::SetBytes(const char* text, int n, bool growFixed)
{
    if (!text || n < 0)
        n = 0;
    // Text from the own buffer never triggers growth, since reallocation could move the bytes
    // being read. It is limited to what lies behind it, less the NUL: at offset 5 of 32 bytes, 26
    // remain.
    bool inside = text && m_buffer && text >= m_buffer && text < m_buffer + m_capacity;
    if (inside) {
        int avail = static_cast<int>(m_buffer + m_capacity - 1 - text);
        if (n > avail)
            n = avail;
    } else if (m_fixed && !growFixed) {
        // A fixed-length string whose buffer was never allocated gets one block here, and that
        // block then sets its limit.
        if (!m_buffer && !Reserve(1))
            return false;
        if (n > m_capacity - 1)
            n = m_capacity - 1;
    } else if (!Grow(n, false)) {
        return false;
    }
    // Source and target can overlap when the text comes from this buffer, so memcpy would not do.
    // The cursor is left to the caller.
    if (n)
        std::memmove(m_buffer, text, static_cast<size_t>(n));
    m_length = n;
    m_buffer[n] = 0;
    return true;
}

CString& CString::operator=(const CString& other)
{
    const char* text = other.GetText();
    // The length is taken from the end of the buffer and not by strlen, so bytes behind an
    // embedded NUL are copied too. Assigning a string to itself drops what the cursor has passed:
    // "abcdef" with the cursor at 2 becomes "cdef".
    int n = other.m_buffer ? static_cast<int>(other.m_buffer + other.m_length - text) : 0;
    if (SetBytes(text, n, false))
        m_start = 0;
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    if (this != &other) {
        if (m_fixed) {
            // A fixed-length string keeps its buffer and cuts the text.
            *this = static_cast<const CString&>(other);
            return *this;
        }
        // The old buffer is released before the new one is taken over, which the test for
        // self-assignment above makes possible. The growth settings of this string stay.
        MemRealloc(m_buffer, 0, false);
        m_buffer = other.m_buffer;
        m_capacity = other.m_capacity;
        m_length = other.m_length;
        m_start = 0;
        // The text from the source's start offset moves to index 0.
        int start = other.m_start < 0 ? 0 : (other.m_start > other.m_length ? other.m_length : other.m_start);
        if (start && m_buffer) {
            std::memmove(m_buffer, m_buffer + start, static_cast<size_t>(m_length - start));
            m_length -= start;
            m_buffer[m_length] = 0;
        }
        other.m_buffer = nullptr;
        other.m_capacity = other.m_length = other.m_start = 0;
        other.m_fixed = false;
    }
    return *this;
}

CString& CString::operator=(const char* text)
{
    if (!text) {
        Clear();
        return *this;
    }
    if (SetBytes(text, TextLength(text), false))
        m_start = 0;
    return *this;
}

CString& CString::operator=(char ch)
{
    if (SetBytes(&ch, 1, false))
        m_start = 0;
    return *this;
}

void CString::SetString(const char* text, int n)
{
    if (!text) {
        Clear();
        return;
    }
    // Unlike operator=, which cuts the text in fixed-length mode, this passes growFixed as true
    // and lets the buffer grow.
    n = n < 0 ? TextLength(text) : static_cast<int>(strnlen(text, static_cast<size_t>(n)));
    if (SetBytes(text, n, true))
        m_start = 0;
}

// Keeps the buffer, its capacity and fixed-length mode for reuse; Empty gives all three up.
void CString::Clear()
{
    if (!m_buffer && !Reserve(1))
        return;
    m_length = 0;
    m_start = 0;
    m_buffer[0] = 0;
}

void CString::Swap(CString& other) noexcept
{
    std::swap(m_blockShift, other.m_blockShift);
    std::swap(m_growthPercent, other.m_growthPercent);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_length, other.m_length);
    std::swap(m_start, other.m_start);
    std::swap(m_buffer, other.m_buffer);
    std::swap(m_fixed, other.m_fixed);
}

// Afterwards GetData returns null until something allocates again, while GetText still presents an
// empty text.
void CString::Empty()
{
    MemRealloc(m_buffer, 0, false);
    m_buffer = nullptr;
    m_capacity = m_length = m_start = 0;
    m_fixed = false;
}

// Adds bytes behind m_length and leaves the cursor where it is; the += operators rewind it
// themselves. A fixed-length string takes what fits, and a full one reports success with nothing
// added.
bool CString::Append(const char* text, int n)
{
    if (!text)
        return false;
    if (n < 0)
        n = TextLength(text);
    if (!m_buffer && !Reserve(1))
        return false;
    if (m_fixed) {
        if (n > m_capacity - 1 - m_length)
            n = m_capacity - 1 - m_length;
        if (n <= 0)
            return n == 0;
    } else if (static_cast<int64_t>(m_length) + n + 1 > INT32_MAX) {
        return false;
    } else if (m_capacity < m_length + n + 1) {
        // The text may lie in this buffer, which growing moves.
        // Repeated appends take half as much again as the buffer holds,
        // so that building a text piece by piece copies it a bounded
        // number of times.
        bool inside = text >= m_buffer && text < m_buffer + m_capacity;
        ptrdiff_t at = text - m_buffer;
        const int64_t geometric = static_cast<int64_t>(m_capacity) + m_capacity / 2;
        const int64_t needed = static_cast<int64_t>(m_length) + n;
        // With capacity 64, length 60 and 10 new bytes, 96 is requested instead of 70, and Grow
        // rounds that to 128. An empty string asks for just what it needs.
        const int64_t wanted = m_length > 0 && geometric > needed && geometric < INT32_MAX ? geometric : needed;
        // If the generous size cannot be had, the exact need is tried before giving up.
        if (!Grow(static_cast<int>(wanted), false) && !Grow(static_cast<int>(needed), false))
            return false;
        // The offset was taken before growing, so the source is found again in the moved buffer.
        if (inside)
            text = m_buffer + at;
    }
    std::memmove(m_buffer + m_length, text, static_cast<size_t>(n));
    m_length += n;
    m_buffer[m_length] = 0;
    return true;
}

// Appends the other text from its cursor on. Rewinding the own cursor makes characters it had
// passed part of the presented text again.
CString& CString::operator+=(const CString& other)
{
    if (other.m_buffer) {
        const char* text = other.GetText();
        if (Append(text, static_cast<int>(other.m_buffer + other.m_length - text)))
            m_start = 0;
    }
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text && Append(text, -1))
        m_start = 0;
    return *this;
}

CString& CString::operator+=(char ch)
{
    // The fast path needs a free byte for the character and one for the NUL. Otherwise Append
    // decides between growing and the fixed-length limit.
    if (m_buffer && m_length + 1 < m_capacity) {
        m_buffer[m_length++] = ch;
        m_buffer[m_length] = 0;
        m_start = 0;
    } else if (Append(&ch, 1)) {
        m_start = 0;
    }
    return *this;
}

void CString::AppendNewLine()
{
    if (m_buffer && m_length + 2 < m_capacity) {
        m_buffer[m_length++] = '\r';
        m_buffer[m_length++] = '\n';
        m_buffer[m_length] = 0;
    } else {
        Append("\r\n", 2);
    }
}

// The index counts from the cursor, unlike in DeleteAt. A position behind the end is reached by
// padding with blanks: 'c' at 4 in "ab" gives "ab  c" with length 5. The buffer grows even in
// fixed-length mode.
void CString::InsertChar(int i, char ch)
{
    int64_t at = static_cast<int64_t>(m_start < 0 ? 0 : m_start) + i;
    if (at < 0)
        at = 0;
    if (at >= m_length) {
        if (at + 1 > INT32_MAX || !Reserve(static_cast<int>(at) + 1))
            return;
        std::memset(m_buffer + m_length, ' ', static_cast<size_t>(at - m_length));
        m_buffer[at] = ch;
        m_length = static_cast<int>(at) + 1;
    } else {
        if (!Reserve(m_length + 1))
            return;
        std::memmove(m_buffer + at + 1, m_buffer + at, static_cast<size_t>(m_length - at));
        m_buffer[at] = ch;
        ++m_length;
    }
    m_buffer[m_length] = 0;
}

void CString::DeleteAt(int i, int n)
{
    if (!m_buffer || i < 0 || i >= m_length || n <= 0)
        return;
    // Comparing with the remaining length avoids the overflow that i + n could cause for a very
    // large n. The cursor is not adjusted; if it ends up behind the text, GetText presents an
    // empty text.
    if (n >= m_length - i) {
        m_length = i;
    } else {
        std::memmove(m_buffer + i, m_buffer + i + n, static_cast<size_t>(m_length - i - n));
        m_length -= n;
    }
    m_buffer[m_length] = 0;
}

void CString::FillChar(char ch, int n)
{
    // A negative n overwrites the existing characters and keeps length and cursor, whereas any
    // other n makes the text exactly that long, subject to the fixed-length limit.
    if (n < 0) {
        if (m_buffer)
            std::memset(m_buffer, ch, static_cast<size_t>(m_length));
        return;
    }
    if (m_fixed) {
        if (!m_buffer && !Reserve(1))
            return;
        if (n > m_capacity - 1)
            n = m_capacity - 1;
    } else if (!Reserve(n)) {
        return;
    }
    std::memset(m_buffer, ch, static_cast<size_t>(n));
    m_length = n;
    m_buffer[n] = 0;
    m_start = 0;
}

// Right-aligns the text in n characters: "42" with n = 5 moves up by 3 and gets three leading
// blanks. A text that is already long enough stays unchanged.
void CString::PadLeft(int n)
{
    if (m_length >= n || !Reserve(n))
        return;
    int add = n - m_length;
    std::memmove(m_buffer + add, m_buffer, static_cast<size_t>(m_length));
    std::memset(m_buffer, ' ', static_cast<size_t>(add));
    m_length = n;
    m_buffer[n] = 0;
}

void CString::PadRight(int n)
{
    if (m_fixed && m_buffer && n > m_capacity - 1)
        n = m_capacity - 1;  // appending never grows a fixed-length string
    if (m_length >= n || !Reserve(n))
        return;
    std::memset(m_buffer + m_length, ' ', static_cast<size_t>(n - m_length));
    m_length = n;
    m_buffer[n] = 0;
}

// The cursor is rewound first, so trimming starts at the real beginning of the buffer, including
// characters the cursor had passed.
void CString::TrimLeft()
{
    m_start = 0;
    if (!m_buffer)
        return;
    int i = 0;
    while (i < m_length && IsBlankChar(m_buffer[i]))
        ++i;
    if (i) {
        std::memmove(m_buffer, m_buffer + i, static_cast<size_t>(m_length - i));
        m_length -= i;
        m_buffer[m_length] = 0;
    }
}

void CString::TrimRight()
{
    m_start = 0;
    if (!m_buffer)
        return;
    while (m_length > 0 && IsBlankChar(m_buffer[m_length - 1]))
        --m_length;
    m_buffer[m_length] = 0;
}

void CString::ReplaceChar(char a, char b)
{
    // Stops at the first NUL even if m_length reaches further. An unallocated string has length 0,
    // so the null buffer is not read.
    for (int i = 0; i < m_length && m_buffer[i]; ++i) {
        if (m_buffer[i] == a)
            m_buffer[i] = b;
    }
}

// Changes this string and also returns a copy of it. The search covers the buffer from index 0,
// whatever the cursor says. StrReplace hands back a heap text that is released here, and a null
// result leaves the string as it is.
CString CString::Replace(const char* from, const char* to, int first, int count)
{
    if (char* r = StrReplace(m_buffer ? m_buffer : "", from, to, first, count)) {
        SetString(r, -1);
        MemRealloc(r, 0, false);
    }
    return *this;
}

CString CString::ReplaceNoCase(const char* from, const char* to, int first, int count)
{
    if (char* r = StrReplaceNoCase(m_buffer ? m_buffer : "", from, to, first, count)) {
        SetString(r, -1);
        MemRealloc(r, 0, false);
    }
    return *this;
}

// ---------------------------------------------------------------- search

int CString::Find(const char* text, int start) const
{
    if (!text || !m_buffer)
        return -1;
    // A start of -1 means the cursor, but the result still counts from index 0: searching "=" in
    // "a=b=c" with the cursor at 2 gives 3.
    if (start == -1)
        start = m_start < 0 ? 0 : m_start;
    if (start < 0 || start >= m_length)
        return -1;
    const char* p = std::strstr(m_buffer + start, text);
    return p ? static_cast<int>(p - m_buffer) : -1;
}

int CString::FindChar(char ch, int start) const
{
    if (!m_buffer)
        return -1;
    if (start == -1)
        start = m_start < 0 ? 0 : m_start;
    if (start < 0 || start >= m_length)
        return -1;
    // memchr covers the full length, so a character behind an embedded NUL is found, whereas the
    // strstr in Find stops at that NUL.
    const void* p = std::memchr(m_buffer + start, ch, static_cast<size_t>(m_length - start));
    return p ? static_cast<int>(static_cast<const char*>(p) - m_buffer) : -1;
}

int CString::ReverseFind(char ch) const
{
    for (int i = m_length - 1; i >= 0; --i) {
        if (m_buffer[i] == ch)
            return i;
    }
    return -1;
}

int CString::AtNoCase(const char* text, int n) const
{
    return StrAtNoCase(text, GetText(), n);
}

bool CString::Like(const char* pattern) const
{
    return StrLikeNoCase(GetText(), pattern);
}

int CString::CompareExact(const char* text) const
{
    // A missing text or buffer gives 0, the same result as for equal texts.
    if (!text || !m_buffer)
        return 0;
    int r = std::strcmp(GetText(), text);  // strcmp compares bytes as unsigned
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::EqualsExact(const char* text) const
{
    if (!text)
        return 1;
    return std::strcmp(GetText(), text) == 0 ? 1 : 0;
}

int CString::CompareNoCase(const char* text) const
{
    if (!text || !m_buffer)
        return 0;
    auto a = reinterpret_cast<const unsigned char*>(GetText());
    auto b = reinterpret_cast<const unsigned char*>(text);
    for (;; ++a, ++b) {
        // Bytes are ordered by their upper-case codes, taken as unsigned, so letters differing
        // only in case compare equal.
        unsigned char ua = g_upperCaseMap[*a];
        unsigned char ub = g_upperCaseMap[*b];
        if (ua != ub)
            return ua < ub ? -1 : 1;
        if (!*a)
            return 0;
    }
}

int CString::CompareStrict(const CString& other) const
{
    if (!m_buffer || !other.m_buffer)
        return 0;
    // This side is read from index 0 and the other from its cursor. A smaller text gives -255
    // here, not -1.
    int r = std::strcmp(m_buffer, other.GetText());
    return r < 0 ? -255 : (r > 0 ? 1 : 0);
}

// Returns the 0-based position of this text among the items, or -1. With sep 0, an item ends at
// the first character that is not a name character. Empty items count but never match, so "b" in
// "a,,b" with sep ',' gives 2.
int CString::FindInList(char sep, const char* list, bool noCase) const
{
    const char* self = GetText();
    int selfLen = static_cast<int>(std::strlen(self));
    if (!list || selfLen == 0)
        return -1;
    int index = 0;
    const char* p = list;
    for (;;) {
        const char* end = p;
        if (sep)
            while (*end && *end != sep)
                ++end;
        else
            while (*end && IsNameChar(*end))
                ++end;
        int len = static_cast<int>(end - p);
        if (len == selfLen) {
            bool same = true;
            for (int i = 0; i < len && same; ++i)
                same = noCase ? SameCharNoCase(p[i], self[i]) : p[i] == self[i];
            if (same)
                return index;
        }
        if (!*end)
            return -1;
        p = end + 1;
        ++index;
    }
}

bool CString::IsBlank() const
{
    if (!m_buffer)
        return true;
    for (const char* p = GetText(); p < m_buffer + m_length && *p; ++p) {
        if (!IsBlankChar(*p))
            return false;
    }
    return true;
}

// Checks the notation without computing a value, ignoring blanks at both ends. A leading '+' or a
// decimal comma is refused, although StrToDouble reads both.
bool CString::IsNumber() const
{
    const char* text = GetText();
    int b = 0;
    int e = static_cast<int>(std::strlen(text));
    while (b < e && IsBlankChar(text[b]))
        ++b;
    while (e > b && IsBlankChar(text[e - 1]))
        --e;
    if (b >= e)
        return false;
    char c = text[b];
    if (!IsDigitChar(c) && c != '-' && c != '.')
        return false;
    bool point = c == '.';
    bool exponent = false;
    bool expSign = false;
    for (int i = b + 1; i < e; ++i) {
        c = text[i];
        if (IsDigitChar(c))
            continue;
        if (c == '.' && !point) {
            point = true;
        } else if ((c == 'E' || c == 'e') && !exponent) {
            // In "1.5e-3" the point, the E and the sign behind it are each accepted once; a second
            // one ends the check with false.
            exponent = true;
        } else if ((c == '+' || c == '-') && exponent && !expSign) {
            expSign = true;
        } else {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- substrings

CString CString::Mid(int start, int count) const
{
    // Both arguments are held to the text, counted from index 0: Mid(3, 10) of "abcde" has 2
    // characters available and gives "de".
    if (start < 0)
        start = 0;
    if (start > m_length)
        start = m_length;
    int avail = m_length - start;
    if (count < 0 || count > avail)
        count = avail;
    return m_buffer ? CString(m_buffer + start, count) : CString();
}

CString CString::Left(int n) const
{
    // A negative n must become 0 here, because Mid takes a negative count as everything up to the
    // end.
    return Mid(0, n < 0 ? 0 : n);
}

CString CString::Right(int n) const
{
    if (n < 0)
        n = 0;
    // Without this limit the start position passed to Mid would be negative.
    if (n > m_length)
        n = m_length;
    return Mid(m_length - n, n);
}

CString CString::MidCopy(int start, int count) const
{
    return Mid(start, count);
}

CString CString::Upper() const
{
    // The copy starts at the cursor and is converted byte by byte, so the length does not change
    // and this string stays as it is.
    CString r(GetText());
    for (int i = 0; i < r.m_length; ++i)
        r.m_buffer[i] = ToUpperChar(r.m_buffer[i]);
    return r;
}

CString CString::Lower() const
{
    CString r(GetText());
    for (int i = 0; i < r.m_length; ++i)
        r.m_buffer[i] = ToLowerChar(r.m_buffer[i]);
    return r;
}

CString CString::Reverse() const
{
    CString r(GetText());
    for (int i = 0, j = r.m_length - 1; i < j; ++i, --j) {
        char t = r.m_buffer[i];
        r.m_buffer[i] = r.m_buffer[j];
        r.m_buffer[j] = t;
    }
    return r;
}

CString CString::GetLine(int n, const char* sep) const
{
    if (n <= 0)
        return CString();
    const char* p = GetText();
    int sepLen = TextLength(sep);
    for (int line = 1;; ++line) {
        const char* end;
        int termLen = 0;
        if (sepLen) {
            end = std::strstr(p, sep);
            if (end)
                termLen = sepLen;
            else
                end = p + std::strlen(p);
        } else {
            end = p;
            while (*end && *end != '\r' && *end != '\n')
                ++end;
            // Reading end[1] stays inside the text, because it happens only when end[0] is a CR
            // and not the NUL.
            if (end[0] == '\r' && end[1] == '\n')
                termLen = 2;
            else if (*end)
                termLen = 1;
        }
        if (line == n)
            return CString(p, static_cast<int>(end - p));
        // No terminator means that this was the last line, so line n does not exist.
        if (!termLen)
            return CString();
        p = end + termLen;
    }
}

CString CString::NextWord(int n)
{
    int start = m_start < 0 ? 0 : m_start;
    if (!m_buffer || start >= m_length)
        return CString();
    int pos = 0;
    int len = 0;
    char* word = GetWordText(m_buffer, nullptr, n, start, &pos, &len);
    if (!word) {
        // Placing the cursor at the end makes the next call return an empty string at once, which
        // lets a loop over the words finish.
        m_start = m_length;
        return CString();
    }
    // The cursor moves right behind the word, so the next call continues there. It is held to
    // m_length.
    int next = pos + len;
    m_start = next > m_length ? m_length : next;
    CString r(word);
    MemRealloc(word, 0, false);
    return r;
}

namespace {
// Wraps a heap text result in a CString and frees it.
CString TakeHeapText(char* text)
{
    CString r(text ? text : "");
    MemRealloc(text, 0, false);
    return r;
}
}  // namespace

// This and the similar extractors below pass the buffer from index 0 with an explicit offset where
// they take one. Unlike NextWord, they neither read nor move the cursor.
CString CString::GetWordNum(const char* seps, int n, int offset) const
{
    return TakeHeapText(m_buffer ? GetWordText(m_buffer, seps, n, offset) : nullptr);
}

CString CString::GetField(const char* seps, int n, int offset) const
{
    return TakeHeapText(m_buffer ? GetFieldText(m_buffer, seps, n, offset) : nullptr);
}

CString CString::GetWordByText(const char* sepText, int n) const
{
    return TakeHeapText(m_buffer ? GetWordByTextSep(m_buffer, sepText, n) : nullptr);
}

CString CString::GetWordBetween(const char* startSet, const char* endSet, int n, int offset) const
{
    return TakeHeapText(m_buffer ? GetWordBetweenSets(m_buffer, startSet, endSet, n, offset) : nullptr);
}

CString CString::StrExtract(const char* begin, const char* end, int n, int offset) const
{
    return TakeHeapText(m_buffer ? StrExtractText(m_buffer, begin, end, n, offset) : nullptr);
}

bool ExtractSubString(CString& out, const char* text, int n, char sep)
{
    // Clearing first leaves out empty on each failing path. It also means that text must not point
    // into the buffer of out.
    out.Clear();
    if (!text || n < 0)
        return false;
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        p = std::strchr(p, sep);
        // With sep 0, strchr finds the terminating NUL, and stepping over it would leave the text,
        // so only field 0, the whole text, exists then.
        if (!p || sep == 0)
            return false;
        ++p;
    }
    const char* end = std::strchr(p, sep);
    // For "a;b;c" and n = 1, p stands on "b" and the next separator gives length 1. The last field
    // has no separator behind it and runs to the NUL.
    int len = end && sep ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
    out.SetString(p, len);
    return true;
}

// ---------------------------------------------------------------- comparison operators

bool operator==(const CString& a, const CString& b)
{
    return std::strcmp(a.GetText(), b.GetText()) == 0;
}

bool operator==(const CString& a, const char* b)
{
    // A null pointer counts as an empty text, so it equals a string whose cursor has reached the
    // end.
    return std::strcmp(a.GetText(), b ? b : "") == 0;
}

bool operator<(const CString& a, const CString& b)
{
    return std::strcmp(a.GetText(), b.GetText()) < 0;
}
