// JSONDATA, JSONFIELD, UPLOADJSON and PARSEXML run through scripts; JSON
// results are read back by Python's json module.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/python_peer.h"
#include "interp_helpers.h"

namespace {

TEST(JsonBuiltins, JsonDataForms)
{
    CEvaluate ev;
    const struct {
        const char* call;
        const char* expected;
    } cases[] = {
        {"JSONDATA('Название', 'a\"b\"')", "30:\"Название\":\"a\\\"b\\\"\""},
        {"ДАННЫЕ_JSON('x', 2.5)", "30:\"x\":2.500000"},
        {"JSONDATA('x', 7)", "30:\"x\":7"},
        {"JSONDATA('x', true) + JSONDATA('y', false)", "30:\"x\":true\"y\":false"},
        {"JSONDATA('x', {07.03.2024})", "30:\"x\":\"2024-03-07T00:00:00\""},
        {"JSONDATA('x', BIN)", "30:\"x\":\"0x0AFF\""},
        {"JSONDATA('x', 0x0A)", "30:\"x\":10"},
        {"JSONDATA('x', CHR(1) + CHR(31) + '/' + CHR(10))", "30:\"x\":\"\\u0001\\u001F\\/\\n\""},
        {"JSONDATA('x', NAN) + JSONDATA('y', INF)", "30:\"x\":null\"y\":null"},
    };
    CEvalValue nan, inf, bin;
    bin.SetBytes("\x0A\xFF", 2);
    ev.SetVariable("BIN", &bin);
    nan.SetDouble(std::nan(""));
    inf.SetDouble(HUGE_VAL);
    ev.SetVariable("NAN", &nan);
    ev.SetVariable("INF", &inf);
    for (const auto& c : cases)
        EXPECT_EQ(Eval(ev, c.call), c.expected) << c.call;
    ExpectE003(std::initializer_list<const char*>{"JSONDATA(1, 2)", "JSONDATA('x')", "JSONFIELD('{}')",
                                                  "JSONFIELD(1, 'a')", "PARSEXML('<a/>')", "UPLOADJSON('c')"});
}

TEST(JsonBuiltins, JsonDataIsReadByPython)
{
    // Every control character and the code page's letters survive a round
    // trip through Python's json module.
    CEvaluate ev;
    CEvalValue text;
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    CString value;
    value.AssignBytes(all.data(), static_cast<int>(all.size()));
    text.SetCString(value);
    ev.SetVariable("T", &text);
    CEvalValue result;
    ASSERT_TRUE(ev.Evaluate("'{' + JSONDATA('k', T) + ',' + JSONDATA('d', 1.25) + '}'", &result));
    std::string output;
    ASSERT_TRUE(python_peer::Run(R"PY(
import json, sys
o = json.loads(open(sys.argv[1], 'rb').read().decode('cp1251', errors='replace'))
assert o['d'] == 1.25
sys.stdout.buffer.write(o['k'].encode('cp1251', errors='replace'))
)PY",
                                 result.GetText(), output))
        << output;
    // Byte 0x98 has no character in code page 1251: both sides make it '?'.
    std::string expected = all;
    for (char& c : expected)
        if (c == '\x98')
            c = '?';
    EXPECT_EQ(output.size(), expected.size());
    EXPECT_TRUE(output == expected);
}

TEST(JsonBuiltins, JsonFieldKeysAndDefaults)
{
    ExpectAll({
        {"JSONFIELD('{\"code\": 12, \"ok\": true}', 'CODE')", "30:12"},
        {"ПОЛЕ_JSON('{\"code\": 12}', 'Code')", "30:12"},
        {"JSONFIELD('{\"ok\": true}', 'ok')", "30:true"},
        {"JSONFIELD('[\"a\", \"b\", \"c\"]', 0)", "30:a"},
        {"JSONFIELD('[\"a\", \"b\", \"c\"]', 2)", "30:c"},
        {"JSONFIELD('[\"a\", \"b\", \"c\"]', 3, 'none')", "30:none"},
        {"JSONFIELD('{\"a\": 1}', 'b')", "11:Ложь"},
        {"JSONFIELD('not json', 'b', 5)", "3:5"},
    });
}

TEST(JsonBuiltins, UploadJsonMakesAContext)
{
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "UPLOADJSON('c', '[{\"a\":\"1\"},{\"a\":\"2\"}]', 'v')"), "11:Истина");
    EXPECT_EQ(Eval(ev, "RECCOUNT('c')"), "3:2");
    EXPECT_EQ(Eval(ev, "GOTOP('c'); c.v"), "30:{\"a\":\"1\"}");
    EXPECT_EQ(Eval(ev, "ЗАГРУЗИТЬJSON('c', '{\"name\":\"x\",\"qty\":3}')"), "11:Истина");
    EXPECT_EQ(Eval(ev, "RECCOUNT('c')"), "3:1");
    EXPECT_EQ(Eval(ev, "GOTOP('c'); c.name + '/' + c.qty"), "30:x/3");
    // A blank name or text leaves the context alone.
    EXPECT_EQ(Eval(ev, "UPLOADJSON('c', '  ')"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "UPLOADJSON(' ', '[1]')"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "GOTOP('c'); c.name"), "30:x");
}

