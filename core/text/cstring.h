// CString: the system's single-byte (code page 1251) string.
//
// Beside the usual value semantics it has a start offset, a read cursor used
// for tokenising (the string presents its text from there), and a
// fixed-length mode in which assignments and appends are cut at the
// capacity instead of growing the buffer. Capacities only grow. No
// operation throws: when memory runs out the string stays as it was.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>

class CString {
public:
    // Construction.
    CString();
    CString(const CString& other);
    CString(CString&& other) noexcept;
    CString(const char* text, int n);
    // Null gives an empty string; a value from 1 to 0xFFFF is a string
    // resource id (LoadString); anything else is a NUL-terminated text.
    CString(const char* text);
    // UTF-16 text converted to the ANSI code page.
    explicit CString(const char16_t* text);
    // Empty fixed-length string with room for n characters.
    explicit CString(int n);
    explicit CString(char ch);
    CString(char ch, int n);
    virtual ~CString();

    // Array element helpers: default construction in place, and destruction
    // that frees the object when freeObject is set.
    static void ConstructElement(CString* element);
    void DeleteThis(bool freeObject);

    // Plain access (text = buffer from the start offset).
    operator const char*() const { return GetText(); }
    const char* GetText() const
    {
        if (!m_buffer)
            return &kEmptyText;
        const int start = m_start < 0 ? 0 : m_start;
        // A cursor past the end presents an empty text rather than stale bytes.
        return m_buffer + (start > m_length ? m_length : start);
    }
    // Raw buffer from index 0 (null when nothing is allocated).
    char* GetData() const { return m_buffer; }
    // Characters in the buffer from index 0 (the start offset not applied).
    int GetLength() const { return m_length; }
    int GetCapacity() const { return m_capacity; }
    int GetStartOffset() const { return m_start; }
    bool IsFixedLength() const { return m_fixed; }
    // True when the text (from the start offset) is empty.
    bool IsEmpty() const;

    // Buffer access. Reserve makes room for n characters and the NUL
    // (capacity above n, rounded up to the next block); false when n < 0 or
    // memory runs out.
    bool Reserve(int n);
    char* GetBuffer(int n);
    char* GetBufferSetLength(int n);
    char* SetFixedLength(int n);
    int ReleaseBuffer(int n = -1);
    int ReleaseBufferTrim(int n = -1);
    const char* GetAt(int i) const;
    bool IsPastEnd(int i) const;
    bool SkipChars(int n);
    bool SkipBlanks(char ch = ' ');

    // Assignment and appending.
    bool AssignBytes(const char* text, int n)
    {
        // Bytes from elsewhere that fit the buffer are copied straight in
        // (the common case: a short result into a reused value).
        const auto at = reinterpret_cast<uintptr_t>(text);
        const auto buffer = reinterpret_cast<uintptr_t>(m_buffer);
        if (text && n >= 0 && n < m_capacity && !m_fixed && (at < buffer || at >= buffer + m_capacity)) {
            std::memmove(m_buffer, text, static_cast<size_t>(n));
            m_length = n;
            m_buffer[n] = 0;
            return true;
        }
        return SetBytes(text, n, false);
    }
    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* text);
    CString& operator=(char ch);
    void SetString(const char* text, int n = -1);
    void Clear();
    void Empty();
    // Trades contents (buffers, lengths, tuning) with another string;
    // nothing is copied or allocated.
    void Swap(CString& other) noexcept;
    void ResetStart() { m_start = 0; }
    // Appends n bytes (n < 0: strlen).
    bool Append(const char* text, int n = -1);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);
    void AppendNewLine();
    void InsertChar(int i, char ch);
    void DeleteAt(int i, int n = 1);
    void FillChar(char ch, int n = -1);
    void PadLeft(int n);
    void PadRight(int n);
    void TrimLeft();
    void TrimRight();
    void ReplaceChar(char a, char b);
    CString Replace(const char* from, const char* to, int first = 1, int count = 0);
    CString ReplaceNoCase(const char* from, const char* to, int first = 1, int count = 0);

    // Search and comparison.
    int Find(const char* text, int start = -1) const;
    int FindChar(char ch, int start = -1) const;
    int ReverseFind(char ch) const;
    int AtNoCase(const char* text, int n = 1) const;
    bool Like(const char* pattern) const;
    int CompareExact(const char* text) const;
    int EqualsExact(const char* text) const;
    int CompareNoCase(const char* text) const;
    int CompareStrict(const CString& other) const;
    int FindInList(char sep, const char* list, bool noCase) const;
    bool IsBlank() const;
    bool IsNumber() const;

    // Substrings, lines and words.
    CString Mid(int start, int count = -1) const;
    CString Left(int n) const;
    CString Right(int n) const;
    CString MidCopy(int start, int count = -1) const;
    CString Upper() const;
    CString Lower() const;
    CString Reverse() const;
    CString GetLine(int n, const char* sep = nullptr) const;
    CString NextWord(int n = 1);
    CString GetWordNum(const char* seps, int n, int offset = 0) const;
    CString GetField(const char* seps, int n, int offset = 0) const;
    CString GetWordByText(const char* sepText, int n) const;
    CString GetWordBetween(const char* startSet, const char* endSet, int n, int offset = 0) const;
    CString StrExtract(const char* begin, const char* end, int n, int offset = 0) const;

    // Formatting and resources.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, va_list args);
    bool LoadString(unsigned id);

    // Tuning of growth: capacities are rounded to blocks of 2^m_blockShift
    // bytes; a positive m_growthPercent makes a growing buffer take at least
    // that much more than its current capacity.
    int32_t m_blockShift = 5;
    int32_t m_growthPercent = 0;

