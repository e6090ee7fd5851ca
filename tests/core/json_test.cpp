/*
 * These tests drive a JSON reader and writer through four stages: the pointer-based scanner, the
 * readers that fill a variable store or a table, the import that turns objects into rows of an
 * open table, and the writer. Texts go in as literals or come from Python, and the results are
 * read back through small helpers that turn variables and columns into std::string values. The
 * readers report failure by their return value and leave a message in JsonLastError, which a later
 * call replaces or clears, so it is checked right after the call it belongs to. JsonToTable builds
 * the fields itself, while JsonImport needs a table already created and an evaluator that holds
 * the variables.
 */
#include "core/formats/json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/formats/json_upload.h"
#include "core/tables/table.h"
#include "platform/kernel/codepage.h"
#include "python_peer.h"

namespace {

// The scan advances a local copy of the pointer, so callers see the decoded text but not where the
// scan stopped. The body starts just past the opening quote, as JsonReadString expects.
std::string Read(const char* body, bool* ok = nullptr)
{
    const char* p = body;
    std::string out;
    bool r = JsonReadString(p, out);
    if (ok)
        *ok = r;
    return out;
}

std::string Text(const JsonDictionary& d, const char* name)
{
    const CEvalValue* v = d.FindVariable(name);
    return v && v->GetText() ? v->GetText() : "<none>";
}

// Walks the table from the top and leaves it at the end, so a test that needs the current record
// must look at it before calling this.
std::vector<std::string> Column(CTable& t, int field)
{
    std::vector<std::string> values;
    for (t.GoTop(); !t.IsEof(); t.Skip(1))
        values.push_back(t.GetFieldText(field).GetText());
    return values;
}

TEST(JsonScanner, StringEscapes)
{
    struct Case {
        const char* body;
        std::string text;
    } cases[] = {
        {"abc\"", "abc"},
        {"a\\u0041b\"", "aAb"},
        {"a\\u0410\"", "a\xC0"},  // Cyrillic A in code page 1251
        {"\\u0401\\u0451\\u044f\"", "\xA8\xB8\xFF"},
        {"\\u20ac\\u2116\"", "\x88\xB9"},  // euro and numero signs
        {"\\u4e2d!\"", "?!"},              // no byte in code page 1251
        {"\\ud83d\\ude00.\"", "?."},       // one character beyond the BMP
        {"\\u41\"", "A"},                  // fewer than four digits
        {"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", "\"/\\\b\f\n\r\t"},
        {"\\q\"", "q"},
        {"a\"   rest", "a"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Read(c.body, &ok), c.text) << c.body;
        EXPECT_TRUE(ok) << c.body;
    }
    // After the closing quote the scan also passes blanks and tabs, so the caller finds the comma
    // at once.
    const char* p = "a\"  \t, next";
    std::string out;
    JsonReadString(p, out);
    EXPECT_STREQ(p, ", next");

    // A text that ends inside the string stops at its end.
    for (const char* body : {"abc", "abc\\", "\\u04"}) {
        // Starts as true, so the false seen below must have come from the call.
        bool ok = true;
        Read(body, &ok);
        EXPECT_FALSE(ok) << body;
        EXPECT_STRNE(JsonLastError(), "");
    }
}

TEST(JsonScanner, Skipping)
{
    // The closing brace inside the quoted name must not change the nesting depth. The blank after
    // the real closer is passed too, which leaves the pointer on the comma.
    const char* p = "{\"a\":{\"}\":[1,{}]}} , x";
    ASSERT_TRUE(JsonSkipNested(p));
    EXPECT_STREQ(p, ", x");

    p = "[1,\"]\",[2]]x";
    ASSERT_TRUE(JsonSkipNested(p));
    EXPECT_STREQ(p, "x");

    // JsonSkipValue also consumes the comma that follows the value, but not blanks after that
    // comma. A closing bracket stays unread, so the caller can still see the end of its object.
    p = "12 ,\"b\":2";
    ASSERT_TRUE(JsonSkipValue(p));
    EXPECT_STREQ(p, "\"b\":2");
    p = "{\"x\":[1,2]}, 3";
    ASSERT_TRUE(JsonSkipValue(p));
    EXPECT_STREQ(p, " 3");
    p = "\"a,b\"}";
    ASSERT_TRUE(JsonSkipValue(p));
    EXPECT_STREQ(p, "}");

    // Starts inside the string; the escaped quote after ab does not end it, the one after c does.
    p = "ab\\\"c\" d";
    ASSERT_TRUE(JsonSkipString(p));
    EXPECT_STREQ(p, "d");

    for (const char* bad : {"{\"a\":[1,2]", "[[[", "{\"a"}) {
        p = bad;
        EXPECT_FALSE(JsonSkipNested(p)) << bad;
        // A failed skip stops on the terminating zero and not beyond it, so the pointer remains
        // valid for the caller.
        EXPECT_EQ(*p, '\0') << bad;
    }
}

TEST(JsonParseObject, MembersAndUnnamedValues)
{
    JsonVariableStore d;
    // Text before the first bracket is passed over. Values without a name take the default name,
    // and further ones get a number: "free" goes to FLD__OBJECT__ and true to FLD__OBJECT__1.
    // Nested values are kept as their source text, while a string is stored decoded and without
    // its quotes.
    ASSERT_TRUE(JsonParseObject(&d, "xx {\"a\": 5, \"b\" : {\"c\":[1,2]} , \"free\", true, \"s\":\"q\\\"\"}"));
    EXPECT_EQ(Text(d, "A"), "5");
    EXPECT_EQ(Text(d, "b"), "{\"c\":[1,2]}");
    EXPECT_EQ(Text(d, "FLD__OBJECT__"), "free");
    EXPECT_EQ(Text(d, "FLD__OBJECT__1"), "true");
    EXPECT_EQ(Text(d, "S"), "q\"");
    EXPECT_EQ(d.GetCount(), 5);
    // Names are stored in upper case, and the members keep the order of the text.
    EXPECT_STREQ(d.GetAt(0)->GetName()->GetText(), "A");

    // The same store is used again: a count of 4 and not 9 shows that each parse drops the earlier
    // members. The third argument replaces the default name for unnamed values.
    ASSERT_TRUE(JsonParseObject(&d, "[\"x\", 2, null, [3]]", "item"));
    EXPECT_EQ(d.GetCount(), 4);
    EXPECT_EQ(Text(d, "ITEM"), "x");
    EXPECT_EQ(Text(d, "ITEM1"), "2");
    EXPECT_EQ(Text(d, "ITEM2"), "null");
    EXPECT_EQ(Text(d, "ITEM3"), "[3]");

    // Even a blank text, which fails, empties the store.
    EXPECT_FALSE(JsonParseObject(&d, "  \t"));
    EXPECT_EQ(d.GetCount(), 0);
    for (const char* bad : {"{\"a\":\"open", "{\"a\":[1,2", "{\"a\":1", "no json here"}) {
        EXPECT_FALSE(JsonParseObject(&d, bad)) << bad;
        EXPECT_STRNE(JsonLastError(), "") << bad;
    }
    // The loop above left a message behind, so the empty one here shows that a successful parse
    // clears it.
    EXPECT_TRUE(JsonParseObject(&d, "{}"));
    EXPECT_STREQ(JsonLastError(), "");
}

TEST(JsonToTable, ArraysAndObjects)
{
    CTable t;
    // An array gives a table with one field and a row for each element. The default field name
    // keeps its lower case here, unlike in the variable store.
    ASSERT_TRUE(JsonToTable("[\"a\", \"б\", \"c\"]", &t));
    EXPECT_EQ(t.GetFieldCount(), 1);
    EXPECT_STREQ(t.GetFieldName(0).GetText(), "fld__object__");
    EXPECT_EQ(t.GetRecCount(), 3);
    // Loading must not leave the table at its last row; the record number is 0 although three rows
    // were added.
    EXPECT_EQ(t.GetRecNo(), 0);
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"a", "б", "c"}));

    // The empty string at the end adds no row, so four elements give three rows. The table still
    // holds the previous result, which the call replaces, field name included.
    ASSERT_TRUE(JsonToTable("[{\"x\":1}, 5, [1,2], \"\"]", &t, "v"));
    EXPECT_STREQ(t.GetFieldName(0).GetText(), "v");
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"{\"x\":1}", "5", "[1,2]"}));

    // An empty array is a success with no rows, unlike an empty text, which fails.
    ASSERT_TRUE(JsonToTable("[]", &t));
    EXPECT_EQ(t.GetRecCount(), 0);

    // An object becomes one row with a field for each member. The fields are text whatever the
    // value looks like, so the number 7 is held in a text field too.
    ASSERT_TRUE(JsonToTable("{\"id\": 7, \"name\": \"Иванов\"}", &t));
    ASSERT_EQ(t.GetFieldCount(), 2);
    EXPECT_STREQ(t.GetFieldName(0).GetText(), "ID");
    EXPECT_STREQ(t.GetFieldName(1).GetText(), "NAME");
    EXPECT_EQ(t.GetRecCount(), 1);
    EXPECT_STREQ(t.GetFieldText(1).GetText(), "Иванов");
    EXPECT_EQ(t.GetFieldInfo(0)->type, FIELD_TEXT);

    EXPECT_FALSE(JsonToTable("", &t));
    EXPECT_FALSE(JsonToTable("[1]", nullptr));
    EXPECT_FALSE(JsonToTable("[\"a\", \"b", &t));
    EXPECT_STRNE(JsonLastError(), "");
}

