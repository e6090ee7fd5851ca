// The grid cell's value model, type names, type defaults and style copies;
// the row sets, displayed rows and conditional lists of a column, with the
// real evaluator for the conditions.
#include "forms/grid/gridcell.h"
#include "forms/grid/grideditparams.h"

#include <gtest/gtest.h>

#include "grid_testing.h"

#include <cstring>
#include <string>

#include "core/base/binary.h"
#include "core/base/btree.h"
#include "core/value/evalvalue.h"
#include "forms/grid/gridcellset.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/trynew.h"
#include "script/evaluate.h"

namespace {

using gridtest::Text;

// Each case goes through a fresh cell: SetValue converts the variant to a typed value, whose type
// and size are checked directly, and GetValue turns it back into a variant for comparison with the
// original.
TEST(GridCell, SetValueConvertsEveryVariantTypeAndReadsItBack)
{
    CBinary bytes;
    bytes.SetData("\x01\x02\x03", 3);
    CEvalValue shortValue;
    shortValue.SetShort(7);
    CEvalValue charValue;
    charValue.SetChar(65);
    CEvalValue byteValue;
    byteValue.SetByte(200);
    CEvalValue floatValue;
    floatValue.SetFloat(1.5f);
    // An empty text means that GetText is not checked for that case. The size of "абв" is 4, three
    // letters of one byte each and the terminating zero, which holds only in a single-byte code
    // page. The date is packed as year << 16 | month << 8 | day.
    const struct {
        const char* label;
        CEvalValue value;
        int32_t type;      // typed value's type
        int32_t size;      // bytes
        std::string text;  // GetText without a format
    } kCases[] = {
        {"short", shortValue, CBTreeNode::kInt, 4, "7"},
        {"long", CEvalValue::FromInt(-12), CBTreeNode::kInt, 4, "-12"},
        {"char", charValue, CBTreeNode::kInt, 4, "65"},
        {"byte", byteValue, CBTreeNode::kInt, 4, "200"},
        {"float", floatValue, CBTreeNode::kDouble, 8, ""},
        {"double", CEvalValue().SetDouble(2.25), CBTreeNode::kDouble, 8, ""},
        {"date", CEvalValue(CDateTime(static_cast<uint32_t>(2024 << 16 | 3 << 8 | 5), 0)), CBTreeNode::kDateTime, 8,
         ""},
        {"logical", CEvalValue().SetLogical(1), CBTreeNode::kLogical, 4, ""},
        {"text", CEvalValue(CString("абв")), CBTreeNode::kText, 4, "абв"},
        {"binary", CEvalValue(bytes), CBTreeNode::kBinary, 3, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        CGridCell cell;
        ASSERT_TRUE(cell.SetValue(c.value));
        const CBTreeNode* typed = cell.GetTypedValue();
        ASSERT_NE(typed, nullptr);
        // The four integer kinds share one stored type of 4 bytes, and float is widened to the 8
        // bytes of double. The byte 200 must come back as 200, not as the -56 a signed byte would
        // give.
        EXPECT_EQ(typed->type, c.type);
        EXPECT_EQ(typed->size, c.size);
        if (!c.text.empty()) {
            EXPECT_EQ(Text(cell.GetText()), c.text);
        }
        CEvalValue back;
        ASSERT_TRUE(cell.GetValue(&back));
        switch (c.type) {
        case CBTreeNode::kInt: EXPECT_EQ(back.GetInt(), c.value.GetInt()); break;
        // Exact comparison is possible because widening a float to a double does not change its
        // value.
        case CBTreeNode::kDouble: EXPECT_EQ(back.GetDouble(), c.value.GetDouble()); break;
        case CBTreeNode::kDateTime: EXPECT_EQ(back.GetDate().date, c.value.GetDate().date); break;
        case CBTreeNode::kLogical: EXPECT_TRUE(back.IsLogical() && back.IsTrue()); break;
        case CBTreeNode::kText: EXPECT_STREQ(back.GetText(), c.value.GetText()); break;
        default: EXPECT_EQ(back.GetBinary()->GetLength(), 3); break;
        }
    }
    // An empty binary is a value of type 0 without data.
    CGridCell empty;
    // SetValue succeeds here and a typed value exists, unlike after an empty variant, which leaves
    // no typed value at all. GetValue still refuses, since there is nothing to give back.
    ASSERT_TRUE(empty.SetValue(CEvalValue(CBinary())));
    EXPECT_EQ(empty.GetTypedValue()->type, 0);
    CEvalValue none;
    EXPECT_FALSE(empty.GetValue(&none));
}

TEST(GridCell, BadValuesLeaveNoValueAndTheOldOneDoesNotSurvive)
{
    CGridCell cell;
    ASSERT_TRUE(cell.SetText("old"));
    // The cell is filled with "old" again before each refused call, so the null typed value
    // afterwards shows that the failing call itself cleared it.
    EXPECT_FALSE(cell.SetValue(CEvalValue()));  // empty
    EXPECT_EQ(cell.GetTypedValue(), nullptr);
    ASSERT_TRUE(cell.SetText("old"));
    EXPECT_FALSE(cell.SetText(nullptr));
    EXPECT_EQ(cell.GetTypedValue(), nullptr);
    EXPECT_EQ(Text(cell.GetText()), "");
    CEvalValue out;
    EXPECT_FALSE(cell.GetValue(&out));
    // A memory failure leaves the cell empty too.
    ASSERT_TRUE(cell.SetText("old"));
    FailNthAllocation(0);
    EXPECT_FALSE(cell.SetText("a longer text"));
    // Allocation failures are switched off before the checks go on, because the assertions and
    // later tests allocate memory too.
    FailNthAllocation(-1);
    EXPECT_EQ(cell.GetTypedValue(), nullptr);
}

TEST(GridCell, ALogicalReadsTrueForAnyNonZeroFirstByte)
{
    CGridCell cell;
    ASSERT_TRUE(cell.SetValue(CEvalValue().SetLogical(1)));
    // The typed value is handed out as const; the cast lets the test write bytes that SetValue
    // would not store by itself.
    auto* typed = const_cast<CBTreeNode*>(cell.GetTypedValue());
    EXPECT_EQ(static_cast<uint8_t*>(typed->data)[0], 0xFF);
    // SetLogical(1) is stored with 0xFF in the first byte, but reading accepts any non-zero byte
    // there. Only that byte is changed, and setting it to 0 alone is enough to read false.
    for (uint8_t first : {0x01, 0x80, 0xFF, 0x00}) {
        static_cast<uint8_t*>(typed->data)[0] = first;
        CEvalValue v;
        ASSERT_TRUE(cell.GetValue(&v));
        EXPECT_TRUE(v.IsLogical());
        // The int conversion makes a failure print a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(v.IsTrue(), first != 0) << int(first);
    }
}

TEST(GridCell, TextSizeCountsTheTerminatingZero)
{
    CGridCell cell;
    ASSERT_TRUE(cell.SetText("abc"));
    // Code that copies exactly size bytes gets a terminated string; a length without the zero
    // would have to subtract 1.
    EXPECT_EQ(cell.GetTypedValue()->size, 4);
    CEvalValue v;
    ASSERT_TRUE(cell.GetValue(&v));
    EXPECT_STREQ(v.GetText(), "abc");
}

// The two lookups differ. Cell type names ignore case but not blanks, so "TEXTBOX " is unknown and
// gives 0xF0. Select type words ignore case and surrounding blanks, so " Int " gives 1, and an
// unknown word gives 0. Null is treated like an unknown name in both.
TEST(GridCell, CellTypeNamesAndSelectTypeWords)
{
    const struct {
        const char* name;
        int32_t type;
    } kTypes[] = {{"TEXTBOX", 0x10},   {"textbox", 0x10}, {"imagetextbox", 0x20}, {"Image", 0x30},
                  {"SELECTBOX", 0x40}, {"TEXT", 0xF0},    {"IMAGETEXT", 0xF0},    {"", 0xF0},
                  {nullptr, 0xF0},     {"TEXTBOX ", 0xF0}};
    for (const auto& t : kTypes)
        EXPECT_EQ(CellTypeFromName(t.name), t.type) << (t.name ? t.name : "(null)");
    const struct {
        const char* name;
        int32_t type;
    } kSelect[] = {{"CHAR", 2},     {"date", 6},     {" Int ", 1},  {"float", 3}, {"DoUbLe", 3},
                   {"charnd", 254}, {"CUSTOM", 255}, {"STRING", 0}, {"", 0},      {nullptr, 0}};
    for (const auto& t : kSelect)
        EXPECT_EQ(SelectTypeFromName(t.name), t.type) << (t.name ? t.name : "(null)");
}

TEST(GridCell, SetCellTypeGivesEachTypeItsDefaultImageAlignment)
{
    const struct {
        int32_t type;
        int32_t image, imageSet;
        int32_t wantImage, wantSet, wantAlignment;
    } kCases[] = {
        {0x10, 5, 6, -1, -1, 0xFF},
        {0x20, 5, 6, 5, 6, 2},
        {0x30, 5, 6, 5, 6, 0},
        {0x40, 5, 6, -1, -1, 2},
    };
    for (const auto& c : kCases) {
        CGridCell cell;
        // The type lives in the upper four bits. For 0x20 | 0x03 the style keeps 0x23 while
        // GetCellType returns 0x20, so comparing m_style.cellType directly with a type constant
        // can fail. Types 0x10 and 0x40 reset the image and image set to -1; 0x20 and 0x30 keep
        // the ones passed in.
        ASSERT_TRUE(cell.SetCellType(c.type | 0x03, c.image, c.imageSet));
        EXPECT_EQ(cell.m_style.image, c.wantImage) << c.type;
        EXPECT_EQ(cell.m_style.imageSet, c.wantSet) << c.type;
        EXPECT_EQ(cell.m_style.imageAlignment, c.wantAlignment) << c.type;
        EXPECT_EQ(cell.m_style.cellType, c.type | 0x03) << "the whole byte is written";
        EXPECT_EQ(cell.GetCellType(), c.type);
    }
    CGridCell cell;
    // An explicit fourth argument replaces the default alignment, which would be 2 for this type.
    ASSERT_TRUE(cell.SetCellType(0x20, 1, 2, 7));
    EXPECT_EQ(cell.m_style.imageAlignment, 7);
    // A refused type must leave the cell as it was, so 0x20 from the call above is still there
    // after each attempt.
    for (int32_t bad : {0x00, 0x50, 0x60, 0x70, 0xF0}) {
        EXPECT_FALSE(cell.SetCellType(bad)) << bad;
        EXPECT_EQ(cell.GetCellType(), 0x20);
    }
}

TEST(GridCell, ACopyOwnsItsTooltipAndValue)
{
    CGridCell first;
    ASSERT_TRUE(first.SetText("значение"));
    ASSERT_TRUE(first.m_style.SetToolTip("подсказка"));
    first.m_readOnly = 1;
    first.m_editing = 1;
    {
        // The copy lives in an inner block, so its destructor has run by the time the original is
        // read again below. A shared tooltip or value would be freed by then. The read-only flag
        // is copied but the editing flag is not, because an open edit belongs to the first cell
        // alone.
        CGridCell copy(&first);
        EXPECT_NE(copy.m_style.toolTip, first.m_style.toolTip);
        EXPECT_STREQ(copy.m_style.toolTip, "подсказка");
        EXPECT_NE(copy.GetTypedValue(), first.GetTypedValue());
        EXPECT_EQ(Text(copy.GetText()), "значение");
        EXPECT_EQ(copy.m_readOnly, 1);
        EXPECT_EQ(copy.m_editing, 0);
    }
    EXPECT_STREQ(first.m_style.toolTip, "подсказка");
    EXPECT_EQ(Text(first.GetText()), "значение");
    // A null source gives a default text box. The cast makes the argument a cell pointer, so the
    // constructor taking a pointer is chosen.
    CGridCell fromNull(static_cast<const CGridCell*>(nullptr));
    EXPECT_EQ(fromNull.GetCellType(), 0x10);
    EXPECT_EQ(fromNull.m_style.imageSet, -1);
    // Assigning a cell to itself must not release its own tooltip or value before copying them.
    fromNull = fromNull;
    EXPECT_EQ(fromNull.GetCellType(), 0x10);
}

TEST(GridCell, BeginEditWithoutAGridWindowOpensNothing)
{
    CGridCell cell;
    EXPECT_FALSE(cell.BeginEdit(nullptr));
    GridEditParams params;  // no owner window
    EXPECT_FALSE(cell.BeginEdit(&params));
    EXPECT_EQ(cell.m_editing, 0);
    // EndEdit may be called when no edit was opened; it then returns 0.
    EXPECT_EQ(cell.EndEdit(), 0);
}

// ---- row sets ----

TEST(GridCellSet, IndexRuleMinusOneIsLastAndPastTheCountFails)
{
    GridCellSet set(3, nullptr);
    // In a set of 3 rows, -1 means row 2. Index 3 equals the count and is already out of range,
    // for setters and getters alike.
    ASSERT_TRUE(set.SetSpan(-1, 4));
    EXPECT_EQ(set.GetSpan(2), 4);
    EXPECT_FALSE(set.SetSpan(3, 9));
    EXPECT_FALSE(set.SetFixedHeight(7, 9));
    // Getters report an invalid row by a value of their own: 0 for the span, whose default is 1,
    // 0xF0 for the cell type, null for the template, -1 for a template attribute and an empty
    // text.
    EXPECT_EQ(set.GetSpan(3), 0);
    EXPECT_EQ(set.GetCellType(3), 0xF0);
    EXPECT_EQ(set.GetTemplate(3), nullptr);
    EXPECT_EQ(set.GetTemplateAttribute(3, kStyleImage), -1);
    EXPECT_EQ(Text(set.GetText(5)), "");
    // The refused calls above must not have touched any row, so only the last one differs from the
    // default span of 1.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(set.GetSpan(i), i == 2 ? 4 : 1);
    // With no rows there is no last row either, so -1 fails like any other index.
    GridCellSet empty(0, nullptr);
    EXPECT_EQ(empty.GetTemplate(-1), nullptr);
    EXPECT_FALSE(empty.SetVisible(-1, false));
}

TEST(GridCellSet, HeightsSharesAndRectangles)
{
    GridCellSet set(3, nullptr);
    // Without shares or fixed heights the total is divided evenly in whole pixels: 50 / 3 = 16.
    // The remaining 2 pixels go into the rectangle of the last row, 132 to 150, although GetHeight
    // still reports 16 for it.
    set.SetTotalHeight(50);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(set.GetHeight(i), 16);
    RECT r{};
    ASSERT_TRUE(set.GetRowRect(0, 10, 100, 40, &r));
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.bottom, 116);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 50);
    ASSERT_TRUE(set.GetRowRect(2, 10, 100, 40, &r));
    EXPECT_EQ(r.top, 132);
    EXPECT_EQ(r.bottom, 150) << "the last row reaches the total height";
    // A fixed height wins over the share.
    set.SetHeightShare(1, 80);
    set.SetFixedHeight(1, 30);
    EXPECT_EQ(set.GetHeight(1), 30);
    // A row starting at or below the total height has no rectangle.
    set.SetFixedHeight(0, 50);
    EXPECT_FALSE(set.GetRowRect(1, 0, 0, 10, &r));
    // Hidden rows have none either.
    GridCellSet two(2, nullptr);
    two.SetTotalHeight(20);
    // Hiding a row removes only its own rectangle; the visible row after it still has one.
    two.SetVisible(0, false);
    EXPECT_FALSE(two.GetRowRect(0, 0, 0, 10, &r));
    EXPECT_TRUE(two.GetRowRect(1, 0, 0, 10, &r));
}

