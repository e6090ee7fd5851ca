// The expression window "Ввод выражения.": the text editor window with
// the bold label "Выражение:" above the editor, its own remembered
// placement ("EnterExpression_WINDOWPLACEMENT"), a default size of
// 500 x 300 and no line numbers.
#pragma once

#include "report/enter_text.h"

class CR_EnterExpression : public CR_EnterText {
public:
    static constexpr int kEditorTop = 24;
    static constexpr SIZE kDefaultSize{500, 300};

    explicit CR_EnterExpression(CGWnd* parent);
    ~CR_EnterExpression() override;

protected:
    BOOL OnInitDialog() override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
};
