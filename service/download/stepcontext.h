// The assignments a download step or builder hands the expression language
// before it runs profile actions or evaluates a discount: "name\t= value;"
// for each name, text values quoted for the language.
#pragma once

#include <initializer_list>

#include "core/text/cstring.h"

class EQContextText {
public:
    void Text(std::initializer_list<const char*> names, const char* value)
    {
        const CString literal = "'" + QuoteExpressionString(value, '\'') + "'";
        for (const char* name : names)
            m_text += CString(name) + "\t= " + literal + ";\t";
    }
    void Logical(std::initializer_list<const char*> names, bool value)
    {
        for (const char* name : names)
            m_text += CString(name) + "\t= " + (value ? "true" : "false") + ";\t";
    }
    void Number(std::initializer_list<const char*> names, int32_t value)
    {
        for (const char* name : names)
            m_text += CString(name) + "\t= " + IntToString(value) + ";\t";
    }
    // A number with a point and the given decimals.
    void Decimal(std::initializer_list<const char*> names, double value, int decimals)
    {
        for (const char* name : names)
            m_text += CString(name) + "\t= " + DoubleToString(value, decimals) + ";\t";
    }
    const CString& GetText() const { return m_text; }
    void Clear() { m_text = ""; }

private:
    CString m_text;
};
