/*
 * Collects received bytes in one growing block and lets header and body parsers walk through it.
 * Bytes enter through Append, or by Reserve, a direct write behind the held bytes, and then
 * Extend. The reading methods share one position and stop at the held length. Growing may move the
 * block, so pointers taken from Data() or Current() must be fetched again after Reserve or Append,
 * while positions stay valid.
 */
#include "exchange/mailreplybuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/text/charclass.h"

namespace {

constexpr int64_t kMinimum = 4096;

bool IsLineBlank(unsigned char c)
{
    // CR and LF are left out on purpose of the scans using this: they must not run into the next
    // line.
    return c == '\t' || c == '\v' || c == '\f' || c == ' ' || c == 0xA0;
}

}  // namespace

MailReplyBuffer::MailReplyBuffer()
{
    Reserve(kMinimum);
}

MailReplyBuffer::~MailReplyBuffer()
{
    std::free(m_data);
}

bool MailReplyBuffer::Reserve(int64_t size)
{
    if (size < 0)
        size = m_length + kMinimum;
    // The extra byte is for the closing zero: a capacity of 6144 serves sizes up to 6143.
    if (m_data && size + 1 <= m_capacity)
        return true;
    // Growing by half keeps repeated appends from reallocating each time: 10000 bytes give a
    // capacity of 15000.
    int64_t capacity = size + size / 2;
    if (capacity < kMinimum)
        capacity = kMinimum;
    // When realloc fails the old block stays valid, so m_data is replaced only after the check.
    char* data = static_cast<char*>(std::realloc(m_data, static_cast<size_t>(capacity)));
    if (!data)
        return false;
    m_data = data;
    m_capacity = capacity;
    if (capacity >= (4 << 20)) {
        // Large messages: huge pages, so that filling the buffer does not
        // fault in every 4 KiB page.
        const uintptr_t page = 2u << 20;
        // The start is rounded up and the end down to 2 MiB, so only whole huge pages inside the
        // block are named. A 6 MiB block at address 5 MiB spans 5 to 11, and 6 to 10 is advised.
        // The result is ignored because this is a mere hint.
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + static_cast<uintptr_t>(capacity)) & ~(page - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    // Needed for the first allocation, whose memory is uninitialized; later ones carry the zero
    // byte over.
    m_data[m_length] = '\0';
    return true;
}

bool MailReplyBuffer::Append(const char* bytes, int64_t n)
{
    if (n <= 0)
        return true;
    if (!Reserve(m_length + n + 1))
        return false;
    std::memcpy(m_data + m_length, bytes, static_cast<size_t>(n));
    m_length += n;
    m_data[m_length] = '\0';
    return true;
}

void MailReplyBuffer::Extend(int64_t n)
{
    // The strict comparison leaves room for the zero byte. A count that does not fit is ignored
    // and the length stays as it was.
    if (n > 0 && m_length + n < m_capacity) {
        m_length += n;
        m_data[m_length] = '\0';
    }
}

void MailReplyBuffer::Clear()
{
    m_length = 0;
    m_position = 0;
    if (m_data)
        m_data[0] = '\0';
}

void MailReplyBuffer::Truncate(int64_t n)
{
    if (n >= 0 && n < m_length) {
        m_length = n;
        m_data[n] = '\0';
        // Pulls the read position back so that it never points behind the bytes kept by this call.
        if (m_position > n)
            m_position = n;
    }
}

int64_t MailReplyBuffer::FindLineStart(int64_t from, int64_t end, const char* prefix, int64_t prefixLength) const
{
    if (!m_data || end > m_length)
        end = m_data ? m_length : 0;
    // An empty prefix matches at once, without checking that from starts a line.
    if (prefixLength <= 0)
        return from < end ? from : -1;
    // Looks for the prefix's first character (rare in encoded bodies), then
    // checks that it starts a line and the rest follows.
    for (int64_t at = from; at < end;) {
        const void* hit = std::memchr(m_data + at, prefix[0], static_cast<size_t>(end - at));
        if (!hit)
            break;
        at = static_cast<const char*>(hit) - m_data;
        // Searching "--B" in "A\r\n--B" hits offset 3, and the LF at offset 2 makes it a line
        // start. The byte before may lie ahead of from, and the whole prefix must fit before end.
        if ((at == 0 || m_data[at - 1] == '\n') && end - at >= prefixLength &&
            std::memcmp(m_data + at, prefix, static_cast<size_t>(prefixLength)) == 0)
            return at;
        ++at;
    }
    return -1;
}

bool MailReplyBuffer::AtEnd() const
{
    return !m_data || m_position >= m_length;
}

bool MailReplyBuffer::AtBlank() const
{
    return !AtEnd() && IsBlankChar(static_cast<unsigned char>(m_data[m_position]));
}

bool MailReplyBuffer::Match(const char* text, bool advance)
{
    if (!text || AtEnd())
        return false;
    const int64_t n = static_cast<int64_t>(std::strlen(text));
    // Too few bytes left means no match, which also keeps the loop below inside the held bytes.
    if (m_length - m_position < n)
        return false;
    for (int64_t i = 0; i < n; ++i)
        if (!SameCharNoCase(static_cast<unsigned char>(m_data[m_position + i]), static_cast<unsigned char>(text[i])))
            return false;
    if (advance)
        m_position += n;
    return true;
}

CString MailReplyBuffer::ReadLine()
{
    const int64_t start = m_position;
    while (!AtEnd() && m_data[m_position] != '\r' && m_data[m_position] != '\n')
        ++m_position;
    CString line(m_data + start, static_cast<int>(m_position - start));
    SkipLine();
    return line;
}

void MailReplyBuffer::SkipLine()
{
    while (!AtEnd() && m_data[m_position] != '\r' && m_data[m_position] != '\n')
        ++m_position;
    // CR LF is taken as one break, and a lone CR or LF as one too; LF CR would count as two.
    if (!AtEnd() && m_data[m_position] == '\r')
        ++m_position;
    if (!AtEnd() && m_data[m_position] == '\n')
        ++m_position;
}

bool MailReplyBuffer::RestOfLineBlank() const
{
    for (int64_t i = m_position; i < m_length && m_data[i] != '\r' && m_data[i] != '\n'; ++i)
        if (!IsLineBlank(static_cast<unsigned char>(m_data[i])))
            return false;
    return true;
}

CString MailReplyBuffer::ReadParameterName()
{
    CString name;
    // Without "=" the scan ends at the line break and leaves the position there. "char set = x"
    // gives "CHARSET" with the position on "x".
    while (!AtEnd() && m_data[m_position] != '=' && m_data[m_position] != '\r' && m_data[m_position] != '\n') {
        const unsigned char c = static_cast<unsigned char>(m_data[m_position++]);
        if (!IsBlankChar(c))
            name += ToUpperChar(c);
    }
    if (!AtEnd() && m_data[m_position] == '=')
        ++m_position;
    while (!AtEnd() && IsLineBlank(static_cast<unsigned char>(m_data[m_position])))
        ++m_position;
    return name;
}

bool MailReplyBuffer::ReadHeaderValue(CString& value)
{
    value.Empty();
    bool quoted = false;
    while (!AtEnd()) {
        const char c = m_data[m_position];
        // A line end closes the value even while a quote is open.
        if (c == '\r' || c == '\n')
            break;
        ++m_position;
        if (c == '"') {
            // For text/plain; charset="a;b" the first call returns true with "text/plain". After
            // ReadParameterName has taken the name, the second gives "a;b" and false, as the
            // quoted semicolon does not separate.
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            // Blanks, and a line break only where a folded line continues.
            for (;;) {
                while (!AtEnd() && IsLineBlank(static_cast<unsigned char>(m_data[m_position])))
                    ++m_position;
                int64_t next = m_position;
                if (next < m_length && m_data[next] == '\r')
                    ++next;
                if (next < m_length && m_data[next] == '\n')
                    ++next;
                // If the next line does not begin with a blank, it is a new header: the position
                // stays on the break, so that header is not swallowed.
                if (next == m_position || next >= m_length || !IsLineBlank(static_cast<unsigned char>(m_data[next])))
                    break;
                m_position = next;
            }
            value.TrimLeft();
            value.TrimRight();
            return true;
        } else if (quoted || !IsBlankChar(static_cast<unsigned char>(c))) {
            value += c;
        }
    }
    SkipLine();
    value.TrimLeft();
    value.TrimRight();
    return false;
}
