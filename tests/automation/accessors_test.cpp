// The readers of the select box, tree node, image selection and cell
// records.
#include "automation/accessors.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "ui/controls/textbox/textbox.h"

namespace {

TEST(Accessors, SelectBoxDefaultsAndSelectType)
{
    CCTextBox text;
    SelectBoxSettings box;
    box.textBox = &text;
    // A leftover value shows that InitSelectBoxDefaults clears the list, while the textBox pointer
    // set above has to survive the same call.
    box.codesList = "'left over'";
    InitSelectBoxDefaults(&box);
    EXPECT_EQ(box.textBox, &text);
    EXPECT_EQ(GetSourceCodeField(&box), CString("code"));
    EXPECT_EQ(GetSourceNameField(&box), CString("name"));
    EXPECT_TRUE(GetCodesList(&box).IsEmpty());
    EXPECT_EQ(box.folderField, CString("folder"));
    EXPECT_EQ(box.foldericField, CString("identity_column"));
    EXPECT_EQ(box.fileFlags, 0x8000Eu);
    EXPECT_EQ(box.setValueMessage, RegisterWindowMessageA("IGRIDCTRL_MESSAGESETVALUE"));
    EXPECT_NE(box.setValueMessage, 0u);
    EXPECT_EQ(box.buttonColor, GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(box.deleteButton && box.selectButton && box.fileOpen);
    EXPECT_EQ(box.imageWidth, -1);
    EXPECT_EQ(box.imageHeight, -1);

    // FOLDER changes only the type; DATE and DATETIME the text box's format.
    text.SetFormat(kTextBoxText, -1, -1, -1);
    SetSelectType(&box, kSelectTypeFolder);
    // Comparing with the literal 7 pins the constant's number as well: renumbering the select
    // types fails here, as with the 5 below.
    EXPECT_EQ(box.selectType, 7);
    EXPECT_EQ(text.m_formatType, kTextBoxText);
    SetSelectType(&box, kSelectTypeDate);
    EXPECT_EQ(text.m_formatType, kTextBoxDate);
    SetSelectType(&box, kSelectTypeDateTime);
    EXPECT_EQ(text.m_formatType, kTextBoxDateTime);
    EXPECT_EQ(box.selectType, 5);
    // A null box must be tolerated by the setter, and by the getter with an empty text.
    SetSelectType(nullptr, 4);
    EXPECT_TRUE(GetCodesList(nullptr).IsEmpty());
}

TEST(Accessors, TreeNodeColumnsGrowOnRead)
{
    TreeNodeTexts node;
    node.parameter = "p=1";
    node.columns = {{"first"}, {"second"}};
    EXPECT_EQ(GetColumnText(&node, 1), CString("second"));
    // Reading index 5 of two columns grows the vector to 5 + 1 = 6 entries and answers with an
    // empty one. The negative index below must answer empty without resizing.
    EXPECT_TRUE(GetColumnText(&node, 5).IsEmpty());
    EXPECT_EQ(node.columns.size(), 6u);
    EXPECT_TRUE(GetColumnText(&node, -1).IsEmpty());
    EXPECT_EQ(node.columns.size(), 6u);
    EXPECT_EQ(GetNodeParameter(&node), CString("p=1"));
    EXPECT_EQ(GetColumnItemText(&node.columns[0]), CString("first"));
    EXPECT_TRUE(GetColumnText(nullptr, 0).IsEmpty());
    EXPECT_TRUE(GetColumnItemText(nullptr).IsEmpty());
}

TEST(Accessors, SelectedImageAndFontName)
{
    // With two digits the second one is the result, so "13" gives 3 and "10" gives 0. A single
    // digit or null gives -1, which keeps "no image" distinct from image 0.
    EXPECT_EQ(SelectedImageOfButton("13"), 3);
    EXPECT_EQ(SelectedImageOfButton("10"), 0);
    EXPECT_EQ(SelectedImageOfButton("7"), -1);
    EXPECT_EQ(SelectedImageOfButton(nullptr), -1);
    LOGFONTA font{};
    // The name array holds 32 characters, and all are filled here. FontFaceName has to stop at the
    // array's end, because a search for the zero would run past it.
    std::memset(font.lfFaceName, 'A', sizeof font.lfFaceName);  // no terminating zero
    EXPECT_EQ(FontFaceName(&font).GetLength(), 32);
    // The copy ends with a zero after six letters, and the old 'A' characters behind it must not
    // show up in the result.
    std::strcpy(font.lfFaceName, "Tahoma");
    EXPECT_EQ(FontFaceName(&font), CString("Tahoma"));
    EXPECT_TRUE(FontFaceName(nullptr).IsEmpty());
}

TEST(Accessors, DynamicFormatsAndImageEntries)
{
    CEvaluate ev;
    CellDynamicFormats formats;
    // The slots are 0 false, 1 empty, 2 a fraction and 3 blank; a blank condition counts as one
    // that holds, and a null slot must be skipped.
    formats.push_back(std::make_unique<CellDynamicFormat>(CellDynamicFormat{"Arial", "1 == 2"}));
    formats.push_back(nullptr);  // an empty slot
    formats.push_back(std::make_unique<CellDynamicFormat>(CellDynamicFormat{"Tahoma", "0.5"}));
    formats.push_back(std::make_unique<CellDynamicFormat>(CellDynamicFormat{"Courier", "  "}));
    // 0.5 truncates to 0: the blank condition wins.
    EXPECT_EQ(FindSuitableDynamicFormat(&formats, &ev), 3);
    // 1.5 truncates to 1, so slot 2 now holds and wins over the blank slot 3: the lowest index
    // that holds is returned.
    formats[2]->condition = "1.5";
    EXPECT_EQ(FindSuitableDynamicFormat(&formats, &ev), 2);
    formats[2]->condition = "'text'";
    // The blank condition has to go as well, or slot 3 would still match and hide that a text
    // result does not hold.
    formats[3]->condition = "1 == 2";
    EXPECT_EQ(FindSuitableDynamicFormat(&formats, &ev), -1);
    formats[0]->condition = "nosuchname";  // a failed evaluation does not hold
    EXPECT_EQ(FindSuitableDynamicFormat(&formats, &ev), -1);
    EXPECT_EQ(FindSuitableDynamicFormat(&formats, nullptr), -1);
    EXPECT_EQ(FindSuitableDynamicFormat(nullptr, &ev), -1);

    // This is the condition assigned to slot 3 above, returned as text and not evaluated.
    EXPECT_EQ(GetDynamicFormatCondition(&formats, 3), CString("1 == 2"));
    EXPECT_EQ(GetCellEntryText(&formats, 2), CString("Tahoma"));
    EXPECT_TRUE(GetDynamicFormatCondition(&formats, 4).IsEmpty());  // the count
    EXPECT_TRUE(GetCellEntryText(&formats, 1).IsEmpty());           // an empty slot
    EXPECT_TRUE(GetCellEntryText(&formats, -1).IsEmpty());
    CellImageEntries images;
    // An image entry's single text is its condition, and it comes back as written even though x is
    // defined nowhere here.
    images.push_back(std::make_unique<CellImageEntry>(CellImageEntry{"x > 1"}));
    EXPECT_EQ(GetCellEntryText(&images, 0), CString("x > 1"));
    EXPECT_TRUE(GetCellEntryText(&images, 1).IsEmpty());
}

}  // namespace
