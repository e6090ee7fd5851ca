// Column descriptions read from small XML fixtures (each passes xmllint):
// every key in its contexts and outside them, counts before the elements
// they describe, the words of the special keys, and the same description
// in windows-1251 and UTF-8.
#include "forms/grid/columndesc.h"

#include <gtest/gtest.h>

#include "grid_testing.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/formats/dataformat.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

using gridtest::Text;

// The root comes from DataPath: the directory in TAVRO_TEST_DATA when that is set, otherwise
// "tests/forms/grid". That fallback is relative, so without the variable the tests must start in
// the directory that holds tests/.
std::string FixturePath(const std::string& name)
{
    return gridtest::DataPath("descriptions/" + name);
}

// Binary mode keeps the bytes as they are on disk, which matters because the encoding is part of
// what is tested. A file that cannot be opened gives an empty string and no error of its own.
std::string ReadFixture(const std::string& name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The structure is zeroed first, so any field GetLogFont does not write compares as 0 instead of
// as a leftover from the stack.
LOGFONTA FontOf(GridCellSet& set, int32_t row)
{
    LOGFONTA font{};
    set.GetLogFont(row, &font);
    return font;
}

TEST(ColumnDescription, FixturesPassXmllint)
{
    // Error output is merged into the captured text and the exit status is appended, so a mere
    // warning with status 0 fails the comparison as well. If xmllint is not installed the shell
    // reports rc=127.
    for (const char* name : {"keys.xml", "contexts.xml", "order.xml", "russian.xml"})
        EXPECT_EQ(testsupport::CommandOutput("xmllint --noout '" + FixturePath(name) + "' 2>&1; echo rc=$?"), "rc=0\n")
            << name;
}

TEST(ColumnDescription, EveryKeyInItsOwnContexts)
{
    CGridCtrl grid;
    GridColumn column(&grid, 0);
    ASSERT_TRUE(column.ApplyDescription(ReadFixture("keys.xml").c_str(), nullptr));
    GridCellSet& header = column.Header();
    GridCellSet& data = column.Data();
    // Each group is a lambda of its own because a failed ASSERT returns only from the function it
    // stands in: the group stops there and the later groups still run. The lambdas capture column,
    // header and data by reference, so they are valid only inside this test.
    const std::function<void()> kChecks[] = {
        // Column keys.
        [&] {
            EXPECT_EQ(column.m_id, 7);
            EXPECT_EQ(column.m_order, 3);
            EXPECT_DOUBLE_EQ(column.m_autoFitPercent, 12.5);
            EXPECT_EQ(column.m_width, 120);
            EXPECT_EQ(column.m_resizable, 0);
            EXPECT_EQ(column.m_visible, 1);
            EXPECT_EQ(column.m_readOnly, 1);
            EXPECT_EQ(column.GetHeaderCount(), 2);
            EXPECT_EQ(column.GetSubrowCount(), 2);
        },
        // Header row 0 with its style, font and image.
        [&] {
            // Texts are held in code page 1251, which the last test of this file checks byte by
            // byte. The literals with Russian letters therefore match only if the compiler stores
            // them in that code page too.
            EXPECT_EQ(Text(column.GetHeaderText(0)), "Товар");
            EXPECT_EQ(Text(header.GetToolTip(0)), "Наименование");
            EXPECT_EQ(header.GetStyleValue(0, kStyleAlignment), 5);
            EXPECT_EQ(header.GetHeightShare(0), 60);
            EXPECT_EQ(header.GetFixedHeight(0), 22);
            EXPECT_EQ(header.GetSpan(0), 2);
            EXPECT_EQ(header.GetStyleValue(0, kStyleForeColor), 0x030201);
            EXPECT_EQ(header.GetStyleValue(0, kStyleBackColor), 255);
            const LOGFONTA font = FontOf(header, 0);
            EXPECT_STREQ(font.lfFaceName, "Liberation Serif");
            // A negative lfHeight is a character height, a positive one would be a cell height
            // including the internal leading.
            EXPECT_EQ(font.lfHeight, -20);
            EXPECT_EQ(font.lfWeight, 700) << "Да in a cell font means bold";
            EXPECT_EQ(font.lfItalic, 1);
            EXPECT_EQ(font.lfUnderline, 1);
            EXPECT_EQ(font.lfStrikeOut, 0);
            EXPECT_EQ(font.lfCharSet, 204);
            EXPECT_EQ(header.GetStyleValue(0, kStyleImageSet), 4);
            EXPECT_EQ(header.GetStyleValue(0, kStyleImage), 2);
            EXPECT_EQ(header.GetStyleValue(0, kStyleTransparent), 1);
            EXPECT_EQ(header.GetStyleValue(0, kStyleTransparentColor), -3);
        },
        // Header row 1: a position name, hidden.
        [&] {
            EXPECT_EQ(Text(column.GetHeaderText(1)), "Код");
            EXPECT_FALSE(header.IsVisible(1));
            EXPECT_EQ(header.GetStyleValue(1, kStyleAlignment), 2);
        },
        // Subrow 0: texts, format, read-only, style, image, class.
        [&] {
            EXPECT_EQ(Text(column.GetFieldName(0)), "name");
            EXPECT_EQ(Text(column.GetExpressionText(kTextExpression, 0)), "price * qty");
            EXPECT_EQ(Text(column.GetExpressionText(kTextPrintExpression, 0)), "'print'");
            // The column's precision and the precision inside the subrow's format are separate
            // values. The fixture makes them 3 and 2, so one overwriting the other would show.
            EXPECT_EQ(column.GetPrecision(0), 3) << "Precition as spelled";
            EXPECT_EQ(Text(column.GetExpressionText(kTextWhenEvent, 0)), "requestor = 1");
            EXPECT_EQ(Text(column.GetExpressionText(kTextValidEvent, 0)), "_FIELDVALUE > 0");
            // The ASSERT protects the next line, which uses the entry at index 0 without checking
            // it.
            ASSERT_EQ(data.GetFormatList(0)->GetCount(), 1);
            EXPECT_EQ(data.GetFormatList(0)->GetAt(0)->precision, 2);
            EXPECT_TRUE(data.IsReadOnly(0));
            EXPECT_EQ(Text(data.GetToolTip(0)), "Подсказка");
            EXPECT_EQ(data.GetStyleValue(0, kStyleStretch), 1);
            const LOGFONTA font = FontOf(data, 0);
            EXPECT_EQ(font.lfWeight, 400);
            EXPECT_EQ(font.lfHeight, -15);
            EXPECT_EQ(data.GetStyleValue(0, kStyleTransparentColor), -1) << "WHITE";
            // 0x20 is the type CellTypeFromName gives for "imagetextbox"; the select type 6
            // further down is the word "date".
            EXPECT_EQ(data.GetCellType(0), 0x20);
            EXPECT_EQ(data.GetStyleValue(0, kStyleImageAlignment), 2);
            EXPECT_EQ(column.GetSelectType(0), 6);
            EXPECT_TRUE(data.GetSelectOnEnter(0));
        },
        // The select source.
        [&] {
            int32_t type = 0;
            // One call fills all four outputs; the text field name and the expressions below are
            // stored apart from the source and have their own getters.
            CString source, description, result;
            ASSERT_TRUE(column.GetSelectSource(0, &type, &source, &description, &result));
            EXPECT_EQ(type, 4);
            EXPECT_EQ(Text(source), "SELECT code, name FROM goods");
            EXPECT_EQ(Text(description), "name");
            EXPECT_EQ(Text(result), "code");
            EXPECT_EQ(Text(column.GetTextFieldName(0)), "goodsname");
            EXPECT_EQ(Text(column.GetExpressionText(kTextTextExpression, 0)), "ALLTRIM(name)");
            EXPECT_EQ(Text(column.GetExpressionText(kTextUpdateExpression, 0)), "_FIELDVALUE");
            EXPECT_EQ(Text(column.GetExpressionText(kTextSelectFilter, 0)), "folder = 0");
        },
        // The image list.
        [&] {
            CellImageList* images = data.GetImageList(0);
            ASSERT_EQ(images->GetCount(), 2);
            EXPECT_EQ(Text(images->GetEntry(0)->condition.Text()), "qty > 10");
            EXPECT_EQ(images->GetEntry(0)->imageSet, 5);
            EXPECT_EQ(images->GetEntry(0)->image, 3);
            EXPECT_EQ(images->GetEntry(0)->transparent, 1);
            EXPECT_EQ(images->GetEntry(0)->transparentColor, -2);
            // Only the image set and number start afresh with each Image:
            // an entry without a Condition of its own keeps the one before.
            EXPECT_EQ(Text(images->GetEntry(1)->condition.Text()), "qty > 10");
            EXPECT_EQ(images->GetEntry(1)->image, 4);
        },
        // Dynamic formats: the one without a condition is not added.
        [&] {
            DynamicFormatList* formats = data.GetDynamicFormats(0);
            ASSERT_EQ(formats->GetCount(), 1);
            const DynamicFormatEntry& e = *formats->GetEntry(0);
            EXPECT_EQ(Text(e.condition.Text()), "qty < 0");
            EXPECT_EQ(e.backColor, 0x0000FF);
            EXPECT_EQ(e.foreColor, 16777215);
            EXPECT_EQ(e.alignment, 2);
            EXPECT_EQ(e.cellType, 0x30);
            EXPECT_EQ(e.readOnly, 1);
            EXPECT_EQ(e.format.GetCount(), 1);
            EXPECT_EQ(Text(e.fontName), "Liberation Mono");
            // The same key has two readings: "Да" in a cell font becomes the weight 700, while a
            // number above 1 in a dynamic format is kept as the weight itself.
            EXPECT_EQ(e.bold, 600) << "600 in a dynamic format stays 600";
            EXPECT_EQ(e.fontSize, 11);
            EXPECT_EQ(e.italic, 1);
            EXPECT_EQ(e.underline, -1);
            EXPECT_EQ(e.charSet, -1);
        },
        // Subrow 1.
        [&] {
            EXPECT_EQ(Text(column.GetExpressionText(kTextExpression, 1)), "2");
            EXPECT_EQ(data.GetStyleValue(1, kStyleStretch), 2);
            EXPECT_EQ(column.GetSelectType(1), 2);
            EXPECT_EQ(data.GetCellType(1), 0x40);
        },
    };
    for (size_t i = 0; i < std::size(kChecks); ++i) {
        // The trace names the group by its position from 0, so "check 4" in a failure is the
        // select source and "check 6" the dynamic formats.
        SCOPED_TRACE("check " + std::to_string(i));
        kChecks[i]();
    }
}

// Nearly everything expected here is what an untouched column would report. A value showing up
// instead means that a key was accepted in a context where it does not belong.
TEST(ColumnDescription, KeysOutsideTheirContextsBlankValuesAndElementsPastTheCountsAreIgnored)
{
    CGridCtrl grid;
    GridColumn column(&grid, 0);
    ASSERT_TRUE(column.ApplyDescription(ReadFixture("contexts.xml").c_str(), nullptr));
    EXPECT_EQ(Text(column.GetHeaderText(0)), "") << "a blank caption and captions elsewhere are ignored";
    EXPECT_EQ(Text(column.GetFieldName(0)), "");
    EXPECT_EQ(column.Data().GetStyleValue(0, kStyleStretch), 0);
    EXPECT_EQ(column.Header().GetStyleValue(0, kStyleStretch), 0);
    EXPECT_EQ(column.GetSelectType(0), 0);
    // 0x10 is the text box, the type a new cell starts with.
    EXPECT_EQ(column.Data().GetCellType(0), 0x10);
    EXPECT_EQ(Text(column.GetExpressionText(kTextSource, 0)), "");
    EXPECT_EQ(Text(column.GetExpressionText(kTextExpression, 0)), "1");
    EXPECT_EQ(column.GetSubrowCount(), 1);
    EXPECT_EQ(column.GetHeaderCount(), 1);
    EXPECT_EQ(column.m_width, 40) << "a blank Width is ignored, the later one counts";
    EXPECT_EQ(column.Data().GetImageList(0)->GetCount(), 0);
}

TEST(ColumnDescription, CountsMustComeBeforeTheElementsTheyDescribe)
{
    CGridCtrl grid;
    GridColumn column(&grid, 0);
    ASSERT_TRUE(column.ApplyDescription(ReadFixture("order.xml").c_str(), nullptr));
    // The count appears between the Cell elements, so it is valid at the end although it came too
    // late for the second Cell.
    EXPECT_EQ(column.GetSubrowCount(), 2);
    EXPECT_EQ(Text(column.GetFieldName(0)), "a");
    // A dropped Cell still uses up its number. Cells are numbered by position, so the one after it
    // is subrow 2 and not subrow 1, and subrow 1 stays blank.
    EXPECT_EQ(Text(column.GetFieldName(1)), "") << "the second Cell came before RowCount";
    // The third Cell element describes subrow 2, past the count.
    EXPECT_EQ(Text(column.GetFieldName(2)), "");
}

TEST(ColumnDescription, UnparsableTextFailsAndTheReaderTakesKeysOneByOne)
{
    CGridCtrl grid;
    GridColumn column(&grid, 0);
    // The closing tag of Width is missing, so the text is not well-formed XML. Null is refused the
    // same way, with false.
    EXPECT_FALSE(column.ApplyDescription("<ColumnDescription><Width>10</ColumnDescription>", nullptr));
    EXPECT_FALSE(column.ApplyDescription(nullptr, nullptr));
    // The same reader driven element by element, as the form's reader does.
    ColumnDescriptionReader reader(&column, nullptr);
    // The last argument is false when an element opens and true when it ends. A container such as
    // Cell needs both calls, while a plain key arrives once, at its end, together with its text.
    // Key names match in any case: "Class" is closed by "class" and "Cell" by "CELL".
    reader.OnElement("Cell", "", false);
    EXPECT_EQ(reader.GetContext(), ColumnDescriptionReader::kCell);
    reader.OnElement("fieldname", "qty", true);
    reader.OnElement("Class", "", false);
    reader.OnElement("SELECTTYPE", "custom", true);
    reader.OnElement("class", "", true);
    reader.OnElement("CELL", "", true);
    // Closing Class leads back to Cell, and closing Cell leads back to the column, so a missing
    // end call would leave the reader in the inner context for the keys that follow.
    EXPECT_EQ(reader.GetContext(), ColumnDescriptionReader::kColumn);
    EXPECT_EQ(Text(column.GetFieldName(0)), "qty");
    // 255 is the select type of the word "custom". It was given inside Class but is stored for the
    // subrow of the enclosing Cell.
    EXPECT_EQ(column.GetSelectType(0), 255);
    // Without form resources a "@name" caption stays its name and a named
    // image set stays -1.
    reader.BeginColumn(&column);
    reader.OnElement("Header", "", false);
    reader.OnElement("Caption", "@Sys_ButtonYes", true);
    reader.OnElement("Image", "", false);
    reader.OnElement("ImageSetName", "goods", true);
    reader.OnElement("Image", "", true);
    reader.OnElement("Header", "", true);
    EXPECT_EQ(Text(column.GetHeaderText(0)), "@Sys_ButtonYes");
    EXPECT_EQ(column.Header().GetStyleValue(0, kStyleImageSet), -1);
}

TEST(ColumnDescription, TwoColumnsWithOneIdEndUpDistinct)
{
    CGridCtrl grid;
    // The root is called C here and ColumnDescription elsewhere; the name of the root does not
    // decide whether a description is read.
    GridColumn* a = grid.AddColumn("<C><Id>5</Id></C>");
    GridColumn* b = grid.AddColumn("<C><Id>5</Id></C>");
    GridColumn* c = grid.AddColumn("<C><Id>3</Id></C>");
    GridColumn* d = grid.AddColumn("<C></C>");
    EXPECT_EQ(a->m_id, 5);
    // Ids are settled as each column is added. The second 5 is taken, so it becomes 5 + 1 = 6; 3
    // is free and stays; the missing id counts as 0 and becomes 6 + 1 = 7.
    EXPECT_EQ(b->m_id, 6) << "the largest id plus 1";
    EXPECT_EQ(c->m_id, 3);
    EXPECT_EQ(d->m_id, 7) << "an id of 0 is made unique too";
    EXPECT_EQ(grid.FindColumn(6), b);
    // The id -1 is reserved for the fixed column, which FindColumn returns although nobody added
    // it.
    EXPECT_EQ(grid.FindColumn(-1), grid.GetFixedColumn());
}

TEST(ColumnDescription, Windows1251AndUtf8ReadToTheSameValues)
{
    const std::string utf8 = FixturePath("russian.xml");
    const std::string cp1251 = testsupport::TempDir() + "/russian-1251.xml";
    // Python writes the windows-1251 twin and, as the oracle, decodes it and
    // prints the caption, the tooltip and the field name in code page 1251
    // as hexadecimal.
    const std::string script = "import sys, xml.etree.ElementTree as E\n"
                               "t = open(sys.argv[1], encoding='utf-8').read().replace('UTF-8', 'windows-1251')\n"
                               "open(sys.argv[2], 'w', encoding='cp1251').write(t)\n"
                               "r = E.parse(sys.argv[2]).getroot()\n"
                               "for p in ('Header/Caption', 'Header/ToolTip', 'Cell/FieldName'):\n"
                               "    print(r.find(p).text.encode('cp1251').hex())\n";
    const std::string out =
        testsupport::CommandOutput("/usr/bin/python3 -c \"" + script + "\" '" + utf8 + "' '" + cp1251 + "'");
    std::istringstream lines(out);
    std::string expected[3];
    for (std::string& line : expected)
        std::getline(lines, line);
    // Checking the third line is enough to know the script ran through: the lines are printed in
    // order, and an exception on the way would leave the last one empty.
    ASSERT_FALSE(expected[2].empty()) << out;
    auto hex = [](const CString& s) {
        std::string h;
        char buf[3];
        for (const char* p = s.GetText(); *p; ++p) {
            // The cast to unsigned char is needed for letters above 0x7F. As a negative char, 0xD2
            // would be widened and formatted as ffffffd2, of which the buffer keeps just "ff".
            std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(*p));
            h += buf;
        }
        return h;
    };
    std::ifstream check(cp1251, std::ios::binary);
    std::stringstream legacy;
    legacy << check.rdbuf();
    // Both encodings are compared with the same code page 1251 bytes, so the UTF-8 text has to be
    // converted on reading and the 1251 text must arrive unchanged.
    for (const std::string& text : {ReadFixture("russian.xml"), legacy.str()}) {
        CGridCtrl grid;
        GridColumn column(&grid, 0);
        ASSERT_TRUE(column.ApplyDescription(text.c_str(), nullptr));
        EXPECT_EQ(hex(column.GetHeaderText(0)), expected[0]);
        EXPECT_EQ(hex(column.Header().GetToolTip(0)), expected[1]);
        EXPECT_EQ(hex(column.GetFieldName(0)), expected[2]);
    }
}

}  // namespace
