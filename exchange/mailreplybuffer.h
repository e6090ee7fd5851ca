// A growing byte buffer for server replies and received messages, with a
// read position for the header and body readers. A zero byte always follows
// the bytes held.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"

class MailReplyBuffer {
public:
    MailReplyBuffer();
    ~MailReplyBuffer();
    MailReplyBuffer(const MailReplyBuffer&) = delete;
    MailReplyBuffer& operator=(const MailReplyBuffer&) = delete;

    // Room for size bytes (-1: the length + 4096) and the zero byte; the new
    // capacity is 1.5 times the size, at least 4096. False when memory runs
    // out (the buffer keeps what it held).
    bool Reserve(int64_t size = -1);
    bool Append(const char* bytes, int64_t n);
    // Counts n more bytes that the caller wrote after the held ones (within
    // the reserved room).
    void Extend(int64_t n);
    // Empties the buffer and moves the position to the start.
    void Clear();
    // Drops the bytes from n on.
    void Truncate(int64_t n);

    const char* Data() const { return m_data; }
    char* Data() { return m_data; }
    int64_t Length() const { return m_length; }
    int64_t Capacity() const { return m_capacity; }
    int64_t Position() const { return m_position; }
    void SetPosition(int64_t position) { m_position = position; }
    // The bytes from the position on.
    const char* Current() const { return m_data + m_position; }

    // The first line from `from` on (up to `end`) that starts with prefix:
    // its start, or -1. A line starts at the start or after an LF.
    int64_t FindLineStart(int64_t from, int64_t end, const char* prefix, int64_t prefixLength) const;

    // Reading from the position.
    bool AtEnd() const;
    // Bytes 9 to 13, blank and 0xA0.
    bool AtBlank() const;
    // Compares a text with the bytes at the position without regard to
    // case; with advance the position moves past them when they match.
    bool Match(const char* text, bool advance);
    // The text to the line end; the position moves past CR, LF or CR LF.
    CString ReadLine();
    void SkipLine();
    // Only blanks (TAB, VT, FF, blank, 0xA0) before the next CR or LF.
    bool RestOfLineBlank() const;
    // A parameter name up to "=", blanks dropped, upper-cased; the position
    // moves past the "=" and the blanks after it.
    CString ReadParameterName();
    // A value up to ";" or the line end: double quotes switch quoting (and
    // are dropped), blanks count only inside quotes. After ";" the position
    // moves past it and every blank, CR and LF after it, and the result is
    // true; at the line end it moves past the line break and the result is
    // false. The value is trimmed.
    bool ReadHeaderValue(CString& value);

private:
    char* m_data = nullptr;
    int64_t m_length = 0;
    int64_t m_capacity = 0;
    int64_t m_position = 0;
};
