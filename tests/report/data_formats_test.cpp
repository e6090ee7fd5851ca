// The output format dialogs without a display: a line's summary and the
// colour names, the format list's groups, slots, deletions and defaults,
// the editor's group, type and label rules, and the computed report's
// format command through the built-in dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formats/dataformat.h"
#include "dialog_answers.h"
#include "report/data_format_editor.h"
#include "report/data_format_list.h"
#include "report/default_formats.h"
#include "report/format_lines.h"
#include "report/reportview_dialogs.h"
#include "report/template_model.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"

namespace {

// Each case fills a fresh line and compares its whole summary. The expected texts fix the order of
// the pieces: text colour, background colour, condition, mark for the text before, the body, mark
// for the text after.
TEST(FormatLines, Summaries)
{
    struct Case {
        const char* name;
        void (*fill)(DataFormatItem&);
        const char* summary;
    };
    const Case cases[] = {
        {"grouping, two decimals, blank separator",
         [](DataFormatItem& l) {
             // Grouping turns the body "0" into "0 000", precision 2 adds two zeros, and a null
             // separator is shown as a comma: "0 000,00".
             l.kind = kFormatNumber2;
             l.grouping = 1;
             l.precision = 2;
             l.SetDecimalSeparator(nullptr);
         },
         "0 000,00"},
        {"blanks only count as a blank separator",
         [](DataFormatItem& l) {
             // A separator made of blanks gives the same comma as a null one, so precision 1
             // yields "0,0" and not a gap.
             l.kind = kFormatNumber2;
             l.precision = 1;
             l.SetDecimalSeparator("  ");
         },
         "0,0"},
        {"no minus",
         [](DataFormatItem& l) {
             l.kind = kFormatNumber2;
             l.grouping = 1;
             l.precision = 2;
             // noSign puts a minus and one backslash (doubled in the C++ literal) in front of the
             // unchanged body "0 000,00".
             l.noSign = 1;
             l.SetDecimalSeparator(nullptr);
         },
         "-\\0 000,00"},
        {"own separator, no decimals",
         [](DataFormatItem& l) {
             l.kind = kFormatNumber;
             // Precision keeps its initial value here, and the expected "0" shows that a separator
             // is left out when no decimals follow it.
             l.SetDecimalSeparator(".");
         },
         "0"},
        {"special template wins",
         [](DataFormatItem& l) {
             l.kind = kFormatNumber2;
             l.grouping = 1;
             // The template replaces the computed body: grouping is set as well, yet no "0 000"
             // appears.
             l.SetSpecial("### ##0.0");
         },
         "### ##0.0"},
        {"condition",
         [](DataFormatItem& l) {
             l.kind = kFormatNumber2;
             l.condition = kCondGreaterEqual;
             // The operand is printed with two decimals straight after the condition's words, so 0
             // becomes "0.00" with a point, whatever separator the body uses.
             l.operandNumber = 0;
         },
         "[больше или =0.00]0"},
        {"colours and texts",
         [](DataFormatItem& l) {
             l.kind = kFormatNumber2;
             l.foreColor = 0;
             // Red sits in the low byte and green in the next, so 255 | 255 << 8 is full red plus
             // full green, which has the name "Желтый". Colour 0 is black and gets a mark too; it
             // does not mean "no colour".
             l.backColor = 255 | 255 << 8;
             l.condition = kCondLess;
             l.operandNumber = -1.5;
             // The summary holds the marks [ТД] and [ТП] in place of the texts themselves, so
             // "Итого " and " руб." must not appear in it.
             l.SetTextBefore("Итого ");
             l.SetTextAfter(" руб.");
         },
         "[Т:Черный][Ф:Желтый][меньше чем-1.50][ТД]0[ТП]"},
        {"date, no fourth part",
         [](DataFormatItem& l) {
             l.kind = kFormatDate;
             // The values choose the parts: 2 is the day, 6 the month in digits, 11 the four-digit
             // year and 0 no part. The separator before an absent part is still printed, hence
             // ".[нет]".
             const int32_t parts[4] = {2, 6, 11, 0};
             std::copy(parts, parts + 4, l.dateParts);
             l.dateSeparators[0] = l.dateSeparators[1] = l.dateSeparators[2] = '.';
         },
         "[ДД].[ММ].[ГГГГ].[нет]"},
        {"date, third separator empty",
         [](DataFormatItem& l) {
             l.kind = kFormatDate;
             const int32_t parts[4] = {2, 6, 11, 0};
             std::copy(parts, parts + 4, l.dateParts);
             // The third separator keeps its initial value, which prints nothing, so [ГГГГ] and
             // [нет] touch.
             l.dateSeparators[0] = l.dateSeparators[1] = '.';
         },
         "[ДД].[ММ].[ГГГГ][нет]"},
        {"text with template",
         [](DataFormatItem& l) {
             l.kind = kFormatText;
             // For a text line the template is the body, and the mark for the text after follows
             // it.
             l.SetSpecial("KKK");
             l.SetTextAfter("!");
         },
         "KKK[ТП]"},
        {"logical",
         [](DataFormatItem& l) {
             l.kind = kFormatLogical;
             // A logical line has no body, just the two marks. The editor labels these same two
             // fields as the display of true and of false.
             l.SetTextBefore("Да");
             l.SetTextAfter("Нет");
         },
         "[ТД][ТП]"},
        {"unknown colour",
         [](DataFormatItem& l) {
             l.kind = kFormatText;
             // Pure red is not among the named colours, since "Красный" is 255, 128, 128, so the
             // summary falls back to the numbers.
             l.foreColor = 255;
         },
         "[Т:RGB(255,0,0)]"},
    };
    for (const Case& c : cases) {
        // A new item per case keeps one case's settings out of the next, and fields a case leaves
        // alone are tested at their initial values.
        DataFormatItem line;
        c.fill(line);
        EXPECT_EQ(std::string(DescribeFormatLine(line).GetText()), c.summary) << c.name;
    }
}

TEST(FormatLines, ColourNamesAndKinds)
{
    // -1 stands for no colour of its own, which is why it must be told apart from 0, black.
    EXPECT_EQ(FormatColourName(-1), "авто");
    EXPECT_EQ(FormatColourName(255 | 128 << 8 | 128 << 16), "Красный");
    EXPECT_EQ(FormatColourName(128 | 128 << 8 | 255 << 16), "Синий");
    // Red, green, blue in that order.
    EXPECT_EQ(FormatColourName(255), "RGB(255,0,0)");
    // Three different channel values reveal a swapped byte order: 1 + 2 * 256 + 3 * 65536 must
    // come apart again as 1, 2, 3.
    EXPECT_EQ(FormatColourName(1 | 2 << 8 | 3 << 16), "RGB(1,2,3)");
    // Several kinds share data type 0, and the unknown kind 99 lands there as well instead of
    // failing.
    const int32_t kinds[] = {0, 1, 2, 3, 5, 6, 99};
    const int types[] = {0, 0, 1, 0, 3, 2, 0};
    for (size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(FormatDataTypeOfKind(kinds[i]), types[i]) << kinds[i];
    // The round trip is tested from type to kind and back. The other direction cannot hold,
    // because kinds 0, 1, 3 and 99 all give type 0.
    for (int type = 0; type < 4; ++type)
        EXPECT_EQ(FormatDataTypeOfKind(FormatKindOfDataType(type)), type);
}

TEST(FormatLines, CopiesAreDeep)
{
    std::vector<std::unique_ptr<ReportDataFormat>> defaults;
    ASSERT_EQ(AddDefaultDataFormats(&defaults), 6);
    // The fourth default is used because it has two lines and a decimal separator, so both the
    // list and a string inside an item are put to the test.
    std::unique_ptr<ReportDataFormat> copy = CopyDataFormat(*defaults[3]);
    ASSERT_EQ(copy->lines.GetCount(), 2);
    EXPECT_EQ(copy->name, defaults[3]->name);
    // Different addresses for the item and for its separator text mean that editing the copy
    // cannot change the original, which the editor's Cancel depends on.
    EXPECT_NE(copy->lines.GetAt(0), defaults[3]->lines.GetAt(0));
    EXPECT_NE(copy->lines.GetAt(0)->decimalSeparator, defaults[3]->lines.GetAt(0)->decimalSeparator);
    EXPECT_EQ(DescribeFormatLine(*copy->lines.GetAt(0)), DescribeFormatLine(*defaults[3]->lines.GetAt(0)));
    EXPECT_EQ(DescribeFormatLine(*copy->lines.GetAt(1)), DescribeFormatLine(*defaults[3]->lines.GetAt(1)));
}

using FormatDialogs = DesignerDialogTest;

// Builds a format with a single number line. The group is the row of the list dialog's group list,
// such as 1 for "Числовой" and 3 for "Дата". The line is handed to the list and not deleted here.
std::unique_ptr<ReportDataFormat> SampleFormat(const char* name, int32_t group)
{
    auto f = std::make_unique<ReportDataFormat>();
    f->name = name;
    f->groupType = group;
    auto* line = new DataFormatItem;
    line->kind = kFormatNumber2;
    f->lines.Add(line);
    return f;
}

// The format list with the editor answered by `edit` (false cancels).
struct PlayedFormats : Played<PlayedFormats, CR_DataFormat> {
    using Played::Played;
    // A step sets this before it sends a command that opens the editor. While it is empty the
    // editor counts as cancelled, and the check in RunEditor keeps an empty function from being
    // called.
    std::function<bool(CR_EditDataFormat&)> edit;
    INT_PTR RunEditor(CR_EditDataFormat& editor) override { return edit && edit(editor) ? IDOK : IDCANCEL; }
};

TEST_F(FormatDialogs, ListGroupsSlotsDeletionsAndDefaults)
{
    std::vector<std::unique_ptr<ReportDataFormat>> formats;
    formats.push_back(SampleFormat("Первый", 1));
    formats.push_back(SampleFormat("Дата", 3));
    formats.push_back(nullptr);  // not copied
    formats.push_back(SampleFormat("Третий", 1));
    PlayedFormats d(&owner);
    d.CopyFormatsFrom(formats);
    // The null entry takes no slot, so "Третий" gets slot 2 although it stood at index 3 in the
    // vector.
    ASSERT_EQ(d.Slots().size(), 3u);
    d.step = [](PlayedFormats& p) {
        EXPECT_EQ(Rows(*p.Groups()), (std::vector<std::string>{"Общий", "Числовой", "Денежный", "Дата", "Время",
                                                               "Процентный", "Текстовый", "Дополнительные"}));
        EXPECT_EQ(p.Groups()->GetCurSel(), 0);
        EXPECT_EQ(p.Formats()->GetCount(), 0);
        // The second argument lets the dialog learn of the new selection, so the format list is
        // filled for the group before the next check.
        p.Groups()->SetCurSel(1, true);
        EXPECT_EQ(Rows(*p.Formats()), (std::vector<std::string>{"Первый", "Третий"}));
        // Column 1 holds the slot of each row. Row 1 belongs to slot 2 here, so a row number must
        // not be used as a slot index.
        EXPECT_EQ(Rows(*p.Formats(), 1), (std::vector<std::string>{"0", "2"}));
        // Change: the editor gets a copy; Cancel keeps the format.
        p.edit = [](CR_EditDataFormat& e) {
            EXPECT_EQ(e.m_name, "Первый");
            EXPECT_EQ(e.m_group, 1);
            e.m_name = "Не записано";
            return false;
        };
        // No format was picked by hand: the editor receives "Первый", so showing the group has
        // already selected its first row.
        Command(p.m_hWnd, CR_DataFormat::kChangeId);
        EXPECT_EQ(p.Slots()[0]->name, "Первый");
        p.edit = [](CR_EditDataFormat& e) {
            e.m_name = "Первый 2";
            e.m_lines->Add(new DataFormatItem);
            return true;
        };
        // A double click takes the same path as the Change button. After OK the name and the added
        // line both reach the slot, making two lines with the one from SampleFormat.
        Command(p.m_hWnd, CR_DataFormat::kFormatsId, LBN_DBLCLK);
        EXPECT_EQ(p.Slots()[0]->name, "Первый 2");
        EXPECT_EQ(p.Slots()[0]->lines.GetCount(), 2);
        EXPECT_EQ(p.Formats()->GetItemText(0, 0), "Первый 2");
        // Delete the first of three: slot 0 empties, number 1 recorded.
        Command(p.m_hWnd, CR_DataFormat::kDeleteId);
        // The recorded number is the slot index plus one. The slot stays in place as null, so the
        // slots behind it keep their numbers.
        EXPECT_EQ(p.GetDeletedNumbers(), std::vector<int32_t>{1});
        EXPECT_EQ(p.Slots()[0], nullptr);
        EXPECT_EQ(Rows(*p.Formats()), std::vector<std::string>{"Третий"});
        // Add in the group shown, then moved by the editor to "Дата".
        p.edit = [](CR_EditDataFormat& e) {
            EXPECT_EQ(e.m_group, 1);
            e.m_name = "Новый";
            e.m_group = 3;
            return true;
        };
        Command(p.m_hWnd, CR_DataFormat::kAddId);
        EXPECT_EQ(p.Groups()->GetCurSel(), 3);
        // "Новый" comes after "Дата" because it was appended as slot 3; had it reused the emptied
        // slot 0, it would stand first.
        EXPECT_EQ(Rows(*p.Formats()), (std::vector<std::string>{"Дата", "Новый"}));
        Command(p.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    // Copy-back closes the gap in slot order.
    ASSERT_EQ(d.CopyFormatsTo(formats), 3);
    EXPECT_EQ(formats[0]->name, "Дата");
    EXPECT_EQ(formats[1]->name, "Третий");
    EXPECT_EQ(formats[2]->name, "Новый");
}

TEST_F(FormatDialogs, LoadingTheDefaultsDisablesItselfAndCancelDropsIt)
{
    std::vector<std::unique_ptr<ReportDataFormat>> formats;
    formats.push_back(SampleFormat("Свой", 1));
    PlayedFormats d(&owner);
    d.CopyFormatsFrom(formats);
    d.step = [](PlayedFormats& p) {
        HWND h = p.m_hWnd;
        EXPECT_TRUE(Enabled(h, CR_DataFormat::kLoadId));
        Command(h, CR_DataFormat::kLoadId);
        EXPECT_FALSE(Enabled(h, CR_DataFormat::kLoadId));
        EXPECT_EQ(p.m_defaultsLoaded, 6);
        // Loading replaces the formats instead of appending: 1 + 6 would give seven slots. The
        // dropped "Свой" is not recorded as deleted either.
        EXPECT_EQ(p.Slots().size(), 6u);
        EXPECT_TRUE(p.GetDeletedNumbers().empty());
        // Loading returns to group 0, which has no formats, so the two commands below find no row
        // to work on.
        EXPECT_EQ(p.Groups()->GetCurSel(), 0);
        // Change and delete without a format row do nothing.
        Command(h, CR_DataFormat::kDeleteId);
        Command(h, CR_DataFormat::kChangeId);
        EXPECT_EQ(p.Slots().size(), 6u);
        Command(h, IDCANCEL);
    };
    ASSERT_EQ(d.DoModal(), IDCANCEL);
    // The dialog worked on its own copies, and without CopyFormatsTo the caller's vector keeps its
    // one format.
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0]->name, "Свой");

    // Opened again after an OK with the defaults: the button is on again.
    PlayedFormats again(&owner);
    again.CopyFormatsFrom(formats);
    again.step = [](PlayedFormats& p) {
        Command(p.m_hWnd, CR_DataFormat::kLoadId);
        Command(p.m_hWnd, IDOK);
    };
    ASSERT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(again.CopyFormatsTo(formats), 6);
    // A new dialog object starts with the button enabled, even though the previous one loaded the
    // defaults and was confirmed.
    PlayedFormats third(&owner);
    third.step = [](PlayedFormats& p) {
        EXPECT_TRUE(Enabled(p.m_hWnd, CR_DataFormat::kLoadId));
        Command(p.m_hWnd, IDCANCEL);
    };
    third.DoModal();
}

using ScriptedEditor = ScriptedDialog<CR_EditDataFormat>;

// Plays a user's choice in two steps: SetCurSel moves the row, then the command tells the dialog
// about it. Without the second step the enabling and label rules checked below would not run.
void ChooseInEditor(CR_EditDataFormat& e, int id, int row)
{
    e.Combo(id)->SetCurSel(row);
    Command(e.m_hWnd, id, CBN_SELENDOK);
}

TEST_F(FormatDialogs, EditorGroupTypeAndLabelRules)
{
    DataFormatList lines;
    ScriptedEditor d(&owner);
    // The editor works on the caller's list through this pointer, so it is set before DoModal and
    // the list is declared ahead of the dialog to outlive it.
    d.m_lines = &lines;
    d.m_group = 3;
    d.step = [](ScriptedEditor& e) {
        HWND h = e.m_hWnd;
        // The controls are reset before the caller's group is shown, so a
        // new line starts as a number whatever the group.
        EXPECT_EQ(Text(h, CR_EditDataFormat::kGroupId), "Дата");
        EXPECT_EQ(Text(h, CR_EditDataFormat::kDataTypeId), "Числовой");
        ChooseInEditor(e, CR_EditDataFormat::kGroupId, 0);
        // Row 0 ends up as "Дополнительные", which the list dialog shows at index 7, so rows of
        // this combo box are not group numbers.
        EXPECT_EQ(Text(h, CR_EditDataFormat::kGroupId), "Дополнительные");

        ChooseInEditor(e, CR_EditDataFormat::kDataTypeId, 0);
        EXPECT_TRUE(Enabled(h, CR_EditDataFormat::kConditionId));
        // The operand is of no use without a condition, so the field and its label stay disabled
        // until a condition is chosen.
        EXPECT_FALSE(Enabled(h, CR_EditDataFormat::kNumberId));
        EXPECT_FALSE(e.LabelEnabled(CR_EditDataFormat::kNumberId));
        EXPECT_FALSE(Enabled(h, CR_EditDataFormat::kDatePartIds));
        ChooseInEditor(e, CR_EditDataFormat::kConditionId, 5);
        EXPECT_TRUE(Enabled(h, CR_EditDataFormat::kNumberId));
        EXPECT_TRUE(e.LabelEnabled(CR_EditDataFormat::kNumberId));

        ChooseInEditor(e, CR_EditDataFormat::kDataTypeId, 3);
        EXPECT_EQ(e.TextBeforeLabel(), "Отображение ИСТИНЫ");
        EXPECT_EQ(e.TextAfterLabel(), "Отображение ЛЖИ");
        EXPECT_FALSE(Enabled(h, CR_EditDataFormat::kSpecialId));
        EXPECT_FALSE(Enabled(h, CR_EditDataFormat::kConditionId));
        EXPECT_FALSE(e.GroupingBox()->IsEnabledState());
        ChooseInEditor(e, CR_EditDataFormat::kDataTypeId, 2);
        EXPECT_EQ(e.TextBeforeLabel(), "Текст перед содержимым:");
        EXPECT_EQ(e.TextAfterLabel(), "Текст после содержимого:");
        // The ids of the parts and separators run on from their first one: + 3 is the fourth date
        // part, and + 2 below is the third separator.
        EXPECT_TRUE(Enabled(h, CR_EditDataFormat::kDatePartIds + 3));
        EXPECT_TRUE(Enabled(h, CR_EditDataFormat::kDateSeparatorIds));
        EXPECT_TRUE(Enabled(h, CR_EditDataFormat::kSpecialId));
        EXPECT_FALSE(Enabled(h, CR_EditDataFormat::kDecimalsId));
        // The date separators start as the locale's.
        EXPECT_EQ(Text(h, CR_EditDataFormat::kDateSeparatorIds + 2), ".");
        Command(h, IDCANCEL);
    };
    ASSERT_EQ(d.DoModal(), IDCANCEL);
}

TEST_F(FormatDialogs, EditorOkWithABlankNameNamesTheFormatFromItsLines)
{
    DataFormatList lines;
    ScriptedEditor d(&owner);
    d.m_lines = &lines;
    d.m_group = 1;
    d.step = [](ScriptedEditor& e) {
        HWND h = e.m_hWnd;
        e.GroupingBox()->SetChecked(1);
        SetDlgItemTextA(h, CR_EditDataFormat::kDecimalsId, "2");
        // Stores the controls as a line; the row's text is the line's summary, built from the
        // checked grouping box and two decimals.
        e.AddLine();
        EXPECT_EQ(Rows(*e.Lines()), std::vector<std::string>{"0 000,00"});
        // A second line: red text on a stored colour outside the list.
        e.Lines()->ClearCurSel();
        ChooseInEditor(e, CR_EditDataFormat::kDataTypeId, 2);
        ChooseInEditor(e, CR_EditDataFormat::kDatePartIds, 2);
        ChooseInEditor(e, CR_EditDataFormat::kDatePartIds + 1, 6);
        ChooseInEditor(e, CR_EditDataFormat::kDatePartIds + 2, 11);
        // The third separator starts as "."; left so, the summary would end in "[ГГГГ].[нет]".
        SetDlgItemTextA(h, CR_EditDataFormat::kDateSeparatorIds + 2, "");
        // AddLine was not called for the date line, so OK itself has to store it; the count of two
        // below depends on that.
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    ASSERT_EQ(lines.GetCount(), 2);
    // The blank name is built from the summaries in line order, each followed by a semicolon, the
    // last one included.
    EXPECT_EQ(d.m_name, "0 000,00;[ДД].[ММ].[ГГГГ][нет];");
    EXPECT_EQ(lines.GetAt(1)->kind, kFormatDate);
    EXPECT_EQ(lines.GetAt(0)->precision, 2);

    // Opened on a line with a colour outside the list: the list gets an
    // entry named by the colour; deleting the line shows the next.
    lines.GetAt(0)->foreColor = 255;
    ScriptedEditor again(&owner);
    again.m_lines = &lines;
    again.step = [](ScriptedEditor& e) {
        HWND h = e.m_hWnd;
        EXPECT_EQ(Text(h, CR_EditDataFormat::kTextColourId), "RGB(255,0,0)");
        // The count includes the entry added for the line's own colour.
        EXPECT_EQ(e.Combo(CR_EditDataFormat::kTextColourId)->GetCount(), 11);
        EXPECT_EQ(Rows(*e.Lines())[0], "[Т:RGB(255,0,0)]0 000,00");
        // Nothing was selected by hand, so this removes the first line, the one the editor opened
        // on.
        e.DeleteLine();
        EXPECT_EQ(e.Lines()->GetCount(), 1);
        EXPECT_EQ(Text(h, CR_EditDataFormat::kDataTypeId), "Дата/Время");
        Command(h, IDOK);
    };
    ASSERT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(lines.GetCount(), 1);
    // This editor was given no name, so OK builds one from the line that is left.
    EXPECT_EQ(again.m_name, "[ДД].[ММ].[ГГГГ][нет];");
}

TEST_F(FormatDialogs, TheComputedReportsFormatListReplacesItsFormatsOnOkOnly)
{
    std::vector<std::unique_ptr<ReportDataFormat>> formats;
    AddDefaultDataFormats(&formats);
    // The user deletes the first format of "Числовой" and cancels, then
    // does it again and confirms.
    for (const int answer : {IDCANCEL, IDOK}) {
        PlayedFormats d(&owner);
        d.step = [answer](PlayedFormats& p) {
            p.Groups()->SetCurSel(1, true);
            p.OnDelete();
            Command(p.m_hWnd, answer);
        };
        EXPECT_EQ(RunDataFormatList(d, formats), answer);
        ASSERT_EQ(formats.size(), answer == IDOK ? 5u : 6u);
        // Deleting "1234,00" moves the second default to the front; after Cancel the first one is
        // still there.
        EXPECT_EQ(formats[0]->name, answer == IDOK ? "1 234,00" : "1234,00");
    }
}

}  // namespace
