// XML into a temporary table on PostgreSQL: the rows of tags and
// attributes with their parent links, compared with what Python's
// ElementTree reads of the same documents.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "calvex_host.h"
#include "support/pg_cluster.h"

namespace {

using calvextest::HostConnection;
using calvextest::Library;
using Rows = std::vector<std::vector<std::string>>;

const std::string kTag = "\xD2\xDD\xC3";                        // ТЭГ in code page 1251
const std::string kAttribute = "\xC0\xD2\xD0\xC8\xC1\xD3\xD2";  // АТРИБУТ

class CalvexXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_host = std::make_unique<HostConnection>(testsupport::PgConnect());
        ASSERT_TRUE(m_host->Ok());
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        ASSERT_TRUE(m_lib.Function<bool(void*)>("kz_sethdbc")(m_host->Handle()));
    }
    bool Parse(const std::string& xml, const char* table = "xt")
    {
        return m_lib.Function<bool(const char*, const char*)>("kz_xml_parse")(table, xml.c_str());
    }
    // parent, type, object, value, fclose, identity in the order of the rows.
    Rows Table(const char* table = "xt")
    {
        return m_host->Rows(std::string("SELECT parent, rtrim(type), object, value, fclose, identity_column FROM \"#") +
                            table + "\" ORDER BY identity_column");
    }
    // The tree the rows describe, one line per element in document order:
    // depth, tag, sorted attributes and text.
    static std::string Tree(const Rows& rows)
    {
        std::map<std::string, std::vector<std::string>> children;
        std::map<std::string, std::map<std::string, std::string>> attributes;
        std::map<std::string, std::string> tag, text;
        for (const auto& r : rows) {
            if (r[1] == kTag && r[4] == "0") {
                children[r[0]].push_back(r[5]);
                tag[r[5]] = r[2];
                text[r[5]] = r[3];
            } else if (r[1] == kAttribute) {
                attributes[r[0]][r[2]] = r[3];
            }
        }
        std::string out;
        std::vector<std::pair<std::string, int>> stack;
        const auto& top = children["0"];
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            stack.emplace_back(*it, 0);
        while (!stack.empty()) {
            const auto [id, depth] = stack.back();
            stack.pop_back();
            out += std::to_string(depth) + " " + tag[id];
            for (const auto& [name, value] : attributes[id])
                out += " " + name + "=" + value;
            out += " [" + text[id] + "]\n";
            const auto& kids = children[id];
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.emplace_back(*it, depth + 1);
        }
        return out;
    }

    std::unique_ptr<HostConnection> m_host;
    Library m_lib;
};

// What ElementTree reads of a file, in the form of Tree (texts stripped of
// nothing; the file's own encoding; printed in code page 1251).
std::string ElementTreeOf(const std::string& file)
{
    const std::string script = testsupport::TempDir() + "/tree.py";
    std::ofstream(script) << "import sys, xml.etree.ElementTree as ET\n"
                             "out = []\n"
                             "def walk(e, d):\n"
                             "    line = '%d %s' % (d, e.tag)\n"
                             "    for k in sorted(e.attrib): line += ' %s=%s' % (k, e.attrib[k])\n"
                             "    t = e.text or ''\n"
                             "    line += ' [%s]' % (t if t.strip() else '')\n"
                             "    out.append(line)\n"
                             "    for c in e: walk(c, d + 1)\n"
                             "walk(ET.parse(sys.argv[1]).getroot(), 0)\n"
                             "sys.stdout.buffer.write(('\\n'.join(out) + '\\n').encode('cp1251'))\n";
    std::string out;
    FILE* pipe = popen(("python3 '" + script + "' '" + file + "'").c_str(), "r");
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    if (pipe)
        pclose(pipe);
    return out;
}

TEST_F(CalvexXml, RowsOfTagsAttributesAndTexts)
{
    ASSERT_TRUE(Parse("<a x=\"1\">t</a><b/>"));
    EXPECT_EQ(Table(), (Rows{{"0", kTag, "a", "t", "0", "1"},
                             {"1", kAttribute, "x", "1", "0", "2"},
                             {"0", kTag, "a", "", "1", "3"},
                             {"0", kTag, "b", "", "0", "4"},
                             {"0", kTag, "b", "", "1", "5"}}));
    // Comments give no rows; apostrophes survive; mixed content after a
    // child is not stored; a second parse starts the table over.
    ASSERT_TRUE(Parse("<!-- c --><r n=\"O'Neil\">it's<!-- <x/> --><c/>after</r>"));
    EXPECT_EQ(Table(), (Rows{{"0", kTag, "r", "it's", "0", "1"},
                             {"1", kAttribute, "n", "O'Neil", "0", "2"},
                             {"1", kTag, "c", "", "0", "3"},
                             {"1", kTag, "c", "", "1", "4"},
                             {"0", kTag, "r", "", "1", "5"}}));
}

