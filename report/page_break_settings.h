// "Параметры разрыва страницы": the paper, orientation, sheet borders and
// margins a page break starts a page with, or "Текущие настройки" to keep
// those in force before it, with a drawn sample of the page; the break's
// output condition and executable text unless the opener hides them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "report/dialog_frame.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCComboBox;
class CCTextBox;
struct LVPageBreak;

class CR_PageBreakSettings : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 183;
    static constexpr int kLandscapeId = 41001;
    static constexpr int kPortraitId = 41002;
    static constexpr int kPaperId = 41003;
    static constexpr int kBorderIds = 41004;  // left, right, top, bottom
    static constexpr int kWidthId = 41008;
    static constexpr int kHeightId = 41009;
    static constexpr int kMarginIds = 41010;  // left, right, top, bottom
    static constexpr int kCurrentId = 41014;
    static constexpr int kTextId = 41015;
    static constexpr int kConditionId = 41016;
    static constexpr int kCustomPaper = 12;

    // The values of one page set-up.
    struct Page {
        int paper = 0;              // 0 none, 1-11 the standard sizes, 12 custom
        int width = 0, height = 0;  // portrait, 0.01 mm
        int borders[4] = {0, 0, 0, 0};
        int margins[4] = {0, 0, 0, 0};
        BYTE portrait = 1, landscape = 0;
    };

    // The sample page's rectangle for a sheet of width x height (portrait)
    // in that orientation; `scale` gets the divisor.
    static RECT SampleRect(int width, int height, bool landscape, int* scale = nullptr);
    // A paper index's standard size (false for 0 and custom).
    static bool StandardSize(int paper, int* width, int* height);

    explicit CR_PageBreakSettings(CGWnd* parent);
    ~CR_PageBreakSettings() override;

    // A break's settings in (paper type + 1, sizes turned back to
    // portrait) and out; the report's page as the previous settings.
    void Load(const LVPageBreak& settings, const LVPageBreak& report);
    void Store(LVPageBreak& settings) const;

    Page m_page;
    Page m_previous;
    BYTE m_current = 0;
    BYTE m_hideTexts = 0;
    CString m_text, m_condition;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The editors of the text and the condition; a test stands in here.
    virtual bool EditText(CString& text, bool expression);

public:
    // The handlers, as the controls run them.
    void ApplyCurrent();
    void ApplyPaper();
    void ReadSize();
    void ReadMargins();
    bool LabelsEnabled() const { return !m_current; }

private:
    void SetOrientation(bool landscape);
    // The controls into m_page, as far as they read.
    void ReadControls();
    // A page's values into the controls.
    void ShowPage(const Page& page);
    void SetBox(int id, int value);
    int ReadBox(int id) const;
    void RedrawSample();

    std::vector<DialogLabel> m_labels;
    std::vector<std::unique_ptr<CCTextBox>> m_boxes;
    std::unique_ptr<CCComboBox> m_paperList;
    std::vector<std::unique_ptr<CCButton>> m_buttons;
    CCButton* m_currentBox = nullptr;
    CCButton* m_portraitButton = nullptr;
    CCButton* m_landscapeButton = nullptr;
};
