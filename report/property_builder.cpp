/*
 * Builds property text by appending to one string and reads such text back item by item. On the
 * writing side an item goes through Key, its value and End, while Fixed appends a ready item past
 * those steps. On the reading side Next must have returned true before the key, the value or their
 * numeric conversions mean anything.
 */
#include "report/property_builder.h"

#include <cstdio>

#include "core/text/conversions.h"

std::string EscapeStoredValue(const char* text)
{
    const CString escaped = EscapePropertyValue(text);
    // Every apostrophe came out doubled; one of each pair is the SQL's.
    std::string out;
    out.reserve(static_cast<size_t>(escaped.GetLength()));
    const char* p = escaped.GetText();
    for (int i = 0, n = escaped.GetLength(); i < n; ++i) {
        out += p[i];
        // Skips the second apostrophe of a pair: "it's" arrives as "it''s" and leaves as "it's",
        // and two apostrophes in the source arrive as four and leave as two.
        if (p[i] == '\'' && i + 1 < n && p[i + 1] == '\'')
            ++i;
    }
    return out;
}

void PropertyTextBuilder::Key(const char* key, bool blank)
{
    m_text += key;
    m_text += blank ? "= " : "=";
}

void PropertyTextBuilder::End()
{
    m_text += ";\r\n";
}

void PropertyTextBuilder::Num(const char* key, int32_t value)
{
    Key(key, m_blank);
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    m_text += number;
    End();
}

void PropertyTextBuilder::Esc(const char* key, const char* text)
{
    Key(key, m_blank);
    m_text += '#';
    m_text += EscapeStoredValue(text ? text : "");
    m_text += '#';
    End();
}

void PropertyTextBuilder::EscNoBlank(const char* key, const char* text)
{
    // Esc passes m_blank on to Key, so the setting is switched off for this one item and restored
    // for those that follow.
    const bool blank = m_blank;
    m_blank = false;
    Esc(key, text);
    m_blank = blank;
}

void PropertyTextBuilder::Char(const char* key, char c)
{
    const char text[2] = {c, 0};
    Esc(key, text);
}

void PropertyTextBuilder::Dbl(const char* key, double value)
{
    Key(key, m_blank);
    m_text += FixedToString(value, 8, '.').GetText();
    End();
}

void PropertyTextBuilder::Fixed(const char* item)
{
    m_text += item;
    m_text += "\r\n";
}

bool PropertyTextReader::Next()
{
    while (*m_next) {
        const char* before = m_next;
        m_next = ParsePropertyPair(m_next, m_key, m_value);
        // No progress counts as the end too; otherwise the loop would parse the same spot for
        // ever.
        if (!m_next || m_next == before)
            return false;
        if (!m_key.IsEmpty())
            return true;
    }
    return false;
}

int32_t PropertyTextReader::Int() const
{
    return TextToInt(m_value);
}

double PropertyTextReader::Double() const
{
    return StrToDouble(m_value);
}
