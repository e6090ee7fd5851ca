// The template's list dialogs without a display: grouping expressions,
// output conditions and variables (with the variable card and its size
// rule), the deleted numbers they hand back and the renumbering of the
// cells' references that follows.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "dialog_answers.h"
#include "report/calculations_dialog.h"
#include "report/list_dialogs.h"
#include "report/template_model.h"
#include "report/variable_properties.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/textbox/textbox.h"

namespace {

std::vector<std::string> Strings(const std::vector<CString>& texts)
{
    std::vector<std::string> out;
    for (const CString& t : texts)
        out.push_back(t.GetText());
    return out;
}

TEST(Renumbering, DeletedNumbersInTheirOrder)
{
    // References count from 1, and 0 means none. A reference to a deleted item becomes 0, and one
    // to a later item drops by the number of deleted items before it: with 2 and 1 deleted, 3
    // becomes 3-2=1. Since the numbers are original places, {3, 4} and {4, 3} give the same
    // result, 5 becoming 3.
    const struct {
        std::vector<int32_t> deleted;
        std::vector<int32_t> before, after;
    } cases[] = {
        // Second, then first of three conditions.
        {{2, 1}, {0, 1, 2, 3}, {0, 0, 0, 1}},
        // Second of three groupings.
        {{2}, {1, 2, 3}, {1, 0, 2}},
        // First of three formats.
        {{1}, {1, 2, 3}, {0, 1, 2}},
        // Items 2 and then 1 of five.
        {{2, 1}, {1, 2, 3, 4, 5}, {0, 0, 1, 2, 3}},
        // Third and then fourth of five: both numbers are the items' places
        // when the dialog opened.
        {{3, 4}, {1, 2, 3, 4, 5}, {1, 2, 0, 0, 3}},
        {{4, 3}, {1, 2, 3, 4, 5}, {1, 2, 0, 0, 3}},
        // A number no cell refers to (added and deleted in one run).
        {{4}, {1, 2, 3}, {1, 2, 3}},
        {{}, {0, 7}, {0, 7}},
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < c.before.size(); ++i)
            EXPECT_EQ(RenumberReference(c.deleted, c.before[i]), c.after[i])
                << "reference " << c.before[i] << " after " << c.deleted.size() << " deletions";
}

TEST(VariableSizeRule, EachType)
{
    const struct {
        int type;
        CR_VariableProperties::SizeRule rule;
        int32_t size;
    } cases[] = {
        {0, CR_VariableProperties::SizeRule::kFixed, 4},       {1, CR_VariableProperties::SizeRule::kEditable, -1},
        {2, CR_VariableProperties::SizeRule::kFixed, 8},       {3, CR_VariableProperties::SizeRule::kFixed, 4},
        {4, CR_VariableProperties::SizeRule::kUnchanged, -1},  {5, CR_VariableProperties::SizeRule::kUnchanged, -1},
        {-1, CR_VariableProperties::SizeRule::kUnchanged, -1},
    };
    for (const auto& c : cases) {
        // The -1 shows whether the rule writes the size: kFixed replaces it with 4 or 8, while
        // kEditable and kUnchanged leave it alone.
        int32_t size = -1;
        EXPECT_EQ(CR_VariableProperties::RuleOfType(c.type, &size), c.rule) << c.type;
        EXPECT_EQ(size, c.size) << c.type;
    }
}

using ListDialogs = DesignerDialogTest;

// The expression editor answered from a queue of texts (an empty queue
// cancels).
template <class Base>
struct AnsweredList : Played<AnsweredList<Base>, Base> {
    using Played<AnsweredList<Base>, Base>::Played;
    std::deque<std::string> answers;
    std::vector<std::string> edited;  // the texts the editor was opened with
    bool EditExpression(CString& text) override
    {
        // The text is noted before the queue is looked at, so an opening that ends in a cancel is
        // counted in edited as well. A cancel leaves the caller's text as it was.
        edited.push_back(text.GetText());
        if (answers.empty())
            return false;
        text = answers.front().c_str();
        answers.pop_front();
        return true;
    }
};
using Groupings = AnsweredList<CR_DataGrouping>;
using Conditions = AnsweredList<CR_PrintExpression>;

std::vector<std::unique_ptr<ReportExpression>> Expressions(std::initializer_list<const char*> texts)
{
    std::vector<std::unique_ptr<ReportExpression>> list;
    for (const char* t : texts) {
        list.push_back(std::make_unique<ReportExpression>());
        list.back()->expression = t;
    }
    return list;
}

TEST_F(ListDialogs, GroupingDeletionsRecordCopiedInItemsOnlyAndTheOrderIsTheLists)
{
    auto groupings = Expressions({"Склад", "Товар", "Дата"});
    Groupings d(&owner);
    d.SetExpressionNames(groupings);
    // The answers are used in the order the editor opens: the first add, the second add, then the
    // double click on the first row.
    d.answers = {"Новая", "Вторая новая", "Товар 2"};
    d.step = [this](Groupings& g) {
        HWND h = g.m_hWnd;
        EXPECT_EQ(Rows(*g.List()), (std::vector<std::string>{"Склад", "Товар", "Дата"}));
        // The second column keeps each row's place at opening, counted from 0. It stays with the
        // row when others are deleted, and a row added later has -1, so a deletion can tell which
        // number to record, if any.
        EXPECT_EQ(Rows(*g.List(), 1), (std::vector<std::string>{"0", "1", "2"}));
        // Added and deleted in one run: nothing recorded.
        Command(h, CR_DataGrouping::kAddId);
        // The added row becomes the selected one, so the Delete below acts on it without a
        // selection step.
        EXPECT_EQ(g.List()->GetCurSel(), 3);
        EXPECT_EQ(g.List()->GetItemText(3, 1), "-1");
        boxes.answers = {IDYES};
        Command(h, CR_DataGrouping::kDeleteId);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Вы уверены, что хотите удалить строку?");
        EXPECT_EQ(boxes.shown[0].caption, "Удаление группировки");
        EXPECT_EQ(boxes.shown[0].owner, nullptr);
        EXPECT_EQ(boxes.shown[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
        EXPECT_TRUE(g.GetDeletedNumbers().empty());
        // No at the question keeps the row.
        g.List()->SetCurSel(1, false);
        boxes.answers = {IDNO};
        Command(h, CR_DataGrouping::kDeleteId);
        EXPECT_EQ(g.List()->GetCount(), 3);
        // The second of the three copied in: 2.
        boxes.answers = {IDYES};
        Command(h, CR_DataGrouping::kDeleteId);
        // The key 1 of Товар is recorded as 2, because the cells' references count from 1.
        EXPECT_EQ(g.GetDeletedNumbers(), std::vector<int32_t>{2});
        Command(h, CR_DataGrouping::kAddId);
        // A double click changes the selected row; its key stays.
        g.List()->SetCurSel(0, false);
        Command(h, CR_DataGrouping::kListId, LBN_DBLCLK);
        EXPECT_EQ(g.edited.back(), "Склад");
        // With a key of -1 instead, the row would count as a new one, and a later deletion of it
        // would go unrecorded.
        EXPECT_EQ(g.List()->GetItemText(0, 1), "0");
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    // Three groupings were copied in, two were added and two deleted, which leaves three.
    EXPECT_EQ(d.CopyExpressionsTo(groupings), 3);
    std::vector<std::string> texts;
    for (const auto& g : groupings)
        texts.push_back(g->expression.GetText());
    EXPECT_EQ(texts, (std::vector<std::string>{"Товар 2", "Дата", "Вторая новая"}));
    // A cell on the third grouping now refers to the second.
    EXPECT_EQ(RenumberReference(d.GetDeletedNumbers(), 3), 2);
}

// Enter on the list presses "Записать": the rows are taken back.
TEST_F(ListDialogs, EnterOnTheGroupingListWritesTheRows)
{
    auto groupings = Expressions({"Склад"});
    Groupings d(&owner);
    d.SetExpressionNames(groupings);
    d.answers = {"Товар"};
    d.step = [](Groupings& g) {
        Command(g.m_hWnd, CR_DataGrouping::kAddId);
        SetFocus(g.List()->m_hWnd);
        PressKey(g, g.List()->m_hWnd, VK_RETURN);
        // Should the key leave the dialog open, Esc ends it.
        PostMessageA(g.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    };
    // The posted cancel takes effect only if Enter left the dialog open, so IDOK here proves that
    // the key closed it.
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.CopyExpressionsTo(groupings), 2);
    EXPECT_EQ(d.edited.size(), 1u);  // the key opened no editor after the add
}

TEST_F(ListDialogs, ChangeAndDeleteWithoutARowDoNothingAndCancelDropsEverything)
{
    auto groupings = Expressions({});
    Groupings d(&owner);
    d.SetExpressionNames(groupings);
    d.answers = {"x"};
    d.step = [this](Groupings& g) {
        // With no rows there is no selection, and both commands stop before the editor or the
        // question opens. The queued answer is therefore still there for the add that follows.
        Command(g.m_hWnd, CR_DataGrouping::kChangeId);
        Command(g.m_hWnd, CR_DataGrouping::kDeleteId);
        EXPECT_TRUE(g.edited.empty());
        EXPECT_TRUE(boxes.shown.empty());
        Command(g.m_hWnd, CR_DataGrouping::kAddId);
        EXPECT_EQ(g.List()->GetCount(), 1);
        Command(g.m_hWnd, IDCANCEL);
    };
    ASSERT_EQ(d.DoModal(), IDCANCEL);
    // The added row lived in the dialog's list; rows reach the caller's vector through
    // CopyExpressionsTo, which is not called after a cancel.
    EXPECT_TRUE(groupings.empty());
}

TEST_F(ListDialogs, OutputConditionsSecondThenFirstRenumberTheCells)
{
    std::vector<CString> conditions{"A > 0", "B > 0", "C > 0"};
    Conditions d(&owner);
    d.SetExpressionNames(conditions);
    d.step = [this](Conditions& c) {
        boxes.answers = {IDYES, IDYES};
        c.List()->SetCurSel(1, false);
        Command(c.m_hWnd, CR_PrintExpression::kDeleteId);
        // Row 0 is still A > 0, first at opening, so the recorded numbers are 2 and then 1. C > 0
        // moves from the third place to the first.
        c.List()->SetCurSel(0, false);
        Command(c.m_hWnd, CR_PrintExpression::kDeleteId);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].caption, "Удаление выражения");
        Command(c.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.GetDeletedNumbers(), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(d.CopyExpressionsTo(conditions), 1);
    EXPECT_EQ(Strings(conditions), std::vector<std::string>{"C > 0"});
    // The cells: on 1 or 2 none, on 3 the first.
    const int32_t cells[] = {0, 1, 2, 3};
    const int32_t expected[] = {0, 0, 0, 1};
    for (size_t i = 0; i < std::size(cells); ++i)
        EXPECT_EQ(RenumberReference(d.GetDeletedNumbers(), cells[i]), expected[i]) << cells[i];
}

void ChooseType(CR_VariableProperties& card, int type)
{
    auto* combo = dynamic_cast<CCComboBox*>(CGWnd::FromHandle(GetDlgItem(card.m_hWnd, CR_VariableProperties::kTypeId)));
    ASSERT_NE(combo, nullptr);
    // Setting the selection from code sends no notification in Win32, so CBN_SELENDOK is sent by
    // hand afterwards; the size box follows the type only once the card has received it. The order
    // matters, as the card has to find the new type already selected.
    combo->SetCurSel(type);
    Command(card.m_hWnd, CR_VariableProperties::kTypeId, CBN_SELENDOK);
}

// The variable list with its card run for real, the test pressing OK in
// it after `edit`.
struct PlayedVariables : Played<PlayedVariables, CR_DataVariable> {
    using Played::Played;
    // Runs in the open card just before OK. When it is empty the card is confirmed as it was
    // filled, which checks that a plain round trip loses nothing.
    std::function<void(CR_VariableProperties&)> edit;
    INT_PTR RunProperties(CR_VariableProperties& card) override
    {
        // The card passed in is not shown itself. Its values go through a ReportVariable into a
        // scripted card and come back the same way if that one ends with OK; after a cancel the
        // passed card stays as it was.
        ScriptedDialog<CR_VariableProperties> shown(this);
        ReportVariable values;
        card.Store(values);
        shown.Load(values);
        shown.step = [this](ScriptedDialog<CR_VariableProperties>& s) {
            if (edit)
                edit(s);
            SendMessageA(s.m_hWnd, WM_COMMAND, IDOK, 0);
        };
        const INT_PTR result = shown.DoModal();
        if (result == IDOK) {
            shown.Store(values);
            card.Load(values);
        }
        return result;
    }
};

TEST_F(ListDialogs, VariablesKeepTheirTypesThroughTheCardAndAddAtPositionPlusOne)
{
    std::vector<std::unique_ptr<ReportVariable>> variables;
    const int32_t types[] = {kVarInt, kVarChar, kVarDouble, kVarFloat, kVarLogical, kVarDateTime};
    for (int32_t type : types) {
        auto v = std::make_unique<ReportVariable>();
        v->name = ("V" + std::to_string(type)).c_str();
        v->type = type;
        // The char width 20 and the logical width 1 are sizes that no fixed rule would set, so
        // finding them again at the end shows that the card kept them.
        v->width = type == kVarChar ? 20 : type == kVarLogical ? 1 : type == kVarDateTime ? 8 : 4;
        v->calc = kCalcSum;
        v->expression = "Продажи.Сумма";
        variables.push_back(std::move(v));
    }
    variables.push_back(nullptr);  // not copied
    PlayedVariables d(&owner);
    d.SetVariables(variables);
    d.step = [this](PlayedVariables& p) {
        EXPECT_EQ(Rows(*p.List()), (std::vector<std::string>{"V1", "V2", "V3", "V4", "V5", "V6"}));
        // The edit is still empty here, so each card is opened and confirmed unchanged. A type
        // that shifted between its stored number and its position in the box would show up in the
        // final checks.
        for (int row = 0; row < 6; ++row) {
            p.List()->SetCurSel(row, false);
            Command(p.m_hWnd, CR_DataVariable::kChangeId);
        }
        // A new one: type "double" (position 2) is stored as 3.
        p.edit = [](CR_VariableProperties& card) {
            SetDlgItemTextA(card.m_hWnd, CR_VariableProperties::kNameId, "Итого");
            // Choosing double also makes the card set the size to 8, which the last check of the
            // test reads.
            ChooseType(card, 2);
        };
        Command(p.m_hWnd, CR_DataVariable::kAddId);
        p.edit = nullptr;
        EXPECT_EQ(p.List()->GetCount(), 7);
        // Delete the first after the question.
        boxes.answers = {IDYES};
        p.List()->SetCurSel(0, false);
        Command(p.m_hWnd, CR_DataVariable::kDeleteId);
        EXPECT_EQ(boxes.shown.back().caption, "Удаление переменной");
        Command(p.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    ASSERT_EQ(d.CopyVariablesTo(variables), 6);
    for (int i = 0; i < 5; ++i) {
        // The first row was deleted, so place i now holds what was entry i + 1.
        EXPECT_EQ(variables[i]->type, types[i + 1]) << i;
        EXPECT_EQ(variables[i]->calc, kCalcSum) << i;
        EXPECT_EQ(variables[i]->expression, "Продажи.Сумма") << i;
    }
    EXPECT_EQ(variables[0]->width, 20);  // char keeps its size
    EXPECT_EQ(variables[3]->width, 1);   // logical keeps its size
    EXPECT_EQ(variables[2]->width, 4);   // float is four bytes
    EXPECT_EQ(variables[5]->name, "Итого");
    EXPECT_EQ(variables[5]->type, kVarDouble);
    EXPECT_EQ(variables[5]->width, 8);
}

using ScriptedCard = ScriptedDialog<CR_VariableProperties>;

TEST_F(ListDialogs, VariableCardSizeBoxFollowsTheType)
{
    ScriptedCard d(&owner);
    d.m_type = 0;
    // The width 0 does not survive the opening: the size rule of type 0 is applied before a choice
    // is made, and the box shows 4.
    d.m_width = 0;
    d.step = [this](ScriptedCard& s) {
        HWND h = s.m_hWnd;
        // Type 0 at opening is "int" with the size 4, locked.
        EXPECT_EQ(Text(h, CR_VariableProperties::kTypeId), "int");
        EXPECT_EQ(Text(h, CR_VariableProperties::kSizeId), "4");
        EXPECT_FALSE(Enabled(h, CR_VariableProperties::kSizeId));
        ChooseType(s, 2);
        EXPECT_EQ(Text(h, CR_VariableProperties::kSizeId), "8");
        EXPECT_FALSE(Enabled(h, CR_VariableProperties::kSizeId));
        // The size of a char is editable and its rule writes no number, so the 8 left by double
        // stays in the box and just the lock is lifted.
        ChooseType(s, 1);
        EXPECT_EQ(Text(h, CR_VariableProperties::kSizeId), "8");
        EXPECT_TRUE(Enabled(h, CR_VariableProperties::kSizeId));
        ChooseType(s, 3);
        EXPECT_EQ(Text(h, CR_VariableProperties::kSizeId), "4");
        // Back to an editable type, so that the size read on OK is the typed one and not a fixed
        // one.
        ChooseType(s, 1);
        // A size that is no number keeps the card open with the message.
        SetDlgItemTextA(h, CR_VariableProperties::kSizeId, "abc");
        Command(h, IDOK);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Введите, пожалуйста, целое число.");
        // The refused OK left the same window open, so the size can be corrected in place and
        // confirmed again.
        SetDlgItemTextA(h, CR_VariableProperties::kSizeId, "30");
        ChooseType(s, 4);  // logical: unchanged
        EXPECT_EQ(Text(h, CR_VariableProperties::kSizeId), "30");
        Command(h, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_type, 4);
    EXPECT_EQ(d.m_width, 30);
}

TEST_F(ListDialogs, VariableCardCalculationsComeBackOnOkOnly)
{
    struct Card : Played<Card, CR_VariableProperties> {
        using Played::Played;
        bool confirm = true;
        // Stands in for running the calculations dialog: it checks what the card handed over, then
        // changes the fields whatever its answer, so a card that took them after a cancel would be
        // caught.
        INT_PTR RunCalculations(CR_Calculations& c) override
        {
            EXPECT_EQ(c.m_operation, kCalcCount);
            EXPECT_EQ(c.m_expression, "A");
            c.m_operation = kCalcMax;
            c.m_reset = 3;
            c.m_expression = "B";
            c.m_condition = "B > 1";
            return confirm ? IDOK : IDCANCEL;
        }
    } d(&owner);
    d.m_calc = kCalcCount;
    d.m_expression = "A";
    d.step = [](Card& c) {
        // The cancelled run comes first. In the second run the expectations for kCalcCount and "A"
        // hold only if the first left the card's values alone.
        c.confirm = false;
        Command(c.m_hWnd, CR_VariableProperties::kCalculationsId);
        EXPECT_EQ(c.m_calc, kCalcCount);
        c.confirm = true;
        Command(c.m_hWnd, CR_VariableProperties::kCalculationsId);
        Command(c.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_calc, kCalcMax);
    // The value 3 set as m_reset in the calculations comes back to the card as m_group.
    EXPECT_EQ(d.m_group, 3);
    EXPECT_EQ(d.m_expression, "B");
    EXPECT_EQ(d.m_condition, "B > 1");
}

}  // namespace
