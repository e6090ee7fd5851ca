// "Отчеты и SQL запросы связанные с ячейкой": the actions a computed report
// offers on a cell (open a report, run an SQL query, follow a link or run
// a command), each with its name, text, parameters and condition. The
// cell properties dialog opens it and stores the result in the cell's
// link list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/controls/cells/cell.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCListBox;
class CCTextBox;

class CR_CellReports : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 174;
    static constexpr int kReportBox = 41001;
    static constexpr int kReportButton = 41002;
    static constexpr int kQueryBox = 41003;
    static constexpr int kQueryButton = 41004;
    static constexpr int kAddId = 41005;
    static constexpr int kDeleteId = 41006;
    static constexpr int kParamsId = 41007;
    static constexpr int kListId = 41008;
    static constexpr int kUpId = 41009;
    static constexpr int kDownId = 41010;
    static constexpr int kReportRadio = 41011;
    static constexpr int kQueryRadio = 41012;
    static constexpr int kNameId = 41013;
    static constexpr int kLinkRadio = 41014;
    static constexpr int kLinkBox = 41015;
    static constexpr int kLinkButton = 41016;
    static constexpr int kConditionId = 41017;
    static constexpr int kConditionButton = 41018;
    static constexpr int kCommandRadio = 41019;
    static constexpr int kCommandBox = 41020;
    static constexpr int kCommandButton = 41021;
    // The texts of an item: name, text by kind, parameters, condition.
    enum Text : int { kName = 0, kText = 1, kParameters = 2, kCondition = 3 };

    explicit CR_CellReports(CGWnd* parent);
    ~CR_CellReports() override;

    // Deep copies of a list's items appended to the dialog's (nothing
    // without a list), and of the dialog's appended to a list.
    void CopyItemsFrom(const CCellExtList* list);
    void CopyItemsFrom(const std::vector<CCellExtItem>& items);
    void CopyItemsTo(CCellExtList* list) const;
    const std::vector<CCellExtItem>& Items() const { return m_items; }
    int Edited() const { return m_edited; }

    // What the buttons and the list do; public for the tests.
    void AddItem();
    void DeleteItem();
    void MoveItem(int step);
    void LoadSelected();
    void SetKind(int kind);

protected:
    BOOL OnInitDialog() override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The text editor and the report chooser; a test stands in here.
    virtual bool EditText(CString& text);
    virtual bool ChooseReport(CString& name);

private:
    bool HasEdited() const;
    void UpdateEnabling();
    void WriteBack();
    int CheckedKind() const;
    void OnKindButton(int kind);
    void OnParameters();
    void OnCondition();
    void OnChooseReport();

    std::vector<CCellExtItem> m_items;
    int m_edited = -1;
    CString m_text, m_condition, m_parameters;  // mirrors of the edited item
    bool m_loading = false;
    bool m_labelsEnabled = false;
    std::unique_ptr<CCButton> m_radios[4], m_kindButtons[4];
    std::unique_ptr<CCTextBox> m_kindBoxes[4];
    std::unique_ptr<CCTextBox> m_nameBox, m_conditionBox;
    std::unique_ptr<CCButton> m_conditionButton;
    std::vector<std::unique_ptr<CCButton>> m_buttons;
    std::unique_ptr<CCListBox> m_list;
};
