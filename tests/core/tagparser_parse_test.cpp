// The tag-text parser on texts and files: events, entities, comments,
// processing instructions and CDATA, the errors, the nesting limit and the
// encodings, compared with Python's expat on generated files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/formats/tagparser.h"
#include "python_peer.h"
#include "support/pg_cluster.h"

namespace {

// Events as one text: parent, kind (T tag, A attribute, B/E attribute
// markers), name, value and end flag, separated by \x01, each ended by \x02.
void Collect(void* user, const char* context, const char* kind, const char* name, const char* text, int32_t end,
             CTagTextParser*)
{
    const std::string k = kind;
    const char* code = k == "ТЭГ" ? "T" : k == "АТРИБУТ" ? "A" : k == "НАЧАЛОАТРИБУТОВ" ? "B" : "E";
    *static_cast<std::string*>(user) +=
        std::string(context) + "\x01" + code + "\x01" + name + "\x01" + text + "\x01" + std::to_string(end) + "\x02";
}

std::string Ev(const char* parent, const char* code, const char* name, const char* value, int end)
{
    return std::string(parent) + "\x01" + code + "\x01" + name + "\x01" + value + "\x01" + std::to_string(end) + "\x02";
}

struct TextCase {
    const char* text;
    bool ok;
    std::string events;  // expected events
    const char* error;   // expected error text when not ok
};

TEST(TagTextParse, TextsEventsAndErrors)
{
    const TextCase cases[] = {
        {"<a x=\"1\">t<b/>u</a>", true,
         Ev("", "T", "a", "", 0) + Ev("a", "A", "x", "1", 0) + Ev("a", "T", "b", "", 0) + Ev("a", "T", "b", "", 1) +
             Ev("", "T", "a", "tu", 1),
         nullptr},
        // Entities: the five named ones only; numeric references stay.
        {"<a v='&lt;&amp;&quot;&apos;&gt;'>&lt;&#65;&foo;&amp;amp;</a>", true,
         Ev("", "T", "a", "", 0) + Ev("a", "A", "v", "<&\"'>", 0) + Ev("", "T", "a", "<&#65;&foo;&amp;", 1), nullptr},
        // Comments and processing instructions are skipped, CDATA kept.
        {"<?xml version=\"1.0\"?><!-- c <x> --><a><?pi <b>?>1<![cdata[<&amp;>]]>2<!DOCTYPE x></a>", true,
         Ev("", "T", "a", "", 0) + Ev("", "T", "a", "1<&amp;>2", 1), nullptr},
        // An attribute without '=' takes the next value; one at the tag's
        // end stays empty, and the search never crosses into the next tag.
        {"<a b c=\"1\" d><e f=\"2\"/></a>", true,
         Ev("", "T", "a", "", 0) + Ev("a", "A", "b", "1", 0) + Ev("a", "A", "d", "", 0) + Ev("a", "T", "e", "", 0) +
             Ev("e", "A", "f", "2", 0) + Ev("a", "T", "e", "", 1) + Ev("", "T", "a", "", 1),
         nullptr},
        // An element left open at the end is no error.
        {"<a><b>x</b>", true, Ev("", "T", "a", "", 0) + Ev("a", "T", "b", "", 0) + Ev("a", "T", "b", "x", 1), nullptr},
        {"<a></A>", false, Ev("", "T", "a", "", 0), "Синтаксическая ошибка. Нарушена структура xml текста. Тэг a"},
        {"<a></a x>", false, Ev("", "T", "a", "", 0), "Синтаксическая ошибка. Не найден символ завершения тэга. Тэг a"},
        {"<a x=\"1\"", false, Ev("", "T", "a", "", 0) + Ev("a", "A", "x", "1", 0),
         "Синтаксическая ошибка. Не найден символ завершения тэга. Тэг a"},
        {"<a>< b/></a>", false, Ev("", "T", "a", "", 0), "Синтаксическая ошибка. Не указано имя тэга. Тэг "},
        {"</a>", false, "", "Синтаксическая ошибка. Нарушена структура xml текста. Тэг "},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string events;
        CTagTextParser parser(Collect, &events, false);
        EXPECT_EQ(parser.Parse(c.text), c.ok);
        EXPECT_EQ(events, c.events);
        if (!c.ok) {
            EXPECT_STREQ(parser.GetErrorText(), c.error);
        }
    }

    std::string events;
    CTagTextParser markers(Collect, &events, true);
    int32_t consumed = 0;
    ASSERT_TRUE(markers.Parse("<a x='1'/>", &consumed));
    EXPECT_EQ(consumed, 10);
    EXPECT_EQ(events, Ev("", "T", "a", "", 0) + Ev("a", "B", "a", "", 0) + Ev("a", "A", "x", "1", 0) +
                          Ev("a", "E", "a", "", 0) + Ev("", "T", "a", "", 1));

    CTagTextParser noCallback(nullptr, nullptr, false);
    EXPECT_FALSE(noCallback.Parse("<a/>"));
    EXPECT_STREQ(noCallback.GetErrorText(), "Не указана функция разбора текста или текст для разбора.");
    CTagTextParser noText(Collect, &events, false);
    EXPECT_FALSE(noText.Parse(nullptr));
    EXPECT_STREQ(noText.GetErrorText(), "Не указана функция разбора текста или текст для разбора.");
}

// A callback that stops at the start of element "stop": with an error
// text, or quietly.
struct StopAt {
    std::string events;
    bool quiet = false;
    int after = 0;  // events seen after the stop
};

void StopCollect(void* user, const char* context, const char* kind, const char* name, const char* text, int32_t end,
                 CTagTextParser* parser)
{
    auto* s = static_cast<StopAt*>(user);
    if (parser->IsStopped())
        ++s->after;
    Collect(&s->events, context, kind, name, text, end, parser);
    if (std::string(name) == "stop" && !end) {
        if (s->quiet)
            parser->StopQuietly();
        else
            parser->Stop("Остановлено.");
    }
}

TEST(TagTextParse, ACallbackStopsTheParseWithAnErrorOrQuietly)
{
    // The text after the stop is left unread, malformed or not; the long
    // text is read block by block.
    const std::string tail = "<after>1</after><broken";
    for (const std::string& text : {std::string("<a><b>x</b><stop/>") + tail + "</a>",
                                    "<a><b>x</b><stop/>" + std::string(30000, ' ') + tail + "</a>"}) {
        for (const bool quiet : {false, true}) {
            StopAt s;
            s.quiet = quiet;
            CTagTextParser parser(StopCollect, &s, false);
            EXPECT_EQ(parser.Parse(text.c_str()), quiet);
            EXPECT_EQ(s.events, Ev("", "T", "a", "", 0) + Ev("a", "T", "b", "", 0) + Ev("a", "T", "b", "x", 1) +
                                    Ev("a", "T", "stop", "", 0));
            EXPECT_EQ(s.after, 0);
            EXPECT_TRUE(parser.IsStopped());
            EXPECT_EQ(parser.IsStoppedQuietly(), quiet);
            EXPECT_STREQ(parser.GetErrorText(), quiet ? "" : "Остановлено. Тэг stop");
        }
    }
}

TEST(TagTextParse, NestingBeyond127LevelsIsASyntaxError)
{
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "<e" + std::to_string(i) + ">";
        for (int i = levels - 1; i >= 0; --i)
            text += "</e" + std::to_string(i) + ">";
        return text;
    };
    std::string events;
    CTagTextParser ok(Collect, &events, false);
    EXPECT_TRUE(ok.Parse(nested(127).c_str()));
    // The innermost element names its real parent.
    EXPECT_NE(events.find(Ev("e125", "T", "e126", "", 1)), std::string::npos);