TEST(GridCellSet, RowAtGivesABoundaryToTheUpperRow)
{
    GridCellSet set(3, nullptr);
    set.SetTotalHeight(60);
    for (int32_t i = 0; i < 3; ++i)
        set.SetFixedHeight(i, 20);
    // The lower edge belongs to the row above it: with rows of 20, offset 20 is still row 0 and 21
    // is the first of row 1. Offset 60 is the edge of the last row, and 61 is outside and sets the
    // row to -1.
    const struct {
        int32_t offset;
        bool found;
        int32_t row;
    } kCases[] = {{0, true, 0},  {19, true, 0}, {20, true, 0},  {21, true, 1},
                  {40, true, 1}, {60, true, 2}, {61, false, -1}};
    for (const auto& c : kCases) {
        // Starting from 99 shows that the output is written on failure as well.
        int32_t row = 99;
        EXPECT_EQ(set.RowAt(c.offset, &row), c.found) << c.offset;
        EXPECT_EQ(row, c.row) << c.offset;
    }
    // A set with a single row answers row 0 even for offset 500 with no height set, so the result
    // is no proof that the point lies inside the row.
    GridCellSet one(1, nullptr);
    int32_t row = -5;
    EXPECT_TRUE(one.RowAt(500, &row));
    EXPECT_EQ(row, 0);
}