TEST_F(CalvexXml, TreesEqualThoseElementTreeReads)
{
    const std::string dir = testsupport::TempDir();
    const struct {
        const char* name;
        std::string bytes;
    } documents[] = {
        {"plain.xml",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<price date=\"2026-12-16\">\r\n"
         "  <item code=\"A1\" qty=\"3\">\xD7\xE0\xE9</item>\r\n  <item code=\"B'2\"><note>ok</note></item>\r\n"
         "  <empty/>\r\n</price>\r\n"},
        // The same Cyrillic texts in UTF-8: named by the declaration (any
        // case) or by a byte-order mark alone.
        {"named.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><d><n k=\"\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87\">"
                      "\xD0\xA7\xD0\xB0\xD0\xB9 \xD1\x91</n></d>"},
        {"bom.xml",
         "\xEF\xBB\xBF<d><n k=\"\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87\">\xD0\xA7\xD0\xB0\xD0\xB9 \xD1\x91</n></d>"},
    };
    std::string cyrillic;
    for (const auto& d : documents) {
        SCOPED_TRACE(d.name);
        const std::string file = dir + "/" + d.name;
        std::ofstream(file, std::ios::binary) << d.bytes;
        ASSERT_TRUE(Parse(d.bytes)) << m_lib.Str();
        const std::string tree = Tree(Table());
        EXPECT_EQ(tree, ElementTreeOf(file));
        if (d.name != std::string("plain.xml")) {
            if (cyrillic.empty())
                cyrillic = tree;
            EXPECT_EQ(tree, cyrillic);
        }
    }
    EXPECT_EQ(cyrillic, "0 d []\n1 n k=\xCA\xEB\xFE\xF7 [\xD7\xE0\xE9 \xB8]\n");
}

TEST_F(CalvexXml, AParseGivesTheRowsOfRowByRowStatements)
{
    // Large enough for several statements of many rows; a name too long for
    // its column fails in the middle: its row is missing, its attributes
    // and children have parent 0, the rest is as row-by-row statements of
    // the exported scanner make it.
    std::string xml = "<root>";
    for (int i = 0; i < 1500; ++i) {
        const std::string name = i == 700 ? std::string(200, 'x') : "e" + std::to_string(i);
        xml += "<" + name + " a=\"" + std::to_string(i) + "\" b='q'>t" + std::to_string(i) + "<c/></" + name + ">";
    }
    xml += "</root>";
    EXPECT_FALSE(Parse(xml));
    const Rows parsed = Table();

    auto create = m_lib.Function<bool(const char*)>("kz_xml_createtable");
    auto decode = m_lib.Function<bool(const char*, const char*, int32_t*)>("kz_xml_decodetag");
    ASSERT_TRUE(create("xd"));
    size_t at = 0;
    int32_t used = 0;
    while (at < xml.size() && decode("xd", xml.c_str() + at, &used))
        at += static_cast<size_t>(used);
    const Rows direct = Table("xd");
    ASSERT_EQ(parsed.size(), direct.size());
    EXPECT_TRUE(parsed == direct);
    // Six rows an element (the attribute b in apostrophes has no value),
    // less the two of the element that failed.
    EXPECT_EQ(parsed.size(), 1 + 1500 * 6 + 1 - 2u);
}

TEST_F(CalvexXml, DeepDocumentsKeepTheirParents)
{
    std::string xml;
    constexpr int kDepth = 200;
    for (int i = 0; i < kDepth; ++i)
        xml += "<e" + std::to_string(i) + ">";
    for (int i = kDepth - 1; i >= 0; --i)
        xml += "</e" + std::to_string(i) + ">";
    xml += "<after/>";
    ASSERT_TRUE(Parse(xml));
    const Rows rows = Table();
    ASSERT_EQ(rows.size(), static_cast<size_t>(2 * kDepth + 2));
    for (int i = 0; i < kDepth; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[static_cast<size_t>(i)][0], std::to_string(i));  // parent = the row before
        // The end tag row of e_i sits at the same level as its start.
        const auto& end = rows[static_cast<size_t>(2 * kDepth - 1 - i)];
        EXPECT_EQ(end[2], "e" + std::to_string(i));
        EXPECT_EQ(end[0], std::to_string(i));
    }
    EXPECT_EQ(rows[2 * kDepth][0], "0");

    // The host's own stack calls: push, pop and top up to 127 and beyond.
    auto push = m_lib.Function<void(int32_t)>("kz_xml_push");
    auto pop = m_lib.Function<void()>("kz_xml_pop");
    auto top = m_lib.Function<int32_t()>("kz_xml_gettop");
    for (int i = 1; i <= 300; ++i)
        push(i);
    for (int i = 300; i >= 1; --i) {
        ASSERT_EQ(top(), i);
        pop();
    }
    EXPECT_EQ(top(), 0);
    pop();  // never below the bottom
    push(5);
    EXPECT_EQ(top(), 5);
}

TEST_F(CalvexXml, BadInputStopsWithoutHarm)
{
    // Table names are identifiers: nothing runs for anything else.
    for (const char* table : {"x; DROP TABLE param", "a b", "", "t'", "a.b", "#x"}) {
        SCOPED_TRACE(table);
        EXPECT_FALSE(Parse("<a/>", table));
        EXPECT_FALSE(m_lib.Function<bool(const char*)>("kz_xml_createtable")(table));
    }
    EXPECT_NE(m_host->Value("SELECT count(*) FROM param"), "<error>");
    EXPECT_FALSE(m_lib.Function<bool(const char*, const char*)>("kz_xml_parse")("xt", nullptr));
    EXPECT_FALSE(m_lib.Function<bool(const char*, const char*)>("kz_xml_parse")(nullptr, "<a/>"));

    // Malformed documents end the scan where they break.
    for (const char* xml : {"<", "<a x=\"1", "<a><b>", "</x></y><z/>", "<!-- open", "<a x=>t", "text only", "<>"}) {
        SCOPED_TRACE(xml);
        EXPECT_TRUE(Parse(xml));
    }
    ASSERT_TRUE(Parse("</x></y><z/>"));
    EXPECT_EQ(Table().size(), 4u);

    // A statement that fails (a name longer than the column) loses its row;
    // the rest arrives and the answer is false.
    const std::string longName(200, 'n');
    EXPECT_FALSE(Parse("<a><" + longName + "/><b/></a>"));
    const Rows rows = Table();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][2], "b");
    EXPECT_EQ(rows[1][0], "1");
}

}  // namespace
