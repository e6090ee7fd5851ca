// The selection box's description keys through the real description
// reader: the order common keys, own keys, window-style keys; blank names
// and values ignored; the value words of FileFlags, SelectType, Type and
// SourceContextType.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "forms/descreader.h"
#include "forms/select/selectbox.h"
#include "script/evaluate.h"
#include "ui/framework/wndclass.h"

namespace {

// Puts a row's keys inside one root element. The body goes in as it is, with no escaping, so a row
// has to bring well-formed XML. An empty body gives a root with no keys, which is how the defaults
// are read.
std::string Described(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?><D>" + body + "</D>";
}

// One case: the keys to read and a test on the box afterwards. It holds a predicate and not an
// expected value because the rows look at different fields, some at several at once.
struct KeyRow {
    const char* body;
    std::function<bool(const CSelectBox&)> check;
};

// Each row runs as a test of its own with a new evaluator and a new box, so a setting read by one
// row cannot reach the next.
class SelectBoxKeys : public ::testing::TestWithParam<KeyRow> {
protected:
    void SetUp() override { InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL); }
};

TEST_P(SelectBoxKeys, KeySetsTheSetting)
{
    // Declared before the box, which holds a pointer to it: locals are destroyed in reverse order,
    // so the evaluator is still there when the box goes.
    CEvaluate evaluator;
    CSelectBox box;
    box.m_evaluator = &evaluator;
    // A refused description ends the test here, since the predicate would say nothing about the
    // key.
    ASSERT_TRUE(box.ApplyDescription(Described(GetParam().body).c_str(), 0));
    EXPECT_TRUE(GetParam().check(box));
}

