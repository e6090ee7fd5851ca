// The text box, spinner and page control of forms reading their
// descriptions: value types and their Value readings, date orders, cue
// banner, the spin keys, Page elements with their ids, captions, closable
// flags and the active page, and a repeated page id ending the reading.
#include <gtest/gtest.h>

#include <string>

#include "forms/controls/tabctrlform.h"
#include "forms/controls/textboxform.h"
#include "forms/descreader.h"
#include "script/evaluate.h"
#include "tests/forms/controls/described.h"
#include "ui/framework/wndclass.h"

namespace {

// Feeds description texts to a text box, a spinner and a page control and compares the fields,
// texts and tabs they end up with. The fixture starts the framework and owns the evaluator, which
// Apply hands to the control before reading, as texts beginning with "=" are calculated on the
// way. Keys take effect in document order, so a value is read by the type and date order given
// before it. The fixture of the page control builds on this one and adds a short listing of its
// tabs.
class FormTextBoxes : public testing::Test {
protected:
    void SetUp() override { InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL); }

    // A template because the three controls are passed as their own types. The control keeps a
    // pointer to the fixture's evaluator, which outlives the locals of a test. A failed ASSERT
    // leaves just this helper, so the caller's expectations still run.
    template <typename Box>
    void Apply(Box& box, const std::string& body)
    {
        box.m_evaluator = &m_evaluator;
        ASSERT_TRUE(box.ApplyDescription(Described(body).c_str(), 0));
    }

    CEvaluate m_evaluator;
};

TEST_F(FormTextBoxes, ValueFollowsTheTypeReadBeforeIt)
{
    // The type decides how Value is turned into text: a logical is shown as a Russian word
    // whatever form it was written in, and an integer takes the leading digits of "42 штуки". A
    // repeated Text is appended to the first, so "При" and "вет" give one word.
    struct Case {
        const char* body;
        int type;
        const char* text;
    } cases[] = {
        {"<Type>LOGICAL</Type><Value>Да</Value>", kTextBoxLogical, "Истина"},
        {"<Type>logical</Type><Value>0</Value>", kTextBoxLogical, "Ложь"},
        {"<Type>BOOL</Type><Value>=2>1</Value>", kTextBoxLogical, "Истина"},
        {"<Type>INT</Type><Value>=2+3</Value>", kTextBoxInteger, "5"},
        {"<Type>INT</Type><Value>42 штуки</Value>", kTextBoxInteger, "42"},
        {"<Type>CHAR</Type><Value>=\"ab\"+\"cd\"</Value>", kTextBoxText, "abcd"},
        {"<Text>При</Text><Text>вет</Text>", kTextBoxText, "Привет"},
        // An unknown Type word changes nothing; an empty Value sets nothing.
        {"<Type>MONEY</Type><Value>x</Value>", kTextBoxText, "x"},
        {"<Value>abc</Value><Value>  </Value>", kTextBoxText, "abc"},
    };
    for (const Case& c : cases) {
        CFormTextBox box;
        Apply(box, c.body);
        EXPECT_EQ(box.m_formatType, c.type) << c.body;
        EXPECT_EQ(box.Text(), c.text) << c.body;
    }
}

TEST_F(FormTextBoxes, NumbersAndDates)
{
    CFormTextBox number;
    Apply(number, "<Type>DOUBLE</Type><Precition>2</Precition><Value>12.5</Value>");
    EXPECT_EQ(number.m_formatType, kTextBoxNumber);
    EXPECT_DOUBLE_EQ(number.NumberValue(), 12.5);

    CFormTextBox date;
    // The order stands before the value so that 2024.03.05 is taken with its year first.
    Apply(date, "<DateFormat>YMD4</DateFormat><Type>DATE</Type><Value>2024.03.05</Value>");
    EXPECT_EQ(date.m_dateOrder, 7);
    EXPECT_EQ(date.m_formatType, kTextBoxDate);
    // A date is one number with the year above bit 16, the month in the next eight bits and the
    // day in the lowest eight: 2024.03.05 is 0x07E80305.
    EXPECT_EQ(date.DateValue().date, (2024u << 16) | (3u << 8) | 5u);
}

