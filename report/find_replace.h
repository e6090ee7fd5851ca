// "Найти" / "Найти и заменить": the text to find and, in replace mode, its
// replacement, with one optional check box whose text the caller chooses
// (or, in replace mode, "Заменить только в выделеном фрагменте"). It finds
// nothing itself: DoModal answers 1 for Find, Replace or Replace all,
// which the two out flags tell apart.
#pragma once

#include <memory>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCTextBox;

class CR_FindReplace : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 177;
    static constexpr int kOptionId = 41001;
    static constexpr int kFindButtonId = 41002;  // Find in replace mode (IDOK in find mode)
    static constexpr int kFindTextId = 41003;
    static constexpr int kReplaceTextId = 41004;
    static constexpr int kReplaceId = 41005;
    static constexpr int kReplaceAllId = 41006;
    static constexpr int kSelectionOnlyId = 41007;
    static constexpr int kWidth = 440;

    explicit CR_FindReplace(CGWnd* parent);
    ~CR_FindReplace() override;

    // The outer height for a mode and the two check-box requests.
    static int HeightFor(bool replaceMode, bool showOption, bool showSelectionOnly);

    CString m_findText;
    CString m_replaceText;
    CString m_optionText = "Выделить все найденные ячейки";
    BYTE m_option = 0;
    BYTE m_showOption = 1;
    BYTE m_replaceMode = 0;
    BYTE m_showSelectionOnly = 0;
    BYTE m_selectionOnly = 0;
    // Out: Replace sets the first, Replace all both.
    BYTE m_replace = 0;
    BYTE m_replaceAll = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

private:
    void OnOptionClicked();
    void OnSelectionOnlyClicked();
    void OnFindClicked();
    void OnReplaceClicked();
    void OnReplaceAllClicked();

    std::unique_ptr<CCTextBox> m_findBox, m_replaceBox;
    std::unique_ptr<CCButton> m_findButton, m_close, m_replaceButton, m_replaceAllButton, m_optionBox,
        m_selectionOnlyBox;
};

// "Ввод данных": one line of text under a prompt; the width is clamped to
// 300..600 pixels; Enter presses "Ввод". DoModal answers 1 with the value
// entered.
class CR_GetString : public CGDialog {
public:
    static constexpr UINT kTemplateId = 177;
    static constexpr int kValueId = 41001;
    static constexpr int kHeight = 135;

    // Null title: "Ввод данных"; null prompt: "Введите строку данных".
    CR_GetString(CGWnd* parent, const char* title = nullptr, const char* prompt = nullptr, int width = 300);
    ~CR_GetString() override;

    CString m_value;
    CString m_title;
    CString m_prompt;
    int m_width;
    int m_maxLength = 0;  // characters the box takes; 0 no limit

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

private:
    std::unique_ptr<CCTextBox> m_box;
    std::unique_ptr<CCButton> m_ok, m_cancel;
};