    events.clear();
    CTagTextParser deep(Collect, &events, false);
    EXPECT_FALSE(deep.Parse(nested(128).c_str()));
    EXPECT_STREQ(deep.GetErrorText(), "Синтаксическая ошибка. Превышена допустимая вложенность тэгов (127). Тэг e126");
}

TEST(TagTextParse, TextEncodings)
{
    // Without a declaration a text is UTF-8: code page 1251 letters do not
    // survive; declared as Windows-1251 they do; a declared UTF-8 is read
    // as UTF-8.
    const std::string cyrillic = "<тэг а=\"б\">в</тэг>";
    std::string events;
    CTagTextParser plain(Collect, &events, false);
    plain.Parse(cyrillic.c_str());
    EXPECT_EQ(events.find("тэг"), std::string::npos);

    events.clear();
    CTagTextParser declared(Collect, &events, false);
    ASSERT_TRUE(declared.Parse(("<!-- x --><?xml version=\"1.0\" encoding=\"Windows-1251\"?>" + cyrillic).c_str()));
    EXPECT_EQ(events, Ev("", "T", "тэг", "", 0) + Ev("тэг", "A", "а", "б", 0) + Ev("", "T", "тэг", "в", 1));

    events.clear();
    CTagTextParser utf8(Collect, &events, false);
    ASSERT_TRUE(utf8.Parse("<?xml encoding='utf-8'?><\xD1\x82 a=\"\xE2\x84\x96\"/>"));
    EXPECT_EQ(events, Ev("", "T", "т", "", 0) + Ev("т", "A", "a", "№", 0) + Ev("", "T", "т", "", 1));
}