// Flag words combine as bits: EXPLORER is 0x80000 and HIDEREADONLY adds 4, giving 0x80004, whether
// a space or a comma parts them. TREE and QUERY combine the same way, 0x10 and 4 making 0x14. When
// a key comes twice the later one wins even if its word is unknown: NOSUCH after FILE brings
// SelectType back to 0.
const KeyRow kRows[] = {
    // Defaults of a box that read nothing of its own.
    {"",
     [](const CSelectBox& b) {
         // The default 0x8000E already holds the EXPLORER and HIDEREADONLY bits, so the next row,
         // which reads EXPLORER alone and expects exactly 0x80000, shows that the words are not
         // added to the default.
         return b.m_fileFlags == 0x8000E && b.m_selectType == 0 && b.m_sourceCodeField == "code" &&
                b.m_sourceNameField == "name" && b.m_folderField == "folder" &&
                b.m_foldericField == "identity_column" && b.m_imageSet == 0 && b.m_imageWidth == -1 &&
                b.m_imageHeight == -1 && b.m_fileOpen && b.m_clearButton && b.m_selectButton;
     }},
    // FileFlags words replace the default.
    {"<FileFlags>EXPLORER</FileFlags>", [](const CSelectBox& b) { return b.m_fileFlags == 0x80000; }},
    {"<FileFlags>EXPLORER HIDEREADONLY</FileFlags>", [](const CSelectBox& b) { return b.m_fileFlags == 0x80004; }},
    {"<FileFlags>explorer,hidereadonly</FileFlags>", [](const CSelectBox& b) { return b.m_fileFlags == 0x80004; }},
    {"<FileFlags>0</FileFlags>", [](const CSelectBox& b) { return b.m_fileFlags == 0; }},
    {"<FileFlags>SHOWHELP</FileFlags>", [](const CSelectBox& b) { return b.m_fileFlags == 0x10; }},
    {"<FileFlags>SHAREAWARE NONETWORKBUTTON</FileFlags>", [](const CSelectBox& b) { return b.m_fileFlags == 0x24000; }},
    {"<FileFlags>12</FileFlags>", [](const CSelectBox& b) { return b.m_fileFlags == 12; }},
    // SelectType: DATE is the date format 9, Type DATE is date and time 6.
    {"<SelectType>DATE</SelectType>",
     [](const CSelectBox& b) { return b.m_selectType == kSelectBoxDate && b.m_formatType == 9; }},
    {"<SelectType>DATETIME</SelectType>",
     [](const CSelectBox& b) { return b.m_selectType == kSelectBoxDateTime && b.m_formatType == 6; }},
    {"<Type>DATE</Type>", [](const CSelectBox& b) { return b.m_selectType == 0 && b.m_formatType == 6; }},
    {"<Type>INT</Type>", [](const CSelectBox& b) { return b.m_formatType == 1; }},
    {"<SelectType>7</SelectType>", [](const CSelectBox& b) { return b.m_selectType == kSelectBoxFolder; }},
    {"<SelectType>bool</SelectType>", [](const CSelectBox& b) { return b.m_selectType == kSelectBoxLogical; }},
    {"<SelectType>source</SelectType>", [](const CSelectBox& b) { return b.m_selectType == kSelectBoxSource; }},
    {"<SelectType>IMAGE</SelectType>", [](const CSelectBox& b) { return b.m_selectType == kSelectBoxImage; }},
    {"<SelectType>FILE</SelectType><SelectType>NOSUCH</SelectType>",
     [](const CSelectBox& b) { return b.m_selectType == 0; }},
    // SourceContextType letters, case-sensitive.
    {"<SourceContextType>D</SourceContextType>", [](const CSelectBox& b) { return b.m_sourceContextType == 1; }},
    {"<SourceContextType>S</SourceContextType>", [](const CSelectBox& b) { return b.m_sourceContextType == 0; }},
    {"<SourceContextType>Д</SourceContextType>", [](const CSelectBox& b) { return b.m_sourceContextType == 1; }},
    {"<SourceContextType>d</SourceContextType>", [](const CSelectBox& b) { return b.m_sourceContextType == 0; }},
    {"<SourceContextType>3</SourceContextType>", [](const CSelectBox& b) { return b.m_sourceContextType == 3; }},
    // Blank values are ignored.
    {"<SourceCodeField> </SourceCodeField>", [](const CSelectBox& b) { return b.m_sourceCodeField == "code"; }},
    {"<SourceCodeField>kod</SourceCodeField><SourceNameField>naim</SourceNameField>",
     [](const CSelectBox& b) { return b.m_sourceCodeField == "kod" && b.m_sourceNameField == "naim"; }},
    // Source kinds by number or words; the common Source keys.
    {"<ACSourceType>QUERY</ACSourceType><ACSource>select 1</ACSource>",
     [](const CSelectBox& b) { return b.m_acSourceType == 4 && b.m_acSource == "select 1"; }},
    {"<SourceType>TREE, QUERY</SourceType><Source>select code, name from t</Source>",
     [](const CSelectBox& b) { return b.m_sourceType == 0x14 && b.m_source == "select code, name from t"; }},
    {"<MultiSelect>Y</MultiSelect><FileOpen>0</FileOpen>",
     [](const CSelectBox& b) { return b.m_multiSelect && !b.m_fileOpen; }},
    {"<ImageSet>131</ImageSet><ImageWidth>16</ImageWidth><ImageHeight>17</ImageHeight>",
     [](const CSelectBox& b) { return b.m_imageSet == 131 && b.m_imageWidth == 16 && b.m_imageHeight == 17; }},
    {"<ImageSetName>Goods</ImageSetName>", [](const CSelectBox& b) { return b.m_imageSetName == "Goods"; }},
    {"<CueBanner>Supplier</CueBanner>", [](const CSelectBox& b) { return b.m_hintText == "Supplier"; }},
    {"<ButtonColor>255</ButtonColor>", [](const CSelectBox& b) { return b.m_buttonColor == 255; }},
};

// Tests are numbered by a row's position in the table, starting at 0, so a row put in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rows, SelectBoxKeys, ::testing::ValuesIn(kRows));

}  // namespace
