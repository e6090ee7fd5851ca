// GETJSON and GETXML over contexts of an SQLite database: current rows,
// nested groups under their master, skipped fields, extra attributes,
// recursion; JSON read back by Python's json, XML checked by xmllint.
#include <cstdlib>
#include <fstream>
#include <string>

#include "context_fixture.h"
#include "core/python_peer.h"

namespace {

class ExportTest : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        RunSql({
            "DROP TABLE IF EXISTS ctx_lines",
            "CREATE TABLE ctx_lines (item integer, note varchar(20))",
            "INSERT INTO ctx_lines VALUES (1, 'a<b&\"c\"')",
            "INSERT INTO ctx_lines VALUES (1, 'second')",
            "INSERT INTO ctx_lines VALUES (3, '   ')",
            "DROP TABLE IF EXISTS ctx_tree",
            "CREATE TABLE ctx_tree (id integer, parent integer, label varchar(20))",
            "INSERT INTO ctx_tree VALUES (1, 0, 'root')",
            "INSERT INTO ctx_tree VALUES (2, 1, 'left')",
            "INSERT INTO ctx_tree VALUES (3, 1, 'right')",
            "INSERT INTO ctx_tree VALUES (4, 3, 'leaf')",
        });
    }

    std::string Text(const char* script)
    {
        CEvalValue value;
        if (!ev.Evaluate(script, &value) || !value.IsString())
            return "fail: " + LastText(ev);
        return value.GetText();
    }
};

// The document wrapped in a root element with a code page 1251
// declaration is well-formed for libxml2.
bool XmlLintAccepts(const std::string& xml, std::string* report)
{
    const std::string path = testsupport::TempDir() + "/out.xml";
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>" << xml << "</root>\n";
    const std::string command = "xmllint --noout " + path + " > " + path + ".log 2>&1";
    const bool ok = std::system(command.c_str()) == 0;
    std::ifstream log(path + ".log");
    report->assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    return ok;
}

TEST_P(ExportTest, JsonOfTheCurrentRowAndOfNestedGroups)
{
    EXPECT_EQ(Text("GETJSON()"), "{\"ITEMS\": [{\"id\":1,\"name\":\"хлеб\",\"qty\":10,\"price\":1.500000}]}");
    // The group stands on the next row now; an empty group is one empty
    // object.
    EXPECT_EQ(Text("СФОРМИРОВАТЬ_JSON('<d><QUERY>SELECT id FROM ctx_items WHERE id > 99</QUERY>"
                   "<CONTEXTNAME>none</CONTEXTNAME></d>')"),
              "{\"none\": [{}]}");

    // Items with their lines (the query evaluated per row), the key from
    // HEADERTAG, a field skipped; a group with another master is left out.
    const std::string json =
        Text("GOTOP('Items'); GETJSON("
             "'<d CONTEXTNAME=\"I\" HEADERTAG=\"items\" SKIP=\"Price\"><QUERY>SELECT id, name FROM ctx_items ORDER BY "
             "id</QUERY></d>',"
             "'<d CONTEXTNAME=\"L\" MASTER=\"i\" EVALUATE=\"\"><QUERY>\"SELECT note FROM ctx_lines WHERE item = \" + "
             "I.ID</QUERY></d>',"
             "'<d CONTEXTNAME=\"X\" MASTER=\"nobody\" QUERY=\"SELECT 1 AS one\"/>')");
    std::string output;
    ASSERT_TRUE(python_peer::Run(R"PY(
import json, sys
o = json.loads(open(sys.argv[1], 'rb').read().decode('cp1251'))
rows = o['items']
assert [r['id'] for r in rows] == [1, 2, 3, 4], rows
assert 'price' not in rows[0] and 'X' not in rows[0]
assert [l['note'] for l in rows[0]['L']] == ['a<b&"c"', 'second'], rows[0]
assert rows[1]['L'] == [{}] and rows[2]['L'] == [{'note': '   '}]
print(rows[0]['name'].encode('cp1251').hex())
)PY",
                                 json, output))
        << output << json;
    EXPECT_EQ(output, "f5ebe5e1\n");
    // The groups' contexts are gone afterwards.
    EXPECT_EQ(ev.FindContext("I"), -1);
    EXPECT_EQ(ev.FindContext("L"), -1);
}

