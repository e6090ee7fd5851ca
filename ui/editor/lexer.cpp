// Word lists, the lexer accessor and the lexer catalogue.
#include "ui/editor/lexer.h"

#include "ui/editor/lexer_mssql.h"
#include "ui/editor/lexer_tavro.h"

#include <cstdlib>
#include <cstring>

// Splits keyword strings into word sets, colours document segments for a lexer, and finds lexers
// by number or name. Setting a list replaces its old words; null leaves it empty, and a repeated
// word is kept once.
void CWordList::Set(const char* words)
{
    m_words.clear();
    const char* p = words ? words : "";
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            ++p;
        if (p > start)
            m_words.emplace(start, p - start);
    }
}

int CLexAccessor::GetPropertyInt(const char* name, int fallback) const
{
    auto it = m_props.find(name);
    // A property with an empty value counts as not set.
    if (it == m_props.end() || it->second.empty())
        return fallback;
    return std::atoi(it->second.c_str());
}

// Segments are coloured from left to right without gaps. With the start at 10, ColourTo(12) styles
// 10 to 12 and moves the start to 13, while ColourTo(9) does nothing, so a lexer may close an
// empty segment.
void CLexAccessor::ColourTo(int pos, int style)
{
    if (pos >= m_segmentStart)
        m_doc.SetStyleRange(m_segmentStart, pos, style);
    if (pos + 1 > m_segmentStart)
        m_segmentStart = pos + 1;
}

const LexerModule* FindLexerModule(int number)
{
    for (const LexerModule* m : {&kTavroLexer, &kMsSqlLexer})
        if (m->number == number)
            return m;
    return nullptr;
}

const LexerModule* FindLexerModuleByName(const char* name)
{
    if (name)
        for (const LexerModule* m : {&kTavroLexer, &kMsSqlLexer})
            if (std::strcmp(name, m->name) == 0)
                return m;
    return nullptr;
}