// Member names become fields as they are: separators in a name cannot add
// or break fields.
TEST(JsonToTable, MemberNamesCannotInjectFields)
{
    CTable t;
    // The first name imitates the field list syntax that CTable::Create takes. If the names were
    // pasted into such a list, the comma and the brackets would change the number of fields.
    ASSERT_TRUE(JsonToTable("{\"a text, b int) x(\": \"1\", \"c d\": \"2\", \"(\": \"3\"}", &t));
    ASSERT_EQ(t.GetFieldCount(), 3);
    EXPECT_STREQ(t.GetFieldName(0).GetText(), "A TEXT, B INT) X(");
    EXPECT_STREQ(t.GetFieldName(1).GetText(), "C D");
    EXPECT_STREQ(t.GetFieldName(2).GetText(), "(");
    EXPECT_STREQ(t.GetFieldText(0).GetText(), "1");
    EXPECT_EQ(t.GetFieldInfo(0)->type, FIELD_TEXT);

    // A field name given by the caller keeps its case, while names taken from members are put in
    // upper case.
    ASSERT_TRUE(JsonToTable("[1]", &t, "x text, y int"));
    EXPECT_EQ(t.GetFieldCount(), 1);
    EXPECT_STREQ(t.GetFieldName(0).GetText(), "x text, y int");

    // A name of 300 characters is cut to 127 instead of making the load fail.
    std::string longName(300, 'n');
    ASSERT_TRUE(JsonToTable(("{\"" + longName + "\": 1}").c_str(), &t));
    EXPECT_EQ(t.GetFieldName(0).GetLength(), 127);

    // Both names become ID in upper case and collide. The call fails with the table's own error
    // code and leaves the table closed, not half built.
    EXPECT_FALSE(JsonToTable("{\"id\": 1, \"ID\": 2}", &t));
    EXPECT_EQ(t.GetErrorCode(), -11);
    EXPECT_FALSE(t.IsTableOpen());
}