std::string WriteFile(const std::string& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ParseFileEvents(const std::string& path, bool* ok = nullptr, std::string* error = nullptr)
{
    std::string events;
    CTagTextParser parser(Collect, &events, false);
    const bool done = parser.ParseFile(path.c_str());
    if (ok)
        *ok = done;
    if (error)
        *error = parser.GetErrorText();
    return events;
}

TEST(TagTextParse, FileBlocksSplitInsideASequence)
{
    // "№" is three bytes in UTF-8 and "ж" two: each is put across the end
    // of the first 10000-byte block at every offset, with and without a
    // byte-order mark, and must come through whole.
    const std::string dir = testsupport::TempDir();
    for (const char* bom : {"", "\xEF\xBB\xBF"})
        for (const char* letter : {"\xE2\x84\x96", "\xD0\xB6"})
            for (int shift = 0; shift < 3; ++shift) {
                // The block starts after the mark; the letter's first byte
                // is its last byte, or one or two places before.
                const std::string text(10000 - 1 - shift - 3, 'x');
                const std::string bytes = std::string(bom) + "<a>" + text + letter + "</a>";
                const std::string path = WriteFile(dir, "split.xml", bytes);
                bool ok = false;
                std::string error;
                const std::string events = ParseFileEvents(path, &ok, &error);
                SCOPED_TRACE(std::to_string(shift) + (*bom ? " BOM" : " no BOM"));
                ASSERT_TRUE(ok) << error;
                const std::string want = std::string(text) + (letter[0] == '\xE2' ? "№" : "ж");
                EXPECT_EQ(events, Ev("", "T", "a", "", 0) + Ev("", "T", "a", want.c_str(), 1));
            }
}

// A text longer than a block (64 KB) is converted block by block as the
// parse goes: letters of two and three bytes across a block's end at every
// offset come through whole, the characters read are counted over the
// whole text, and markup of every kind across the ends of blocks gives
// the events (and errors) of the same bytes read from a file.
TEST(TagTextParse, LongTextsReadBlockByBlock)
{
    constexpr int kBlock = 65536;
    for (const char* letter : {"\xE2\x84\x96", "\xD0\xB6"})
        for (int shift = 0; shift < 3; ++shift) {
            const std::string text(kBlock - 1 - shift - 3, 'x');
            const std::string bytes = "<a>" + text + letter + "</a>";
            std::string events;
            CTagTextParser parser(Collect, &events, false);
            int32_t consumed = 0;
            SCOPED_TRACE(shift);
            ASSERT_TRUE(parser.Parse(bytes.c_str(), &consumed)) << parser.GetErrorText();
            const std::string want = std::string(text) + (letter[0] == '\xE2' ? "№" : "ж");
            EXPECT_EQ(events, Ev("", "T", "a", "", 0) + Ev("", "T", "a", want.c_str(), 1));
            EXPECT_EQ(consumed, static_cast<int32_t>(3 + text.size() + 1 + 4));
        }

    const std::string dir = testsupport::TempDir();
    std::string body;
    for (int i = 0; body.size() < 4 * kBlock; ++i)
        body += "<item n=\"" + std::to_string(i) +
                "\" kind='\xD1\x82\xD0\xBE\xD0\xB2'>v&amp;w\xE2\x84\x96<!-- <c> --><![CDATA[<x>]]><?pi ?></item>\n";
    const struct {
        std::string bytes;
        bool ok;
    } cases[] = {
        {"<r>" + body + "</r>", true},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>" + body + "</r>", true},
        {"<r>" + body + "<bad></r>", false},
        {"<r>" + body + "<bad x=\"1\"", false},
    };
    for (const auto& c : cases) {
        std::string events;
        CTagTextParser parser(Collect, &events, true);
        const bool ok = parser.Parse(c.bytes.c_str());
        std::string fileEvents;
        CTagTextParser fromFile(Collect, &fileEvents, true);
        const bool fileOk = fromFile.ParseFile(WriteFile(dir, "long.xml", c.bytes).c_str());
        SCOPED_TRACE(c.bytes.substr(0, 60));
        EXPECT_EQ(ok, c.ok) << parser.GetErrorText();
        EXPECT_EQ(fileOk, c.ok);
        EXPECT_STREQ(parser.GetErrorText(), fromFile.GetErrorText());
        EXPECT_GT(events.size(), body.size());
        EXPECT_TRUE(events == fileEvents);
    }
}

TEST(TagTextParse, FileErrors)
{
    std::string events;
    CTagTextParser parser(Collect, &events, false);
    EXPECT_FALSE(parser.ParseFile("/nonexistent/dir/f.xml"));
    EXPECT_STREQ(parser.GetErrorText(),
                 "Ошибка чтения файла. Указанный файл '/nonexistent/dir/f.xml' не существует или отказано в доступе. "
                 "Ошибка № 3");

    const std::string dir = testsupport::TempDir();
    CTagTextParser bad(Collect, &events, false);
    EXPECT_FALSE(bad.ParseFile(WriteFile(dir, "bad.xml", "<a><b></a>").c_str()));
    EXPECT_STREQ(bad.GetErrorText(), "Синтаксическая ошибка. Нарушена структура xml текста. Тэг b");
    CTagTextParser noCallback(nullptr, nullptr, false);
    EXPECT_FALSE(noCallback.ParseFile(WriteFile(dir, "ok.xml", "<a/>").c_str()));
}

// Generates one document with nested elements, attributes, entities,
// comments, processing instructions and CDATA, writes it in five encodings
// and prints expat's events for each (code page 1251, fields as above).
const char kExpatPeer[] = R"PY(
import os, random, sys
import xml.parsers.expat
out_dir = open(sys.argv[1], 'rb').read().decode()
rnd = random.Random(30)
names = ['a', 'item', 'x-y', 'n:s', 'q.r', '\u0442\u043e\u0432\u0430\u0440', '\u0426\u0435\u043d\u0430', 'b_1']
words = ['abc', '\u0436\u0438\u0440', '\u2116 5', '&amp;', '&lt;', '&gt;', '&quot;', '&apos;', ' ', '\n', '\u0401\u0451', 'x>y']
def text():
    return ''.join(rnd.choice(words) for _ in range(rnd.randint(0, 6)))
def element(depth):
    name = rnd.choice(names)
    attrs = ''.join(' %s%d="%s"' % (rnd.choice(['k', '\u043a\u043b']), i, text().replace('\n', ' ').replace('"', '&quot;'))
                    for i in range(rnd.randint(0, 3)))
    if depth > 7 or rnd.random() < 0.2:
        return '<%s%s/>' % (name, attrs)
    body = []
    for _ in range(rnd.randint(0, 5)):
        r = rnd.random()
        if r < 0.45: body.append(element(depth + 1))
        elif r < 0.8: body.append(text())
        elif r < 0.87: body.append('<!-- %s -->' % text().replace('-', ''))
        elif r < 0.93: body.append('<?pi %s?>' % text().replace('?', ''))
        else: body.append('<![CDATA[<%s>&amp;]]>' % text())
    return '<%s%s>%s</%s>' % (name, attrs, ''.join(body), name)
body = '<root>' + ''.join(element(0) for _ in range(400)) + '</root>'
docs = {
    'cp1251.xml': ('<?xml version="1.0" encoding="windows-1251"?>\n' + body).encode('cp1251'),
    'utf8.xml': body.encode('utf-8'),
    'utf8bom.xml': b'\xef\xbb\xbf' + ('<?xml version="1.0" encoding="UTF-8"?>' + body).encode('utf-8'),
    'utf16le.xml': b'\xff\xfe' + ('<?xml version="1.0" encoding="UTF-16"?>' + body).encode('utf-16-le'),
    'utf16be.xml': b'\xfe\xff' + ('<?xml version="1.0" encoding="UTF-16"?>' + body).encode('utf-16-be'),
}
result = []
for name in sorted(docs):
    with open(os.path.join(out_dir, name), 'wb') as f:
        f.write(docs[name])
    events, stack = [], []
    p = xml.parsers.expat.ParserCreate()
    p.ordered_attributes = 1
    def start(tag, attrs):
        events.append('%s\x01T\x01%s\x01\x010\x02' % (stack[-1][0] if stack else '', tag))
        for i in range(0, len(attrs), 2):
            events.append('%s\x01A\x01%s\x01%s\x010\x02' % (tag, attrs[i], attrs[i + 1]))
        stack.append([tag, ''])
    def end(tag):
        own = stack.pop()[1]
        events.append('%s\x01T\x01%s\x01%s\x011\x02' % (stack[-1][0] if stack else '', tag, own))
    def chars(data):
        if stack: stack[-1][1] += data
    p.StartElementHandler, p.EndElementHandler, p.CharacterDataHandler = start, end, chars
    p.Parse(docs[name], True)
    result.append(name + '\x03' + ''.join(events) + '\x04')
sys.stdout.buffer.write(''.join(result).encode('cp1251'))
)PY";