TEST(FormTextBoxWords, TypeAndDateOrderWords)
{
    // Words are matched without regard to case, and -1 means an unknown one. "-" is a word of its
    // own with a code in both tables, 8 here and 3 among the date orders.
    EXPECT_EQ(TextBoxTypeFromWord("FLOAT"), 3);
    EXPECT_EQ(TextBoxTypeFromWord("datetime"), 6);
    EXPECT_EQ(TextBoxTypeFromWord("DATE"), 9);
    EXPECT_EQ(TextBoxTypeFromWord("-"), 8);
    EXPECT_EQ(TextBoxTypeFromWord("MONEY"), -1);
    // The forms with a four are the short order plus 4: DMY 0 and DMY4 4, MDY 1 and MDY4 5. YMD
    // has no short code, since 3 belongs to "-".
    struct Case {
        const char* word;
        int order;
    } orders[] = {{"DMY", 0},  {"MDY", 1},  {"YDM", 2},  {"DMY4", 4}, {"MDY4", 5},
                  {"YDM4", 6}, {"YMD4", 7}, {"time", 8}, {"-", 3},    {"YMD", -1}};
    for (const Case& c : orders)
        EXPECT_EQ(DateOrderFromWord(c.word), c.order) << c.word;
}

TEST_F(FormTextBoxes, DateFormatYmdLeavesTheOrder)
{
    CFormTextBox box;
    // Set to 1 beforehand, so that an order left alone can be told from one put back to 0.
    box.m_dateOrder = 1;
    Apply(box, "<DateFormat>YMD</DateFormat>");
    EXPECT_EQ(box.m_dateOrder, 1);
}

TEST_F(FormTextBoxes, KeysReachTheirFields)
{
    CFormTextBox box;
    Apply(box, "<MaxUndo>3</MaxUndo><MaxText>12</MaxText><DecimalPoint>.x</DecimalPoint><Digits>7</Digits>"
               "<CueBanner>Поиск</CueBanner><EmptyValue>-</EmptyValue><HideCueBannerOnFocus>Нет</HideCueBannerOnFocus>"
               "<SelectOnEntry>Y</SelectOnEntry><TabToSpace>4</TabToSpace><ReadOnly>1</ReadOnly>"
               "<HideSelection>0</HideSelection><AllowDragAndDrop>No</AllowDragAndDrop><BorderStyle>1</BorderStyle>"
               "<Border>1</Border>");
    EXPECT_EQ(box.m_undoLimit, 3);
    EXPECT_EQ(box.m_maxLength, 12);
    // Just the first character of ".x" is taken.
    EXPECT_EQ(box.m_decimalSeparator, '.');
    EXPECT_EQ(box.m_formatWidth, 7);
    EXPECT_STREQ(box.m_hintText.GetText(), "Поиск");
    EXPECT_STREQ(box.m_emptyValueText.GetText(), "-");
    // The key says hide and the field says show, so "Нет" turns into TRUE.
    EXPECT_TRUE(box.m_hintWithFocus);
    EXPECT_TRUE(box.m_maskSelectOnFocus);
    EXPECT_EQ(box.m_tabWidth, 4);
    EXPECT_TRUE(box.m_readOnly);
    EXPECT_FALSE(box.m_hideSelection);
    EXPECT_FALSE(box.m_dragAndDrop);
    EXPECT_FALSE(box.m_flat);
    // An attribute sets nothing.
    CFormTextBox attr;
    Apply(attr, "<MaxText value=\"5\"/>");
    // -1 is the value of a box whose limit was never set.
    EXPECT_EQ(attr.m_maxLength, -1);
}

TEST_F(FormTextBoxes, SpinnerTypesAndSpinKeys)
{
    struct Case {
        const char* type;
        int code;
    } cases[] = {{"INT", 1}, {"FLOAT", 3}, {"DOUBLE", 3}, {"DATE", 1}, {"LOGICAL", 1}};
    for (const Case& c : cases) {
        CFormSpinner spin;
        // The leading FLOAT puts the code at 3, so a 1 afterwards proves that DATE and LOGICAL act
        // on the spinner as INT does and are not skipped as unknown words.
        Apply(spin, std::string("<Type>FLOAT</Type><Type>") + c.type + "</Type>");
        EXPECT_EQ(spin.m_formatType, c.code) << c.type;
    }
    CFormSpinner spin;
    Apply(spin, "<MinValue>-5</MinValue><MaxValue>10,5</MaxValue><Step>0.5</Step><TimerInterval>120</TimerInterval>"
                "<ButtonColor>RGB(1,2,3)</ButtonColor><InputMask>99</InputMask><DateFormat>YMD4</DateFormat>");
    EXPECT_DOUBLE_EQ(spin.m_minimum, -5);
    // The comma in "10,5" is read as a decimal point.
    EXPECT_DOUBLE_EQ(spin.m_maximum, 10.5);
    EXPECT_DOUBLE_EQ(spin.m_step, 0.5);
    EXPECT_EQ(spin.m_repeatDelay, 120);
    EXPECT_EQ(spin.m_buttonColour, RGB(1, 2, 3));
    EXPECT_STREQ(spin.m_template.GetText(), "99");
    EXPECT_FALSE(spin.m_templateActive);  // stored only
    // 7 is what YMD4 gives in a text box.
    EXPECT_NE(spin.m_dateOrder, 7);       // the spinner has no DateFormat
}