// A closing bracket of the other kind ends the scan with a message: the
// readers used to stop in front of it and add members forever.
TEST(JsonReaders, ClosersOfTheOtherKindFailAtOnce)
{
    // Each text closes a bracket with the wrong kind, at the top level or after a nested value.
    // The last literal is split after \x06 because the letter e that follows would otherwise be
    // read as a further hex digit of the escape.
    const char* const cases[] = {"{]",
                                 "[}",
                                 "{\"a\":1]",
                                 "[1}",
                                 "{\"a\":[1,2]]",
                                 "[{\"a\":1}}",
                                 " x {\"a\" 1 ]",
                                 "juffffff\x06"
                                 "e [\"k\":\"v\"} after"};  // found by the fuzzer
    for (const char* text : cases) {
        // A reader that loops is stopped by the watchdog instead of eating memory.
        auto done = std::async(std::launch::async, [text] {
            // The store and the table belong to the worker, so nothing is shared with the waiting
            // thread except the text.
            JsonVariableStore d;
            CTable t;
            const bool parsed = JsonParseObject(&d, text);
            // Copied now, because the table load that follows sets the message anew.
            const std::string parseError = JsonLastError();
            const bool loaded = JsonToTable(text, &t);
            return std::make_tuple(parsed, parseError, loaded, std::string(JsonLastError()));
        });
        // Leaving the test normally would not help here: the destructor of a future from
        // std::async waits for its thread, so a looping reader would hang the whole run. Aborting
        // ends the process at once.
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "no end on " << text;
            std::abort();
        }
        const auto [parsed, parseError, loaded, loadError] = done.get();
        EXPECT_FALSE(parsed) << text;
        EXPECT_NE(parseError, "") << text;
        EXPECT_FALSE(loaded) << text;
        EXPECT_NE(loadError, "") << text;
    }
}