TEST(TagTextParse, FilesInEveryEncodingMatchExpat)
{
    const std::string dir = testsupport::TempDir();
    std::string output;
    ASSERT_TRUE(python_peer::Run(kExpatPeer, dir, output)) << output;
    int files = 0;
    for (size_t at = 0; at < output.size();) {
        const size_t name_end = output.find('\x03', at);
        const size_t end = output.find('\x04', name_end);
        ASSERT_NE(end, std::string::npos);
        const std::string name = output.substr(at, name_end - at);
        const std::string expected = output.substr(name_end + 1, end - name_end - 1);
        SCOPED_TRACE(name);
        bool ok = false;
        std::string error;
        const std::string events = ParseFileEvents(dir + "/" + name, &ok, &error);
        EXPECT_TRUE(ok) << error;
        EXPECT_GT(expected.size(), 50000u);
        const size_t at_diff = static_cast<size_t>(
            std::mismatch(events.begin(), events.end(), expected.begin(), expected.end()).first - events.begin());
        EXPECT_TRUE(events == expected) << "differ at byte " << at_diff << ": parser '"
                                        << events.substr(at_diff > 60 ? at_diff - 60 : 0, 120) << "' expat '"
                                        << expected.substr(at_diff > 60 ? at_diff - 60 : 0, 120) << "'";
        ++files;
        at = end + 1;
    }
    EXPECT_EQ(files, 5);
}

}  // namespace
