/*
 * Builds ODBC connect strings by appending items to one text, and reads single items back out of
 * such a text. Add passes its value through QuoteConnectValue, while AddServer and AddItems append
 * their text raw, so a ';' in it starts further items. ConnectItemValue undoes the brace quoting
 * that Add and AddDriver apply.
 */
#include "core/odbc/connectstring.h"

#include <strings.h>

#include <cstring>
#include <string>

namespace {

bool IsEdgeBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

CString QuoteConnectValue(const char* value)
{
    const char* v = value ? value : "";
    const size_t n = std::strlen(v);
    const bool edgeBlank = n > 0 && (IsEdgeBlank(v[0]) || IsEdgeBlank(v[n - 1]));
    // An empty value passes unquoted; a;b} becomes {a;b}}}, the last brace being the closing one.
    if (!edgeBlank && !std::strpbrk(v, ";{}="))
        return CString(v);
    CString out("{");
    for (const char* p = v; *p; ++p) {
        out += *p;
        if (*p == '}')
            out += '}';
    }
    out += '}';
    return out;
}

void CConnectString::Separate()
{
    // The first item gets no leading ';'.
    if (!m_text.IsEmpty())
        m_text += ';';
}

CConnectString& CConnectString::Add(const char* key, const char* value)
{
    Separate();
    m_text += key;
    m_text += '=';
    m_text += QuoteConnectValue(value);
    return *this;
}

CConnectString& CConnectString::AddDriver(const char* name)
{
    // A name given in braces loses them first, so it is braced only once.
    const char* n = name ? name : "";
    size_t length = std::strlen(n);
    // The length test keeps n[length - 1] in range for an empty name.
    if (length >= 2 && n[0] == '{' && n[length - 1] == '}') {
        ++n;
        length -= 2;
    }
    Separate();
    m_text += "DRIVER={";
    // Counted by length, since a stripped name still has its closing brace before the terminator.
    for (size_t i = 0; i < length; ++i) {
        m_text += n[i];
        if (n[i] == '}')
            m_text += '}';
    }
    m_text += '}';
    return *this;
}

CConnectString& CConnectString::AddServer(const char* key, const char* text)
{
    Separate();
    m_text += key;
    m_text += '=';
    m_text += text ? text : "";
    return *this;
}

CConnectString& CConnectString::AddItems(const char* items)
{
    Separate();
    m_text += items ? items : "";
    return *this;
}

CString ConnectItemValue(const char* text, const char* key)
{
    const char* p = text ? text : "";
    const size_t keyLength = std::strlen(key);
    while (*p) {
        while (*p == ';' || IsEdgeBlank(*p))
            ++p;
        const char* equals = std::strchr(p, '=');
        if (!equals)
            break;
        const char* keyEnd = equals;
        while (keyEnd > p && IsEdgeBlank(keyEnd[-1]))
            --keyEnd;
        // Lengths are compared first, so PWD does not match a longer key such as PWDX.
        const bool wanted = static_cast<size_t>(keyEnd - p) == keyLength && strncasecmp(p, key, keyLength) == 0;
        std::string value;
        const char* v = equals + 1;
        // Unwanted values are parsed too, so that a ';' or '=' inside braces is not mistaken for
        // an item boundary.
        if (*v == '{') {
            for (++v; *v; ++v) {
                if (*v == '}') {
                    if (v[1] != '}') {
                        ++v;
                        break;
                    }
                    ++v;
                }
                value += *v;
            }
            while (*v && *v != ';')
                ++v;
        } else {
            while (*v && *v != ';')
                value += *v++;
        }
        // The first match wins when a key is repeated.
        if (wanted)
            return CString(value.c_str());
        p = v;
    }
    return CString();
}