// A test evaluator: scripts count, the expression "upper" upper-cases
// FieldValue, anything else fails.
class TestEvaluator : public JsonVariableStore {
public:
    // Only records the script, so that a test can check how often and with what text it was run.
    bool Execute(const char* script) override
    {
        scripts.push_back(script);
        return true;
    }
    // The caller must have stored the name and the value of the field as variables before it
    // evaluates. The result joins both: the name "name" with the value "abc" gives "name=ABC",
    // which proves that both arrived.
    bool Evaluate(const char* expression, CEvalValue& result) override
    {
        if (std::string(expression) != "upper")
            return false;
        const CEvalValue* v = FindVariable("FieldValue");
        const CEvalValue* n = FindVariable("ИмяПоля");
        result.SetString(CString(n->GetText()) + "=" + CString(v->GetText()).Upper());
        return true;
    }
    std::vector<std::string> scripts;
};

TEST(JsonImport, RowsFromItems)
{
    CTable t;
    // The field names hold underscores where the member names have a hyphen or a colon:
    // "first-name" must land in first_name and "x:y" in x_y.
    ASSERT_EQ(t.Create("rows(id int, first_name text, x_y text, tags text, city text)", true), 0);
    TestEvaluator e;
    const char* text =
        "{\"total\": 2, \"items\": ["
        "  {\"id\": 1, \"first-name\": \"Анна\", \"x:y\": \"p\", \"tags\": [1, 2, 3], \"city\": \"Тверь\"},"
        "  {\"id\": 2, \"first-name\": \"Борис\", \"tags\": []}"
        "]}";
    // Only the objects inside "items" become rows; the outer object adds none. The second item
    // lacks "x:y" and "city", so these columns repeat the values of the first, whereas its empty
    // "tags" array is a value and replaces "1,2,3".
    ASSERT_TRUE(JsonImport(&t, text, "row()", nullptr, "items", nullptr, &e)) << JsonLastError();
    ASSERT_EQ(t.GetRecCount(), 2);
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"Анна", "Борис"}));
    EXPECT_EQ(Column(t, 2), (std::vector<std::string>{"p", "p"}));     // carried over
    EXPECT_EQ(Column(t, 3), (std::vector<std::string>{"1,2,3", ""}));  // an empty array stores ""
    EXPECT_EQ(Column(t, 4), (std::vector<std::string>{"Тверь", "Тверь"}));
    // The script runs once for each row.
    EXPECT_EQ(e.scripts, (std::vector<std::string>{"row()", "row()"}));
    // A member outside the items is still available as a variable after the import.
    EXPECT_EQ(Text(e, "TOTAL"), "2");
}

