// Interactive values of a computed report on PostgreSQL: input cells feed
// their variables, computed cells are evaluated again after value entry,
// and the related-cell groups are found by name.
#include <gtest/gtest.h>

#include "core/formats/dataformat.h"
#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/text/datetime.h"
#include "generation_fixture.h"
#include "report/cell_flags.h"
#include "script/evaluate.h"
#include "script/variables.h"
#include "template_fixture.h"

namespace {

using Lines = std::vector<std::string>;
// The two flag sets differ in kDependent alone: with it the cell's text is a formula that is
// evaluated again after an entry, without it the text names the variable that the entered value
// goes to.
constexpr uint32_t kInput = CellFlag::kInteractive | CellFlag::kNoEvaluation;
constexpr uint32_t kComputed = CellFlag::kInteractive | CellFlag::kDependent | CellFlag::kNoEvaluation;

class Interactive : public TemplateRunTest {
protected:
    void SetUp() override
    {
        TemplateRunTest::SetUp();
        AddSpecSection(*m_template, SectionSpec{});  // no context: output once
    }
    bool Run() { return SaveAndRun("Интерактивный"); }
    CellId CellAt(int32_t left, int32_t top) const { return ProducedCellAt(*m_view, left, top); }
    void Select(std::initializer_list<CellId> cells)
    {
        // A call replaces the whole selection, so cells chosen in an earlier step do not take the
        // next entered value.
        m_view->ClearSelection();
        for (CellId id : cells)
            m_view->SelectCell(id, false, true);
    }
};

// A text cell's value as shown.
std::string Shown(const CCListView& view, CellId id)
{
    return CellValue(view, id).second;
}

// Follows one formula through three entries: with neither name a number X+Y is 0, entering 12 into
// X gives 12+0, entering 5 into Y gives 12+5=17, and changing the formula to X*Y gives 12*5=60.
// Each step relies on the values left by the one before.
TEST_F(Interactive, EnteringTwelveRecomputesTheSum)
{
    // Input cells start as their own names; the common text reads them as
    // numbers before the computed cells run.
    m_template->TemplateDoc().m_template.properties.interactiveText = "X = ЧИСЛО(X); Y = ЧИСЛО(Y)";
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "X", kInput});
    AddSpecCell(*m_template, {{1000, 0, 2000, 500}, "Y", kInput});
    AddSpecCell(*m_template, {{2000, 0, 3000, 500}, "X+Y", kComputed});
    ASSERT_TRUE(Run()) << m_view->Report().m_lastError.GetText();
    const CellId x = CellAt(0, 0), y = CellAt(1000, 0), sum = CellAt(2000, 0);
    EXPECT_EQ(Shown(*m_view, sum), "0") << "computed once at the end of generation";
    // The assignment holds the value as a quoted text, so the common text has to turn it into a
    // number; without that, + would join two texts.
    EXPECT_EQ(m_view->Report().m_interactive.items[0]->assignment.GetText(), std::string("X='X'"));

    Select({x});
    EXPECT_EQ(m_view->EnteredValueDefault().GetText(), std::string("X"));
    CString message;
    ASSERT_TRUE(m_view->ApplyEnteredValue("12", &message));
    EXPECT_EQ(m_view->Report().m_interactive.items[0]->assignment.GetText(), std::string("X='12'"));
    EXPECT_EQ(Shown(*m_view, x), "12");
    EXPECT_EQ(Shown(*m_view, sum), "12");
    EXPECT_TRUE(m_view->IsModified());

    Select({y});
    ASSERT_TRUE(m_view->ApplyEnteredValue("5", &message));
    EXPECT_EQ(Shown(*m_view, sum), "17");

    // A new formula replaces the computed cell's expression.
    Select({sum});
    // For a computed cell the default offered is its formula, not the shown 17, and the entered
    // text is taken as a new formula.
    EXPECT_EQ(m_view->EnteredValueDefault().GetText(), std::string("X+Y"));
    ASSERT_TRUE(m_view->ApplyEnteredValue("X*Y", &message));
    EXPECT_EQ(m_view->Report().m_interactive.GetItemText(sum).GetText(), std::string("X*Y"));
    EXPECT_EQ(Shown(*m_view, sum), "60");
}

