// The tag-text parser's steps: character data, comments, processing
// instructions and CDATA, element starts with their attributes, element
// ends.
#include <string>

#include "core/formats/tagparser.h"
#include "core/text/charclass.h"

namespace {

bool IsTagNameChar(unsigned char c)
{
    return IsNameChar(c) || c == '-' || c == ':';
}

bool IsSpaceChar(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char kNoTagEnd[] = "Синтаксическая ошибка. Не найден символ завершения тэга.";

}  // namespace

bool CTagTextParser::Fail(const char* text)
{
    if (text)
        m_errorText = text;
    m_errorText += " Тэг ";
    m_errorText += m_tagName;
    return false;
}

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

bool CTagTextParser::ReadTagName(CString& name)
{
    name.Empty();
    for (;;) {
        // The name's characters in the buffer, taken as one run; a name
        // that goes on past the buffer's end continues after a refill.
        const int32_t start = m_position;
        int32_t at = start;
        while (at < m_length) {
            const unsigned char c = static_cast<unsigned char>(m_textBuffer[at]);
            if (!IsTagNameChar(c) && c != '?')
                break;
            ++at;
        }
        if (at > start)
            name.Append(m_textBuffer + start, at - start);
        m_position = at;
        if (at < m_length || AtEnd())
            break;
    }
    return !name.IsEmpty();
}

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
    m_attributeValue.Empty();
    // Without '=' the attribute takes the value of the next one that has
    // it; the search never leaves the tag.
    while (!atTagEnd() && PeekChar() != '=')
        NextChar();
    if (PeekChar() == '=') {
        NextChar();
        while (!atTagEnd() && PeekChar() != '"' && PeekChar() != '\'')
            NextChar();
        const char quote = PeekChar();
        if (quote == '"' || quote == '\'') {
            NextChar();
            for (;;) {
                if (AtEnd() || PeekChar() == quote)
                    break;
                ReadTextChar(m_attributeValue);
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
    // Character data up to the next element start or end.
    CString text;
    for (;;) {
        if (AtEnd())
            break;
        const char c = PeekChar();
        if (c == '&') {
            ReadTextChar(text);
            continue;
        }
        if (c != '<') {
            // A run of plain characters in the buffer, taken at once.
            const int32_t start = m_position;
            int32_t at = start + 1;
            while (at < m_length && m_textBuffer[at] != '<' && m_textBuffer[at] != '&')
                ++at;
            text.Append(m_textBuffer + start, at - start);
            m_position = at;
            continue;
        }
        if (StartsWith("<!--")) {
            NextChar(4);
            while (!AtEnd() && !StartsWith("-->"))
                NextChar();
            NextChar(3);
        } else if (PeekChar(1) == '?') {
            NextChar(2);
            while (!AtEnd() && !StartsWith("?>"))
                NextChar();
            NextChar(2);
        } else if (StartsWith("<![CDATA[", true)) {
            NextChar(9);
            while (!AtEnd() && !StartsWith("]]>"))
                text += NextChar();
            NextChar(3);
        } else if (PeekChar(1) == '!') {
            while (!AtEnd() && PeekChar() != '>')
                NextChar();
            NextChar();
        } else {
            break;
        }
        PeekChar();
    }
    if (!text.IsEmpty())
        m_elementText += text;
    if (m_readFailed)
        return Fail(nullptr);
    if (AtEnd())
        return true;  // an element left open at the end is no error

    if (PeekChar(1) == '/') {
        NextChar(2);
        CString name;
        ReadTagName(name);
        while (IsSpaceChar(PeekChar()))
            NextChar();
        if (PeekChar() != '>')
            return Fail(kNoTagEnd);
        if (m_depth == 0 || name != m_tagName)
            return Fail("Синтаксическая ошибка. Нарушена структура xml текста.");
        NextChar();
        RaiseElementEnd();
        if (m_stopped)
            return Fail(nullptr);
        PopElement();
        return true;
    }

    NextChar();
    if (!PushElement()) {
        if (m_depth >= kMaxDepth)
            return Fail("Синтаксическая ошибка. Превышена допустимая вложенность тэгов (127).");
        return Fail("Недостаточно памяти для разбора текста.");
    }
    m_tagName.Empty();
    m_elementText.Empty();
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
    if (PeekChar() != '>')
        return Fail(kNoTagEnd);
    NextChar();
    return true;
}

bool CTagTextParser::Run()
{
    while (!AtEnd())
        if (!ParseStep())
            return false;
    if (m_readFailed)
        return Fail(nullptr);
    return true;
}
