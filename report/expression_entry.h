// The expression entry window "Ввод выражения." (template 148): the code
// editor (child 1031) under the bold label "Выражение:", the buttons
// "Ввести" (IDOK) and "Отмена" (IDCANCEL) at the bottom right and
// "Выбрать" (1029) at the bottom left, kept there while it is resized.
// Enter makes a new line; Ctrl+Enter confirms; Esc closes an open list or
// tip first, then asks before it discards changes.
#pragma once

#include <memory>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;

struct ExpressionEntryLayout {
    RECT ok, cancel, choose, editor;
};
// Cancel 10 pixels from the right, OK 5 to its left, Choose 10 from the
// left, all 5 above the bottom; the editor from (4, top), as wide as the
// window less 8, down to Cancel's height plus 16 above the bottom.
ExpressionEntryLayout LayOutExpressionEntry(int width, int height, int editorTop, SIZE ok, SIZE cancel, SIZE choose);

class CR_EnterExpression : public CGDialog {
public:
    static constexpr UINT kTemplateId = 148;
    static constexpr int kEditorId = 1031;
    static constexpr int kChooseId = 1029;
    static constexpr int kEditorTop = 24;
    static constexpr SIZE kDefaultSize{500, 300};

    explicit CR_EnterExpression(CGWnd* parent);
    ~CR_EnterExpression() override;

    CString m_text;  // in before DoModal, out after OK
    HWND GetEditor() const { return m_editor; }

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void LayOut();

    std::unique_ptr<CCButton> m_ok, m_cancel, m_choose;
    HWND m_editor = nullptr;
    HFONT m_labelFont = nullptr;
};
