/*
 * Checks the text form of properties, a list of name=value items split by semicolons, in both
 * directions. The parser takes one item and returns where the next begins, so a caller loops until
 * it reaches the terminator. The escaper prepares a value to stand between # marks inside an SQL
 * literal. The last test joins the two and expects the original value back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text/cstring.h"

namespace {

struct Item {
    std::string name;
    std::string value;
    std::string rest;  // text after the item
};

Item ParseOne(const char* text)
{
    // Start with old text, so a case with an empty name or value also proves that the parser
    // clears what the caller passed in.
    CString name("stale");
    CString value("stale");
    const char* next = ParsePropertyPair(text, name, value);
    return {name.GetText(), value.GetText(), next ? next : "<null>"};
}

TEST(PropertyText, ParsesItems)
{
    // Between # marks a semicolon is plain text and \# is a literal #, so "#x\#y;z#" gives
    // "x#y;z". A # inside quotes does not end the value either. An unknown escape such as \q keeps
    // its backslash, and a value with no closing # runs to the end of the text. Without # marks
    // the value stops at the semicolon and keeps its trailing blanks.
    struct Case {
        const char* text;
        Item expected;
    } cases[] = {
        {"a  =  #x\\#y;z#  ;b=5", {"a", "x#y;z", "b=5"}},
        {"b=5", {"b", "5", ""}},
        {"k=#'a#b'#;n=1", {"k", "'a#b'", "n=1"}},
        {"k=#'it''s'#", {"k", "'it''s'", ""}},
        {"k=#\"a\\#b\"#", {"k", "\"a#b\"", ""}},
        {"name", {"name", "", ""}},
        {"flag;b=2", {"flag", "", "b=2"}},
        {"k=#'abc", {"k", "'abc", ""}},
        {"k=#a\\nb\\tc\\\\d\\qe#", {"k", "a\r\nb\tc\\d\\qe", ""}},
        {"k=#a\\", {"k", "a\\", ""}},
        {" Имя = 1 2 ;x", {"Имя", "1 2 ", "x"}},
        {"k=;x=1", {"k", "", "x=1"}},
        {"\xA0\tЁж_#.@1 =\xA0#v#\xA0;rest", {"Ёж_#.@1", "v", "rest"}},
        {"k=#\"a;#b\"#;n", {"k", "\"a;#b\"", "n"}},
        {"k=#a\r\nb#", {"k", "a\r\nb", ""}},
        {"", {"", "", ""}},
    };
    for (const Case& c : cases) {
        Item got = ParseOne(c.text);
        EXPECT_EQ(got.name, c.expected.name) << c.text;
        EXPECT_EQ(got.value, c.expected.value) << c.text;
        EXPECT_EQ(got.rest, c.expected.rest) << c.text;
    }

    CString name("x"), value("y");
    // Null text returns null, yet still empties both outputs.
    EXPECT_EQ(ParsePropertyPair(nullptr, name, value), nullptr);
    EXPECT_EQ(name.GetLength() + value.GetLength(), 0);
}

TEST(PropertyText, ReaderLoop)
{
    const char* text = "gridscale=2; MainView = #x;y#;needgrid";
    std::string seen;
    CString name, value;
    // After the last item the parser returns the terminator, not null, so reading *p ends the
    // loop.
    for (const char* p = text; *p;) {
        p = ParsePropertyPair(p, name, value);
        seen += std::string(name.GetText()) + "=" + value.GetText() + "|";
    }
    EXPECT_EQ(seen, "gridscale=2|MainView=x;y|needgrid=|");
}

TEST(PropertyText, Escaping)
{
    // Apostrophes are doubled for SQL, and a quote left open gets a closing one: "it's" becomes
    // "it''s''". A CR LF pair turns into \n, while a lone CR stays as it is.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"it's", "it''s''"},        {"a#b\r\nc\td\\e", "a\\#b\\nc\\td\\\\e"},
        {"'q' 'r'", "''q'' ''r''"}, {"\"open", "\"open\""},
        {"lone\rcr", "lone\rcr"},   {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(EscapePropertyValue(c.text).GetText()), c.expected) << c.text;
    EXPECT_EQ(EscapePropertyValue(nullptr).GetLength(), 0);
}

// A value escaped, stored through an SQL literal (apostrophes undoubled on
// the way back) and parsed again comes back unchanged.
TEST(PropertyText, EscapedValuesRoundTrip)
{
    // Quotes are balanced in these values, since an open one would gain a closing mark and come
    // back changed.
    const char* values[] = {
        "'a#b'",          "x;y",
        "line1\r\nline2", "tab\there",
        "back\\slash#",   "say \"hi\" and 'bye'",
        "'q' 'r'",        "'a;b' # \"c#d\"",
        "\\n literal",    "Ёлка; ёж",
    };
    for (const char* v : values) {
        CString escaped = EscapePropertyValue(v);
        // Does what the SQL server would do to the literal; it has to happen before parsing, which
        // keeps doubled apostrophes as they are.
        CString stored = escaped.Replace("''", "'");
        CString text = "k=#" + stored + "#;next=1";
        CString name, value;
        const char* rest = ParsePropertyPair(text.GetText(), name, value);
        EXPECT_EQ(std::string(value.GetText()), v);
        // Shows that no # or semicolon within the value ended the item early.
        EXPECT_STREQ(rest, "next=1") << v;
    }
}

}  // namespace