private:
    static const char kEmptyText;

    bool SetBytes(const char* text, int n, bool growFixed);
    // Reserve, with or without zeroing the new bytes (text about to be
    // copied in needs no zeroing).
    bool Grow(int n, bool zeroFill);

    int32_t m_capacity = 0;
    int32_t m_length = 0;
    int32_t m_start = 0;
    char* m_buffer = nullptr;
    bool m_fixed = false;
};

// Concatenation of two buffers (start offsets are not applied).
CString operator+(const CString& a, const CString& b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

// Text comparison (exact bytes, from the start offset), so that comparing
// with a literal never compares pointers.
bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char* b);
inline bool operator==(const char* a, const CString& b)
{
    return b == a;
}
inline bool operator!=(const CString& a, const CString& b)
{
    return !(a == b);
}
inline bool operator!=(const CString& a, const char* b)
{
    return !(a == b);
}
inline bool operator!=(const char* a, const CString& b)
{
    return !(b == a);
}
// Byte order of the texts (unsigned), for sorted containers.
bool operator<(const CString& a, const CString& b);

// Adding a number to a string would silently be pointer arithmetic on its text.
CString operator+(const CString& a, int b) = delete;
CString operator+(int a, const CString& b) = delete;

// Copies field n (0-based) of a sep-separated text into out; false and an
// empty out when the text has fewer fields.
bool ExtractSubString(CString& out, const char* text, int n, char sep);

// Loads string resource id into buffer (size bytes, NUL included); an empty
// text when missing. Returns the length.
int LoadResourceText(unsigned id, char* buffer, int size);

CString ReplicateChar(char ch, int n);
CString IntToString(int i);
CString Int64ToString(int64_t i);
CString DoubleToString(double x, int n);
CString FixedToString(double x, int n, char point);
// Date and date-time texts of a packed date (year << 16 | month << 8 | day)
// and a time in milliseconds, in the layout of a date order code.
CString DateToString(uint32_t date, int32_t time, int order, char sep);
CString DateTimeToString(uint32_t date, int32_t time, int order, char sep);
CString StrPadLeft(const char* text, int width);
CString StrPadRight(const char* text, int width);
// Trimmed text with apostrophes doubled, for use between apostrophes in SQL.
CString SqlEscapeText(const char* text, int max = 0);
// The text as it is with apostrophes doubled (nothing trimmed or cut).
CString SqlLiteralText(const char* text);
// One field of a ';'-separated one-line list.
CString EncodeListValue(const char* text, int max = 0);
// Text ready to be enclosed in quote to form an expression-language literal.
CString QuoteExpressionString(const char* text, char quote);
// "0x" and two upper-case hex digits per byte.
CString BytesToHexString(const void* data, int n);
char* BytesToHexText(const void* data, int n);

// Parses one name=value item of a property text; returns the position after it.
const char* ParsePropertyPair(const char* text, CString& name, CString& value);
// Escapes a value to be written between '#' characters in a property text.
CString EscapePropertyValue(const char* text);
