// The pending source description's readings and the column layout.
#include <gtest/gtest.h>

#include "forms/controls/listfill.h"
#include "forms/controls/listsource.h"
#include "ui/controls/listbox/listbox.h"

// Exercises what a list keeps about its source before and after filling: the defaults that differ
// between combo box and list box, the shared keys written into the pending record, and the texts
// turned into a context type or column widths. The last two tests act on a real list box. None of
// them supplies an evaluator or a data source, so they also show what remains when neither can be
// asked.
TEST(ListSource, DefaultsOfTheTwoLists)
{
    const ListSourceRecord combo = ListSourceRecord::ForComboBox();
    EXPECT_EQ(combo.first, 0);
    EXPECT_EQ(combo.second, -1);
    EXPECT_STREQ(combo.codeField.GetText(), "code");
    EXPECT_STREQ(combo.nameField.GetText(), "name");
    EXPECT_EQ(combo.contextType, -1);
    const ListSourceRecord list = ListSourceRecord::ForListBox();
    EXPECT_EQ(list.first, -1);
    EXPECT_EQ(list.second, 1);
}

TEST(ListSource, ContextTypeLooksAtTheFirstCharacterAsTyped)
{
    // "Да" starts with the same letter as "Документ" would, so it gives 0 and is not taken as a
    // logical yes; "Yes" gives 1. Texts without a known first letter go through integer reading,
    // hence -3 for "-3" and 0 for "x".
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"SPR", 0}, {"Справочник", 0}, {"DOC", 0},        {"Да", 0},  {"Yes", 1},
        {"2", 2},   {"spr", 0},        {"справочник", 0}, {"-3", -3}, {"x", 0},
    };
    // "spr" in lower case reads as its integer (0); "справочник" likewise.
    for (const Case& c : cases)
        EXPECT_EQ(SourceContextTypeFromText(c.text), c.expected) << c.text;
}

TEST(ListSource, ColumnWidthsByDigitRuns)
{
    using W = std::vector<int32_t>;
    // The answer has exactly as many entries as there are columns: missing widths become 0 and
    // surplus ones are dropped. Whatever is not a digit separates, so " px, " counts as one gap.
    EXPECT_EQ(ParseColumnWidths("40;60;", 3), (W{40, 60, 0}));
    EXPECT_EQ(ParseColumnWidths("40 px, 60", 2), (W{40, 60}));
    EXPECT_EQ(ParseColumnWidths("10,20,30,40", 2), (W{10, 20}));
    EXPECT_EQ(ParseColumnWidths("", 2), (W{0, 0}));
    // A null text reads like an empty one.
    EXPECT_EQ(ParseColumnWidths(nullptr, 1), (W{0}));
    EXPECT_EQ(ParseColumnWidths("5", 0), W{});
}

TEST(ListSource, SharedKeysFillThePendingDescription)
{
    ListSourceRecord r = ListSourceRecord::ForComboBox();
    // Key names are compared without regard to case.
    EXPECT_TRUE(ApplyListSourceKey(&r, "sourcecodefield", "id", nullptr));
    EXPECT_TRUE(ApplyListSourceKey(&r, "SourceNameField", "title", nullptr));
    EXPECT_TRUE(ApplyListSourceKey(&r, "SourceContextType", "Д", nullptr));
    EXPECT_TRUE(ApplyListSourceKey(&r, "Value", "A1", nullptr));
    EXPECT_TRUE(ApplyListSourceKey(&r, "ColumnWidths", "10;20", nullptr));
    // False tells the caller that the key is not a shared one and is still to be handled.
    EXPECT_FALSE(ApplyListSourceKey(&r, "ColumnCount", "2", nullptr));
    EXPECT_STREQ(r.codeField.GetText(), "id");
    EXPECT_STREQ(r.nameField.GetText(), "title");
    EXPECT_EQ(r.contextType, 0);
    EXPECT_STREQ(r.value.GetText(), "A1");
    EXPECT_STREQ(r.columnWidths.GetText(), "10;20");
    // "=" asks the evaluator; without one the value is empty.
    EXPECT_TRUE(ApplyListSourceKey(&r, "Value", "=1+1", nullptr));
    EXPECT_STREQ(r.value.GetText(), "");
}

TEST(ListFill, WithoutDataSourceTheListStaysAndTheAnswerIsFalse)
{
    CCListBox list;
    list.AddItem("kept");
    EXPECT_FALSE(FillListFromQuery(&list, "", "select 1", "", "", "", "", nullptr));
    EXPECT_FALSE(FillListFromSpr(&list, "", "goods", "", 0, "", "", "", "", "", nullptr));
    EXPECT_FALSE(FillSourceList(&list, "", 2, "x", "", nullptr));
    // The old row is still there, so a failed fill gives up before it clears the list.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.GetItemText(0, 0).GetText(), "kept");
}

TEST(ListFill, ColumnLayoutSetsCountAndWidths)
{
    CCListBox list;
    ApplyColumnLayout(&list, 3, "40;60;");
    EXPECT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.GetColumnWidth(0), 40);
    EXPECT_EQ(list.GetColumnWidth(1), 60);
    EXPECT_EQ(list.GetColumnWidth(2), 0);
}