TEST(JsonBuiltins, ParseXmlCallsTheFunctionPerEvent)
{
    CEvaluate ev;
    const char* function = "PUBLIC acc; FUNCTION onxml(p, k, n, v, e) { acc = acc + p + '|' + k + '|' + n + '|' + v "
                           "+ '|' + IIF(e, 'Истина', 'Ложь') + ';'; } ";
    EXPECT_EQ(Eval(ev, (std::string(function) + "acc = ''; PARSEXML('<a x=\"1\">t</a>', 'onxml'); acc").c_str()),
              "30:|ТЭГ|a||Ложь;a|АТРИБУТ|x|1|Ложь;|ТЭГ|a|t|Истина;");
    EXPECT_EQ(Eval(ev, (std::string(function) + "acc = ''; РАЗОБРАТЬ_XML('<a x=\"1\"/>', 'onxml', true); acc").c_str()),
              "30:|ТЭГ|a||Ложь;a|НАЧАЛОАТРИБУТОВ|a||Ложь;a|АТРИБУТ|x|1|Ложь;a|КОНЕЦАТРИБУТОВ|a||Ложь;|ТЭГ|a||Истина;");
    // Malformed text: false without a message, the calls made stand.
    EXPECT_EQ(
        Eval(ev, (std::string(function) + "acc = ''; r = PARSEXML('<a></b>', 'onxml'); acc + IIF(r, 'Истина', 'Ложь')")
                     .c_str()),
        "30:|ТЭГ|a||Ложь;Ложь");
    // Events that repeat a parent, kind, name or value, to a function that
    // changes its parameters and keeps one: each call still sees the
    // event's own texts.
    EXPECT_EQ(Eval(ev, "PUBLIC seen, kept; FUNCTION change(p, k, n, v, e) { seen = seen + p + '|' + k + '|' + n + "
                       "'|' + v + ';'; kept = k; p += '!'; k += '!'; n = 'x'; v = v + '?'; } seen = ''; "
                       "PARSEXML('<r><a x=\"1\" y=\"1\">t</a><a>t</a></r>', 'change'); seen + kept"),
              "30:|ТЭГ|r|;r|ТЭГ|a|;a|АТРИБУТ|x|1;a|АТРИБУТ|y|1;r|ТЭГ|a|t;r|ТЭГ|a|;r|ТЭГ|a|t;|ТЭГ|r|;ТЭГ");
    // A function declared anew by its own first call: the later events call
    // the new one. A parse started inside a call, of another function and
    // of the same one (a second depth of calls), keeps each call's texts.
    EXPECT_EQ(Eval(ev, "PUBLIC s; s = ''; FUNCTION ev(p, k, n, v, e) { s = s + '1' + n; FUNCTION ev(p, k, n, v, e) { "
                       "s = s + '2' + n; } } PARSEXML('<r><a/><b/></r>', 'ev'); s"),
              "30:1r2a2a2b2b2r");
    EXPECT_EQ(Eval(ev, "PUBLIC s; s = ''; FUNCTION inner(p, k, n, v, e) { s = s + '(' + n + ')'; } "
                       "FUNCTION outer(p, k, n, v, e) { IF (n == 'a' && !e) PARSEXML('<i><j/></i>', 'inner'); "
                       "s = s + n + IIF(e, '/', ''); } PARSEXML('<r><a/><b/></r>', 'outer'); s"),
              "30:r(i)(j)(j)(i)aa/bb/r/");
    EXPECT_EQ(Eval(ev, "PUBLIC s; s = ''; FUNCTION f(p, k, n, v, e) { IF (n == 'a' && !e) PARSEXML('<i>' + v + "
                       "'</i>', 'f'); s = s + n + v + IIF(e, '/', ''); } PARSEXML('<r><a>x</a><b/></r>', 'f'); s"),
              "30:rii/aax/bb/r/");
    // A parameter after the five stays empty in every call; parameters
    // turned into numbers take the next event's texts again; a LOCAL
    // function (no scope of its own) gets them as well.
    EXPECT_EQ(Eval(ev, "PUBLIC s; s = ''; FUNCTION h(p, k, n, v, e, extra) { s = s + IIF(EMPTY(extra), '-', '+') + "
                       "n + v + ';'; extra = 'x'; v = 5; n = 1; } PARSEXML('<r><a>t</a><a>u</a></r>', 'h'); s"),
              "30:-r;-a;-at;-a;-au;-r;");
    EXPECT_EQ(Eval(ev, "PUBLIC s; s = ''; FUNCTION LOCAL lf(p, k, n, v, e) { s = s + n + v; } "
                       "PARSEXML('<r><a>t</a></r>', 'lf'); s"),
              "30:raatr");
    // The function changes the variable whose text is being parsed: the
    // parse goes on with the text as it was, short or longer than a block.
    EXPECT_EQ(Eval(ev, "PUBLIC s, x; s = ''; x = '<r><a/><b/></r>'; FUNCTION f(p, k, n, v, e) { x = x + '<c/>'; "
                       "s = s + n; } PARSEXML(x, 'f'); s + '|' + LEN(x)"),
              "30:raabbr|39");
    EXPECT_EQ(Eval(ev, "PUBLIC s, x; s = ''; x = '<r>' + REPLICATE('<a>t</a>', 10000) + '<b/></r>'; "
                       "FUNCTION f(p, k, n, v, e) { IF (n == 'a') x = 'gone'; IF (n != 'a') s = s + n; } "
                       "PARSEXML(x, 'f'); s + '|' + x"),
              "30:rbbr|gone");
    CEvaluate unknown;
    EXPECT_EQ(Eval(unknown, "PARSEXML('<a/>', 'nosuch')"), "fail");
    EXPECT_EQ(LogCodes(unknown), "E002,E003");
}

}  // namespace