TEST(GridCellSet, SetCountGrowsWithDefaultsAndShrinksKeepingCapacity)
{
    GridCellSet set(1, nullptr);
    set.SetSpan(0, 3);
    ASSERT_TRUE(set.SetCount(3));
    EXPECT_EQ(set.GetCount(), 3);
    // Added rows come complete, each with a template and its own image, dynamic format and format
    // lists, so callers need not create them.
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(set.GetSpan(i), 1);
        EXPECT_TRUE(set.IsVisible(i));
        EXPECT_EQ(set.GetFixedHeight(i), -1);
        EXPECT_EQ(set.GetHeightShare(i), -1);
        EXPECT_FALSE(set.GetSelectOnEnter(i));
        ASSERT_NE(set.GetTemplate(i), nullptr);
        EXPECT_EQ(set.GetTemplate(i)->GetCellType(), 0x10);
        EXPECT_NE(set.GetImageList(i), nullptr);
        EXPECT_NE(set.GetDynamicFormats(i), nullptr);
        EXPECT_NE(set.GetFormatList(i), nullptr);
    }
    EXPECT_EQ(set.GetSpan(0), 3) << "existing rows are kept";
    // Shrinking leaves the capacity at 3, but access is checked against the count, so row 1 is out
    // of reach at once.
    ASSERT_TRUE(set.SetCount(1));
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetCapacity(), 3);
    EXPECT_EQ(set.GetTemplate(1), nullptr);
    EXPECT_FALSE(set.SetCount(-1));
    EXPECT_EQ(set.GetCount(), 1);
    // A failed growth leaves the count.
    FailNthAllocation(1);
    EXPECT_FALSE(set.SetCount(4));
    FailNthAllocation(-1);
    EXPECT_EQ(set.GetCount(), 1);
}

