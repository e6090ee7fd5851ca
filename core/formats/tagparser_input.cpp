// The tag-text parser's input: the encoding of a text or a file, reading a
// file in blocks and converting what was read to code page 1251.
#include <cstring>
#include <string>

#include "core/formats/tagparser.h"
#include "core/text/alloc.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"

namespace {

constexpr int32_t kBlockSize = 10000;
// A text longer than this is converted block by block while it is parsed,
// so that no copy of the whole of it is made.
constexpr int32_t kTextBlockSize = 65536;
constexpr int32_t kCodePageUtf16Be = 1201;

bool SameText(const char* data, size_t n, size_t at, const char* text)
{
    const size_t len = std::strlen(text);
    return at + len <= n && std::memcmp(data + at, text, len) == 0;
}

// UTF-8 (65001) unless an XML declaration before the first element declares
// an encoding whose name does not begin with 'u' (code page 1251, 0).
int32_t DeclaredCodePage(const char* data, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const char* lt = static_cast<const char*>(std::memchr(data + i, '<', n - i));
        if (!lt)
            break;
        i = static_cast<size_t>(lt - data);
        if (SameText(data, n, i, "<!--")) {
            size_t end = i + 4;
            while (end < n && !SameText(data, n, end, "-->"))
                ++end;
            i = end + 3;
            continue;
        }
        if (!SameText(data, n, i, "<?xml"))
            break;
        size_t end = i + 5;
        while (end < n && !SameText(data, n, end, "?>"))
            ++end;
        const std::string declaration(data + i, end - i);
        size_t at = declaration.find("encoding");
        if (at == std::string::npos)
            break;
        at = declaration.find('=', at);
        if (at == std::string::npos)
            break;
        at = declaration.find_first_of("\"'", at);
        if (at == std::string::npos || at + 1 >= declaration.size())
            break;
        const char first = declaration[at + 1];
        return first == 'u' || first == 'U' ? CP_UTF8 : 0;
    }
    return CP_UTF8;
}

// Length of the UTF-8 sequence a lead byte begins (1 for a stray byte).
int32_t Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Bytes at the end of data that begin a UTF-8 sequence the block does not
// finish: they wait for the next block.
int32_t IncompleteUtf8Tail(const unsigned char* data, int32_t n)
{
    for (int32_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char c = data[n - back];
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back
        return Utf8SequenceLength(c) > back ? back : 0;
    }
    return 0;
}

// The end of the run of ASCII bytes that begins at data[i], eight bytes
// at a time while no byte of the eight has its high bit set.
int32_t AsciiRunEnd(const char* data, int32_t i, int32_t n)
{
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    while (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & kHighBits)
            break;
        i += 8;
    }
    while (i < n && static_cast<unsigned char>(data[i]) < 0x80)
        ++i;
    return i;
}

}  // namespace

bool CTagTextParser::Reserve(int32_t n)
{
    const int64_t needed = static_cast<int64_t>(m_length) + n + 1;
    if (needed <= m_textCapacity)
        return true;
    if (needed > INT32_MAX / 2) {
        m_errorText = "Недостаточно памяти для завершения операции.";
        return false;
    }
    int32_t capacity = m_textCapacity ? m_textCapacity : 4096;
    while (capacity < needed)
        capacity *= 2;
    void* block = MemRealloc(m_textBuffer, static_cast<size_t>(capacity), false);
    if (!block) {
        m_errorText = "Недостаточно памяти для завершения операции.";
        return false;
    }
    m_textBuffer = static_cast<char*>(block);
    m_textCapacity = capacity;
    return true;
}

bool CTagTextParser::AppendRaw(const char* data, int32_t n)
{
    if (!Reserve(n))
        return false;
    if (n > 0)
        std::memcpy(m_textBuffer + m_length, data, static_cast<size_t>(n));
    m_length += n;
    m_textBuffer[m_length] = '\0';
    return true;
}

