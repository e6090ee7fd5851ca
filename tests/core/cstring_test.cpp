#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text/alloc.h"
#include "core/text/cstring.h"
#include "platform/kernel/strtable.h"

namespace {

// Makes every allocation fail while alive.
struct NoMemory {
    NoMemory()
    {
        SetMemFailHook([](size_t) { return true; });
    }
    ~NoMemory() { SetMemFailHook(nullptr); }
};

std::string Str(const CString& s)
{
    return std::string(s.GetText());
}

TEST(CStringCapacity, BlocksAndGrowth)
{
    CString s;
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_TRUE(s.Reserve(31));
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_TRUE(s.Reserve(32));
    EXPECT_EQ(s.GetCapacity(), 64);
    EXPECT_FALSE(s.Reserve(-1));
    EXPECT_TRUE(s.Reserve(10));  // never shrinks
    EXPECT_EQ(s.GetCapacity(), 64);

    struct Case {
        int growth;
        int expected;
    } cases[] = {{50, 1536}, {0, 1120}};
    for (const Case& c : cases) {
        CString t;
        ASSERT_TRUE(t.Reserve(1023));
        ASSERT_EQ(t.GetCapacity(), 1024);
        t.m_growthPercent = c.growth;
        ASSERT_TRUE(t.Reserve(1100));
        EXPECT_EQ(t.GetCapacity(), c.expected) << "growth " << c.growth;
    }

    CString big;
    big.m_blockShift = 8;
    big.Reserve(300);
    EXPECT_EQ(big.GetCapacity(), 512);
}

TEST(CStringCapacity, AppendsGrowAndKeepText)
{
    CString s;
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        s += static_cast<char>('a' + i % 26);
        expected += static_cast<char>('a' + i % 26);
    }
    s.AppendNewLine();
    expected += "\r\n";
    EXPECT_EQ(Str(s), expected);
    EXPECT_EQ(s.GetLength(), 502);
    EXPECT_EQ(s.GetCapacity() % 32, 0);
}

TEST(CStringFixed, CutsAtCapacity)
{
    CString f(5);
    EXPECT_EQ(f.GetCapacity(), 32);
    EXPECT_TRUE(f.IsFixedLength());
    f = "12345678";
    EXPECT_EQ(Str(f), "12345678");
    f = "0123456789012345678901234567890123456789";
    EXPECT_EQ(Str(f), "0123456789012345678901234567890");
    EXPECT_EQ(f.GetLength(), 31);
    f += "more";
    f += 'x';
    f.Append("abc", 3);
    EXPECT_EQ(f.GetLength(), 31);
    EXPECT_EQ(f.GetCapacity(), 32);

    // SetString grows even a fixed-length string; copies are not fixed.
    f.SetString("0123456789012345678901234567890123456789");
    EXPECT_EQ(f.GetLength(), 40);
    CString copy(f);
    EXPECT_FALSE(copy.IsFixedLength());

    CString g;
    g.SetFixedLength(260);
    EXPECT_TRUE(g.IsFixedLength());
    EXPECT_EQ(g.GetCapacity(), 288);
    g.SetFixedLength(0);
    EXPECT_FALSE(g.IsFixedLength());
}

TEST(CStringCursor, StartOffsetIsTheText)
{
    CString src("abcdef");
    EXPECT_TRUE(src.SkipChars(3));
    EXPECT_EQ(Str(src), "def");

    CString dst("xyz");
    dst = src;
    EXPECT_EQ(Str(dst), "def");
    EXPECT_EQ(dst.GetStartOffset(), 0);

    CString appended("12");
    appended += src;
    EXPECT_EQ(Str(appended), "12def");

    // The copy constructor and concatenation take the whole buffer.
    CString copy(src);
    EXPECT_EQ(Str(copy), "abcdef");
    EXPECT_EQ(Str(src + "!"), "abcdef!");

    EXPECT_FALSE(src.SkipChars(100));
    EXPECT_EQ(src.GetStartOffset(), 6);
    EXPECT_TRUE(src.IsPastEnd(0));
    src.SkipChars(-100);
    EXPECT_EQ(src.GetStartOffset(), 0);
}