TEST(JsonImport, SkipKeysAndEveryObjectAsRow)
{
    CTable t;
    ASSERT_EQ(t.Create("rows(a text, b text)", true), 0);
    TestEvaluator e;
    // Without an items name each object of the array is a row. The skip list ignores case, so "b"
    // drops "B" with all it contains: DEEP never becomes a variable, and the object nested there
    // adds no row.
    ASSERT_TRUE(JsonImport(&t, "[{\"a\":\"1\",\"B\":{\"deep\":[1,{\"x\":2}]},\"c\":3},{\"a\":\"2\"}]", nullptr, nullptr,
                           nullptr, "b, other", &e));
    EXPECT_EQ(t.GetRecCount(), 2);
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(e.FindVariable("B"), nullptr);
    EXPECT_EQ(e.FindVariable("DEEP"), nullptr);
    EXPECT_EQ(Text(e, "C"), "3");
}

TEST(JsonImport, FieldExpressionAndFailures)
{
    CTable t;
    ASSERT_EQ(t.Create("rows(name text)", true), 0);
    TestEvaluator e;
    // With a field expression the column receives the result of the expression instead of the raw
    // value.
    ASSERT_TRUE(JsonImport(&t, "{\"name\": \"abc\"}", nullptr, "upper", nullptr, nullptr, &e, "root"));
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"name=ABC"}));
    // The name and the raw value are reachable under English and Russian variable names alike; the
    // evaluator itself reads one of each.
    EXPECT_EQ(Text(e, "FieldName"), "name");
    EXPECT_EQ(Text(e, "ЗначениеПоля"), "abc");

    // The failures cover a string and an array that never end, a blank text, no evaluator, and a
    // table that was never created.
    EXPECT_FALSE(JsonImport(&t, "{\"name\": \"abc", nullptr, nullptr, nullptr, nullptr, &e));
    EXPECT_STRNE(JsonLastError(), "");
    EXPECT_FALSE(JsonImport(&t, "[{\"name\": 1}", nullptr, nullptr, nullptr, nullptr, &e));
    EXPECT_FALSE(JsonImport(&t, " ", nullptr, nullptr, nullptr, nullptr, &e));
    EXPECT_FALSE(JsonImport(&t, "{}", nullptr, nullptr, nullptr, nullptr, nullptr));
    CTable closed;
    EXPECT_FALSE(JsonImport(&closed, "{}", nullptr, nullptr, nullptr, nullptr, &e));
}

TEST(JsonStoreValue, PathsAndExpressions)
{
    TestEvaluator e;
    // The path is changed in place: the hyphen and the colon become underscores, and the caller
    // sees the new name.
    CString path("a-b:c");
    EXPECT_TRUE(JsonStoreValue(path, "v", nullptr, &e));
    EXPECT_STREQ(path.GetText(), "a_b_c");
    EXPECT_EQ(Text(e, "A_B_C"), "v");

    CString other("n");
    // N holds the evaluated text "n=X", while FIELDVALUE keeps the raw "x".
    EXPECT_TRUE(JsonStoreValue(other, "x", "upper", &e));
    EXPECT_EQ(Text(e, "N"), "n=X");
    EXPECT_EQ(Text(e, "ИМЯПОЛЯ"), "n");
    EXPECT_EQ(Text(e, "FIELDVALUE"), "x");
    // The evaluator rejects this expression, and its failure must come back as the result of the
    // store.
    EXPECT_FALSE(JsonStoreValue(other, "x", "broken(", &e));

    CString blank(" ");
    EXPECT_FALSE(JsonStoreValue(blank, "x", nullptr, &e));
    EXPECT_FALSE(JsonStoreValue(path, "x", nullptr, nullptr));
}

TEST(JsonWrite, EscapeString)
{
    EXPECT_STREQ(JsonEscapeString("a\"b\\c/d\b\t\n\f\r").GetText(), "a\\\"b\\\\c\\/d\\b\\t\\n\\f\\r");
    EXPECT_STREQ(JsonEscapeString("\x01\x1F\x7F\xC0").GetText(), "\\u0001\\u001F\x7F\xC0");
    EXPECT_STREQ(JsonEscapeString(nullptr).GetText(), "");
}