bool CTagTextParser::AppendConverted(const char* data, int32_t n)
{
    if (m_codePage == CP_UTF8) {
        // ASCII runs are copied as they are; only the runs of other bytes
        // (whole UTF-8 sequences, which never hold an ASCII byte) are
        // converted.
        if (!Reserve(n))
            return false;
        int32_t i = 0;
        while (i < n) {
            int32_t j = AsciiRunEnd(data, i, n);
            std::memcpy(m_textBuffer + m_length, data + i, static_cast<size_t>(j - i));
            m_length += j - i;
            i = j;
            while (j < n && static_cast<unsigned char>(data[j]) >= 0x80)
                ++j;
            if (j > i) {
                // Code page 1251 takes no more bytes than UTF-8: the run
                // fits the room reserved for the block.
                m_length += static_cast<int32_t>(
                    Utf8ToCp1251(std::string_view(data + i, static_cast<size_t>(j - i)), m_textBuffer + m_length));
                i = j;
            }
        }
        m_textBuffer[m_length] = '\0';
        return true;
    }
    if (m_codePage == 1200 || m_codePage == kCodePageUtf16Be) {
        if (!Reserve(n / 2))
            return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        for (int32_t i = 0; i + 1 < n; i += 2) {
            const char16_t unit = m_codePage == 1200 ? static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8)
                                                     : static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]);
            if (unit >= 0xDC00 && unit < 0xE000)
                continue;  // the second half of a pair: its first half gave the '?'
            bool ok = false;
            const char c = Cp1251FromUnicode(unit, &ok);
            m_textBuffer[m_length++] = ok ? c : '?';
        }
        m_textBuffer[m_length] = '\0';
        return true;
    }
    return AppendRaw(data, n);
}

bool CTagTextParser::FillBuffer()
{
    if (m_fileEnded || (m_file == INVALID_HANDLE_VALUE && !m_source))
        return false;
    // The unread tail moves to the front.
    if (m_position > 0) {
        std::memmove(m_textBuffer, m_textBuffer + m_position, static_cast<size_t>(m_length - m_position));
        m_length -= m_position;
        m_dropped += m_position;
        m_position = 0;
    }
    if (m_source) {
        // The next block of the text, ending before a UTF-8 sequence it
        // would cut.
        int32_t take = m_sourceLeft < kTextBlockSize ? m_sourceLeft : kTextBlockSize;
        if (take < m_sourceLeft && m_codePage == CP_UTF8)
            take -= IncompleteUtf8Tail(reinterpret_cast<const unsigned char*>(m_source), take);
        if (!AppendConverted(m_source, take)) {
            m_readFailed = true;
            m_fileEnded = true;
            return false;
        }
        m_source += take;
        m_sourceLeft -= take;
        m_fileEnded = m_sourceLeft == 0;
        return take > 0;
    }
    if (!m_readBuffer) {
        m_readBuffer = static_cast<char*>(MemRealloc(nullptr, kReadBufferSize + 8, false));
        if (!m_readBuffer) {
            m_errorText = "Недостаточно памяти для завершения операции.";
            m_readFailed = true;
            return false;
        }
    }
    DWORD got = 0;
    if (!ReadFile(m_file, m_readBuffer + m_pending, kBlockSize, &got, nullptr)) {
        m_errorText = CString("Ошибка чтения файла № ") + IntToString(static_cast<int>(GetLastError())) + ". ";
        m_readFailed = true;
        m_fileEnded = true;
        return false;
    }
    int32_t total = m_pending + static_cast<int32_t>(got);
    int32_t keep = 0;
    if (got == 0) {
        m_fileEnded = true;  // whatever is pending is converted as it is
    } else if (m_codePage == CP_UTF8) {
        keep = IncompleteUtf8Tail(reinterpret_cast<const unsigned char*>(m_readBuffer), total);
    } else if (m_codePage == 1200 || m_codePage == kCodePageUtf16Be) {
        keep = total % 2;
        if (!keep && total >= 2) {
            const auto* b = reinterpret_cast<const unsigned char*>(m_readBuffer + total - 2);
            const char16_t last =
                m_codePage == 1200 ? static_cast<char16_t>(b[0] | b[1] << 8) : static_cast<char16_t>(b[0] << 8 | b[1]);
            if (last >= 0xD800 && last < 0xDC00)
                keep = 2;  // the first half of a pair waits for its second
        }
    }
    if (!AppendConverted(m_readBuffer, total - keep)) {
        m_readFailed = true;
        return false;
    }
    if (keep)
        std::memmove(m_readBuffer, m_readBuffer + total - keep, static_cast<size_t>(keep));
    m_pending = keep;
    return got > 0 || total > 0;
}