TEST(GridCellSet, StyleValueKindsAndTheTwoReadingsOfKindOne)
{
    GridCellSet set(1, nullptr);
    GridRowCells row(set);
    set.GetTemplate(0)->m_style.cellType = 0x13;
    // The row took its copies of the templates when it was constructed, so changing the template
    // above does not reach it and its cell is prepared separately.
    row.GetCell(0)->m_style.cellType = 0x13;
    // Only the upper four bits of the new value are used: 0x13 with 0x45 written becomes 0x40 |
    // 0x03 = 0x43.
    ASSERT_TRUE(set.SetStyleValue(0, kStyleCellType, 0x45));
    EXPECT_EQ(set.GetStyleValue(0, kStyleCellType), 0x43) << "upper bits replaced, lower kept; whole byte read";
    ASSERT_TRUE(row.SetStyleValue(0, kStyleCellType, 0x45));
    EXPECT_EQ(row.GetStyleValue(0, kStyleCellType), 0x40) << "the displayed cell reads the upper bits";
    // These kinds are stored and read whole. The set gets 7 and the row 6, so a row that still
    // shared the template's style would be noticed.
    for (int32_t kind = 2; kind <= 10; ++kind) {
        ASSERT_TRUE(set.SetStyleValue(0, kind, 7)) << kind;
        EXPECT_EQ(set.GetStyleValue(0, kind), 7) << kind;
        ASSERT_TRUE(row.SetStyleValue(0, kind, 6)) << kind;
        EXPECT_EQ(row.GetStyleValue(0, kind), 6) << kind;
    }
    // The valid kinds run from 1 to 10. Reading an unknown kind or row gives 0, which can also be
    // a real value, so only the setter's result tells the two apart.
    for (int32_t bad : {0, 11, -1}) {
        EXPECT_FALSE(set.SetStyleValue(0, bad, 1));
        EXPECT_EQ(set.GetStyleValue(0, bad), 0);
    }
    EXPECT_FALSE(row.SetStyleValue(1, kStyleImage, 3));
    EXPECT_EQ(row.GetStyleValue(5, kStyleImage), 0);
}