TEST(JsonWrite, RecordMembers)
{
    CTable t;
    ASSERT_EQ(t.Create("r(id int, ok logical, name text, sum double, at datetime, raw binary, c char)", true), 0);
    // This refers to the table's own record buffer; the values set here become a row only with
    // Append.
    CRecord& r = t.GetRecord();
    r.SetInt(0, 7);
    r.SetText(1, "1");
    r.SetText(2, "say \"hi\"");
    r.SetDouble(3, 1.5);
    // The time part counts milliseconds from midnight, so 13 hours and 7 seconds must print as
    // 13:00:07.
    r.SetDateTime(4, CDateTime(MakeDate(2024, 5, 5), 13 * kMsPerHour + 7 * kMsPerSecond));
    r.SetBinary(5, CBinary("\x0A\xFF", 2));
    r.SetText(6, "x");
    ASSERT_EQ(t.Append(false), 0);
    // The result holds the members only, without braces, so a caller can put it into an object of
    // its own. Numbers and logicals are unquoted; a binary becomes a quoted hex text.
    EXPECT_STREQ(TableToJson(&t, nullptr).GetText(),
                 "\"id\":7,\"ok\":true,\"name\":\"say \\\"hi\\\"\",\"sum\":1.500000,"
                 "\"at\":\"2024-05-05T13:00:07\",\"raw\":\"0x0AFF\",\"c\":\"x\"");

    CTable hidden;
    ASSERT_EQ(hidden.Create("h(name text)", true), 0);
    // Hidden names match whatever their case and the blanks around them.
    for (const char* n : {"SUM", " raw ", "at"}) {
        hidden.GetRecord().SetText(0, n);
        hidden.Append(false);
    }
    JsonExclusions ex;
    ex.keyField = "ID";
    ex.hiddenFields = &hidden;
    // TableWriteJson appends to the text it is given and adds no closing brace. With id left out
    // as the key and three fields hidden, the first member written must not start with a comma.
    CString out("{");
    TableWriteJson(&t, &ex, out);
    EXPECT_STREQ(out.GetText(), "{\"ok\":true,\"name\":\"say \\\"hi\\\"\",\"c\":\"x\"");
}

// Python's json module reads what we write: every byte of code page 1251
// (control bytes included) in a text field, after decoding the output as
// cp1251.
TEST(JsonWrite, PythonReadsTheOutput)
{
    CTable t;
    ASSERT_EQ(t.Create("r(id int, ok logical, s text, d double, at datetime)", true), 0);
    std::string all;
    // Starts at 1 because a zero byte would end the C string.
    for (int c = 1; c < 256; ++c)
        if (c != 0x98)  // not a character of code page 1251
            all += static_cast<char>(c);
    // The logical and the datetime are left unset on purpose: Python must see False and an
    // all-zero date, not a missing member or null.
    t.GetRecord().SetInt(0, -12);
    t.GetRecord().SetText(2, all.c_str());
    t.GetRecord().SetDouble(3, -0.25);
    ASSERT_EQ(t.Append(false), 0);
    std::string json = TableToJson(&t, nullptr).GetText();
    std::string out;
    // The script wraps the members in braces itself. Whatever it prints goes to out, which is
    // shown if the run fails.
    ASSERT_TRUE(python_peer::Run("import sys, json\n"
                                 "t = open(sys.argv[1], 'rb').read().decode('cp1251')\n"
                                 "v = json.loads('{' + t + '}')\n"
                                 "s = ''.join(chr(c) if c < 128 else bytes([c]).decode('cp1251')\n"
                                 "            for c in range(1, 256) if c != 0x98)\n"
                                 "assert v['s'] == s, 'text differs'\n"
                                 "assert v == {'id': -12, 'ok': False, 's': s, 'd': -0.25,\n"
                                 "             'at': '0000-00-00T00:00:00'}, repr(v)\n"
                                 "print('ok')\n",
                                 json, out))
        << out;
    EXPECT_EQ(out, "ok\n");
}

