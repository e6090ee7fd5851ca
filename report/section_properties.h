// "Параметры секции": one section of a template (a band of rows or of
// columns): its name and width, whether it starts a new page and on which
// condition, its kind (page header or footer, group header, subtotal or
// ordinary) with the grouping expression, main context and linked section
// each kind allows, and its six condition and script texts.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/text/cstring.h"
#include "report/dialog_frame.h"
#include "ui/framework/dialog.h"
#include "ui/listview/lvtypes.h"

class CCButton;
class CCComboBox;
class CCTextBox;
class CR_PageBreakSettings;

class CR_SectionProperties : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 146;
    static constexpr int kWidthId = 41001;
    static constexpr int kNewPageId = 41002;
    static constexpr int kTextInId = 41003;
    static constexpr int kTextBeforeId = 41004;
    static constexpr int kTextAfterId = 41005;
    static constexpr int kTextOutId = 41006;
    static constexpr int kCondInId = 41007;
    static constexpr int kCondOutId = 41008;
    static constexpr int kMainContextId = 41009;
    static constexpr int kNameId = 41010;
    static constexpr int kGroupById = 41011;
    static constexpr int kGroupByButtonId = 41012;
    static constexpr int kPageHeaderId = 41013;
    static constexpr int kPageFooterId = 41014;
    static constexpr int kGroupHeaderId = 41015;
    static constexpr int kSubtotalId = 41016;
    static constexpr int kLinkedId = 41017;
    static constexpr int kNewPageCondId = 41018;
    static constexpr int kPageBreakId = 41019;
    static constexpr int kInsideId = 41020;
    // The drop-down of the main context: the database's named views.
    static constexpr int kMainContextButtonId = 41021;
    static constexpr int kContextMenuBase = 43000;
    // The grouping menu's items: this base + the expression's number.
    static constexpr int kGroupingMenuBase = 42000;

    // A grouping menu item: the expression and its number (from 1) in the
    // report's full list; empty expressions are skipped.
    struct MenuItem {
        CString text;
        int number;
    };
    static std::vector<MenuItem> GroupingMenu(const std::vector<CString>& groupings);

    explicit CR_SectionProperties(CGWnd* parent);
    ~CR_SectionProperties() override;

    void SetGroupingNames(std::vector<CString> names) { m_groupings = std::move(names); }
    // The template's row and column sections (for the width box and the
    // linked-section list).
    void SetSectionLists(std::vector<const LVSection*> rows, std::vector<const LVSection*> columns);
    // The names the main-context list offers.
    void SetContextNames(std::vector<CString> names) { m_contexts = std::move(names); }

    // Values (in and out).
    int m_width = 0;
    BYTE m_newPage = 0;
    CString m_newPageCondition;
    LVPageBreak m_pageBreak;
    LVPageBreak m_reportPage;  // the report's page settings (in)
    CString m_condIn, m_textIn, m_textBefore, m_textAfter, m_condOut, m_textOut;
    BYTE m_pageHeader = 0, m_pageFooter = 0, m_groupHeader = 0, m_subtotal = 0;
    BYTE m_inside = 0;
    CString m_linked, m_groupBy, m_mainContext, m_name;
    BYTE m_groupingChanged = 0;  // out
    BYTE m_columnSection = 0;
    BYTE m_restricted = 0;

    // The rules as the controls run them.
    void ApplyEnabling();
    void OnKindBox(int id);
    // Whether the label of control `id` is drawn enabled.
    bool LabelEnabled(int id) const;
    void ChooseGrouping(int number);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The editors of the texts; a test stands in here.
    virtual bool EditText(CString& text, bool expression);
    // The page-break settings of a new page, the report's page as their
    // previous settings.
    bool EditPageBreak(LVPageBreak& settings);
    // Runs the page-break settings; a test stands in here.
    virtual INT_PTR RunPageBreak(CR_PageBreakSettings& dialog);

private:
    void OnNewPage();
    void OnGroupByButton();
    void OnGroupByEdited();
    void EditValue(CString& value, bool expression);
    void FillLinkedList();
    void EnableLabelled(int id, bool on);
    CCButton* Box(int id) const;

    std::vector<CString> m_groupings, m_contexts;
    std::vector<const LVSection*> m_rows, m_columns;
    std::vector<std::pair<int, DialogLabel>> m_labels;
    std::unique_ptr<CCTextBox> m_widthBox, m_nameBox, m_groupByBox, m_contextBox;
    std::unique_ptr<CCComboBox> m_linkedList;
    std::vector<std::unique_ptr<CCButton>> m_buttons;
};