TEST(CStringCursor, GetAtAndSkipBlanks)
{
    CString s("ab");
    EXPECT_EQ(*s.GetAt(1), 'b');
    EXPECT_EQ(*s.GetAt(2), 0);
    EXPECT_EQ(*s.GetAt(20), 0);  // inside the capacity
    EXPECT_EQ(*s.GetAt(32), 0);  // past it: the shared NUL
    EXPECT_EQ(*s.GetAt(-5), 0);
    EXPECT_EQ(s.GetAt(1000), s.GetAt(5000));
    // A shortened text leaves its old bytes in the buffer: they read as NUL,
    // and so do the bytes a growth added.
    s = "abcdef";
    s = "ab";
    EXPECT_EQ(*s.GetAt(3), 0);
    s.GetBufferSetLength(40);
    s.ReleaseBuffer(3);
    EXPECT_EQ(*s.GetAt(30), 0);

    CString t(" \t,, x");
    EXPECT_FALSE(t.SkipBlanks(','));
    EXPECT_EQ(Str(t), "x");
    CString end("  ");
    EXPECT_TRUE(end.SkipBlanks(' '));
    EXPECT_FALSE(end.SkipBlanks(' '));  // already at the end
}

TEST(CStringConstruct, Forms)
{
    EXPECT_EQ(Str(CString(static_cast<const char*>(nullptr))), "");
    EXPECT_EQ(Str(CString("hello", 3)), "hel");
    EXPECT_EQ(Str(CString("he\0llo", 6)), "he");
    EXPECT_EQ(Str(CString("hello", -1)), "hello");
    EXPECT_EQ(Str(CString(static_cast<const char*>(nullptr), 4)), "");
    CString zero('\0');
    EXPECT_EQ(zero.GetLength(), 1);
    EXPECT_EQ(Str(CString('x', 3)), "xxx");
    EXPECT_EQ(CString('x', 0).GetLength(), 0);
    EXPECT_EQ(CString('x', -2).GetLength(), 0);
    CString neg(-4);
    EXPECT_EQ(neg.GetCapacity(), 32);

    CString wide(u"Привет, мир");
    EXPECT_EQ(Str(wide), "Привет, мир");
    EXPECT_EQ(CString(static_cast<const char16_t*>(nullptr)).GetLength(), 0);
    EXPECT_EQ(CString(u"").GetLength(), 0);
}