TEST_P(ExportTest, XmlRowsFieldsAndAttributes)
{
    EXPECT_EQ(Text("GOTOP('Items'); GETXML()"),
              "\t<id>1</id>\r\n\t<name>хлеб</name>\r\n\t<qty>10</qty>\r\n\t<price>1.500000</price>\r\n");
    const std::string table =
        Text("GETXML('<d HEADERTAG=\"Table\" ROWTAG=\"Row\" INDENT=\"0\" ATTRIBUTE_Row=\"k=&apos;7&apos;\" "
             "ATTRIBUTE_NOTE=\"a=&quot;1&quot;\"><QUERY>SELECT note FROM ctx_lines</QUERY></d>')");
    EXPECT_EQ(table, "<Table>\r\n"
                     "\t<Row k='7'>\r\n\t\t<note a=&quot;1&quot;>a&lt;b&amp;&quot;c&quot;</note>\r\n\t</Row>\r\n"
                     "\t<Row k='7'>\r\n\t\t<note a=&quot;1&quot;>second</note>\r\n\t</Row>\r\n"
                     "\t<Row k='7'>\r\n\t\t<note a=&quot;1&quot;/>\r\n\t</Row>\r\n"
                     "</Table>\r\n");
    const std::string attributes = Text(
        "GETXML('<d ROWTAG=\"r\" GENERATEATTRIBUTES=\"\" QUERY=\"SELECT id, name FROM ctx_items WHERE id &lt; 3\"/>')");
    EXPECT_EQ(attributes, "<r id=\"1\" name=\"хлеб\" />\r\n<r id=\"2\" name=\"milk\" />\r\n");
    std::string report;
    EXPECT_TRUE(XmlLintAccepts(attributes, &report)) << report;
    const std::string escaped =
        Text("GETXML('<d HEADERTAG=\"t\" ROWTAG=\"r\"><QUERY>SELECT note FROM ctx_lines</QUERY></d>')");
    EXPECT_TRUE(XmlLintAccepts(escaped, &report)) << report << escaped;
}

TEST_P(ExportTest, XmlRecursionWritesTheTree)
{
    // The group repeats itself for each row through the empty description
    // after it: each level's context (T, T1, T2, ...) holds the children of
    // the previous level's current row.
    const std::string xml =
        Text("GETXML('<d HEADERTAG=\"nodes\" ROWTAG=\"node\" SKIP=\"parent\" RECURSION=\"\" EVALUATE=\"\">"
             "<CONTEXTNAME>T</CONTEXTNAME><QUERY>\"SELECT id, parent, label FROM ctx_tree WHERE parent = \" + "
             "IIF(\"$$RECURSION$$\" == \"\", \"0\", \"\" + T$$PREVRECURSION$$.ID)</QUERY></d>', '')");
    std::string report;
    EXPECT_TRUE(XmlLintAccepts(xml, &report)) << report << xml;
    std::string shape;
    for (size_t at = 0; (at = xml.find('<', at)) != std::string::npos; ++at)
        if (xml.compare(at, 7, "<label>") == 0)
            shape += xml.substr(at + 7, xml.find('<', at + 1) - at - 7) + " ";
        else if (xml.compare(at, 7, "<nodes>") == 0)
            shape += "( ";
        else if (xml.compare(at, 8, "</nodes>") == 0)
            shape += ") ";
    EXPECT_EQ(shape, "( root ( left right ( leaf ) ) ) ") << xml;
    EXPECT_EQ(ev.FindContext("T"), -1);
    EXPECT_EQ(ev.FindContext("T1"), -1);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ExportTest, ::testing::Values(ContextDriver::kSqlite), ContextDriverName);

}  // namespace
