// Writing and reading the property text of one template object: items
// key "=" value ";" CR LF, with plain numbers and '#'-enclosed texts.
//
// The builder makes the stored text (each quote character once); the SQL
// statements double the apostrophes when the text goes into a literal.
#pragma once

#include <cstdint>
#include <string>

#include "core/text/cstring.h"

// The text between '#' of an enclosed value: EscapePropertyValue without
// its doubling of apostrophes for SQL.
std::string EscapeStoredValue(const char* text);

class PropertyTextBuilder {
public:
    // With blankAfterEquals every item but the ones written by RawNoBlank
    // gets a blank after '='.
    explicit PropertyTextBuilder(bool blankAfterEquals = false) : m_blank(blankAfterEquals) {}

    void Num(const char* key, int32_t value);
    void Bool(const char* key, bool value) { Num(key, value ? 1 : 0); }
    // An enclosed, escaped text (null: empty).
    void Esc(const char* key, const char* text);
    void EscNoBlank(const char* key, const char* text);
    // One character as an enclosed value; 0 gives an empty value.
    void Char(const char* key, char c);
    // Fixed point with 8 decimals and '.'.
    void Dbl(const char* key, double value);
    // A fixed item written as it is ("analit=##;").
    void Fixed(const char* item);

    const std::string& Text() const { return m_text; }
    std::string Take() { return std::move(m_text); }

private:
    void Key(const char* key, bool blank);
    void End();
    std::string m_text;
    bool m_blank;
};

// Walks the items of a property text.
class PropertyTextReader {
public:
    explicit PropertyTextReader(const char* text) : m_next(text ? text : "") {}
    // The next item; false at the end of the text.
    bool Next();
    // Whether the item's key is `key`, ignoring case.
    bool Is(const char* key) const { return m_key.CompareNoCase(key) == 0; }
    const CString& Key() const { return m_key; }
    const CString& Value() const { return m_value; }
    // Decimal conversion that stops at the first character that is no part
    // of the number.
    int32_t Int() const;
    double Double() const;

private:
    const char* m_next;
    CString m_key;
    CString m_value;
};