// ---- the page control ----------------------------------------------------------

class FormPages : public FormTextBoxes {
protected:
    // Writes each tab as id, colon and caption, with an "x" after a closable one, so that one
    // string comparison covers the number, order and contents of the tabs.
    static std::string Captions(CFormTabCtrl& tabs)
    {
        std::string out;
        for (int i = 0; i < tabs.GetTabCount(); ++i) {
            const CTabRecord* t = tabs.GetTab(i);
            out += (i ? " " : "") + std::to_string(t->id) + ":" + t->caption.GetText() + (t->hasClose ? "x" : "");
        }
        return out;
    }
};

TEST_F(FormPages, PagesTakeIdsCaptionsAndCarriedValues)
{
    CFormTabCtrl tabs;
    // Pages without an Id are numbered from 1. What one page sets carries over to the next until
    // it is set again: the empty second page repeats the first one's caption and close button, and
    // the third changes the caption but stays closable. A ToolTip before the first page works the
    // same way.
    Apply(tabs, "<ToolTip>общая</ToolTip>"
                "<Page><Text>Первая</Text><Closable>Да</Closable></Page>"
                "<Page></Page>"
                "<Page><Text>Третья</Text><ToolTip>своя</ToolTip><Enabled>0</Enabled></Page>"
                "<ActivePage>2</ActivePage>");
    EXPECT_EQ(Captions(tabs), "1:Перваяx 2:Перваяx 3:Третьяx");
    EXPECT_STREQ(tabs.GetTab(0)->tooltip.GetText(), "общая");
    EXPECT_STREQ(tabs.GetTab(2)->tooltip.GetText(), "своя");
    EXPECT_TRUE(tabs.GetTab(1)->enabled);
    EXPECT_FALSE(tabs.GetTab(2)->enabled);
    // The page with id 2 stands at index 1, and GetCurSel answers the index.
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(tabs.GetPending(), nullptr);  // freed at the end
}

TEST_F(FormPages, ARepeatedIdEndsTheReadingWithAnError)
{
    CFormTabCtrl tabs;
    // Apply is not used here because it asserts success, and this reading is meant to fail.
    tabs.m_evaluator = &m_evaluator;
    CString error;
    EXPECT_FALSE(ApplyWindowDescription(
        &tabs,
        Described(
            "<Page><Id>5</Id><Text>a</Text></Page><Page><Id>5</Id><Text>b</Text></Page><Page><Text>c</Text></Page>")
            .c_str(),
        0, &error));
    // The page read before the error stays, and the one after it is not reached.
    EXPECT_EQ(Captions(tabs), "5:a");
    EXPECT_FALSE(error.IsBlank());
}

TEST_F(FormPages, PositionStyleAndMissingActivePage)
{
    // Values that are not known leave the default 0: Position 5 and Style 2 change nothing and the
    // reading still succeeds.
    struct Case {
        const char* body;
        int placement, style;
    } cases[] = {
        {"<Position>BOTTOM</Position>", 1, 0},
        {"<Position>1</Position>", 1, 0},
        {"<Position>5</Position>", 0, 0},
        {"<Style>1</Style>", 0, 1},
        {"<Style>2</Style>", 0, 0},
    };
    for (const Case& c : cases) {
        CFormTabCtrl tabs;
        Apply(tabs, c.body);
        EXPECT_EQ(tabs.m_placement, c.placement) << c.body;
        EXPECT_EQ(tabs.m_style, c.style) << c.body;
    }
    CFormTabCtrl tabs;
    Apply(tabs, "<Page><Text>a</Text></Page><ActivePage>9</ActivePage>");
    // An id that no page has leaves nothing selected; there is no falling back on the first page.
    EXPECT_EQ(tabs.GetCurSel(), -1);
}

}  // namespace