// Python-written JSON, with and without ensure_ascii, reads back into the
// right code page 1251 texts.
TEST(JsonParseObject, ReadsPythonOutput)
{
    std::string out;
    ASSERT_TRUE(
        python_peer::Run("# -*- coding: cp1251 -*-\n"
                         "import sys, json\n"
                         "v = {'имя': 'Ёлка «ель» №5 €', 'ctl': 'a\\x01\\tb\\n', 'quote': 'say \"hi\" \\\\ /',\n"
                         "     'emoji': 'x\\U0001F600y', 'cjk': '\\u4e2d', 'num': 12.5, 'list': [1, 'два']}\n"
                         "for ascii in (True, False):\n"
                         "    sys.stdout.buffer.write(json.dumps(v, ensure_ascii=ascii).encode('utf-8' if ascii else "
                         "'cp1251', 'replace'))\n"
                         "    sys.stdout.buffer.write(b'\\0')\n",
                         "", out))
        << out;
    // Python ends each of its two texts with a zero byte. The first one found is the split, and
    // the second length drops both: in "AB\0CD\0" the size is 6 and the split 2, which leaves 6 -
    // 2 - 2 = 2 bytes, "CD".
    size_t split = out.find('\0');
    ASSERT_NE(split, std::string::npos);
    std::string texts[2] = {out.substr(0, split), out.substr(split + 1, out.size() - split - 2)};
    EXPECT_NE(texts[0].find("\\u0401"), std::string::npos);  // Cyrillic as \u escapes
    for (const std::string& text : texts) {
        JsonVariableStore d;
        ASSERT_TRUE(JsonParseObject(&d, text.c_str())) << JsonLastError();
        EXPECT_EQ(Text(d, "ИМЯ"), "Ёлка «ель» №5 €");
        EXPECT_EQ(Text(d, "CTL"), "a\x01\tb\n");
        EXPECT_EQ(Text(d, "QUOTE"), "say \"hi\" \\ /");
        // Both texts give one question mark by different ways: in the first the reader replaces a
        // surrogate pair, in the second Python's encoder has already written the mark.
        EXPECT_EQ(Text(d, "EMOJI"), "x?y");
        EXPECT_EQ(Text(d, "CJK"), "?");
        EXPECT_EQ(Text(d, "NUM"), "12.5");
    }
}

TEST(SetUploadOption, Keywords)
{
    // Keywords are matched in Russian or English, whatever the case and the blanks around them.
    // Evaluate and messages are switched on by their name alone, with an empty value.
    UploadOptions o;
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {" запрос ", "select 1"}, {"Evaluate", ""},   {"ИмяКонтекста", "ctx"},
        {"владелец", "m"},        {"HEADERTAG", "h"}, {"тэгСтроки", "row"},
        {"Индикатор", "17"},      {"messages", ""},   {"ТЕКУЩАЯСТРОКА", " истина "},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SetUploadOption(o, c.name, c.value)) << c.name;
    EXPECT_STREQ(o.query.GetText(), "select 1");
    EXPECT_TRUE(o.evaluate);
    EXPECT_STREQ(o.contextName.GetText(), "ctx");
    EXPECT_STREQ(o.masterName.GetText(), "m");
    EXPECT_STREQ(o.headerTag.GetText(), "h");
    EXPECT_STREQ(o.rowTag.GetText(), "row");
    EXPECT_EQ(o.progressBar, 17);
    EXPECT_TRUE(o.messages);
    EXPECT_TRUE(o.currentRow);
    // For this option the value decides, and an empty one means false. The Russian word for yes is
    // not taken as true, although the word for true is.
    for (const char* v : {"0", "false", "да", ""}) {
        SetUploadOption(o, "CurrentRow", v);
        EXPECT_FALSE(o.currentRow) << v;
    }
    for (const char* v : {"TRUE", "1"}) {
        SetUploadOption(o, "CURRENTROW", v);
        EXPECT_TRUE(o.currentRow) << v;
    }

    // The spellings of the keyword feed one list, and a repeated name is kept: the same field
    // given three times makes three records, stored in upper case.
    for (const char* name : {"Пропускать", "ПРОПУСТИТЬ", "skip"})
        EXPECT_TRUE(SetUploadOption(o, name, "поле"));
    ASSERT_NE(o.skipList, nullptr);
    EXPECT_EQ(o.skipList->GetRecCount(), 3);
    o.skipList->GoTop();
    EXPECT_STREQ(o.skipList->GetFieldText(0).GetText(), "ПОЛЕ");
    EXPECT_FALSE(SetUploadOption(o, "unknown", "x"));
}

}  // namespace