TEST(GridCellSet, FontPartsTooltipsTextsAndFormats)
{
    GridCellSet set(2, nullptr);
    // The size is in points and becomes a negative height: 12 × 5 / 3 = 20, the same ratio that
    // turns 14 points into 23 in the dynamic format test. Bold 1 becomes the weight 700.
    ASSERT_TRUE(set.SetFont(1, "Liberation Serif", 12, 1, 1, -1, -1, 204));
    LOGFONTA font{};
    ASSERT_TRUE(set.GetLogFont(1, &font));
    EXPECT_STREQ(font.lfFaceName, "Liberation Serif");
    EXPECT_EQ(font.lfHeight, -20);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfCharSet, 204);
    // An empty name and -1 leave a part of the font alone, while 0 is a real value: bold 0 sets
    // the weight back to 400 and the size stays at 20.
    ASSERT_TRUE(set.SetFont(1, "", -1, 0, -1, -1, -1, -1));
    ASSERT_TRUE(set.GetLogFont(1, &font));
    EXPECT_STREQ(font.lfFaceName, "Liberation Serif") << "an empty name keeps the face";
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfHeight, -20);
    EXPECT_FALSE(set.SetLogFont(0, nullptr));
    ASSERT_TRUE(set.SetToolTip(0, "tip"));
    EXPECT_EQ(Text(set.GetToolTip(0)), "tip");
    ASSERT_TRUE(set.AddFormat(0, "TYPE=N;PREC=2;"));
    EXPECT_EQ(set.GetFormatList(0)->GetCount(), 1);
    // The set keeps the format list beside the template; the template's style only points to it
    // and has to be connected before its text is read with formats.
    set.GetTemplate(0)->m_style.formats = set.GetFormatList(0);
    ASSERT_TRUE(set.SetText(0, "x"));
    EXPECT_EQ(Text(set.GetText(0)), "x");
    // Formats follow the same index rule as rows: 3 is past the single entry, and -1 removes the
    // last one.
    EXPECT_FALSE(set.RemoveFormat(0, 3));
    EXPECT_TRUE(set.RemoveFormat(0, -1));
    EXPECT_EQ(set.GetFormatList(0)->GetCount(), 0);
}

TEST(GridRowCells, CopiesOfTheTemplatesAndResizing)
{
    GridCellSet set(2, nullptr);
    set.SetText(1, "шаблон");
    set.SetToolTip(1, "tip");
    GridRowCells row(set);
    ASSERT_EQ(row.GetCount(), 2);
    EXPECT_EQ(Text(row.GetText(-1)), "шаблон");
    EXPECT_EQ(Text(row.GetToolTip(1)), "tip");
    EXPECT_NE(row.GetCell(1), set.GetTemplate(1));
    EXPECT_EQ(row.GetCell(2), nullptr);
    ASSERT_TRUE(row.SetPicture(0, 4, 5, 1, -3));
    EXPECT_EQ(row.GetStyleValue(0, kStyleImageSet), 4);
    EXPECT_EQ(row.GetStyleValue(0, kStyleTransparentColor), -3);
    EXPECT_FALSE(row.AddFormat(0, "TYPE=N;")) << "no list to add to";
    // The list is a local variable that the row only borrows: AddFormat writes into this very
    // object, which is why the count can be checked on it.
    DataFormatList list;
    ASSERT_TRUE(row.SetFormatList(0, &list));
    ASSERT_TRUE(row.AddFormat(0, "TYPE=N;"));
    EXPECT_EQ(list.GetCount(), 1);
    // Resizing a displayed row adds empty slots, unlike GridCellSet::SetCount, which builds a
    // default template for each new row. Code that walks the cells after a resize must expect
    // null, and -1 finds the empty last slot too.
    ASSERT_TRUE(row.Resize(3));
    EXPECT_EQ(row.GetCell(2), nullptr) << "a new slot is empty";
    EXPECT_EQ(row.GetCell(-1), nullptr);
    ASSERT_TRUE(row.Resize(1));
    EXPECT_EQ(row.GetCount(), 1);
}

// ---- conditional lists ----

TEST(GridLists, CapacitiesGrowInBlocksOfEight)
{
    // The capacity follows (count / 8 + 1) * 8 in whole numbers. A count of 7 gives 8, but 8
    // already gives 16 and 16 gives 24, so a full multiple of eight gets one more block.
    const struct {
        int32_t count, capacity;
    } kSteps[] = {{1, 8}, {9, 16}, {16, 24}, {8, 16}, {7, 8}};
    for (const auto& step : kSteps) {
        // Each step needs new lists, because a capacity does not go down again and an earlier,
        // larger step would hide the value for a smaller one.
        CellImageList fresh;
        DynamicFormatList formats;
        ASSERT_TRUE(fresh.SetCount(step.count));
        ASSERT_TRUE(formats.SetCount(step.count));
        EXPECT_EQ(fresh.GetCapacity(), step.capacity) << step.count;
        EXPECT_EQ(formats.GetCapacity(), step.capacity) << step.count;
        EXPECT_EQ(fresh.GetCount(), step.count);
    }
    // Shrinking keeps the capacity; growing within it keeps it too.
    CellImageList images;
    DynamicFormatList formats;
    ASSERT_TRUE(images.SetCount(9));
    ASSERT_TRUE(images.SetCount(2));
    EXPECT_EQ(images.GetCapacity(), 16);
    // The same count of 16 gives 24 in a new list but fits the capacity of 16 reached here; room
    // is recalculated only when the count exceeds it.
    ASSERT_TRUE(images.SetCount(16));
    EXPECT_EQ(images.GetCapacity(), 16);
    ASSERT_TRUE(images.SetCount(0));
    EXPECT_FALSE(images.SetCount(-1));
    // The list was emptied before, so these two entries are new and must show the defaults and
    // nothing of earlier ones.
    ASSERT_TRUE(images.SetCount(2));
    const CellImageEntry* entry = images.GetEntry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->imageSet, -1);
    EXPECT_EQ(entry->image, 0);
    EXPECT_TRUE(entry->condition.IsEmpty());
    EXPECT_EQ(entry->transparent, 0);
    EXPECT_EQ(entry->transparentColor, -2);
    // SetEntry does not extend the list: index 2 equals the count and is refused.
    EXPECT_FALSE(images.SetEntry(2, 1, 1, "", 0, 0));
    // An entry made by the constructor alone.
    const DynamicFormatEntry* made = formats.GetEntry(0);
    ASSERT_EQ(made, nullptr);
    ASSERT_TRUE(formats.SetCount(1));
    made = formats.GetEntry(0);
    // The constructor's values are not the same as those of an entry read from a description,
    // where the character set can be -1. Here it is 204, and bold and size start at 0.
    EXPECT_EQ(made->backColor, -1);
    EXPECT_EQ(made->bold, 0);
    EXPECT_EQ(made->fontSize, 0);
    EXPECT_EQ(made->charSet, 204);
    EXPECT_EQ(made->alignment, -1);
    EXPECT_EQ(made->readOnly, -1);
}

