// A VALID check kept compiled by the column gives what the evaluator's
// kept texts give (CEvaluate::EvaluateKeptBool) for the same text and
// state: the truth, the last message and the error variables, whether the
// text holds, fails to compile, fails to run or is blank; a new text or
// another evaluator is compiled anew.
#include <gtest/gtest.h>

#include <string>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "forms/grid/gridprogram.h"
#include "script/evaluate.h"

namespace {

// An evaluator over a cursor of goods, as a grid's check sees it.
struct Checked {
    CEvaluate ev;
    CDataCursor goods;

    Checked()
    {
        ev.Execute("limit = 5");
        EXPECT_EQ(goods.Create("goods(name char(10), qty int)"), 0);
        EXPECT_TRUE(goods.AppendBlank());
        goods.Go(0);
        goods.SetText(0, "first");
        goods.SetInt(1, 7);
        ev.SetObjectCursor(&goods, "");
    }

    // The truth, the last message and the error code after a check of the
    // value, through the kept check or the evaluator's kept text.
    std::string Check(GridCheck* check, const char* text, const CEvalValue& value)
    {
        ev.SetVariable("_FIELDVALUE", &value);
        ev.Evaluate("VAL(1, 2, 3)");  // the error variables hold a failure
        const bool holds = check ? check->Holds(&ev) : ev.EvaluateKeptBool(text);
        CEvalValue code;
        ev.GetVariable("_ERRORCODE", &code);
        CString shown;
        code.Format(shown, 8);
        return std::string(holds ? "holds " : "fails ") + GridErrorText(&ev).GetText() + " " + shown.GetText();
    }
};

TEST(GridCheck, HoldsWhereTheEvaluatorsKeptTextHolds)
{
    const char* texts[] = {
        "!EMPTY(_FIELDVALUE) OR _FIELDVALUE == _FIELDVALUE",
        "_FIELDVALUE > limit AND qty > 0",
        "EMPTY(_FIELDVALUE) OR _ERRORCODE == 0",
        "LEN(ALLTRIM(_FIELDVALUE)) < 3",  // a text's length; a number's is an error
        "1 +* 2",                         // does not compile
        "nosuch > 1",                     // fails to run
        "_FIELDVALUE",                    // a value that is no logical
        "limit = 2; _FIELDVALUE <> 0",
        " \t",  // blank: holds
    };
    CEvalValue values[4];
    values[0].SetInt(9);
    values[1].SetInt(0);
    values[2].SetString("ab");
    values[3].SetString("");
    for (const char* text : texts) {
        Checked kept;
        Checked plain;
        GridCheck check;
        check.Set(text);
        EXPECT_EQ(check.IsBlank(), text[0] == ' ') << text;
        for (const CEvalValue& value : values) {
            // Twice: compiled on the first check, run again on the second.
            for (int pass = 0; pass < 2; ++pass)
                EXPECT_EQ(kept.Check(&check, text, value), plain.Check(nullptr, text, value)) << text;
        }
    }
}

TEST(GridCheck, ANewTextOrAnotherEvaluatorIsCompiledAnew)
{
    Checked first;
    Checked second;
    GridCheck check;
    CEvalValue value;
    value.SetInt(9);
    first.ev.SetVariable("_FIELDVALUE", &value);
    second.ev.SetVariable("_FIELDVALUE", &value);
    check.Set("_FIELDVALUE > limit");
    EXPECT_TRUE(check.Holds(&first.ev));
    second.ev.Execute("limit = 20");
    EXPECT_FALSE(check.Holds(&second.ev));
    EXPECT_TRUE(check.Holds(&first.ev));
    check.Set("_FIELDVALUE < limit");
    EXPECT_FALSE(check.Holds(&first.ev));
    EXPECT_TRUE(check.Holds(&second.ev));
    check.Set("");
    EXPECT_TRUE(check.Holds(&first.ev));
}

}  // namespace