TEST_F(Interactive, ApostrophesInEnteredTextStayText)
{
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "ИМЯ", kInput});
    AddSpecCell(*m_template, {{1000, 0, 3000, 500}, "'<' + ИМЯ + '>'", kComputed});
    ASSERT_TRUE(Run());
    const CEvalValue zero = CEvalValue::FromInt(0);
    // The variable exists with 0 before the entries; the second text would set it to 1 if its
    // apostrophes closed the literal and the rest ran as code.
    m_view->Report().m_evaluator->GetGlobals()->Add("ВЗЛОМ", &zero);
    Select({CellAt(0, 0)});
    CString message;
    const Lines entered = {"O'Brien", "'; ВЗЛОМ = 1; '", "д'Артаньян ''", "'"};
    for (const std::string& text : entered) {
        ASSERT_TRUE(m_view->ApplyEnteredValue(text.c_str(), &message));
        // The formula puts ИМЯ between angle brackets, so a lone apostrophe has to come out as
        // <'>, neither doubled nor lost.
        EXPECT_EQ(Shown(*m_view, CellAt(1000, 0)), "<" + text + ">");
    }
    EXPECT_EQ(m_view->Report().m_evaluator->EvaluateInt("ВЗЛОМ"), 0);
}

TEST_F(Interactive, NumericCellsRefuseTextAndEachCellConvertsByItsType)
{
    // These cells are given no flags here. An entry is converted by the type each cell got from
    // its evaluation: 1 for 1+1, 3 for 2.5, 2 for the text and 6 for the date.
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "1+1"});
    AddSpecCell(*m_template, {{1000, 0, 2000, 500}, "2.5"});
    AddSpecCell(*m_template, {{2000, 0, 3000, 500}, "'текст'"});
    AddSpecCell(*m_template, {{3000, 0, 4000, 500}, "{02.01.2026}"});
    ASSERT_TRUE(Run());
    const CellId integer = CellAt(0, 0), number = CellAt(1000, 0), text = CellAt(2000, 0), date = CellAt(3000, 0);
    ASSERT_EQ(CellValue(*m_view, integer).first, 1);
    ASSERT_EQ(CellValue(*m_view, number).first, 3);

    CString message;
    for (const char* bad : {"abc", "12abc", "", "1,2,3"}) {
        // The text cell keeps its value when the integer cell beside it refuses the entry: one
        // refusal stops it for the whole selection, so no cell is left half-way changed.
        Select({text, integer});
        EXPECT_FALSE(m_view->ApplyEnteredValue(bad, &message)) << bad;
        EXPECT_NE(std::string(message.GetText()).find("не является числом"), std::string::npos);
        EXPECT_EQ(Shown(*m_view, integer), "2") << "nothing changed";
        EXPECT_EQ(Shown(*m_view, text), "текст");
    }
    Select({integer, number, text});
    ASSERT_TRUE(m_view->ApplyEnteredValue("42", &message));
    EXPECT_EQ(CellValue(*m_view, integer), (std::pair<int32_t, std::string>{1, "42"}));
    EXPECT_EQ(CellValue(*m_view, number), (std::pair<int32_t, std::string>{3, "42"}));
    EXPECT_EQ(CellValue(*m_view, text), (std::pair<int32_t, std::string>{2, "42"}));
    Select({number});
    // Spaces around the number are dropped and a single comma serves as the decimal point, while
    // 1,2,3 above is refused.
    ASSERT_TRUE(m_view->ApplyEnteredValue(" 3,25 ", &message));
    EXPECT_EQ(CellValue(*m_view, number).second, "3.25");
    Select({date});
    ASSERT_TRUE(m_view->ApplyEnteredValue("15.03.2026", &message));
    EXPECT_EQ(CellValue(*m_view, date).first, 6);
    EXPECT_EQ(CellValue(*m_view, date).second.substr(0, 10), "15.03.2026");
}