char CTagTextParser::PeekSlow(int32_t n)
{
    while (m_position + n >= m_length && !m_fileEnded && (m_file != INVALID_HANDLE_VALUE || m_source))
        if (!FillBuffer())
            break;
    return m_position + n < m_length ? m_textBuffer[m_position + n] : '\0';
}

int32_t DeclaredTextCodePage(const char* text)
{
    return text ? DeclaredCodePage(text, std::strlen(text)) : CP_UTF8;
}

bool CTagTextParser::Parse(const char* text, int32_t* consumed)
{
    if (!m_callback || !text) {
        m_errorText = "Не указана функция разбора текста или текст для разбора.";
        return false;
    }
    if (!m_slots) {
        m_errorText = "Недостаточно памяти для разбора текста.";
        return false;
    }
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(INT32_MAX / 4)) {
        m_errorText = "Недостаточно памяти для разбора текста.";
        return false;
    }
    m_codePage = DeclaredCodePage(text, n);
    m_length = 0;
    if (m_position == 0 && n > static_cast<size_t>(kTextBlockSize)) {
        m_source = text;
        m_sourceLeft = static_cast<int32_t>(n);
        m_dropped = 0;
        m_fileEnded = false;
        const bool ok = Run();
        // Where a whole text's parse would have left the position.
        m_position += m_dropped;
        m_length = m_position;
        m_source = nullptr;
        m_sourceLeft = 0;
        m_fileEnded = true;
        if (consumed)
            *consumed = m_position;
        return ok;
    }
    if (!AppendConverted(text, static_cast<int32_t>(n))) {
        m_errorText = "Недостаточно памяти для разбора текста.";
        return false;
    }
    m_fileEnded = true;
    const bool ok = Run();
    if (consumed)
        *consumed = m_position;
    return ok;
}

bool CTagTextParser::ParseFile(const char* fileName)
{
    if (!m_callback)
        return false;
    if (!CheckReady())
        return false;
    m_file = CreateFileA(fileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        m_errorText = CString("Ошибка чтения файла. Указанный файл '") + fileName +
                      "' не существует или отказано в доступе. Ошибка № " +
                      IntToString(static_cast<int>(GetLastError()));
        return false;
    }
    std::string head(kBlockSize, '\0');
    DWORD got = 0;
    bool ok = ReadFile(m_file, head.data(), kBlockSize, &got, nullptr);
    if (!ok) {
        m_errorText = CString("Ошибка чтения файла № ") + IntToString(static_cast<int>(GetLastError())) + ". ";
    } else {
        head.resize(got);
        int32_t start = 0;
        const auto* b = reinterpret_cast<const unsigned char*>(head.data());
        if (got >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            m_codePage = 1200;
            start = 2;
        } else if (got >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            m_codePage = kCodePageUtf16Be;
            start = 2;
        } else if (got >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            m_codePage = CP_UTF8;
            start = 3;
        } else {
            m_codePage = DeclaredCodePage(head.data(), head.size());
        }
        SetFilePointer(m_file, start, nullptr, FILE_BEGIN);
        m_position = 0;
        m_length = 0;
        m_pending = 0;
        m_fileEnded = false;
        m_readFailed = false;
        ok = Run();
    }
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    m_fileEnded = true;
    return ok;
}