// Every test gets a new fixture object and so a new evaluator, which means that a test may change
// qty or price without affecting the others.
class GridConditions : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_eval.SetVariableInt("qty", 5);
        m_eval.SetVariableInt("price", 10);
    }
    CEvaluate m_eval;
};

TEST_F(GridConditions, LaterDynamicFormatsWinAndZeroSizeKeepsTheEarlierSize)
{
    // With qty 5 and price 10 the first two conditions hold and the third does not. Apply goes
    // through the entries in order and writes the parts each matching entry sets, so the target
    // ends up with the second one's back colour and, where that entry sets nothing, with the first
    // one's values.
    DynamicFormatList list;
    DataFormatList format;
    DynamicFormatValues first;
    first.condition = "qty > 1";
    first.backColor = 0x0000FF;
    first.foreColor = 0x00FF00;
    first.fontSize = 14;
    first.bold = 1;
    first.fontName = "Liberation Mono";
    ASSERT_TRUE(list.Append(first));
    DynamicFormatValues second;
    second.condition = "price >= 10";
    second.backColor = 0xFF0000;
    second.fontSize = 0;
    second.bold = 600;
    second.readOnly = 1;
    second.alignment = 5;
    second.cellType = 0x30;
    ASSERT_TRUE(list.Append(second));
    DynamicFormatValues never;
    never.condition = "qty > 100";
    never.foreColor = 0x123456;
    ASSERT_TRUE(list.Append(never));
    DynamicFormatTarget target;
    // A height that no entry produces, so that an untouched font cannot pass for a result: 14
    // points give 14 × 5 / 3 = 23.
    target.font.lfHeight = -5;
    ASSERT_TRUE(list.Apply(&m_eval, &target));
    EXPECT_EQ(target.backColor, 0xFF0000) << "the second one's back colour wins";
    EXPECT_EQ(target.foreColor, 0x00FF00);
    EXPECT_EQ(target.font.lfHeight, -23) << "size 0 keeps 14 points";
    EXPECT_EQ(target.font.lfWeight, 600) << "a weight above 1 is taken as is";
    EXPECT_STREQ(target.font.lfFaceName, "Liberation Mono");
    EXPECT_EQ(target.readOnly, 1);
    EXPECT_EQ(target.alignment, 5);
    EXPECT_EQ(target.cellType, 0x30);
    EXPECT_EQ(target.format, nullptr) << "an empty format list changes nothing";
}

TEST_F(GridConditions, AFailingConditionCountsAsFalseAndEmptyAlwaysMatches)
{
    // A condition that cannot be compiled, run or read as true does not stop the search. The first
    // three entries are skipped for three different reasons, and the empty condition at index 3 is
    // the first match.
    CellImageList images;
    ASSERT_TRUE(images.Append("1 +* 2", 7, 1, 0, -2));              // does not compile
    ASSERT_TRUE(images.Append("nosuchvariable > 0", 7, 2, 0, -2));  // fails to run
    ASSERT_TRUE(images.Append("'text'", 7, 3, 0, -2));              // neither logical nor number
    ASSERT_TRUE(images.Append("", 9, 4, 1, -3));
    EXPECT_EQ(images.FindMatch(&m_eval), 3);
    CellPicture picture;
    ASSERT_TRUE(images.SelectImage(&m_eval, &picture));
    EXPECT_EQ(picture.imageSet, 9);
    EXPECT_EQ(picture.image, 4);
    EXPECT_EQ(picture.transparent, 1);
    EXPECT_EQ(picture.transparentColor, -3);
    CellImageList none;
    EXPECT_EQ(none.FindMatch(&m_eval), -1);
    // Without any match SelectImage returns false, so the result has to be checked before the
    // picture is used.
    EXPECT_FALSE(none.SelectImage(&m_eval, &picture));
    // A numeric condition is true when not 0, and a changed text compiles anew.
    ASSERT_TRUE(none.Append("qty - 5", 1, 1, 0, -2));
    EXPECT_EQ(none.FindMatch(&m_eval), -1);
    m_eval.SetVariableInt("qty", 6);
    EXPECT_EQ(none.FindMatch(&m_eval), 0);
    // qty is still 6, so the old expression would match and the new one does not. A compiled form
    // kept from the old text would give 0 here.
    none.GetEntry(0)->condition.Set("qty = 7");
    EXPECT_EQ(none.FindMatch(&m_eval), -1);
}

