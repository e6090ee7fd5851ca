// The tag-text parser's steps: character data, comments, processing
// instructions and CDATA, element starts with their attributes, element
// ends.
#include <string>

#include "core/formats/tagparser.h"
#include "core/text/charclass.h"

namespace {

// The ':' keeps a prefixed name such as a:b in one piece.
constexpr bool IsTagNameChar(unsigned char c)
{
    return IsNameChar(c) || c == '-' || c == ':';
}

bool IsSpaceChar(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A flag for each of the 256 characters, set for those that end a run.
struct StopSet {
    bool stops[256] = {};
};

// Evaluated at compile time for the tables below. The cast to unsigned char keeps a character
// above 127 from becoming a negative index.
constexpr StopSet Stops(const char* chars)
{
    StopSet set;
    for (; *chars; ++chars)
        set.stops[static_cast<unsigned char>(*chars)] = true;
    return set;
}

// Every character but those of a tag name (and '?', which a tag name may
// hold) ends a name.
constexpr StopSet NameStops()
{
    StopSet set;
    for (int c = 0; c < 256; ++c)
        set.stops[c] = !IsTagNameChar(static_cast<unsigned char>(c)) && c != '?';
    return set;
}

constexpr StopSet kTextStops = Stops("<&");
constexpr StopSet kDoubleQuotedStops = Stops("\"&");
constexpr StopSet kSingleQuotedStops = Stops("'&");
constexpr StopSet kNameStops = NameStops();

const char kNoTagEnd[] = "Синтаксическая ошибка. Не найден символ завершения тэга.";

}  // namespace

// Returns false in every case, so callers can return its result directly. With a null text the
// message already in m_errorText stays and only the tag name is appended.
bool CTagTextParser::Fail(const char* text)
{
    if (m_quietStop)
        return false;  // Run answers the quiet stop as done
    if (text)
        m_errorText = text;
    m_errorText += " Тэг ";
    m_errorText += m_tagName;
    return false;
}

// Looks ahead without consuming anything. noCase raises only the input to upper case, so the
// pattern itself has to be in upper case.
bool CTagTextParser::StartsWith(const char* text, bool noCase)
{
    for (int32_t i = 0; text[i]; ++i) {
        char c = PeekChar(i);
        if (noCase && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != text[i])
            return false;
    }
    return true;
}

// Takes one character, or a whole known reference as the character it stands for. An unknown one,
// such as &#65;, gives a plain '&' and the rest follows as ordinary text. The result is not
// scanned again: &amp;lt; ends as &lt;.
void CTagTextParser::ReadTextChar(CString& out)
{
    const char c = NextChar();
    if (c == '&') {
        static constexpr struct {
            const char* name;
            char value;
        } kEntities[] = {{"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}, {"amp;", '&'}};
        for (const auto& entity : kEntities)
            if (StartsWith(entity.name)) {
                NextChar(static_cast<int32_t>(std::char_traits<char>::length(entity.name)));
                out += entity.value;
                return;
            }
    }
    out += c;
}

// Stops at the end of the buffer as well and does not refill it, so callers check AtEnd() and call
// again for a run that spans two buffers.
void CTagTextParser::AppendRun(CString& out, const bool* stops)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_textBuffer);
    const int32_t start = m_position;
    int32_t at = start;
    while (at < m_length && !stops[bytes[at]])
        ++at;
    if (at > start)
        out.Append(m_textBuffer + start, at - start);
    m_position = at;
}

bool CTagTextParser::ReadTagName(CString& name)
{
    ClearKeepingBuffer(name);
    // The name's characters in the buffer are taken as one run; a name
    // that goes on past the buffer's end continues after a refill.
    do
        AppendRun(name, kNameStops.stops);
    while (m_position >= m_length && !AtEnd());
    return !name.IsEmpty();
}

// Reads at most one attribute and raises it. At the end of the tag it sets tagEnded and leaves '>'
// or '/>' unread for ParseStep; false means a failed read or a stop.
bool CTagTextParser::ReadAttribute(bool& tagEnded)
{
    auto atTagEnd = [this]() {
        const char c = PeekChar();
        return c == '>' || (c == '/' && PeekChar(1) == '>') || AtEnd();
    };
    while (!atTagEnd() && !IsTagNameChar(static_cast<unsigned char>(PeekChar())))
        NextChar();
    if (atTagEnd()) {
        tagEnded = true;
        return true;
    }
    ReadTagName(m_attributeName);
    ClearKeepingBuffer(m_attributeValue);
    // Without '=' the attribute takes the value of the next one that has
    // it; the search never leaves the tag.
    while (!atTagEnd() && PeekChar() != '=')
        NextChar();
    // In <x a b="1"> the search from a has passed over b, so a is raised with 1 and b is not
    // raised. In <x a> the value is empty.
    if (PeekChar() == '=') {
        NextChar();
        while (!atTagEnd() && PeekChar() != '"' && PeekChar() != '\'')
            NextChar();
        const char quote = PeekChar();
        if (quote == '"' || quote == '\'') {
            NextChar();
            const bool* stops = quote == '"' ? kDoubleQuotedStops.stops : kSingleQuotedStops.stops;
            // Only the kind of quote that opened the value ends it, so '>' and the other quote are
            // plain characters here.
            for (;;) {
                if (AtEnd() || PeekChar() == quote)
                    break;
                if (PeekChar() == '&')
                    ReadTextChar(m_attributeValue);
                else
                    AppendRun(m_attributeValue, stops);
            }
            NextChar();
        }
    }
    if (!m_attributeName.IsEmpty())
        RaiseAttribute();
    return !m_readFailed && !m_stopped;
}

bool CTagTextParser::ParseStep()
{
    // Character data up to the next element start or end goes straight
    // into the element's text.
    for (;;) {
        if (AtEnd())
            break;
        const char c = m_textBuffer[m_position];
        if (c == '&') {
            ReadTextChar(m_elementText);
            continue;
        }
        if (c != '<') {
            AppendRun(m_elementText, kTextStops.stops);
            continue;
        }
        const char next = PeekChar(1);
        // Comments and CDATA are tested before the general '!' branch, which would end them at
        // their first '>'.
        if (next == '!' && StartsWith("<!--")) {
            NextChar(4);
            while (!AtEnd() && !StartsWith("-->"))
                NextChar();
            NextChar(3);
        } else if (next == '?') {
            NextChar(2);
            while (!AtEnd() && !StartsWith("?>"))
                NextChar();
            NextChar(2);
        } else if (next == '!' && StartsWith("<![CDATA[", true)) {
            // CDATA is copied as it stands, without ReadTextChar, so &lt; stays four characters.
            NextChar(9);
            while (!AtEnd() && !StartsWith("]]>"))
                m_elementText += NextChar();
            NextChar(3);
        } else if (next == '!') {
            while (!AtEnd() && PeekChar() != '>')
                NextChar();
            NextChar();
        } else {
            break;
        }
    }
    if (m_readFailed)
        return Fail(nullptr);
    if (AtEnd())
        return true;  // an element left open at the end is no error

    if (PeekChar(1) == '/') {
        NextChar(2);
        ReadTagName(m_closingName);
        while (IsSpaceChar(PeekChar()))
            NextChar();
        if (PeekChar() != '>')
            return Fail(kNoTagEnd);
        // m_tagName must hold the innermost open element here, which is why the end name is read
        // into m_closingName. After PopElement it has to be the parent's name again.
        if (m_depth == 0 || m_closingName != m_tagName)
            return Fail("Синтаксическая ошибка. Нарушена структура xml текста.");
        NextChar();
        // The end is raised before PopElement, while the element's state is still current.
        RaiseElementEnd();
        if (m_stopped)
            return Fail(nullptr);
        PopElement();
        return true;
    }

    NextChar();
    // The push comes before ReadTagName overwrites m_tagName. It can fail for two reasons, and
    // m_depth tells which message applies.
    if (!PushElement()) {
        if (m_depth >= kMaxDepth)
            return Fail("Синтаксическая ошибка. Превышена допустимая вложенность тэгов (127).");
        return Fail("Недостаточно памяти для разбора текста.");
    }
    if (!ReadTagName(m_tagName))
        return Fail("Синтаксическая ошибка. Не указано имя тэга.");
    RaiseElementStart();
    if (m_stopped)
        return Fail(nullptr);
    for (bool ended = false; !ended;)
        if (!ReadAttribute(ended))
            return Fail(nullptr);
    RaiseAttributesEnd();
    if (m_stopped)
        return Fail(nullptr);
    if (PeekChar() == '/' && PeekChar(1) == '>') {
        NextChar(2);
        RaiseElementEnd();
        if (m_stopped)
            return Fail(nullptr);
        PopElement();
        return true;
    }
    // ReadAttribute ends a tag at '>', '/>' or the end of the input, so what remains here is a
    // text that ran out inside the tag.
    if (PeekChar() != '>')
        return Fail(kNoTagEnd);
    NextChar();
    return true;
}

bool CTagTextParser::Run()
{
    // A failed step makes the result m_quietStop: true after a quiet stop, false after an error.
    while (!AtEnd())
        if (!ParseStep())
            return m_quietStop;
    if (m_readFailed)
        return Fail(nullptr);
    return true;
}