TEST_F(Interactive, RelatedCellGroupsByName)
{
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "X", kInput});
    AddSpecCell(*m_template, {{1000, 0, 2000, 500}, "Y", kInput});
    // The lower-case x still refers to X: names are compared without regard to case.
    AddSpecCell(*m_template, {{2000, 0, 3000, 500}, "x + Y", kComputed});
    // X only as a call, as the start of X1, inside MAXX: no reference to X.
    AddSpecCell(*m_template, {{3000, 0, 4000, 500}, "X (1) + X1 + MAXX + Y", kComputed});
    AddSpecCell(*m_template, {{4000, 0, 5000, 500}, "'X'", kComputed});
    ASSERT_TRUE(Run());
    const CellId x = CellAt(0, 0), y = CellAt(1000, 0), sum = CellAt(2000, 0), calls = CellAt(3000, 0);

    Select({x, sum});
    m_view->OnShowDependentCells();
    ASSERT_EQ(m_view->m_dependentGroups.GetCount(), 1) << "only the input cell heads a group";
    EXPECT_EQ(m_view->m_dependentGroups.groups[0]->members, (std::vector<CellId>{sum, CellAt(4000, 0)}))
        << "a quoted name is a word too";
    EXPECT_TRUE(m_view->m_showDependent);
    Select({y});
    ASSERT_TRUE(m_view->OnCmdMsg(CBlankovarView::kCmdShowDependent, 0, nullptr, nullptr)) << "the command reaches it";
    // The group of x stays from the first command and y's group comes after it, at index 1. The
    // sum reads both variables, so it is a member of both groups.
    ASSERT_EQ(m_view->m_dependentGroups.GetCount(), 2) << "groups accumulate";
    EXPECT_EQ(m_view->m_dependentGroups.groups[1]->members, (std::vector<CellId>{sum, calls}));
    // Find gives a cell's place within its group, not the group's index: 0 for the head, 1 for the
    // first member and so on. The cell calls is second in y's group and the quoted 'X' cell second
    // in x's, so both give 2.
    EXPECT_EQ(m_view->m_dependentGroups.Find(y), 0);
    EXPECT_EQ(m_view->m_dependentGroups.Find(calls), 2);
    EXPECT_EQ(m_view->m_dependentGroups.Find(CellAt(4000, 0)), 2);

    // This direction goes by the words of the formula, so X counts here even as a call, though
    // calls got no place in x's group above. X1 and MAXX name no input cell and add nothing.
    Select({calls, x});
    m_view->OnShowInfluencingCells();
    ASSERT_EQ(m_view->m_influencingGroups.GetCount(), 1);
    EXPECT_EQ(m_view->m_influencingGroups.groups[0]->members, (std::vector<CellId>{x, y}))
        << "words in order, each name's input cell";
    EXPECT_TRUE(m_view->m_showInfluencing);

    ASSERT_TRUE(m_view->OnCmdMsg(CBlankovarView::kCmdHideRelated, 0, nullptr, nullptr));
    EXPECT_EQ(m_view->m_dependentGroups.GetCount() + m_view->m_influencingGroups.GetCount(), 0);
    EXPECT_FALSE(m_view->m_showDependent || m_view->m_showInfluencing);
    Select({sum});
    m_view->OnShowDependentCells();
    EXPECT_FALSE(m_view->m_showDependent) << "no input cell selected: no group";
}

TEST(RelatedCells, NameBoundaries)
{
    struct Case {
        const char* expression;
        bool refers;
    };
    // A match has to stand alone as a name: a neighbouring letter (Cyrillic included), digit, _,
    // ., @ or # makes it part of a longer one, and a parenthesis after it, even past spaces, makes
    // it a call. In X(1) + X the search goes on past the call and finds the second X.
    const Case cases[] = {
        {"X", true},    {"x+1", true},  {"1 + X", true},  {"X  (1)", false}, {"X(1) + X", true}, {"X1", false},
        {"X_A", false}, {"X.A", false}, {"AX", false},    {"Ёx", false},     {"xЁ", false},      {"X@", false},
        {"X#", false},  {"(X)", true},  {"ЦЕНА*X", true}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpressionRefersTo(c.expression, "x"), c.refers) << c.expression;
}

TEST(RelatedCells, GroupListAnswers)
{
    CellGroupList list;
    // Group 0 does not exist yet; the member is refused and no group is made for it.
    EXPECT_FALSE(list.AddMember(0, 5));
    EXPECT_EQ(list.AddGroup(7), 0);
    EXPECT_TRUE(list.AddMember(0, 5));
    EXPECT_FALSE(list.AddMember(1, 5));
    EXPECT_EQ(list.Find(7), 0);
    EXPECT_EQ(list.Find(5), 1);
    EXPECT_EQ(list.Find(6), -1);
    EXPECT_EQ(list.groups[0]->IndexOf(9), -1);
}

TEST(InteractiveAssignment, LiteralsByValueType)
{
    int32_t integer = 12;
    double number = 2.5;
    CDateTime date;
    ParseDateTime(&date, "01.02.2026", 0);
    const char* text = "a'b";
    // The nodes point at the locals above, which must outlive them. The text's size 4 counts its
    // closing zero: three characters and one.
    const CBTreeNode nodes[] = {
        {.type = CBTreeNode::kInt, .data = &integer, .size = 4},
        {.type = CBTreeNode::kDouble, .data = &number, .size = 8},
        {.type = CBTreeNode::kDateTime, .data = &date, .size = 8},
        {.type = CBTreeNode::kText, .data = const_cast<char*>(text), .size = 4},
    };
    EXPECT_EQ(std::string(BuildAssignment("X", &nodes[0]).GetText()), "X=12");
    EXPECT_EQ(std::string(BuildAssignment("X", &nodes[1]).GetText()), "X=2.5");
    // Thirteen characters are X={ and the ten of the date, so a time part after them does not
    // matter.
    EXPECT_EQ(std::string(BuildAssignment("X", &nodes[2]).GetText()).substr(0, 13), "X={01.02.2026");
    EXPECT_EQ(std::string(BuildAssignment("X", &nodes[3]).GetText()), "X='a''b'");
    EXPECT_EQ(std::string(BuildAssignment("X", nullptr).GetText()), "X=''");
}

}  // namespace