// ---- columns: subrow texts and counts ----

TEST(GridColumnRows, ANewColumnHasOneHeaderRowAndOneSubrowInTheGridsFont)
{
    CGridCtrl grid;
    // The grid's font is set before the column is made; both the data and the header templates are
    // then expected to carry it.
    std::strcpy(grid.m_font.lfFaceName, "Liberation Sans");
    grid.m_font.lfHeight = -17;
    GridColumn column(&grid, 0);
    EXPECT_EQ(column.GetHeaderCount(), 1);
    EXPECT_EQ(column.GetSubrowCount(), 1);
    LOGFONTA font{};
    ASSERT_TRUE(column.Data().GetLogFont(0, &font));
    EXPECT_STREQ(font.lfFaceName, "Liberation Sans");
    ASSERT_TRUE(column.Header().GetLogFont(0, &font));
    EXPECT_EQ(font.lfHeight, -17);
    CGridCell* model = column.Data().GetTemplate(0);
    // Setting the count it already has keeps the template object, so pointers to it stay valid. A
    // column always has at least one header row and one subrow, hence the refusal of 0 below.
    ASSERT_TRUE(column.SetRowCount(1));
    EXPECT_EQ(column.Data().GetTemplate(0), model) << "the single template stays";
    EXPECT_FALSE(column.SetRowCount(0));
    EXPECT_FALSE(column.SetHeaderCount(0));
}

TEST(GridColumnRows, TextsByKindAndSubrowWithTheirRefusals)
{
    // The texts and counts of a column work without a grid; null is accepted as the owner.
    GridColumn column(nullptr, 0);
    ASSERT_TRUE(column.SetRowCount(2));
    // Kinds 1 to 12 are kept apart per subrow: each text is written to subrow 1 only, and subrow 0
    // must stay blank.
    for (int32_t kind = 1; kind <= 12; ++kind) {
        const std::string text = "t" + std::to_string(kind);
        ASSERT_TRUE(column.SetExpressionText(kind, 1, text.c_str())) << kind;
        EXPECT_EQ(Text(column.GetExpressionText(kind, 1)), text);
        EXPECT_EQ(Text(column.GetExpressionText(kind, 0)), "");
    }
    EXPECT_FALSE(column.SetExpressionText(0, 0, "x"));
    EXPECT_FALSE(column.SetExpressionText(13, 0, "x"));
    EXPECT_FALSE(column.SetExpressionText(1, 2, "x"));
    // Here -1 is not the last subrow as it is in GridCellSet; it is refused.
    EXPECT_FALSE(column.SetExpressionText(1, -1, "x"));
    EXPECT_EQ(Text(column.GetExpressionText(1, 2)), "");
    ASSERT_TRUE(column.SetSubrowInt(kIntSelectType, 1, 6));
    ASSERT_TRUE(column.SetSubrowInt(kIntSourceType, 1, 4));
    EXPECT_EQ(column.GetSelectType(1), 6);
    EXPECT_EQ(column.GetSourceType(1), 4);
    // Integers have kinds of their own: 12 is a valid text kind but is refused here, and reading
    // text kind 3 as an integer gives 0.
    EXPECT_FALSE(column.SetSubrowInt(12, 1, 6));
    EXPECT_EQ(column.GetSubrowInt(3, 1), 0);
    EXPECT_EQ(column.GetSelectType(5), 0);
    EXPECT_EQ(column.GetPrecision(9), 0);
    EXPECT_FALSE(column.SetPrecision(9, 2));
    int32_t type = 0;
    CString source, description, result;
    ASSERT_TRUE(column.SetSelectSource(0, 4, "SELECT 1", "name", "code"));
    ASSERT_TRUE(column.GetSelectSource(0, &type, &source, &description, &result));
    EXPECT_EQ(type, 4);
    EXPECT_EQ(Text(source), "SELECT 1");
    EXPECT_EQ(Text(description), "name");
    EXPECT_EQ(Text(result), "code");
    EXPECT_FALSE(column.GetSelectSource(3, &type, &source, &description, &result));
}

TEST(GridColumnRows, ChangingTheSubrowCountRebuildsEveryDisplayedRow)
{
    CGridCtrl grid;
    grid.SetDisplayedRowCount(4);
    GridColumn* column = grid.AddColumn(nullptr);
    // The displayed rows hold copies per subrow, so a new count has to reach all four of them and
    // not just the templates.
    ASSERT_TRUE(column->SetRowCount(2));
    column->SetExpressionText(kTextExpression, 0, "1");
    column->SetExpressionText(kTextExpression, 1, "2");
    for (int32_t row = 0; row < 4; ++row)
        ASSERT_EQ(column->GetRowCells(row)->GetCount(), 2);
    ASSERT_TRUE(column->SetRowCount(3));
    for (int32_t row = 0; row < 4; ++row) {
        ASSERT_EQ(column->GetRowCells(row)->GetCount(), 3) << row;
        // The rebuilt rows have a real cell for the new subrow, where GridRowCells::Resize alone
        // would leave the slot empty.
        EXPECT_NE(column->GetRowCells(row)->GetCell(2), nullptr);
    }
    EXPECT_EQ(Text(column->GetExpressionText(kTextExpression, 0)), "1");
    EXPECT_EQ(Text(column->GetExpressionText(kTextExpression, 1)), "2");
    EXPECT_EQ(Text(column->GetExpressionText(kTextExpression, 2)), "");
    // Going back to one subrow drops the texts of the removed ones and keeps those of subrow 0.
    ASSERT_TRUE(column->SetRowCount(1));
    EXPECT_EQ(column->GetRowCells(3)->GetCount(), 1);
    EXPECT_EQ(Text(column->GetExpressionText(kTextExpression, 0)), "1");
}

