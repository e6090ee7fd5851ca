// The lexer host: word lists, the accessor a lexer reads the document and
// writes styles and fold levels through, and the catalogue of lexers by
// number and name.
#pragma once

#include "ui/editor/document.h"

#include <map>
#include <string>
#include <unordered_set>

// A keyword list: blank-separated words, compared as given.
class CWordList {
public:
    void Set(const char* words);
    bool InList(const std::string& word) const { return m_words.count(word) != 0; }
    bool Empty() const { return m_words.empty(); }

private:
    std::unordered_set<std::string> m_words;
};

inline constexpr int kKeywordListCount = 11;

// What a lexer sees: the document's bytes, its styles and fold levels, the
// properties, and the segment being coloured.
class CLexAccessor {
public:
    CLexAccessor(CEditDocument& doc, const std::map<std::string, std::string>& props) : m_doc(doc), m_props(props) {}

    char operator[](int pos) const { return m_doc.CharAt(pos); }
    // The byte at pos, or a blank outside the document.
    char SafeGetCharAt(int pos) const { return pos >= 0 && pos < m_doc.Length() ? m_doc.CharAt(pos) : ' '; }
    int Length() const { return m_doc.Length(); }
    unsigned char StyleAt(int pos) const { return m_doc.StyleAt(pos); }
    int GetLine(int pos) const { return m_doc.LineFromPosition(pos); }
    int LineStart(int line) const { return m_doc.LineStart(line); }
    int LevelAt(int line) const { return m_doc.GetLevel(line); }
    void SetLevel(int line, int level) { m_doc.SetLevel(line, level); }
    int GetPropertyInt(const char* name, int fallback) const;

    void StartSegment(int pos) { m_segmentStart = pos; }
    int GetStartSegment() const { return m_segmentStart; }
    // Styles the segment through pos (inclusive) and starts the next one.
    void ColourTo(int pos, int style);

private:
    CEditDocument& m_doc;
    const std::map<std::string, std::string>& m_props;
    int m_segmentStart = 0;
};

using LexerRoutine = void (*)(int startPos, int length, int initStyle, const CWordList* lists[kKeywordListCount],
                              CLexAccessor& styler);

struct LexerModule {
    int number;
    const char* name;
    LexerRoutine colourise;
    LexerRoutine fold;
    const char* const* wordListDescriptions;  // ended by a null pointer
};

// The registered lexers: null for an unknown number or name.
const LexerModule* FindLexerModule(int number);
const LexerModule* FindLexerModuleByName(const char* name);