TEST(CStringConstruct, ResourceIdsLoadTheStringTable)
{
    static std::string longText(600, 'z');
    static const StringResource rows[] = {{41001, "Ошибка"}, {41002, longText.c_str()}};
    RegisterStringResources(rows, 2);
    EXPECT_EQ(Str(CString(reinterpret_cast<const char*>(41001))), "Ошибка");
    EXPECT_EQ(Str(CString(reinterpret_cast<const char*>(41999))), "");
    CString s;
    EXPECT_TRUE(s.LoadString(41002));  // longer than the first 256-byte try
    EXPECT_EQ(Str(s), longText);
    EXPECT_FALSE(s.LoadString(41999));
    EXPECT_EQ(s.GetLength(), 0);

    char buf[4];
    EXPECT_EQ(LoadResourceText(41001, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "Оши");
    EXPECT_EQ(LoadResourceText(41999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

TEST(CStringFailure, OutOfMemoryLeavesStringUnchanged)
{
    CString s("keep");
    std::string longText(100, 'q');
    CString other(longText.c_str());
    {
        NoMemory guard;
        EXPECT_FALSE(s.Reserve(1000));
        EXPECT_EQ(s.GetBuffer(1000), nullptr);
        s += longText.c_str();
        s = longText.c_str();
        s = other;
        s.SetString(longText.c_str());
        s.Format("%s", longText.c_str());
        EXPECT_EQ(Str(s), "keep");
        EXPECT_EQ(s.GetCapacity(), 32);
        EXPECT_EQ(Str(s + other), "");  // concatenation gives an empty string
        s += 'x';                       // fits in place
    }
    EXPECT_EQ(Str(s), "keepx");
}

TEST(CStringAssign, NullsAndAliasing)
{
    CString s("abc");
    s += static_cast<const char*>(nullptr);
    s.Append(nullptr, 5);
    EXPECT_EQ(Str(s), "abc");
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetCapacity(), 32);

    CString t("0123456789012345678901234567");
    t += t;  // grows while appending its own text
    EXPECT_EQ(Str(t), "01234567890123456789012345670123456789012345678901234567");
    t = t.GetText() + 10;
    EXPECT_EQ(Str(t), "0123456789012345670123456789012345678901234567");
    t = t;
    EXPECT_EQ(t.GetLength(), 46);

    CString bytes;
    bytes.AssignBytes("a\0b", 3);
    EXPECT_EQ(bytes.GetLength(), 3);
    bytes.AssignBytes("xyz", -5);
    EXPECT_EQ(bytes.GetLength(), 0);

    CString e("text");
    e.Empty();
    EXPECT_EQ(e.GetCapacity(), 0);
    EXPECT_EQ(Str(e), "");
    e += "again";
    EXPECT_EQ(Str(e), "again");

    // Swap trades buffers, start offsets and the fixed-length mark.
    CString fixed(5);
    fixed = "abcdefg";
    CString cursor("0123456789");
    cursor.SkipChars(3);
    const char* fixedBuffer = fixed.GetData();
    const char* cursorBuffer = cursor.GetData();
    fixed.Swap(cursor);
    EXPECT_EQ(fixed.GetData(), cursorBuffer);
    EXPECT_EQ(cursor.GetData(), fixedBuffer);
    EXPECT_EQ(Str(fixed), "3456789");
    EXPECT_FALSE(fixed.IsFixedLength());
    EXPECT_EQ(Str(cursor), "abcdefg");
    EXPECT_TRUE(cursor.IsFixedLength());
    CString empty;
    const char* emptyBuffer = empty.GetData();
    empty.Swap(fixed);
    EXPECT_EQ(Str(empty), "3456789");
    EXPECT_EQ(fixed.GetData(), emptyBuffer);
    EXPECT_EQ(Str(fixed), "");
}

TEST(CStringBuffer, GetAndRelease)
{
    CString s("hello world");
    char* p = s.GetBuffer(5);
    EXPECT_EQ(s.GetLength(), 5);
    std::strcpy(p, "hi");
    EXPECT_EQ(s.ReleaseBuffer(), 2);
    p = s.GetBufferSetLength(4);
    std::memcpy(p, "ab  ", 4);
    EXPECT_EQ(s.ReleaseBufferTrim(), 2);
    EXPECT_EQ(Str(s), "ab");
    p = s.GetBuffer(40);
    std::memset(p, 'x', static_cast<size_t>(s.GetCapacity()));  // no NUL left
    s.ReleaseBuffer(1000);
    EXPECT_EQ(s.GetLength(), s.GetCapacity() - 1);
}

TEST(CStringEdit, InsertDeleteFillPadTrim)
{
    CString s("abc");
    s.InsertChar(1, 'X');
    EXPECT_EQ(Str(s), "aXbc");
    s.InsertChar(6, 'Z');
    EXPECT_EQ(Str(s), "aXbc  Z");

    struct Case {
        int at, count;
        const char* expected;
    } deletes[] = {{1, 2, "adef"}, {3, 10, "abc"}, {-1, 1, "abcdef"}, {6, 1, "abcdef"}, {0, 6, ""}};
    for (const Case& c : deletes) {
        CString d("abcdef");
        d.DeleteAt(c.at, c.count);
        EXPECT_EQ(Str(d), c.expected) << c.at << "," << c.count;
    }

    CString f("abc");
    f.FillChar('*');
    EXPECT_EQ(Str(f), "***");
    f.FillChar('-', 5);
    EXPECT_EQ(Str(f), "-----");

    CString pad("ab");
    pad.PadLeft(4);
    EXPECT_EQ(Str(pad), "  ab");
    pad.PadRight(6);
    EXPECT_EQ(Str(pad), "  ab  ");
    pad.PadRight(2);
    EXPECT_EQ(Str(pad), "  ab  ");

    CString trim(" \t\xA0 word \r\n\xA0");
    trim.SkipChars(2);
    trim.TrimRight();
    EXPECT_EQ(trim.GetStartOffset(), 0);
    trim.TrimLeft();
    EXPECT_EQ(Str(trim), "word");

    CString r("a.b.c");
    r.ReplaceChar('.', '/');
    EXPECT_EQ(Str(r), "a/b/c");
}

TEST(CStringEdit, ReplaceFirstAndCount)
{
    CString s("a;b;c;d");
    EXPECT_EQ(Str(s.Replace(";", ",", 2, 1)), "a;b,c;d");
    EXPECT_EQ(Str(s.Replace(";", "--")), "a--b,c--d");
    CString n("Abc aBC abc");
    n.ReplaceNoCase("ABC", "x", 2);
    EXPECT_EQ(Str(n), "Abc x x");
}

TEST(CStringSearch, FindAndCompare)
{
    CString s("abcabc");
    EXPECT_EQ(s.Find("bc"), 1);
    EXPECT_EQ(s.Find("bc", 2), 4);
    EXPECT_EQ(s.Find("bc", 6), -1);
    EXPECT_EQ(s.Find("bc", -2), -1);
    EXPECT_EQ(s.Find(nullptr), -1);
    s.SkipChars(2);
    EXPECT_EQ(s.Find("bc"), 4);  // from the cursor, counted from the buffer start
    EXPECT_EQ(s.FindChar('a'), 3);
    EXPECT_EQ(s.ReverseFind('a'), 3);
    EXPECT_EQ(s.ReverseFind('z'), -1);

    CString t("Привет мир привет");
    EXPECT_EQ(t.AtNoCase("ПРИВЕТ", 2), 12);
    EXPECT_EQ(t.AtNoCase("нет"), 0);
    EXPECT_EQ(t.AtNoCase(""), 1);
    EXPECT_TRUE(t.Like("при%МИР%"));

    CString high("\xE0");
    EXPECT_EQ(high.CompareExact("a"), 1);  // bytes compare unsigned
    EXPECT_EQ(CString("a").CompareExact("b"), -1);
    EXPECT_EQ(CString("a").CompareExact(nullptr), 0);
    EXPECT_EQ(CString("abc").EqualsExact("abc"), 1);
    EXPECT_EQ(CString("abc").EqualsExact("abd"), 0);
    EXPECT_EQ(CString("abc").EqualsExact(nullptr), 1);
    EXPECT_EQ(CString("ёлка").CompareNoCase("ЁЛКА"), 0);
    EXPECT_EQ(CString("a").CompareNoCase("B"), -1);
    EXPECT_EQ(CString("a").CompareStrict(CString("b")), -255);
    EXPECT_EQ(CString("b").CompareStrict(CString("a")), 1);
    CString cursor("xxabc");
    cursor.SkipChars(2);
    EXPECT_EQ(CString("abc").CompareStrict(cursor), 0);
    CString none;
    none.Empty();
    EXPECT_EQ(CString("a").CompareStrict(none), 0);

    // Comparisons with texts compare the texts, never the pointers.
    std::string heap = "abc";
    EXPECT_TRUE(CString("abc") == heap.c_str());
    EXPECT_TRUE(heap.c_str() == CString("abc"));
    EXPECT_TRUE(CString("abc") != "abd");
    EXPECT_TRUE(CString("abc") < CString("\xE0"));
    CString view("xyz");
    EXPECT_FALSE(view.IsEmpty());
    view.SkipChars(3);
    EXPECT_TRUE(view.IsEmpty());
    EXPECT_TRUE(view == "");
}

TEST(CStringSearch, FindInList)
{
    struct Case {
        const char* self;
        char sep;
        const char* list;
        bool noCase;
        int expected;
    } cases[] = {
        {"MainView", ',', "gridscale,needgrid,orientation,pagetype,mainview", true, 4},
        {"MainView", ',', "gridscale,needgrid,orientation,pagetype,mainview", false, -1},
        {"grid", ',', "gridscale,grid", false, 1},
        {"", ',', ",a", false, -1},
        {"b", ',', "a,,b", false, 2},
        {"b", 0, "a+b", false, 1},
        {"x.y", 0, "a x.y", false, 1},
        {"a", ',', nullptr, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.self).FindInList(c.sep, c.list, c.noCase), c.expected) << c.self << " in " << c.list;
}

TEST(CStringSearch, IsNumberAndIsBlank)
{
    struct Case {
        const char* text;
        bool number;
    } cases[] = {
        {"-1.5E+3", true}, {"+1", false},  {"1.2.3", false}, {"1E5-", true},   {"  42  ", true},
        {"", false},       {"-", true},    {".", true},      {"1e5e2", false}, {"1e+-2", false},
        {"12a", false},    {"1 2", false}, {".5", true},     {"5-", false},    {"   ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.text).IsNumber(), c.number) << c.text;

    EXPECT_TRUE(CString(" \t\xA0").IsBlank());
    EXPECT_FALSE(CString(" x").IsBlank());
    CString empty;
    empty.Empty();
    EXPECT_TRUE(empty.IsBlank());
}

TEST(CStringParts, MidLeftRightCase)
{
    CString s("abcdef");
    struct Case {
        CString got;
        const char* expected;
    } cases[] = {
        {s.Mid(2, 2), "cd"},
        {s.Mid(2), "cdef"},
        {s.Mid(-3, 2), "ab"},
        {s.Mid(4, 10), "ef"},
        {s.Mid(10, 2), ""},
        {s.Left(2), "ab"},
        {s.Left(-1), ""},
        {s.Left(99), "abcdef"},
        {s.Right(2), "ef"},
        {s.Right(99), "abcdef"},
        {s.Right(-1), ""},
        {s.MidCopy(1, 1), "b"},
        {CString("Ёжик").Upper(), "ЁЖИК"},
        {CString("ЁЖИК Ab").Lower(), "ёжик ab"},
        {s.Reverse(), "fedcba"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(c.got), c.expected);
}

TEST(CStringParts, LinesAndWords)
{
    CString text("one\r\ntwo\rthree\nfour");
    const char* lines[] = {"", "one", "two", "three", "four", ""};
    for (int n = 0; n <= 5; ++n)
        EXPECT_EQ(Str(text.GetLine(n)), lines[n]) << n;
    CString seps("a||b||");
    EXPECT_EQ(Str(seps.GetLine(2, "||")), "b");
    EXPECT_EQ(Str(seps.GetLine(3, "||")), "");
    text.SkipChars(5);
    EXPECT_EQ(Str(text.GetLine(1)), "two");

    CString words("  foo, bar.baz  @qux");
    EXPECT_EQ(Str(words.NextWord()), "foo");
    EXPECT_EQ(words.GetStartOffset(), 5);
    EXPECT_EQ(Str(words.NextWord()), "bar.baz");
    EXPECT_EQ(Str(words.NextWord()), "@qux");
    EXPECT_EQ(words.GetStartOffset(), words.GetLength());
    EXPECT_EQ(Str(words.NextWord()), "");
    CString skip("a b c d");
    EXPECT_EQ(Str(skip.NextWord(3)), "c");
    EXPECT_EQ(Str(skip.NextWord(1)), "d");

    CString fields("x,,y;z");
    EXPECT_EQ(Str(fields.GetField(",;", 3)), "y");
    EXPECT_EQ(Str(fields.GetField(",;", 9)), "");
    EXPECT_EQ(Str(fields.GetWordNum(",", 2)), "y;z");
    EXPECT_EQ(Str(CString("a [b] [c]").GetWordBetween("[", "]", 2)), "c");
    EXPECT_EQ(Str(CString("a|b|c").GetWordBetween("|", "|", 2)), "c");
    EXPECT_EQ(Str(CString("<<k>> <<v>>").StrExtract("<<", ">>", 2)), "v");
    EXPECT_EQ(Str(CString("x @@name y").GetWordByText("@@", 1)), "@@name");

    CString out("old");
    EXPECT_TRUE(ExtractSubString(out, "a|b|c", 1, '|'));
    EXPECT_EQ(Str(out), "b");
    EXPECT_TRUE(ExtractSubString(out, "a|b|c", 2, '|'));
    EXPECT_EQ(Str(out), "c");
    EXPECT_FALSE(ExtractSubString(out, "a|b|c", 3, '|'));
    EXPECT_EQ(Str(out), "");
}

TEST(CStringFormat, PrintsAndFormatsFromItself)
{
    CString s;
    s.Format("%d-%s-%.2f", 42, "x", 1.5);
    EXPECT_EQ(Str(s), "42-x-1.50");
    s = "ab";
    s.Format("%s|%s", s.GetText(), s.GetText());
    EXPECT_EQ(Str(s), "ab|ab");
    s = "value=%d";
    s.Format(s, 7);
    EXPECT_EQ(Str(s), "value=7");
    std::string big(5000, 'w');
    s.Format("[%s]", big.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    CString fixed(3);
    fixed.Format("%s", "longer than the room");  // formatting grows the buffer
    EXPECT_EQ(Str(fixed), "longer than the room");
}

TEST(CStringBuild, ConcatenationAndNumbers)
{
    CString a("ab");
    EXPECT_EQ(Str(a + CString("cd")), "abcd");
    EXPECT_EQ(Str("x" + a), "xab");
    EXPECT_EQ(Str(a + 'c'), "abc");
    EXPECT_EQ(Str('c' + a), "cab");
    EXPECT_EQ(Str(a + static_cast<const char*>(nullptr)), "ab");
    EXPECT_EQ(Str(ReplicateChar('-', 3)), "---");
    EXPECT_EQ(Str(IntToString(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(Str(Int64ToString(-9223372036854775807LL - 1)), "-9223372036854775808");
    EXPECT_EQ(Str(DoubleToString(3.14159, 2)), "3.14");
    EXPECT_EQ(Str(FixedToString(-2.5, 1, ',')), "-2,5");
    EXPECT_EQ(Str(StrPadLeft("ab", 4)), "  ab");
    EXPECT_EQ(Str(StrPadLeft("abcdef", 4)), "abcd");
    EXPECT_EQ(Str(StrPadRight("ab", 4)), "ab  ");
    EXPECT_EQ(Str(StrPadRight("abcdef", 4)), "abcd");
    EXPECT_EQ(Str(StrPadRight(nullptr, 2)), "  ");
}

TEST(CStringBuild, Escaping)
{
    struct Case {
        CString got;
        const char* expected;
    } cases[] = {
        {SqlEscapeText(" O'Neil ", 3), "O''N"},
        {SqlEscapeText("it's 'x'", 0), "it''s ''x''"},
        {SqlEscapeText(nullptr, 0), ""},
        {EncodeListValue(" a;b\r\nc ", 0), "a\xA4"
                                           "b\xA6"
                                           "c"},
        {EncodeListValue("abcdef", 3), "abc"},
        {EncodeListValue("abcdef", -1), ""},
        {QuoteExpressionString(" say \"hi\" ", '"'), "say \"+'\"'+\"hi\"+'\"'+\""},
        {QuoteExpressionString("it's", '\''), "it'+\"'\"+'s"},
        {QuoteExpressionString("it's", '"'), "it's"},
        {BytesToHexString("\x01\xAB\xFF", 3), "0x01ABFF"},
        {BytesToHexString("", 0), "0x"},
        {BytesToHexString(nullptr, 3), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(c.got), c.expected);

    char* hex = BytesToHexText("\x10", 1);
    EXPECT_STREQ(hex, "0x10");
    MemRealloc(hex, 0, false);
}

TEST(CStringArrays, ConstructElementAndDeleteThis)
{
    alignas(CString) unsigned char storage[sizeof(CString)];
    auto* s = reinterpret_cast<CString*>(storage);
    CString::ConstructElement(s);
    EXPECT_EQ(s->GetCapacity(), 32);
    *s = "text";
    s->DeleteThis(false);
    (new CString("heap"))->DeleteThis(true);
}

}  // namespace