TEST(GridColumnRows, SpansCountHiddenNeighboursAsZeroWidth)
{
    CGridCtrl grid;
    GridColumn* a = grid.AddColumn(nullptr);
    GridColumn* b = grid.AddColumn(nullptr);
    GridColumn* c = grid.AddColumn(nullptr);
    a->m_width = 50;
    b->m_width = 30;
    c->m_width = 20;
    // Without a total height the row would have no rectangle, since a row starting at or below the
    // total is refused.
    a->Data().SetTotalHeight(18);
    a->Data().SetSpan(0, 2);
    RECT r{};
    // Only the column's own width of 50 is passed in. The set finds the neighbour through the grid
    // and adds its 30 for the span of 2.
    ASSERT_TRUE(a->Data().GetRowRect(0, 0, 0, a->m_width, &r));
    EXPECT_EQ(r.right - r.left, 80);
    b->m_visible = 0;
    ASSERT_TRUE(a->Data().GetRowRect(0, 0, 0, a->m_width, &r));
    EXPECT_EQ(r.right - r.left, 50) << "the hidden neighbour counts 0";
    // The arguments are the first column and the number of columns: 50 + 0 + 20 = 70 with the
    // middle one hidden. A hidden or missing first column makes the whole sum 0, and a count
    // running past the last column is cut off there.
    EXPECT_EQ(grid.SumColumnWidths(0, 3), 70);
    EXPECT_EQ(grid.SumColumnWidths(1, 2), 0) << "a hidden start gives 0";
    EXPECT_EQ(grid.SumColumnWidths(5, 1), 0);
    EXPECT_EQ(grid.SumColumnWidths(2, 9), 20);
    // The subrow lists the cell objects reach by column id.
    CellImageList* images = nullptr;
    DynamicFormatList* formats = nullptr;
    EXPECT_TRUE(grid.GetSubrowImageList(0, b->m_id, &images));
    EXPECT_EQ(images, b->Data().GetImageList(0));
    EXPECT_TRUE(grid.GetSubrowDynamicFormats(0, c->m_id, &formats));
    EXPECT_EQ(formats, c->Data().GetDynamicFormats(0));
    EXPECT_FALSE(grid.GetSubrowImageList(1, b->m_id, &images));
    // The pointer still holds the list found above, so this also shows that a failed search sets
    // the output to null.
    EXPECT_FALSE(grid.GetSubrowDynamicFormats(0, 99, &formats));
    EXPECT_EQ(formats, nullptr);
}

TEST(GridColumnRows, CellRectanglesAndHitTests)
{
    CGridCtrl grid;
    grid.SetHeaderHeight(30);
    grid.SetRowHeight(40);
    grid.SetDisplayedRowCount(3);
    GridColumn* column = grid.AddColumn(nullptr);
    column->m_width = 60;
    ASSERT_TRUE(column->SetRowCount(2));
    column->m_x = 5;
    RECT r{};
    // The header of 30 and one row of 40 lie above, and each of the two subrows is 20 high, so the
    // lower one runs from 90 to 110.
    ASSERT_TRUE(column->GetCellRect(1, 1, &r));
    EXPECT_EQ(r.top, 30 + 40 + 20);
    EXPECT_EQ(r.bottom, 30 + 80);
    EXPECT_EQ(r.left, 5);
    // Row numbers are limited to 0 through the displayed count, here 3, so the rectangle for row 9
    // starts at 150, just below the last row. GetCellRect succeeding therefore does not prove that
    // the row is displayed.
    ASSERT_TRUE(column->GetCellRect(9, 0, &r));
    EXPECT_EQ(r.top, 30 + 3 * 40) << "a row past the count uses the count";
    ASSERT_TRUE(column->GetCellRect(-4, 0, &r));
    EXPECT_EQ(r.top, 30);
    bool header = false;
    int32_t row = 0, subrow = 0;
    // The lower edge of the header, 30, still belongs to the header.
    ASSERT_TRUE(column->HitTest(30, &header, &row, &subrow));
    EXPECT_TRUE(header);
    // 96 is 66 below the header. 66 / 40 gives row 1 with 26 left over, which is more than the 20
    // of the first subrow and so falls into subrow 1.
    ASSERT_TRUE(column->HitTest(31 + 40 + 25, &header, &row, &subrow));
    EXPECT_FALSE(header);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(subrow, 1);
    // One pixel below the last row nothing is hit, and the row is set to -1.
    EXPECT_FALSE(column->HitTest(30 + 3 * 40 + 1, &header, &row, &subrow));
    EXPECT_EQ(row, -1);
    column->SetRowHeight(0);
    // With rows one pixel high, the offset 35 - 30 = 5 is row 5, so more rows than the earlier 3
    // must be displayed for the point to be inside.
    column->SetDisplayedRowCount(100);
    EXPECT_TRUE(column->HitTest(35, &header, &row, &subrow)) << "a row height of 0 counts as 1";
    EXPECT_EQ(row, 5);
}

}  // namespace
