// TABLEUPLOAD and UPLOAD of XML files and texts and of JSON texts: dBASE
// targets read back by dbfread, contexts read by scripts; files in UTF-8
// and in code page 1251.
#include <gtest/gtest.h>

#include <string>

#include "interp_helpers.h"
#include "python_reader.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

struct XmlUpload {
    std::string dir = testsupport::TempDir();
    CEvaluate ev;

    std::string Run(const std::string& text) { return Eval(ev, text.c_str()); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
};

TEST(XmlUploadBuiltins, XmlFilesIntoADbaseTable)
{
    XmlUpload s;
    // The same goods twice: UTF-8 written by Python, code page 1251 declared.
    RunPython(s.dir, "doc = '''<?xml version=\"1.0\" encoding=\"{enc}\"?>\n"
                     "<goods><item code=\"4600000000017\"><name>Хлеб</name><bar-code>1</bar-code>"
                     "<made>05.03.2024</made></item>\n"
                     "<item code=\"5\"><name>Соль &amp; перец</name><made>2024-12-31</made></item>\n"
                     "<other><name>не товар</name></other></goods>'''\n"
                     "open('utf8.xml', 'w', encoding='utf-8').write(doc.replace('{enc}', 'utf-8'))\n"
                     "open('cp.xml', 'w', encoding='cp1251').write(doc.replace('{enc}', 'windows-1251'))\n"
                     "open('bad.xml', 'w', encoding='utf-8').write('<goods><item><name>x</name><made')\n");
    ASSERT_EQ(s.Run("t = TABLECREATE('" + s.Path("out.dbf") + "', 'CODE N(13), NAME C(20), BAR_CODE C(3), MADE D'); t"),
              "3:0");
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'xml', '" + s.Path("utf8.xml") + "', 'ITEM')"), "11:Истина");
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'xmlfile', '" + s.Path("cp.xml") +
                    "', 'item', \"IIF(FieldName == 'NAME', '*' + FieldValue, FieldValue)\")"),
              "11:Истина");
    // A missing or broken file fails; records appended before stay.
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'xml', '" + s.Path("none.xml") + "', 'item')"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLEUPLOAD(t, 'xml', '" + s.Path("bad.xml") + "', 'item')"), "11:Ложь");
    EXPECT_EQ(s.Run("TABLECLOSE(t)"), "11:Истина");
    EXPECT_EQ(RunPython(s.dir, "import dbfread\n"
                               "for r in dbfread.DBF('out.dbf', encoding='cp1251'): print(list(r.values()))\n"),
              "[4600000000017, 'Хлеб', '1', datetime.date(2024, 3, 5)]\n"
              "[5, 'Соль & перец', '', datetime.date(2024, 12, 31)]\n"
              "[4600000000017, '*Хлеб', '1', datetime.date(2024, 3, 5)]\n"
              "[5, '*Соль & перец', '', datetime.date(2024, 12, 31)]\n");
}

TEST(XmlUploadBuiltins, XmlAndJsonIntoAContext)
{
    XmlUpload s;
    ASSERT_EQ(s.Run("ADDCONTEXT('local: a char(20), b int, ns_c char(5)', 'Rows')"), "11:Истина");
    // Two row elements with children a and b.
    EXPECT_EQ(s.Run("UPLOAD('Rows', 'xmlstring', '<list><row><a>x</a><b>1</b></row><row><a>y</a><b>2</b></row></list>',"
                    " 'row')"),
              "11:Истина");
    EXPECT_EQ(s.Run("RECCOUNT('Rows')"), "3:2");
    EXPECT_EQ(s.Run("GOBOTTOM('Rows'); Rows.a + '|' + STR(Rows.b)"), "30:y|2");
    // Only what lies inside the blocks named items, though other elements
    // have children of the same names; attributes and ':' names too.
    RunPython(s.dir, "open('blocks.xml', 'w', encoding='utf-8').write('<doc><head><a>заголовок</a></head>"
                     "<items x=\"1\"><a>первый</a><b>10</b><ns:c>q</ns:c></items><skip><a>нет</a></skip>"
                     "<items><a>второй</a><b>20</b></items></doc>')\n");
    EXPECT_EQ(s.Run("UPLOAD('Rows', 'XML', '" + s.Path("blocks.xml") +
                    "', '',"
                    " \"IIF(FieldNumber == 2, FieldValue, FieldValue + '!')\", 'items, more')"),
              "11:Истина");
    EXPECT_EQ(s.Run("RECCOUNT('Rows')"), "3:4");
    EXPECT_EQ(s.Run("GOBOTTOM('Rows'); Rows.a + '|' + STR(Rows.b)"), "30:второй!|20");
    EXPECT_EQ(s.Run("SKIP(-1, 'Rows'); Rows.a + '|' + STR(Rows.b) + '|' + Rows.ns_c"), "30:первый!|10|q!");
    // Excluded blocks are left out.
    EXPECT_EQ(s.Run("UPLOAD('Rows', 'xmlstring', '<r><a>1</a><skip><a>2</a></skip></r>', 'r', '', '', 'skip')"),
              "11:Истина");
    EXPECT_EQ(s.Run("GOBOTTOM('Rows'); Rows.a + '|' + STR(RECCOUNT('Rows'))"), "30:1|5");
    // A text cut short inside a tag fails; the record begun stays.
    EXPECT_EQ(s.Run("UPLOAD('Rows', 'xmlstring', '<r><a>1</a><b', 'r')"), "11:Ложь");
    EXPECT_EQ(s.Run("RECCOUNT('Rows')"), "3:6");
    EXPECT_EQ(s.Run("UPLOAD('Rows', 'xml', '" + s.Path("none.xml") + "', 'r')"), "11:Ложь");
    // JSON objects under the key rows.
    EXPECT_EQ(s.Run("UPLOAD('Rows', 'json', '{\"rows\": [{\"a\": \"ж\", \"b\": 7}, {\"a\": \"з\", \"b\": 8}]}',"
                    " 'rows')"),
              "11:Истина");
    EXPECT_EQ(s.Run("RECCOUNT('Rows')"), "3:8");
    EXPECT_EQ(s.Run("GOBOTTOM('Rows'); Rows.a + STR(Rows.b)"), "30:з8");
    EXPECT_EQ(s.Run("UPLOAD('Rows', 'json', '{\"rows\": [')"), "11:Ложь");
}

}  // namespace
